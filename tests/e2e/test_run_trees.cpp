// The trees of a run through the program: constrained starting trees and the
// warnings about constraints they disregard, clock trees, and the runs whose
// starting trees need what the program does not offer yet.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

const char* const kMcmcError = "   Error in command \"Mcmc\"";

RunResult RunStewart(const std::string& typed) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/stewart.nex", "stewart.nex");
    return RunQv(dir, {"-i", "stewart.nex"}, typed);
}

// The line after `line` (which must be there).
std::string LineAfter(const RunResult& r, const std::string& line) {
    const int at = r.findLine(line);
    EXPECT_GE(at, 0) << line << "\n" << r.out;
    if (at < 0 || at + 1 >= static_cast<int>(r.lines().size())) return "";
    return r.lines()[static_cast<std::size_t>(at) + 1];
}

TEST(RunTrees, DisregardedConstraintsAreReportedOnceAndTheRunGoesOn) {
    // Six taxa with Langur as outgroup: a clade of five taxa says nothing
    // about an unrooted tree, and "dup" repeats the first constraint.
    const RunResult r = RunStewart(
        "constraint c1 100 = Langur Baboon\nconstraint big 100 = 1-5\nconstraint dup 100 = 1 2\n"
        "prset topologypr=constraints(1-3)\nmcmcp ngen=10 samplefreq=10 printfreq=10\nmcmc nruns=2 nchains=2\nno\n"
        "mcmc nruns=1\nno\nquit\n");
    const int first = r.findLine("   WARNING: Constraint 1 is uninformative and will be disregarded");
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(r.lines()[static_cast<std::size_t>(first) + 1],
              "   WARNING: Constraint 3 is a duplicate of another constraint and will be ignored");
    // The four chains of the first run and the second run share the switch.
    EXPECT_EQ(r.findLine("   WARNING: Constraint 1 is uninformative and will be disregarded", first + 1), -1);
    EXPECT_EQ(
        r.findLine("   WARNING: Constraint 3 is a duplicate of another constraint and will be ignored", first + 2), -1);
    EXPECT_EQ(r.out.find("Something wrong with constraints"), std::string::npos) << r.out;
    EXPECT_TRUE(r.findLine(kMcmcError, first) >= 0 || r.out.find("Analysis completed in") != std::string::npos)
        << r.out;
}

TEST(RunTrees, ClockTreesPassTheTreeStep) {
    const RunResult r = RunStewart(
        "prset brlenspr=clock:birthdeath\nmcmc nruns=1 nchains=3 ngen=100 samplefreq=100 printfreq=100\nno\nquit\n");
    const std::string next = LineAfter(r, "   Division 1 has 98 unique site patterns");
    EXPECT_EQ(next.find("starting trees"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("MCMC trees"), std::string::npos) << r.out;
    EXPECT_FALSE(r.hasLine(kMcmcError)) << r.out;
    EXPECT_NE(r.out.find("Analysis completed in"), std::string::npos) << r.out;
}

TEST(RunTrees, StartingTreesThatCannotBeBuiltStopTheRunWithOneLine) {
    struct Case {
        const char* what;
        const char* typed;
        const char* line;
    };
    const Case cases[] = {
        {"user starting tree", "mcmcp startingtree=user\nmcmc nruns=1\nquit\n",
         "   A user tree has not been defined to start chain"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const RunResult r = RunStewart(k.typed);
        EXPECT_EQ(LineAfter(r, "   Division 1 has 98 unique site patterns"), k.line);
        EXPECT_EQ(LineAfter(r, k.line), kMcmcError);
        EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    }
}

}  // namespace

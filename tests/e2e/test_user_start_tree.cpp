// Runs started from the user tree: the initial log likelihood of every chain
// is the likelihood of the user tree (of the tree it induces on the taxa
// left after deletion) by the double-precision reference, whatever rooting
// the user tree went through; refusals of rooted analyses; perturbed
// starting trees follow the seed.
#include "e2e/clock_runs.h"
#include "e2e/harness.h"
#include "e2e/kernels.h"
#include "support/nuc4_reference.h"
#include "support/tree_graph.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;
using qvtest::TreeGraph;

namespace {

// Lines of a command file carry the spacer of the file level.
const char* const kMcmcError = "      Error in command \"Mcmc\"";

// Every model parameter fixed: HKY with gamma categories and invariable sites.
const char* const kModel =
    "lset nst=2 rates=invgamma ngammacat=4;\n"
    "prset tratiopr=fixed(3.5) statefreqpr=fixed(0.35,0.15,0.2,0.3) shapepr=fixed(0.6) pinvarpr=fixed(0.3);\n";

nuc4_test::Model FixedModel() {
    nuc4_test::Model m;
    m.kind = nuc4_test::ModelKind::HKY;
    m.freqs = {0.35, 0.15, 0.2, 0.3};
    m.kappa = 3.5;
    m.numCats = 4;
    m.alpha = 0.6;
    m.hasPInvar = true;
    m.pInvar = 0.3;
    return m;
}

const char* const kUnrooted =
    "(LngfishAu:0.12,(LngfishSA:0.05,LngfishAf:0.06):0.08,(Frog:0.3,(((Turtle:0.15,(Sphenodon:0.2,Lizard:0.25):0.04)"
    ":0.02,(Crocodile:0.14,Bird:0.18):0.07):0.03,(((Human:0.11,((Seal:0.07,Cow:0.08):0.02,Whale:0.09):0.03):0.01,"
    "(Mouse:0.05,Rat:0.06):0.12):0.04,(Platypus:0.2,Opossum:0.15):0.05):0.06):0.04):0.1)";
const char* const kRooted =
    "(((LngfishAu:0.12,(LngfishSA:0.05,LngfishAf:0.06):0.08):0.03,Frog:0.3):0.07,(((Turtle:0.15,(Sphenodon:0.2,"
    "Lizard:0.25):0.04):0.02,(Crocodile:0.14,Bird:0.18):0.07):0.03,(((Human:0.11,((Seal:0.07,Cow:0.08):0.02,"
    "Whale:0.09):0.03):0.01,(Mouse:0.05,Rat:0.06):0.12):0.04,(Platypus:0.2,Opossum:0.15):0.05):0.06):0.04)";

// The taxa of lungfish.nex, in the order of the matrix.
std::vector<std::string> LungfishTaxa() {
    return {"LngfishAu", "LngfishSA", "LngfishAf", "Frog",  "Turtle", "Sphenodon", "Lizard",   "Crocodile", "Bird",
            "Human",     "Seal",      "Cow",       "Whale", "Mouse",  "Rat",       "Platypus", "Opossum"};
}

// Runs lungfish.nex with the fixed model and the commands, then an mcmc
// of one generation; returns what qv printed.
RunResult RunLungfish(const TempDir& dir, const std::string& commands, const std::string& mcmc) {
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
    dir.write("run.nex", "#NEXUS\nbegin quorvel;\nset autoclose=yes nowarn=yes;\nexecute lungfish.nex;\n" +
                             std::string(kModel) + commands + "\n" + mcmc + "\nend;\n");
    return RunQv(dir, {"run.nex"});
}

const char* const kStartFromUserTree =
    "mcmc ngen=1 nruns=2 nchains=2 startingtree=user nperts=0 samplefreq=1 printfreq=1 seed=17 swapseed=5 "
    "filename=u;";

TEST(UserStartTree, EveryChainStartsWithTheLikelihoodOfTheUserTree) {
    struct Case {
        const char* what;
        const char* text;
        std::string commands;  // after the usertree command
        std::vector<std::string> deleted;
    };
    const Case cases[] = {
        {"unrooted user tree", kUnrooted, "", {}},
        {"rooted user tree, derooted at the outgroup", kRooted, "", {}},
        {"rooted user tree, outgroup elsewhere", kRooted, "outgroup Rat;", {}},
        {"taxa deleted", kUnrooted, "delete Frog Seal Platypus;", {"Frog", "Seal", "Platypus"}},
        {"outgroup and taxa before it deleted",
         kRooted,
         "outgroup Bird; delete LngfishAu Frog Whale;",
         {"LngfishAu", "Frog", "Whale"}},
        {"root, deroot and outgroup", kUnrooted, "root; deroot; outgroup Human; root; deroot; outgroup Cow;", {}},
        {"rooted by the root command", kUnrooted, "outgroup Whale; root;", {}},
    };
    const nuc4_test::Alignment all = nuc4_test::ReadNexusMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r =
            RunLungfish(dir, std::string("usertree = ") + c.text + ";\n" + c.commands, kStartFromUserTree);
        ASSERT_EQ(r.exitStatus, 0) << r.out;

        std::vector<std::string> taxa;
        nuc4_test::Alignment aln = all;
        aln.sets.clear();
        qvtest::TreeGraph graph(c.text);
        const std::vector<std::string> names = LungfishTaxa();
        for (std::size_t t = 0; t < names.size(); t++) {
            if (std::find(c.deleted.begin(), c.deleted.end(), names[t]) != c.deleted.end()) {
                graph.Delete(names[t]);
                continue;
            }
            taxa.push_back(names[t]);
            aln.sets.push_back(all.sets[t]);
        }
        aln.numTaxa = static_cast<int>(taxa.size());
        const double expected = nuc4_test::ReferenceLnL(graph.Reference(taxa), aln, FixedModel());

        const std::vector<double> initial = qvtest::InitialLogLikelihoods(r);
        ASSERT_EQ(initial.size(), 4u) << r.out;
        for (double lnL : initial) EXPECT_NEAR(lnL, expected, nuc4_test::LnLTolerance(expected));
    }
}

// A caterpillar of the lungfish taxa in matrix order with node heights
// step, 2 step, ...: ultrametric unless a tip is lengthened by `extra`.
std::string Caterpillar(double step, double extra) {
    const std::vector<std::string> taxa = LungfishTaxa();
    std::string text =
        "(" + taxa[0] + ":" + std::to_string(step + extra) + "," + taxa[1] + ":" + std::to_string(step) + ")";
    for (std::size_t k = 2; k < taxa.size(); k++)
        text = "(" + text + ":" + std::to_string(step) + "," + taxa[k] + ":" +
               std::to_string(step * static_cast<double>(k)) + ")";
    return text;
}

// A clock analysis started from a rooted user tree: lengths that pass the
// clock test stay (every chain starts with the likelihood of the user tree);
// others give way to the lengths of the node levels (depth = level / 16).
TEST(UserStartTree, ClockAnalysesKeepClockLengthsAndReplaceOthers) {
    struct Case {
        const char* what;
        std::string user;
        std::string expected;
    };
    const Case cases[] = {
        {"clock lengths", Caterpillar(0.02, 0.0), Caterpillar(0.02, 0.0)},
        {"lengths off the clock", Caterpillar(0.02, 0.01), Caterpillar(1.0 / 16.0, 0.0)},
    };
    const nuc4_test::Alignment aln = nuc4_test::ReadNexusMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r =
            RunLungfish(dir, "usertree = " + c.user + ";\nprset brlenspr=clock:uniform;", kStartFromUserTree);
        SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const double expected =
            nuc4_test::ReferenceLnL(qvtest::TreeGraph(c.expected).Reference(LungfishTaxa()), aln, FixedModel());
        const std::vector<double> initial = qvtest::InitialLogLikelihoods(r);
        ASSERT_EQ(initial.size(), 4u) << r.out;
        for (double lnL : initial) EXPECT_NEAR(lnL, expected, nuc4_test::LnLTolerance(expected));
    }
}

TEST(UserStartTree, PerturbedStartingTreesFollowTheSeed) {
    const std::string commands = std::string("usertree = ") + kUnrooted + ";";
    const std::string mcmc =
        "mcmc ngen=1 nruns=1 nchains=3 startingtree=user nperts=3 samplefreq=1 printfreq=1 "
        "seed=23 swapseed=5 filename=u;";
    TempDir first;
    TempDir second;
    const RunResult a = RunLungfish(first, commands, mcmc);
    const RunResult b = RunLungfish(second, commands, mcmc);
    ASSERT_EQ(a.exitStatus, 0) << a.out;
    ASSERT_EQ(b.exitStatus, 0) << b.out;
    const std::vector<double> lnA = qvtest::InitialLogLikelihoods(a);
    ASSERT_EQ(lnA.size(), 3u) << a.out;
    EXPECT_EQ(lnA, qvtest::InitialLogLikelihoods(b));
    // The files agree but for the stamp of their second line, which the clock sets.
    const auto withoutStamp = [](std::string text) {
        const std::size_t at = text.find("[ID: ");
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        return text;
    };
    EXPECT_EQ(withoutStamp(first.read("u.t")), withoutStamp(second.read("u.t")));
    // Each chain draws its own perturbations from the advancing seed.
    EXPECT_NE(lnA[0], lnA[1]);
    EXPECT_NE(lnA[1], lnA[2]);
}

TEST(UserStartTree, RootedAnalysesRefuseWhatTheyCannotStartFrom) {
    struct Case {
        const char* what;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"unrooted user tree", kUnrooted,
         "      User tree is unrooted but this analysis requires a rooted starting tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = RunLungfish(dir, std::string("usertree = ") + c.text + ";\nprset brlenspr=clock:uniform;",
                                        "mcmc ngen=1 nruns=1 nchains=1 startingtree=user;");
        EXPECT_NE(r.exitStatus, 0);
        const int at = r.findLine(c.line);
        ASSERT_GE(at, 0) << r.out;
        EXPECT_EQ(r.lines()[static_cast<std::size_t>(at) + 1], kMcmcError) << r.out;
        EXPECT_EQ(r.lines()[static_cast<std::size_t>(at) - 1], "      Division 1 has 1152 unique site patterns");
    }
}

}  // namespace

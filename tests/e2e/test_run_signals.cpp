// Termination signals (SIGTERM, SIGHUP) sent to the real program during a
// run: the run stops as after a confirmed interrupt, its files are closed
// whole, the summaries read them, and the program ends with status 1. Also
// while the run waits for an answer on standard input, and at the prompt.
#include "e2e/harness.h"

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

using qvtest::Lines;
using qvtest::LiveQv;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

const char* const kData = QV_TEST_DATA_DIR "/six_taxa_weak.nex";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Number of sample rows of a ".p" file (after the stamp and the header).
int SampleRows(const std::string& p) {
    const std::size_t n = Lines(p).size();
    return n > 2 ? static_cast<int>(n - 2) : 0;
}

// Every tree file of the run ends with "end;", every parameter file with a
// whole line, and sumt and sump read them.
void ExpectFilesWholeAndSummarised(const TempDir& dir, const std::string& stem) {
    for (const char* run : {".run1", ".run2"}) {
        SCOPED_TRACE(run);
        const std::string trees = dir.read(stem + run + ".t");
        EXPECT_TRUE(EndsWith(trees, "\nend;\n")) << trees.substr(trees.size() > 200 ? trees.size() - 200 : 0);
        EXPECT_NE(trees.find("   tree rep.1 = "), std::string::npos);
        EXPECT_TRUE(EndsWith(dir.read(stem + run + ".p"), "\n"));
    }
    dir.write("sum.nex", "#NEXUS\nbegin quorvel;\nexecute data.nex;\nsumt filename=" + stem +
                             ";\nsump filename=" + stem + ";\nend;\n");
    const RunResult s = RunQv(dir, {"sum.nex"});
    EXPECT_EQ(s.exitStatus, 0) << s.out;
    EXPECT_TRUE(dir.exists(stem + ".con")) << s.out;
    EXPECT_TRUE(dir.exists(stem + ".parts")) << s.out;
    EXPECT_EQ(s.out.find("Error in command"), std::string::npos) << s.out;
}

struct Termination {
    int sig;
    const char* name;
};

const Termination kTerminations[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

void PrintTo(const Termination& t, std::ostream* os) { *os << t.name; }

class TerminationSignal : public testing::TestWithParam<Termination> {};

// In batch: the signal stops the run at the next generation, the rest of
// the file is not run, and the program fails.
TEST_P(TerminationSignal, StopsTheRunWithItsFilesWholeAndFails) {
    const Termination& k = GetParam();
    TempDir dir;
    dir.copyIn(kData, "data.nex");
    dir.write("run.nex",
              "#NEXUS\nbegin quorvel;\nexecute data.nex;\n"
              "mcmc ngen=100000000 samplefreq=10 printfreq=1000 nruns=2 nchains=2 filename=sig;\n"
              "mcmcp filename=later;\nend;\n");
    LiveQv qv(dir, {"run.nex"});
    ASSERT_TRUE(qv.WaitUntil([&] { return SampleRows(dir.read("sig.run2.p")) >= 5; })) << qv.Out();
    qv.Signal(k.sig);
    const int status = qv.Wait();
    const std::string out = qv.Out();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("   Mcmc run aborted\n   Run stopped by a termination signal (" + std::string(k.name) +
                       "); exiting program\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("later"), std::string::npos) << out;
    EXPECT_EQ(out.find("Analysis completed"), std::string::npos) << out;
    ExpectFilesWholeAndSummarised(dir, "sig");
}

INSTANTIATE_TEST_SUITE_P(RunSignals, TerminationSignal, testing::ValuesIn(kTerminations),
                         [](const testing::TestParamInfo<Termination>& test) { return std::string(test.param.name); });

// While the run waits for an answer on standard input, a termination
// signal ends the wait as the end of input does; the run then stops (or,
// at its last generation, ends without extension) and the program fails.
TEST(RunSignals, TerminationWhileAQuestionWaitsEndsTheRun) {
    struct Case {
        const char* name;
        const char* commands;
        bool interrupt;        // ask the stop question first
        const char* question;  // the question the run waits at
        const char* ending;    // how the run ends
    };
    const Case cases[] = {
        {"stop question", "mcmc ngen=100000000 samplefreq=10 printfreq=1000 nruns=2 nchains=2 filename=ask\n", true,
         "   Do you really want to stop the run (y/n)?", "   Mcmc run aborted\n"},
        {"extension question", "mcmc ngen=30 samplefreq=10 printfreq=10 nruns=2 nchains=2 filename=ask\n", false,
         "   Continue with analysis? (yes/no): ", "   Analysis completed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        dir.copyIn(kData, "data.nex");
        LiveQv qv(dir, {"-i", "data.nex"});
        qv.Send(k.commands);
        ASSERT_TRUE(qv.WaitUntil([&] { return SampleRows(dir.read("ask.run2.p")) >= 3; })) << qv.Out();
        if (k.interrupt) qv.Interrupt();
        ASSERT_TRUE(qv.WaitFor(k.question)) << qv.Out();
        qv.Signal(SIGTERM);
        // The input stays open: only the signal can end the wait.
        const int status = qv.Wait();
        const std::string out = qv.Out();
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(out.find(k.ending), std::string::npos) << out;
        EXPECT_NE(out.find("   Run stopped by a termination signal (SIGTERM); exiting program\n"), std::string::npos)
            << out;
        ExpectFilesWholeAndSummarised(dir, "ask");
    }
}

// At the prompt, with no run going, a termination signal has its usual
// action: the program ends at once, and what it wrote stays (the log and
// the files of a finished run are written through).
TEST(RunSignals, TerminationAtThePromptEndsTheProgram) {
    TempDir dir;
    dir.copyIn(kData, "data.nex");
    LiveQv qv(dir, {"-i", "data.nex"});
    qv.Send(
        "set autoclose=yes\nlog start filename=session.log\n"
        "mcmc ngen=30 samplefreq=10 printfreq=10 nruns=2 nchains=2 filename=done\n");
    ASSERT_TRUE(qv.WaitFor("Quorvel > ", 4)) << qv.Out();
    ASSERT_NE(qv.Out().find("   Analysis completed"), std::string::npos) << qv.Out();
    qv.Signal(SIGTERM);
    const int status = qv.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << qv.Out();
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_NE(dir.read("session.log").find("   Analysis completed"), std::string::npos);
    ExpectFilesWholeAndSummarised(dir, "done");
}

}  // namespace

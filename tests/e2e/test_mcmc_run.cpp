// Whole analyses through the program: the sample files of a run and their
// formats, reproducibility with fixed seeds, swap statistics, sampling from
// the prior through the chain loop, and the stop and extension questions
// answered on standard input (the interrupt key sent to the process). The
// sample files are also written under the scalar kernels.
#include "e2e/harness.h"
#include "e2e/kernels.h"
#include "e2e/small_data.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qvtest::Generations;
using qvtest::kFiveTaxa;
using qvtest::Lines;
using qvtest::LiveQv;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::SanitizerBuild;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

// The data rows of a ".p" file: for each, the columns (the last, empty
// field after the final tab dropped).
std::vector<std::vector<std::string>> Rows(const std::string& p) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(p);
    for (std::size_t i = 2; i < lines.size(); i++) {
        std::vector<std::string> f = Split(lines[i], '\t');
        f.pop_back();
        rows.push_back(f);
    }
    return rows;
}

int Column(const std::string& p, const std::string& name) {
    const std::vector<std::string> header = Split(Lines(p).at(1), '\t');
    for (std::size_t i = 0; i < header.size(); i++)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

double Mean(const std::string& p, const std::string& name) {
    const int col = Column(p, name);
    EXPECT_GE(col, 0) << name;
    if (col < 0) return NAN;
    double sum = 0.0;
    const auto rows = Rows(p);
    for (const auto& r : rows) sum += std::stod(r.at(static_cast<std::size_t>(col)));
    return sum / static_cast<double>(rows.size());
}

// The "tree rep.N = ..." lines of a tree file: generation and Newick text.
std::vector<std::pair<int, std::string>> Trees(const std::string& t) {
    std::vector<std::pair<int, std::string>> trees;
    const std::regex line("   tree rep\\.([0-9]+) = (.*);");
    for (const std::string& l : Lines(t)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) trees.emplace_back(std::stoi(m[1]), m[2]);
    }
    return trees;
}

std::string Stamp(const RunResult& r) {
    std::smatch m;
    const std::regex stamp("MCMC stamp = ([0-9]{10})");
    return std::regex_search(r.out, m, stamp) ? m[1].str() : "";
}

void ExpectNoLeaks(const RunResult& r) {
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not free"), std::string::npos) << r.out;
}

class McmcRunFiles : public ::testing::TestWithParam<qvtest::Kernels> {};

TEST_P(McmcRunFiles, TwoRunsWriteTheSampleFilesInTheirFormats) {
    TempDir dir;
    dir.write("f.nex", WithCommands(kFiveTaxa,
                                    "mcmc ngen=95 samplefreq=10 printfreq=50 nruns=2 nchains=2 "
                                    "seed=5 swapseed=7 filename=r;\nquit;\n"));
    const RunResult r = qvtest::RunFileUnder(GetParam(), dir, "f.nex");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    ExpectNoLeaks(r);
    for (const char* f : {"r.run1.p", "r.run2.p", "r.run1.t", "r.run2.t", "r.mcmc"}) EXPECT_TRUE(dir.exists(f)) << f;
    EXPECT_EQ(dir.read("r.mcmc").rfind("[LEGEND:\n", 0), 0u);
    const std::string stamp = Stamp(r);
    ASSERT_EQ(stamp.size(), 10u) << r.out;

    const std::vector<int> gens = {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95};
    for (const char* pf : {"r.run1.p", "r.run2.p"}) {
        SCOPED_TRACE(pf);
        const std::string p = dir.read(pf);
        const std::vector<std::string> lines = Lines(p);
        ASSERT_EQ(lines.size(), gens.size() + 2);
        EXPECT_EQ(lines[0], "[ID: " + stamp + "]");
        EXPECT_EQ(lines[1], "Gen\tLnL\tTL\tpi(A)\tpi(C)\tpi(G)\tpi(T)\t");
        const std::regex row("[0-9]+\t-[0-9]+\\.[0-9]{3}\t[0-9]+\\.[0-9]{3}\t(0\\.[0-9]{6}\t){4}");
        for (std::size_t i = 0; i < gens.size(); i++) {
            EXPECT_TRUE(std::regex_match(lines[i + 2], row)) << lines[i + 2];
            EXPECT_EQ(std::stoi(lines[i + 2]), gens[i]);
        }
    }
    for (const char* tf : {"r.run1.t", "r.run2.t"}) {
        SCOPED_TRACE(tf);
        const std::string t = dir.read(tf);
        const std::string head = "#NEXUS\n[ID: " + stamp +
                                 "]\nbegin trees;\n   translate\n       1 a,\n       2 b,\n       3 c,\n"
                                 "       4 d,\n       5 e;\n";
        EXPECT_EQ(t.substr(0, head.size()), head);
        EXPECT_EQ(t.substr(t.size() - 5), "end;\n");
        const auto trees = Trees(t);
        ASSERT_EQ(trees.size(), gens.size());
        for (std::size_t i = 0; i < gens.size(); i++) {
            EXPECT_EQ(trees[i].first, gens[i]);
            // Unrooted, with the outgroup (taxon 1) as the last member of the top.
            EXPECT_TRUE(std::regex_search(trees[i].second, std::regex(",1:[0-9]+\\.[0-9]{6}\\)$"))) << trees[i].second;
            std::multiset<int> tips;
            const std::regex tip("[(,]([0-9]+):");
            for (auto it = std::sregex_iterator(trees[i].second.begin(), trees[i].second.end(), tip);
                 it != std::sregex_iterator(); ++it)
                tips.insert(std::stoi((*it)[1]));
            EXPECT_EQ(tips, (std::multiset<int>{1, 2, 3, 4, 5})) << trees[i].second;
        }
    }

    const std::vector<std::string> screen = {
        "   Initial log likelihoods for run 1:",
        "   Initial log likelihoods for run 2:",
        "   Chain results:",
        "   Analysis used ",
        "   Acceptance rates for the moves in the \"cold\" chain of run 1:",
        "   Acceptance rates for the moves in the \"cold\" chain of run 2:",
        "   Chain swap information for run 1:",
        "   Chain swap information for run 2:",
        "   Upper diagonal: Proportion of successful state exchanges between chains"};
    std::size_t at = 0;
    for (const std::string& s : screen) {
        const std::size_t found = r.out.find(s, at);
        ASSERT_NE(found, std::string::npos) << s << "\n" << r.out;
        at = found;
    }
    // Inside the command block every line carries the block's indent.
    const std::string entry = "(\\[-[0-9]+\\.[0-9]{3}\\] |\\(-[0-9]+\\.[0-9]{3}\\) )";
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n {6}    1 -- " + entry + "{2}\\* " + entry + "{2}\n"))) << r.out;
    EXPECT_TRUE(
        std::regex_search(r.out, std::regex("\n {6}   50 -- " + entry + "{2}\\* " + entry + "{2}-- 0:00:00\n")));
    // One diagnosis with split statistics, at the last generation.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Average standard deviation of split frequencies: [0-9.]+\n")));
    qvtest::ExpectTheDefaultKernelsAgree(GetParam(), dir, "f.nex", r);
}

INSTANTIATE_TEST_SUITE_P(Kernels, McmcRunFiles, ::testing::Values(qvtest::kDefaultKernels, qvtest::kGenericKernels),
                         [](const ::testing::TestParamInfo<qvtest::Kernels>& test) {
                             return std::string(test.param.name);
                         });

std::map<std::string, std::string> RunAndRead(const std::string& commands) {
    TempDir dir;
    dir.write("f.nex", WithCommands(kFiveTaxa, commands + "\nquit;\n"));
    const RunResult r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    std::map<std::string, std::string> files;
    for (const char* f : {"s.p", "s.t", "s.run1.p", "s.run2.p", "s.run1.t", "s.run2.t"})
        if (dir.exists(f)) files[f] = dir.read(f);
    return files;
}

TEST(McmcRun, TheSameSeedsGiveIdenticalFiles) {
    const std::string base = "mcmcp ngen=300 samplefreq=20 printfreq=300 nchains=3 filename=s runidseed=11;\n";
    const auto a = RunAndRead(base + "mcmc seed=17 swapseed=23;");
    const auto b = RunAndRead(base + "mcmc seed=17 swapseed=23;");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, b);
    // Another chain seed, or another swap seed, gives other samples.
    const auto c = RunAndRead(base + "mcmc seed=18 swapseed=23;");
    const auto d = RunAndRead(base + "mcmc seed=17 swapseed=24;");
    EXPECT_NE(a.at("s.run1.p"), c.at("s.run1.p"));
    EXPECT_NE(a.at("s.run1.p"), d.at("s.run1.p"));
    // The stamp comes from the run-id seed only.
    EXPECT_EQ(Lines(a.at("s.run1.p"))[0], Lines(c.at("s.run1.p"))[0]);
}

// The attempt count of the pair (row, column) of a run's swap table.
int SwapAttempts(const RunResult& r, int run, int row, int column) {
    const std::string title = "   Chain swap information for run " + std::to_string(run) + ":";
    const std::vector<std::string> lines = r.lines();
    int at = -1;
    for (std::size_t i = 0; i < lines.size() && at < 0; i++)
        if (lines[i].size() >= title.size() &&
            lines[i].compare(lines[i].size() - title.size(), title.size(), title) == 0)
            at = static_cast<int>(i);
    if (at < 0) return -1;
    const std::string& line = lines.at(static_cast<std::size_t>(at + 3 + row));
    std::istringstream cells(line.substr(line.find('|') + 1));
    std::string cell;
    for (int j = 1; j <= column && cells >> cell; j++) {
        if (j == row) j++;  // the diagonal cell is blank
        if (j == column) return std::stoi(cell);
    }
    return -1;
}

TEST(McmcRun, SwapCountsFollowTheSwapSettings) {
    TempDir dir;
    dir.write("f.nex", WithCommands(kFiveTaxa,
                                    "mcmc ngen=200 printfreq=200 samplefreq=200 nchains=2 swapfreq=2 nswaps=3 "
                                    "seed=3 filename=w;\n"
                                    "mcmc ngen=100 nchains=3 swapfreq=1 swapdescendall=yes filename=v;\nquit;\n"));
    const RunResult r = RunQv(dir, {"f.nex"});
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(SwapAttempts(r, 1, 2, 1), 300) << r.out;  // 100 cycles of 3 swaps
    EXPECT_EQ(SwapAttempts(r, 2, 2, 1), 300);
    // The second analysis: the first title found belongs to the first
    // analysis, so read the tables that follow the second "Chain results".
    const std::string second = r.out.substr(r.out.rfind("   Chain results:"));
    RunResult tail;
    tail.out = second;
    EXPECT_EQ(SwapAttempts(tail, 1, 2, 1), 100);
    EXPECT_EQ(SwapAttempts(tail, 1, 3, 2), 100);
    EXPECT_EQ(SwapAttempts(tail, 1, 3, 1), 0);
    EXPECT_TRUE(std::regex_search(second, std::regex("\n +1 \\| +[0-9.]+ +N/A \n"))) << second;
    ExpectNoLeaks(r);
}

// The partner of taxon 1 in a four-taxon unrooted tree "((x,y),z,w)".
int PartnerOfTaxonOne(const std::string& newick) {
    std::smatch m;
    if (!std::regex_search(newick, m, std::regex("\\(([0-9]+)[^,()]*,([0-9]+)[^,()]*\\)"))) return -1;
    const int x = std::stoi(m[1]);
    const int y = std::stoi(m[2]);
    if (x == 1) return y;
    if (y == 1) return x;
    for (int k = 2; k <= 4; k++)
        if (k != x && k != y) return k;
    return -1;
}

void ExpectPriorSample(const std::string& data, const std::string& extra) {
    TempDir dir;
    // Four million generations (a short run in the sanitizer build, whose
    // statistics are not checked): the likelihood self-check every thousand
    // keeps the run as short as without it.
    const long long ngen = Generations(4000000, 100000);
    dir.write("f.nex", WithCommands(data, "lset nst=2;\nreport tratio=dirichlet;\nmcmc ngen=" + std::to_string(ngen) +
                                              " samplefreq=200 printfreq=" + std::to_string(ngen) +
                                              " nruns=1 nchains=1 seed=101 filename=q " + extra + ";\nquit;\n"));
    const char* outer = std::getenv("QV_CHECK_LNL");
    const std::string saved = outer != nullptr ? outer : "";
    const bool hadOuter = outer != nullptr;
    ::setenv("QV_CHECK_LNL", "1000", 1);
    const RunResult r = RunQv(dir, {"f.nex"}, "", 120);
    if (hadOuter)
        ::setenv("QV_CHECK_LNL", saved.c_str(), 1);
    else
        ::unsetenv("QV_CHECK_LNL");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::string p = dir.read("q.p");
    const auto rows = Rows(p);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(ngen / 200 + 1));
    const int ti = Column(p, "ti");
    const int tv = Column(p, "tv");
    ASSERT_GE(ti, 0);
    ASSERT_GE(tv, 0);
    const int lnl = Column(p, "LnL");
    for (const auto& row : rows) {
        EXPECT_NEAR(std::stod(row[static_cast<std::size_t>(ti)]) + std::stod(row[static_cast<std::size_t>(tv)]), 1.0,
                    2e-6);
        EXPECT_LT(std::fabs(std::stod(row[static_cast<std::size_t>(lnl)])), 0.0005);
    }
    if (SanitizerBuild()) return;
    // Five branches with Exponential(10) lengths: mean tree length 0.5.
    EXPECT_NEAR(Mean(p, "TL"), 0.5, 0.03);
    // A Beta(1,1) prior on the ti/tv proportion, Dirichlet(1,1,1,1) on the
    // frequencies (whose default proposal takes small steps: a long chain).
    EXPECT_NEAR(Mean(p, "ti"), 0.5, 0.04);
    EXPECT_NEAR(Mean(p, "pi(A)"), 0.25, 0.03);
    EXPECT_NEAR(Mean(p, "pi(T)"), 0.25, 0.03);
    // The three unrooted topologies of four taxa are equally probable.
    std::map<int, int> counts;
    const auto trees = Trees(dir.read("q.t"));
    for (const auto& t : trees) counts[PartnerOfTaxonOne(t.second)]++;
    for (int partner = 2; partner <= 4; partner++)
        EXPECT_NEAR(counts[partner] / static_cast<double>(trees.size()), 1.0 / 3.0, 0.05) << partner;
}

const char* const kFourTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ACGTACGTACGT\nb ACGTACGAACGT\nc ACGAACGTTCGT\nd ACGAACGTTCGA\n;\nend;\n";
const char* const kFourTaxaMissing =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ????????????\nb ????????????\nc ????????????\nd ????????????\n;\nend;\n";

TEST(McmcRun, WithoutDataTheChainSamplesThePrior) { ExpectPriorSample(kFourTaxa, "data=no"); }

TEST(McmcRun, AllMissingDataSamplesThePrior) { ExpectPriorSample(kFourTaxaMissing, "data=yes"); }

TEST(McmcRun, OneGenerationAndTheExtensionQuestion) {
    TempDir dir;
    dir.write("f.nex", kFiveTaxa);
    // Interactive: the extension question reads the lines after mcmc; the
    // commands after the answers still run.
    const RunResult r =
        RunQv(dir, {"-i", "f.nex"},
              "mcmc ngen=1 nruns=1 nchains=1 filename=one\nno\n"
              "mcmc ngen=20 samplefreq=10 printfreq=10 nruns=1 nchains=1 filename=ext\nyes\n-5\n10\nmaybe\nno\n"
              "mcmcp filename=after\nquit\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const auto one = Rows(dir.read("one.p"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][0], "1");
    EXPECT_EQ(Trees(dir.read("one.t")).size(), 1u);
    std::vector<std::string> gens;
    for (const auto& row : Rows(dir.read("ext.p"))) gens.push_back(row[0]);
    EXPECT_EQ(gens, (std::vector<std::string>{"1", "10", "20", "30"}));
    int asked = 0;
    for (std::size_t at = r.out.find("Continue with analysis? (yes/no): "); at != std::string::npos;
         at = r.out.find("Continue with analysis? (yes/no): ", at + 1))
        asked++;
    EXPECT_EQ(asked, 3);
    EXPECT_NE(r.out.find("      Number must be greater than or equal to 0: "), std::string::npos);
    EXPECT_NE(r.out.find("   Enter Yes or No: "), std::string::npos);
    EXPECT_NE(r.out.find("   Setting chain output file names to \"after.<p/t>\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      30 -- "), std::string::npos);
    ExpectNoLeaks(r);
}

TEST(McmcRun, InterruptAsksToStopAndNoContinuesTheRun) {
    TempDir dir;
    dir.write("f.nex", kFiveTaxa);
    LiveQv qv(dir, {"-i", "f.nex"});
    qv.Send("mcmc ngen=100000000 samplefreq=1000 printfreq=1000 nruns=2 filename=live\n");
    ASSERT_TRUE(qv.WaitFor("   Chain results:")) << qv.Out();
    qv.Interrupt();
    ASSERT_TRUE(qv.WaitFor("   Do you really want to stop the run (y/n)?")) << qv.Out();
    qv.Send("n\n");
    ASSERT_TRUE(qv.WaitFor("   Mcmc run continued ...")) << qv.Out();
    qv.Interrupt();
    ASSERT_TRUE(qv.WaitFor("   Do you really want to stop the run (y/n)?", 2)) << qv.Out();
    qv.Send("y\n");
    ASSERT_TRUE(qv.WaitFor("   Mcmc run aborted")) << qv.Out();
    qv.Send("mcmcp filename=next\nquit\n");
    const int status = qv.Finish();
    ASSERT_TRUE(WIFEXITED(status)) << qv.Out();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = qv.Out();
    EXPECT_NE(out.find("   Setting chain output file names to \"next.<run<i>.p/run<i>.t>\""), std::string::npos) << out;
    EXPECT_EQ(out.find("has not been freed"), std::string::npos) << out;
    EXPECT_EQ(out.find("Analysis completed"), std::string::npos);
    // The samples written so far stay, and the tree files are ended.
    for (const char* t : {"live.run1.t", "live.run2.t"}) {
        const std::string text = dir.read(t);
        ASSERT_GE(text.size(), 5u);
        EXPECT_EQ(text.substr(text.size() - 5), "end;\n") << t;
        EXPECT_FALSE(Trees(text).empty());
    }
}

// True once the output holds the prompt after the last occurrence of text.
bool AtPromptAfter(const LiveQv& qv, const std::string& text) {
    const std::string out = qv.Out();
    const std::size_t at = out.rfind(text);
    return at != std::string::npos && out.find("Quorvel > ", at) != std::string::npos;
}

// Starts a long run, stops it with the interrupt key answered y and waits
// for the prompt.
void AbortARun(LiveQv& qv) {
    qv.Send("set autoclose=yes nowarn=yes\n");
    qv.Send("mcmc ngen=100000000 printfreq=1000 samplefreq=1000 nruns=1 filename=gone\n");
    ASSERT_TRUE(qv.WaitFor("   Chain results:")) << qv.Out();
    qv.Interrupt();
    ASSERT_TRUE(qv.WaitFor("   Do you really want to stop the run (y/n)?")) << qv.Out();
    qv.Send("y\n");
    ASSERT_TRUE(qv.WaitUntil([&] { return AtPromptAfter(qv, "   Mcmc run aborted"); })) << qv.Out();
}

const char* const kShortRun = "mcmc ngen=50 printfreq=10 samplefreq=10 nruns=1 nchains=1 filename=next\n";

// After an aborted run the run's handler stays: an interrupt at the prompt
// only raises the flag, the session goes on, and the next run clears the
// flag before its first generation, so it asks nothing and completes.
TEST(McmcRun, AfterAnAbortedRunAnInterruptAtThePromptOnlyRaisesTheFlag) {
    TempDir dir;
    dir.write("f.nex", kFiveTaxa);
    LiveQv qv(dir, {"-i", "f.nex"});
    ASSERT_NO_FATAL_FAILURE(AbortARun(qv));
    // qv waits at the prompt: the signal is handled before it reads the
    // next line.
    qv.Interrupt();
    qv.Send("mcmcp filename=after\n");
    qv.Send(kShortRun);
    qv.Send("quit\n");
    const int status = qv.Finish();
    const std::string out = qv.Out();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("   Setting chain output file names to \"after.<p/t>\""), std::string::npos) << out;
    int asked = 0;
    for (std::size_t at = out.find("Control C detected"); at != std::string::npos;
         at = out.find("Control C detected", at + 1))
        asked++;
    EXPECT_EQ(asked, 1) << out;
    EXPECT_NE(out.find("   Analysis completed"), std::string::npos) << out;
    EXPECT_EQ(Rows(dir.read("next.p")).back()[0], "50");
    EXPECT_EQ(out.find("has not been freed"), std::string::npos) << out;
}

// A completed run puts back the interrupt action of before the runs (here
// the default, which ends the program), also after an aborted one.
TEST(McmcRun, ACompletedRunPutsBackTheInterruptActionOfBeforeTheRuns) {
    TempDir dir;
    dir.write("f.nex", kFiveTaxa);
    LiveQv qv(dir, {"-i", "f.nex"});
    ASSERT_NO_FATAL_FAILURE(AbortARun(qv));
    qv.Send(kShortRun);
    ASSERT_TRUE(qv.WaitUntil([&] { return AtPromptAfter(qv, "   Analysis completed"); })) << qv.Out();
    qv.Interrupt();
    const int status = qv.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << qv.Out();
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

}  // namespace

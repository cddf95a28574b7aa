// The likelihood self-check of the chain loop: the interval read from
// QV_CHECK_LNL, a stale node or division caught with the move that left it,
// and checked runs that write and print what unchecked runs do.
#include "include/model_settings.h"
#include "include/tree.h"
#include "base/print.h"
#include "run/chain_state.h"
#include "likelihood/loglike.h"
#include "likelihood/scaler_drift.h"
#include "likelihood/storage/like_storage.h"
#include "moves/move_list.h"
#include "mcmc/lnl_check.h"

#include "support/capture.h"
#include "support/run_fixture.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

namespace runtest {
namespace {

using qvtest::ReadFile;

TEST(LnLCheckInterval, APositiveWholeNumberOnlyTurnsTheCheckOn) {
    struct Case {
        const char* text;
        int interval;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"0", 0},
        {"1", 1},
        {"25", 25},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"-3", 0},
        {"+3", 0},
        {" 5", 0},
        {"5 ", 0},
        {"5x", 0},
        {"x5", 0},
        {"1e3", 0},
        {"2.5", 0},
        {"yes", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(qv::LnLCheckInterval(k.text), k.interval) << (k.text == nullptr ? "(unset)" : k.text);
}

// What the seam undoes after a proposal: the update mark of the first marked
// interior node of a division's tree, or the division's touched mark.
enum class Skip { Node, Division };

struct SeamState {
    Skip skip = Skip::Node;
    int division = 0;
    // Per call (one per generation with one chain): the move whose mark was
    // undone, as the check names it, or "" when there was nothing to undo.
    std::vector<std::string> undone;
} seam;

std::string MoveName(int move) {
    return qv::FormatString("param. %d %s", qv::moves[move].parm->index + 1, qv::moves[move].name);
}

void UndoOneMark(int chain, int move) {
    bool undone = false;
    if (seam.skip == Skip::Division) {
        qv::ModelSettings& m = qv::modelSettings[seam.division];
        undone = m.touched == 1;
        m.touched = 0;
    } else {
        qv::Tree* t = qv::DivisionTree(seam.division, chain);
        for (int i = 0; i < t->nIntNodes && !undone; i++) {
            qv::TreeNode* p = t->intDownPass[i];
            if (p->upDateCl != 1) continue;
            p->upDateCl = 0;
            undone = true;
        }
    }
    seam.undone.push_back(undone ? MoveName(move) : "");
}

// What the drift seam does to the kept tree scaler of the heaviest
// character of division 0, in the proposal's copy of the chain's state
// before its likelihood: adds `step` at every proposal (a drift as rounding
// makes it, kept when the proposal is accepted), or, from proposal 10 on and
// while the kept state does not hold it yet, a departure of `jump`.
struct DriftSeam {
    double step = 0.0;
    double jump = 0.0;
    int calls = 0;
    // The largest share of the log likelihood the kept drift reached, in
    // units of the check's tolerance.
    double widest = 0.0;
} drift;

int HeaviestCharacter() {
    const qv::ModelSettings& m = qv::modelSettings[0];
    int heaviest = 0;
    for (int x = 1; x < m.numChars; x++)
        if (qv::numSitesOfPat[m.compCharStart + x] > qv::numSitesOfPat[m.compCharStart + heaviest]) heaviest = x;
    return heaviest;
}

void DriftOneScaler(int chain, int) {
    const int x = HeaviestCharacter();
    const double weight = qv::numSitesOfPat[qv::modelSettings[0].compCharStart + x];
    const qv::TreeScalerDrift kept = qv::KeptTreeScalerDrift(chain);
    drift.calls++;
    drift.widest =
        std::max(drift.widest, std::fabs(kept.lnL) / qv::LnLCheckTolerance(qv::curLnL[chain], 30, drift.calls));
    qv::CLFlt* scalers = qv::TreeScalersOf(0, chain);
    scalers[x] += static_cast<qv::CLFlt>(drift.step);
    if (drift.jump != 0.0 && drift.calls >= 10 && std::fabs(kept.lnL) < 0.5 * weight * drift.jump)
        scalers[x] += static_cast<qv::CLFlt>(drift.jump);
}

// The screen text without what depends on the clock.
std::string WithoutClock(const std::string& out) {
    static const std::regex clock("-- [0-9]+:[0-9]+:[0-9]+\n|completed in .*\n|used .* of CPU time");
    return std::regex_replace(out, clock, "");
}

class LnLCheck : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (const char* env = std::getenv("QV_CHECK_LNL")) savedEnv_ = env;
        hadEnv_ = std::getenv("QV_CHECK_LNL") != nullptr;
        dir_ = testing::TempDir() + "qv-lnl-check-" + std::to_string(::getpid());
        std::filesystem::create_directories(dir_);
        Load(ReadFile(QV_TEST_DATA_DIR "/six_taxa_weak.nex"));
        qv::autoClose = 1;
        qv::noWarn = 1;
        seam = SeamState{};
    }

    void TearDown() override {
        if (hadEnv_)
            ::setenv("QV_CHECK_LNL", savedEnv_.c_str(), 1);
        else
            ::unsetenv("QV_CHECK_LNL");
        std::filesystem::remove_all(dir_);
        RunTest::TearDown();
    }

    // Runs mcmc with the settings, QV_CHECK_LNL set to interval (null:
    // unset) and the output files named stem in the test's folder.
    Captured RunMcmc(const char* interval, const std::string& stem, const std::string& settings) {
        if (interval != nullptr)
            ::setenv("QV_CHECK_LNL", interval, 1);
        else
            ::unsetenv("QV_CHECK_LNL");
        qv::chainParams.fileName = Path(stem);
        qv::runIDSeed = 5;
        return Run("mcmc " + settings + ";");
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Two divisions (characters 1-15 and 16-30), each with its own tree.
    void TwoTrees() {
        for (const char* line : {"charset a=1-15;", "charset b=16-30;", "partition p=2:a,b;", "set partition=p;",
                                 "unlink topology=(all) brlens=(all);"})
            ASSERT_EQ(Run(line).status, qv::NO_ERROR) << line;
    }

    // A run of one chain with the seam undoing a mark of every proposal is
    // stopped by the check at a generation that is a multiple of interval,
    // with the line that names the last accepted move; the files written so
    // far are closed.
    void ExpectCaught(Skip skip, int division, const char* interval) {
        seam = SeamState{skip, division, {}};
        qv::proposalTestSeam = UndoOneMark;
        const Captured c =
            RunMcmc(interval, "stale", "seed=13 swapseed=5 nruns=1 nchains=1 ngen=400 samplefreq=10 printfreq=100");
        qv::proposalTestSeam = nullptr;
        EXPECT_EQ(c.status, qv::ERROR) << c.out;
        EXPECT_FALSE(c.Has("Analysis completed")) << c.out;
        static const std::regex line(
            "\n   Likelihood check failed at generation ([0-9]+) of chain 1: incremental (-?[0-9]+\\.[0-9]{4}), "
            "recomputed (-?[0-9]+\\.[0-9]{4}) \\(last accepted move: (.*)\\)\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(c.out, m, line)) << c.out;
        const int g = std::stoi(m[1]);
        EXPECT_EQ(g % std::atoi(interval), 0);
        ASSERT_GE(g, 1);
        ASSERT_LE(static_cast<std::size_t>(g), seam.undone.size());
        if (std::atoi(interval) == 1) {
            // The state passed the check one generation earlier, so the
            // proposal of generation g was accepted and made the difference.
            EXPECT_EQ(m[4].str(), seam.undone[static_cast<std::size_t>(g - 1)]);
        } else {
            const std::set<std::string> undone(seam.undone.begin(), seam.undone.end());
            EXPECT_EQ(undone.count(m[4].str()), 1u) << m[4].str();
        }
        const double incremental = std::stod(m[2]);
        const double recomputed = std::stod(m[3]);
        EXPECT_GT(std::fabs(incremental - recomputed), qv::LnLCheckTolerance(recomputed, 30, g));
        // The check is the last thing the run prints; the samples before it
        // are kept and the tree file got its end.
        EXPECT_EQ(c.out.find("   Likelihood check", static_cast<std::size_t>(m.position(0)) + 2), std::string::npos);
        const std::string trees = ReadFile(Path(TreeFile()));
        EXPECT_GE(trees.size(), 5u);
        EXPECT_EQ(trees.substr(trees.size() - 5), "end;\n") << trees;
        if (g > 1) {
            EXPECT_NE(ReadFile(Path("stale.p")).find("\n1\t"), std::string::npos);
        }
    }

    // The tree file of the stale runs: one per tree parameter.
    std::string TreeFile() const { return qv::numCurrentDivisions > 1 ? "stale.tree1.t" : "stale.t"; }

private:
    std::string dir_;
    std::string savedEnv_;
    bool hadEnv_ = false;
};

TEST_F(LnLCheck, AStaleNodeOrDivisionStopsTheRunAndNamesTheMove) {
    ExpectCaught(Skip::Node, 0, "1");
    ExpectCaught(Skip::Division, 0, "1");
    ExpectCaught(Skip::Division, 0, "7");
}

TEST_F(LnLCheck, EveryDivisionAndTreeIsRecomputed) {
    TwoTrees();
    ExpectCaught(Skip::Node, 1, "1");
    ExpectCaught(Skip::Division, 1, "1");
}

// The tree scalers are kept by differences in single precision and drift
// from the sums of the node scalers they stand for; on a character of large
// weight the drift reaches the log likelihood many times over. A drift of
// that size is rounding: the check takes it out and passes, while the raw
// difference is many times its tolerance. A departure of one character's
// kept scaler beyond rounding is a stale state, and the check stops the run
// although the log likelihood it moves is as small.
TEST_F(LnLCheck, TheDriftOfTheKeptTreeScalersIsRoundingAndAStaleScalerIsNot) {
    const std::string settings = "seed=13 swapseed=5 nruns=1 nchains=1 ngen=400 samplefreq=10 printfreq=100";
    qv::proposalTestSeam = DriftOneScaler;
    drift = DriftSeam{2.0e-6, 0.0};
    const Captured rounding = RunMcmc("1", "rounding", settings);
    EXPECT_EQ(rounding.status, qv::NO_ERROR) << rounding.out;
    EXPECT_FALSE(rounding.Has("Likelihood check")) << rounding.out;
    EXPECT_GT(drift.widest, 3.0);

    drift = DriftSeam{0.0, 0.02};
    const Captured stale = RunMcmc("1", "stale", settings);
    qv::proposalTestSeam = nullptr;
    EXPECT_EQ(stale.status, qv::ERROR) << stale.out;
    EXPECT_TRUE(stale.Has("   Likelihood check failed at generation ")) << stale.out;
}

// Two runs of two chains (swaps included) over two divisions with a tree
// each: the check of every generation finds nothing, prints nothing and
// leaves every file and every printed line as the unchecked run has them.
TEST_F(LnLCheck, ACheckedRunPassesSilentlyAndChangesNothing) {
    TwoTrees();
    const std::string settings =
        "seed=21 swapseed=8 nruns=2 nchains=2 ngen=300 samplefreq=10 printfreq=50 diagnfreq=100";
    const Captured plain = RunMcmc(nullptr, "plain", settings);
    ASSERT_EQ(plain.status, qv::NO_ERROR) << plain.out;
    const Captured checked = RunMcmc("1", "checked", settings);
    ASSERT_EQ(checked.status, qv::NO_ERROR) << checked.out;
    EXPECT_FALSE(checked.Has("Likelihood check")) << checked.out;
    EXPECT_EQ(WithoutClock(checked.out), std::regex_replace(WithoutClock(plain.out), std::regex("plain"), "checked"));
    for (const char* suffix : {".run1.p", ".run2.p", ".tree1.run1.t", ".tree2.run2.t", ".mcmc"}) {
        const std::string a = ReadFile(Path(std::string("plain") + suffix));
        EXPECT_FALSE(a.empty()) << suffix;
        EXPECT_EQ(ReadFile(Path(std::string("checked") + suffix)), a) << suffix;
    }
}

}  // namespace
}  // namespace runtest

// The split counter of the convergence diagnostic: its search tree under
// insertion, removal and compaction, the statistics against an independent
// computation, the removal of samples that fall into a relative burn-in, the
// re-reading of tree files, and the pairwise table.
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "mcmc/diagnostics.h"
#include "mcmc/split_counter.h"
#include "mcmc/split_samples.h"

#include "support/capture.h"
#include "support/program_reset.h"
#include "support/split_reference.h"
#include "support/tree_test_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// The run-level globals the counters read, set for one test; the program is
// reset afterwards.
class DiagnosticFixture : public ::testing::Test {
protected:
    // The globals are set before SetUpPartitionCounters because the counters read them. The ASSERT
    // here leaves just this helper on failure, and the calling test goes on running.
    void Start(int nTaxa, int nRuns, int nTreeParams, bool relBurnin) {
        numLocalTaxa = nTaxa;
        numTrees = nTreeParams;
        chainParams.nRuns = nRuns;
        chainParams.relBurnin = relBurnin ? 1 : 0;
        ASSERT_EQ(SetUpPartitionCounters(), NO_ERROR);
        // The vector is filled before its address goes into chainParams.stat, because assign may
        // move the storage. A resize of stats_ after this point would leave chainParams.stat
        // dangling. Since assign overwrites the old entries, a test must set a pair pointer after
        // Start and again after a second Start.
        stats_.assign(static_cast<std::size_t>(nTreeParams), PartFreqStats{});
        chainParams.stat = stats_.data();
    }

    // GoogleTest calls TearDown before it destroys the fixture, so stats_ still exists while the
    // program is reset.
    void TearDown() override { qvtest::ResetProgram(); }

    // Adds the tree texts of runs[r] to the counter of tree parameter 0.
    void AddSamples(const std::vector<std::vector<std::string>>& runs, bool rooted) {
        // Sample k of every run goes in before sample k + 1 of any run, as in a chain whose runs
        // advance together. The loop takes its length from runs[0], so there must be at least one
        // run and the others must be at least as long.
        for (std::size_t k = 0; k < runs[0].size(); k++)
            for (std::size_t r = 0; r < runs.size(); r++) {
                qvtest::TreePtr t = qvtest::MakeTree(runs[r][k], rooted ? 1 : 0);
                ASSERT_EQ(AddTreeToPartitionCounters(t.get(), 0, static_cast<int>(r)), NO_ERROR);
            }
    }

    std::vector<PartFreqStats> stats_;
};

using SplitWords = std::vector<unsigned>;

// Ordering the reference map with CompareSplits gives it the same order as the search tree, so the
// two can later be compared position by position. CompareSplits gets bare pointers without a
// length, so both vectors must hold the full number of words for a split.
struct WordsLess {
    bool operator()(const SplitWords& a, const SplitWords& b) const { return CompareSplits(a.data(), b.data()) < 0; }
};

// In-order walk (right subtree = smaller splits first) into a list.
void Collect(PartFreqNode* p, std::vector<PartFreqNode*>& out) {
    if (p == nullptr) return;
    Collect(p->right, out);
    out.push_back(p);
    Collect(p->left, out);
}

// Random operations go to the tree and to a plain map of counts side by side, and at the end both
// must hold the same splits, order and counts. The seeds are fixed, so a failure can be
// reproduced.
TEST_F(DiagnosticFixture, CounterMatchesAReferenceMapThroughAddsRemovalsAndCompaction) {
    // 40 taxa: two words per split, and words with the sign bit set.
    Start(40, 3, 1, false);
    // The test builds splits of two words and reads two words back from a node, so another word
    // count would make those accesses wrong.
    ASSERT_EQ(nLongsNeeded, 2);
    for (unsigned seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<SplitWords> pool;
        // A small pool makes the steps hit the same splits again and again: 3000 steps over 60
        // splits is about 50 each. The mask 0xff keeps the second word to the 8 taxa left after
        // the first 32.
        for (int i = 0; i < 60; i++)
            pool.push_back({static_cast<unsigned>(rng()), static_cast<unsigned>(rng() & 0xff)});
        std::map<SplitWords, std::vector<int>, WordsLess> ref;
        PartFreqNode* root = nullptr;
        for (int step = 0; step < 3000; step++) {
            const SplitWords& s = pool[rng() % pool.size()];
            const int run = static_cast<int>(rng() % 3);
            // A split drawn first for a removal enters the map with three zeros. The resize
            // changes nothing on later visits.
            auto& c = ref[s];
            c.resize(3, 0);
            if (rng() % 3 != 0) {
                // The returned root must be kept, since the first insertion starts from a null
                // tree and a later one may put another node on top.
                root = AddPartition(root, s.data(), run);
                ASSERT_NE(root, nullptr);
                c[run]++;
            } else {
                // Success is expected exactly when the reference still counts this split for this
                // run, so the comparison comes before the decrement. A failed removal must leave
                // the counts alone, which the final comparison would reveal.
                EXPECT_EQ(RemovePartition(root, s.data(), run), c[run] > 0 ? NO_ERROR : ERROR);
                if (c[run] > 0) c[run]--;
            }
            // Compaction runs after steps 499, 999 and so on up to 2999, so later insertions also
            // work on a tree that has been compacted before.
            if (step % 500 == 499) root = CompactTree(root);
        }
        // The last step, 2999, has already compacted the tree, so this call also checks that a
        // second compaction in a row does no harm.
        root = CompactTree(root);
        std::vector<PartFreqNode*> nodes;
        Collect(root, nodes);
        std::vector<std::pair<SplitWords, std::vector<int>>> expected;
        // Splits whose counts have all returned to zero are left out, because compaction should
        // have dropped their nodes.
        for (const auto& [s, c] : ref)
            if (c[0] + c[1] + c[2] > 0) expected.emplace_back(s, c);
        // A fatal check, because the loop below indexes expected by the size of nodes.
        ASSERT_EQ(nodes.size(), expected.size());
        for (std::size_t i = 0; i < nodes.size(); i++) {
            EXPECT_EQ(SplitWords(nodes[i]->partition, nodes[i]->partition + 2), expected[i].first);
            EXPECT_EQ(std::vector<int>(nodes[i]->count, nodes[i]->count + 3), expected[i].second);
        }
        Tfree(root);
    }
}

// With taxon k at bit k - 1, 0x6 is the split {2,3} and 0x18 is {4,5}. The calls cover a split
// that is not in the tree, a split present but not counted for that run, and a count already
// brought back to zero.
TEST_F(DiagnosticFixture, RemovingAnAbsentSplitOrAnEmptyCountFails) {
    Start(8, 2, 1, false);
    const unsigned a[1] = {0x6};
    const unsigned b[1] = {0x18};
    PartFreqNode* root = AddPartition(nullptr, a, 0);
    EXPECT_EQ(RemovePartition(root, b, 0), ERROR);
    EXPECT_EQ(RemovePartition(root, a, 1), ERROR);
    EXPECT_EQ(RemovePartition(root, a, 0), NO_ERROR);
    EXPECT_EQ(RemovePartition(root, a, 0), ERROR);
    // Both counts are zero now, so compaction leaves no node and returns a null root. That is why
    // the test has no tree to free.
    EXPECT_EQ(CompactTree(root), nullptr);
}

// The outer index of runs is the run, the inner one the sample. An empty runs means that the test
// builds the trees itself.
struct StatsCase {
    const char* name;
    int nTaxa;
    bool rooted;
    double minPartFreq;
    std::vector<std::vector<std::string>> runs;
};

TEST_F(DiagnosticFixture, StatisticsAgreeWithAnIndependentComputation) {
    // The threshold cases turn on a split seen once in one run: 1/9 = 0.111 lies above the limit
    // 0.1, while 1/10 = 0.1 lies below the limit 0.2.
    const std::vector<StatsCase> cases = {
        {"one topology in all samples",
         5,
         false,
         0.1,
         {{"((2,3),(4,5),1)", "((2,3),(4,5),1)"}, {"((2,3),(4,5),1)", "((2,3),(4,5),1)"}}},
        {"a split in every sample of one run and none of the other",
         4,
         false,
         0.1,
         {{"((2,3),4,1)", "((2,3),4,1)"}, {"((2,4),3,1)", "((2,4),3,1)"}}},
        {"nine samples: every split qualifies",
         6,
         false,
         0.1,
         {{"(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),5),(4,6),1)"},
          {"(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)"}}},
        {"ten samples: a split seen once is left out",
         6,
         false,
         0.2,
         {{"(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)", "(((2,3),5),(4,6),1)"},
          {"(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)",
           "(((2,3),4),(5,6),1)", "(((2,4),3),(5,6),1)"}}},
        {"three runs of rooted trees",
         5,
         true,
         0.1,
         {{"((1,2),((3,4),5))", "(((1,2),3),(4,5))", "((1,2),((3,4),5))"},
          {"((1,3),((2,4),5))", "((1,2),((3,4),5))", "(((1,2),3),(4,5))"},
          {"(((1,2),3),(4,5))", "(((1,2),3),(4,5))", "((1,(2,3)),(4,5))"}}},
        {"forty taxa across two words", 40, false, 0.1, {}},
    };
    // The case is copied, not referenced, because the forty-taxon case gets its runs filled in
    // below.
    for (StatsCase c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runs.empty()) {
            // Combs that differ in where taxa 31..34 (the word boundary) sit.
            auto comb = [](std::vector<int> order) {
                std::string s = std::to_string(order[0]);
                for (std::size_t k = 1; k + 2 < order.size(); k++) s = "(" + s + "," + std::to_string(order[k]) + ")";
                return "(" + s + "," + std::to_string(order[order.size() - 2]) + ",1)";
            };
            std::vector<int> a, b;
            for (int k = 2; k <= 40; k++) a.push_back(k);
            b = a;
            // Index k holds taxon k + 2, so this swaps taxa 31 and 35, whose bits 30 and 34 lie in
            // different words. The two combs then differ in the four splits that contain one of
            // these positions but not the other.
            std::swap(b[29], b[33]);
            a.push_back(1);
            b.push_back(1);
            c.runs = {{comb(a), comb(a), comb(b)}, {comb(b), comb(b), comb(b)}};
        }
        Start(c.nTaxa, static_cast<int>(c.runs.size()), 1, false);
        chainParams.minPartFreq = c.minPartFreq;
        QvlFlt** pair = static_cast<QvlFlt**>(nullptr);
        // One flat block holds the n by n table and rows holds a pointer to the start of each row.
        // The address of rows is taken after the loop, since push_back may move its storage.
        std::vector<QvlFlt> pairSpace(c.runs.size() * c.runs.size(), 0.0);
        std::vector<QvlFlt*> rows;
        for (std::size_t i = 0; i < c.runs.size(); i++) rows.push_back(pairSpace.data() + i * c.runs.size());
        pair = rows.data();
        stats_[0].pair = pair;
        AddSamples(c.runs, c.rooted);
        CalculateTopConvDiagn(static_cast<int>(c.runs[0].size()));
        const qvtest::SplitSummary ref = qvtest::SummarizeSplits(c.runs, c.nTaxa, c.rooted, c.minPartFreq);
        EXPECT_EQ(static_cast<int>(stats_[0].numSplits), ref.numSplits);
        EXPECT_NEAR(stats_[0].avgStdDev, ref.avgStdDev, 1e-12);
        for (std::size_t i = 0; i < c.runs.size(); i++)
            for (std::size_t j = i + 1; j < c.runs.size(); j++) {
                // The upper triangle is read through PairAverage as an average, while the mirrored
                // cell pair[j][i] holds the number of splits that qualified for that pair of runs.
                EXPECT_NEAR(PairAverage(stats_[0], static_cast<int>(i), static_cast<int>(j)), ref.pair[i][j], 1e-12);
                EXPECT_EQ(static_cast<int>(pair[j][i]), ref.count[i][j]);
            }
        // The table lives on the stack of this loop pass, so the pointer is cleared before the
        // program is reset and the space goes away.
        stats_[0].pair = nullptr;
        qvtest::ResetProgram();
    }
}

TEST_F(DiagnosticFixture, KnownValuesOfTheEdgeCases) {
    Start(4, 2, 1, false);
    chainParams.minPartFreq = 0.1;
    AddSamples({{"((2,3),4,1)"}, {"((2,4),3,1)"}}, false);
    CalculateTopConvDiagn(1);
    // Two splits, each with frequencies 1 and 0.
    EXPECT_NEAR(stats_[0].avgStdDev, std::sqrt(0.5), 1e-15);
    EXPECT_EQ(stats_[0].numSplits, 2.0);

    // An empty counter has no qualifying split: no average, printed "N/A".
    FreePartitionCounters();
    Start(4, 2, 1, false);
    CalculateTopConvDiagn(0);
    // Checked with isnan because NaN compares unequal to itself, so an equality check could not
    // succeed.
    EXPECT_TRUE(std::isnan(stats_[0].avgStdDev));
    EXPECT_EQ(SplitStatText(stats_[0].avgStdDev, "%.6f"), "N/A");
    EXPECT_EQ(SplitStatText(0.25, "%.6f"), "0.250000");
}

TEST_F(DiagnosticFixture, RelativeBurninRemovesTheOldestSamplesFromMemory) {
    Start(6, 2, 1, true);
    chainParams.minPartFreq = 0.1;
    const std::vector<std::vector<std::string>> runs = {
        {"(((2,3),4),(5,6),1)", "(((2,4),3),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),5),(4,6),1)"},
        {"(((2,6),4),(5,3),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)", "(((2,3),4),(5,6),1)"}};
    AddSamples(runs, false);
    // Samples 1 and 2 leave; the split {2,6} and {3,5} (only in sample 1 of run 2) disappear.
    ASSERT_EQ(RemoveTreeSamples(1, 1), NO_ERROR);
    ASSERT_EQ(RemoveTreeSamples(2, 2), NO_ERROR);
    // The nodes are gathered after the removals, since pointers taken earlier might refer to nodes
    // that are gone.
    std::vector<PartFreqNode*> nodes;
    Collect(partFreqTreeRoot[0], nodes);
    for (PartFreqNode* p : nodes) {
        EXPECT_NE(p->partition[0], (1u << 1) | (1u << 5)) << "split {2,6} is still counted";
        EXPECT_EQ(IsPFNodeEmpty(p), 0);
    }
    // Four samples per run went in and two came out, so the frequencies are now taken over 2.
    CalculateTopConvDiagn(2);
    const qvtest::SplitSummary ref =
        qvtest::SummarizeSplits({{runs[0][2], runs[0][3]}, {runs[1][2], runs[1][3]}}, 6, false, 0.1);
    EXPECT_NEAR(stats_[0].avgStdDev, ref.avgStdDev, 1e-12);
    // A sample already removed, or never taken, cannot be removed.
    EXPECT_EQ(RemoveTreeSamples(2, 2), ERROR);
    EXPECT_EQ(RemoveTreeSamples(5, 5), ERROR);
}

TEST_F(DiagnosticFixture, AbsoluteBurninKeepsNoSamplesToRemove) {
    Start(5, 2, 1, false);
    AddSamples({{"((2,3),(4,5),1)"}, {"((2,3),(4,5),1)"}}, false);
    // A last sample below the first is an empty range, which succeeds even though no samples are
    // kept. The next call names a real sample and must fail.
    EXPECT_EQ(RemoveTreeSamples(1, 0), NO_ERROR);
    EXPECT_EQ(RemoveTreeSamples(1, 1), ERROR);
}

TEST_F(DiagnosticFixture, TreeSamplesReadBackFromFilesAreChecked) {
    Start(5, 2, 1, true);
    chainParams.utree = AllocateTree(5, 0);
    chainParams.fileName = ::testing::TempDir() + "/diag";
    const char* head =
        "#NEXUS\nbegin trees;\n   translate\n      1 a,\n      2 b,\n      3 c,\n      4 d,\n      5 e;\n";
    // Opening the stream truncates the file, so a later write replaces the earlier trees. The
    // stream closes when the lambda returns, so the text is on disk before the file is read.
    auto write = [&](const char* name, const std::vector<std::string>& trees) {
        std::ofstream out(chainParams.fileName + name);
        out << head;
        for (std::size_t k = 0; k < trees.size(); k++) out << "   tree rep." << k + 1 << " = " << trees[k] << ";\n";
        out << "end;\n";
    };
    const std::vector<std::vector<std::string>> runs = {
        {"((2:0.1,3:0.1):0.1,(4:0.1,5:0.1):0.1,1:0.1)", "((2,4),(3,5),1)", "((2,3),(4,5),1)"},
        {"((2,5),(3,4),1)", "((2,3),(4,5),1)", "((2,4),(3,5),1)"}};
    write(".run1.t", runs[0]);
    write(".run2.t", runs[1]);
    // Reads samples 2 to 3 of both runs and skips the first. Four splits then have frequency 1/2
    // in both runs, so the expected average is 0. Counting sample 1 as well would give {2,3}
    // counts of 2 and 1 and show up as a difference.
    ASSERT_EQ(AddTreeSamples(2, 3), NO_ERROR);
    CalculateTopConvDiagn(2);
    const qvtest::SplitSummary ref =
        qvtest::SummarizeSplits({{runs[0][1], runs[0][2]}, {runs[1][1], runs[1][2]}}, 5, false, 0.1);
    EXPECT_NEAR(stats_[0].avgStdDev, ref.avgStdDev, 1e-12);

    // Taxon numbers out of range, a missing taxon, and a file that ends too soon.
    for (const char* bad : {"((2,3),(4,9),1)", "((2,3),4,1)"}) {
        // The file of run 1 stays valid and the bad tree is the second sample of run 2, so the
        // failure must come from that tree.
        write(".run2.t", {runs[1][0], bad});
        qvtest::StdoutCapture capture;
        EXPECT_EQ(AddTreeSamples(2, 2), ERROR) << bad;
        capture.Text();
    }
    // Run 2 now holds one tree while samples 1 to 2 are asked for.
    write(".run2.t", {runs[1][0]});
    EXPECT_EQ(AddTreeSamples(1, 2), ERROR);
    FreeTree(chainParams.utree);
    chainParams.utree = nullptr;
}

// Split {2,3} has frequencies 1, 0.5 and 0 in the three runs, and {2,4} has 0, 0.5 and 1. The
// expected cells are half the difference between two runs: 0.250 for runs 1 and 2, and 0.500 for
// runs 1 and 3. The lower cells are 2 because both splits qualify in each comparison.
TEST_F(DiagnosticFixture, PairwiseTableOfThreeRuns) {
    Start(4, 3, 1, false);
    chainParams.minPartFreq = 0.1;
    std::vector<QvlFlt> space(9, 0.0);
    QvlFlt* rows[3] = {space.data(), space.data() + 3, space.data() + 6};
    stats_[0].pair = rows;
    AddSamples({{"((2,3),4,1)", "((2,3),4,1)"}, {"((2,3),4,1)", "((2,4),3,1)"}, {"((2,4),3,1)", "((2,4),3,1)"}}, false);
    CalculateTopConvDiagn(2);
    // Capture starts after the calculation, so the text compared is what PrintTopConvInfo prints.
    // The comparison is exact, including blanks and line ends.
    qvtest::StdoutCapture capture;
    EXPECT_EQ(PrintTopConvInfo(), NO_ERROR);
    const std::string out = capture.Text();
    stats_[0].pair = nullptr;
    const std::string cell = std::string(7, ' ');
    const std::string expected =
        "   Pairwise average standard deviation of split frequencies (upper diagonal)\n"
        "      and number of qualifying splits for each comparison (lower diagonal):\n\n" +
        std::string(10, ' ') + "     1      2      3 \n" + std::string(8, ' ') + std::string(23, '-') + "\n" +
        "      1 | " + cell + " 0.250  0.500 \n" + "      2 |      2 " + cell + " 0.250 \n" +
        "      3 |      2      2 " + cell + "\n\n";
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace qv

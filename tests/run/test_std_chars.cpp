// Standard characters of a run and the weight rows of the site patterns.
#include "support/capture.h"
#include "support/run_fixture.h"

#include <cmath>

namespace runtest {
namespace {

using qv::modelSettings;

// Runs the program's build steps on small matrices and compares the resulting layout of standard
// characters, and the weights of site patterns, with hand-worked values. Build stops at the step
// asked for and leaves its results in the qv globals, mainly modelSettings[0], where the tests
// read them. Settings therefore go in after the data are loaded and before Build, and a test that
// builds more than once calls FreeChainMemory in between. The weight tests build once in SetUp and
// then call FillNumSitesOfPat directly, comparing every row with a saved copy of the first.
class StdChars : public RunTest {
protected:
    // Standard data with every character kept as it is (no coding bias).
    void LoadStandard(const std::vector<std::string>& rows) {
        Load(DataBlock("datatype=standard", rows));
        qv::SetModelText(qv::modelParams[0].coding, "All");
    }
    // Copies one entry per compressed character of division 0. numChars also counts dummy
    // characters, and the array must exist, so call this only after a successful build.
    static std::vector<int> Slice(const int* a) { return std::vector<int>(a, a + modelSettings[0].numChars); }
};

TEST_F(StdChars, TransitionMatrixOffsetsFollowTheSizeBlocks) {
    // Characters of 2, 3 and 3 states, four gamma categories.
    LoadStandard({"000", "111", "022", "121"});
    qv::SetModelText(qv::modelParams[0].ratesModel, "Gamma");
    Captured c = Build(Step::StdChars);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    const qv::ModelSettings& m = modelSettings[0];
    EXPECT_EQ(m.numGammaCats, 4);
    EXPECT_EQ(m.numBetaCats, 1);
    EXPECT_EQ(Slice(m.stateSize), (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(Slice(m.stdType), (std::vector<int>{qv::UNORDERED, qv::UNORDERED, qv::UNORDERED}));
    // The two-state block takes 2 * 2 values for each of 4 gamma categories, 16 in all. Both
    // three-state characters then share the single block at 16.
    EXPECT_EQ(Slice(m.tiIndex), (std::vector<int>{0, 16, 16}));
    EXPECT_EQ(Slice(m.bsIndex), (std::vector<int>{0, 0, 0}));
    // Unordered sizes use slot states - 2, so 2 and 3 states set slots 0 and 1 and leave the
    // others clear.
    for (int k = 0; k < qv::NUM_TI_SIZES; k++) EXPECT_EQ(m.isTiNeeded[k], k <= 1 ? 1 : 0) << k;
    qv::FreeChainMemory();

    // Estimated frequencies with two beta categories: the two-state block
    // holds two matrices per gamma category, and each 3-state character has
    // its own frequencies and so its own four matrices.
    qv::SetModelText(qv::modelParams[0].symdirihyperPr, "Uniform");
    qv::modelParams[0].numBetaCats = 2;
    c = Build(Step::StdChars);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(modelSettings[0].numBetaCats, 2);
    // The two-state block is now 2 * 2 * 4 * 2 = 32 values. The first three-state character takes
    // 3 * 3 * 4 = 36, which puts the second at 68.
    EXPECT_EQ(Slice(modelSettings[0].tiIndex), (std::vector<int>{0, 32, 68}));
}

TEST_F(StdChars, CharactersOfOneTypeAndSizeLieTogetherAfterTheUnorderedBlocks) {
    // Unordered 3 states, ordered 3 states, ordered 4 states, ordered 2
    // states (unordered), and the first character again.
    LoadStandard({"00000", "11111", "22212", "02300"});
    qv::charInfo[1].ctype = qv::charInfo[2].ctype = qv::charInfo[3].ctype = qv::ORDERED;
    // Stopping at this earlier step gives the columns and weights in data order, as a reference
    // for the ordered build below.
    ASSERT_EQ(Build(Step::Dummies).status, qv::NO_ERROR);
    // Each character's column and weight before the characters are ordered.
    std::vector<std::vector<int>> columnOf;
    std::vector<float> weightOf;
    for (int c = 0; c < 5; c++) {
        std::vector<int> col;
        // compMatrix holds one row per taxon, so a character's column is gathered by stepping a
        // whole row at a time.
        for (int t = 0; t < qv::numLocalTaxa; t++)
            col.push_back(qv::compMatrix[t * qv::compMatrixRowSize + qv::compColPos[c]]);
        columnOf.push_back(col);
        weightOf.push_back(qv::numSitesOfPat[qv::compCharPos[c]]);
    }
    // Characters 0 and 4 have the same column and type and share one pattern of weight 2, so both
    // report 2.
    EXPECT_EQ(weightOf, (std::vector<float>{2, 1, 1, 1, 2}));
    qv::FreeChainMemory();

    const Captured c = Build(Step::StdChars);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    const qv::ModelSettings& m = modelSettings[0];
    // Unordered 2 and 3 states, then ordered 3 and 4, each kind in the order
    // of the data.
    EXPECT_EQ(Slice(m.stdType), (std::vector<int>{qv::UNORDERED, qv::UNORDERED, qv::ORDERED, qv::ORDERED}));
    EXPECT_EQ(Slice(m.stateSize), (std::vector<int>{2, 3, 3, 4}));
    // Position 0 now holds original character 3: with only two states it counts as unordered
    // although its ctype is ORDERED.
    EXPECT_EQ(Slice(qv::origChar), (std::vector<int>{3, 0, 1, 2}));
    // This is the inverse map, from character to new position. Character 4 follows character 0 to
    // position 1 because they share a pattern.
    EXPECT_EQ(std::vector<int>(qv::compCharPos, qv::compCharPos + 5), (std::vector<int>{1, 2, 3, 0, 1}));
    // Blocks: unordered 2 (4), unordered 3 (9), ordered 3 (9), ordered 4.
    EXPECT_EQ(Slice(m.tiIndex), (std::vector<int>{0, 4, 13, 22}));
    EXPECT_EQ(m.isTiNeeded[0], 1);
    EXPECT_EQ(m.isTiNeeded[1], 1);
    // Ordered characters use slot states + 6, clear of the unordered ones: 3 states give slot 9
    // and 4 states give slot 10.
    EXPECT_EQ(m.isTiNeeded[3 + 6], 1);
    EXPECT_EQ(m.isTiNeeded[4 + 6], 1);
    // Every character still finds its own column and weight.
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(qv::compColPos[k], qv::compCharPos[k]) << k;
        std::vector<int> col;
        for (int t = 0; t < qv::numLocalTaxa; t++)
            col.push_back(qv::compMatrix[t * qv::compMatrixRowSize + qv::compColPos[k]]);
        EXPECT_EQ(col, columnOf[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(qv::numSitesOfPat[qv::compCharPos[k]], weightOf[static_cast<std::size_t>(k)]) << k;
    }
}

// The dummy patterns stay first, the characters after them are ordered.
TEST_F(StdChars, DummyPatternsStayInFront) {
    Load(DataBlock("datatype=standard", {"0210", "1201", "2021", "0110"}));
    qv::SetModelText(qv::modelParams[0].coding, "Variable");
    const Captured c = Build(Step::StdChars);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    const qv::ModelSettings& m = modelSettings[0];
    // All absent, all present, the three constant patterns of the
    // three-state characters; then the binary character 3 and the
    // three-state characters 0, 1, 2.
    ASSERT_EQ(m.numDummyChars, 5);
    EXPECT_EQ(Slice(m.stateSize), (std::vector<int>{2, 2, 3, 3, 3, 2, 3, 3, 3}));
    const std::vector<int> orig = Slice(qv::origChar);
    // The first five entries belong to dummy patterns, so only the entries after them are compared
    // with data characters.
    EXPECT_EQ(std::vector<int>(orig.begin() + 5, orig.end()), (std::vector<int>{3, 0, 1, 2}));
    // Dummy patterns stand for no observed character, so they must add nothing to the counts.
    for (int x = 0; x < 5; x++) EXPECT_EQ(qv::numSitesOfPat[x], 0.0f) << x;
}

TEST_F(StdChars, UnsupportedCharactersFailAndSingleStatesAreWidened) {
    struct Case {
        int ctype;
        std::vector<std::string> rows;  // one character
        const char* message;
        int status;
    };
    const Case cases[] = {
        {qv::ORDERED,
         {"0", "1", "2", "3", "4", "5", "6"},
         "   Only unordered model supported for characters with more than 6 states\n",
         qv::ERROR},
        {qv::IRREVERSIBLE, {"0", "1", "1", "0"}, "   Irreversible model not yet supported\n", qv::ERROR},
        {qv::UNORDERED,
         {"0", "0", "0", "0"},
         "   WARNING: Compressed character 0 of division 1 has less than two observed\n"
         "            states; it will be assumed to have two states.\n",
         qv::NO_ERROR},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        LoadStandard(k.rows);
        qv::charInfo[0].ctype = k.ctype;
        const Captured c = Build(Step::StdChars);
        EXPECT_EQ(c.status, k.status);
        EXPECT_TRUE(c.Has(k.message)) << c.out;
        // Memory is released after failed builds too, so that each case starts afresh; the check
        // after the loop relies on the last release.
        qv::FreeChainMemory();
    }
    EXPECT_EQ(modelSettings[0].stateSize, nullptr);
}

// The weight rows of the heat indices.
class SitePatternWeights : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // 100 DNA characters with repeated patterns.
        std::vector<std::string> rows(4);
        const char* nucs = "ACGT";
        // Row i moves to its next nucleotide about every 7 / (i + 1) columns, so neighbouring
        // columns often repeat. Columns 0 and 1 both read A, C, G, T, while column 2 ends in A.
        for (int j = 0; j < 100; j++)
            for (int i = 0; i < 4; i++) rows[i] += nucs[(j * (i + 1) / 7 + i) % 4];
        Load(DataBlock("datatype=dna", rows));
        // Set before the build, since the tests read rows 0 to 3 of the weights, one for each
        // chain.
        qv::chainParams.nChains = 4;
        ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
        // Taken before any call of Fill, so it holds the plain pattern counts, which sum to 100.
        row0_.assign(qv::numSitesOfPat, qv::numSitesOfPat + qv::numCompressedChars);
    }

    Captured Fill(double decrease, double increase, double increment) {
        qv::chainParams.reweight[0] = decrease;
        qv::chainParams.reweight[1] = increase;
        qv::chainParams.reweight[2] = increment;
        Captured c;
        // Echo is on only around the call, so that its messages reach the capture.
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        c.status = qv::FillNumSitesOfPat();
        c.out = capture.Text();
        qv::echoQV = 0;
        return c;
    }

    // The rows lie end to end in one array, numCompressedChars apart. The result is a copy, so a
    // later Fill does not change it.
    std::vector<float> Row(int h) const {
        const float* r = qv::numSitesOfPat + static_cast<std::size_t>(h) * qv::numCompressedChars;
        return std::vector<float>(r, r + qv::numCompressedChars);
    }

    std::vector<float> row0_;
};

TEST_F(SitePatternWeights, WithoutReweightingEveryRowIsTheCounts) {
    const Captured c = Fill(0.0, 0.0, 1.0);
    ASSERT_EQ(c.status, qv::NO_ERROR);
    EXPECT_EQ(c.out, "");
    for (int h = 0; h < 4; h++) EXPECT_EQ(Row(h), row0_) << "row " << h;
}

TEST_F(SitePatternWeights, HeatedRowsGetTheirChangesAndRowZeroKeepsTheCounts) {
    struct Case {
        double decrease, increase;
        int lowered, raised;
    };
    const Case cases[] = {{10, 10, 10, 10}, {0, 10, 0, 10}, {25, 0, 25, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.decrease << " / " << k.increase);
        // Puts the counts back so that no case depends on what the one before it left in row 0.
        std::copy(row0_.begin(), row0_.end(), qv::numSitesOfPat);
        const Captured c = Fill(k.decrease, k.increase, 1.0);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        EXPECT_TRUE(c.Has("   Reweighting of characters characters for chains 1 to 4\n"));
        EXPECT_TRUE(c.Has("      Decreasing weight of " + std::to_string(k.lowered) + " characters\n"));
        EXPECT_TRUE(c.Has("      Increasing weight of " + std::to_string(k.raised) + " characters\n"));
        EXPECT_EQ(Row(0), row0_);
        for (int h = 1; h < 4; h++) {
            const std::vector<float> row = Row(h);
            double sum = 0.0, moved = 0.0;
            for (std::size_t x = 0; x < row.size(); x++) {
                EXPECT_GE(row[x], 0.0f);
                // A character changes by at most its own weight either way.
                EXPECT_LE(std::fabs(row[x] - row0_[x]), row0_[x]);
                sum += row[x];
                moved += std::fabs(row[x] - row0_[x]);
            }
            // With an increment of 1 each change moves the total by exactly one: 25 lowered and
            // none raised leave 75.
            EXPECT_DOUBLE_EQ(sum, 100.0 - k.lowered + k.raised) << "row " << h;
            // This is only an upper bound, because lowering and raising the same pattern cancel
            // out. Ten of each move at most 20.
            EXPECT_LE(moved, k.lowered + k.raised);
        }
    }
}

TEST_F(SitePatternWeights, TheDrawsComeFromTheSwapSeed) {
    const int seed = qv::swapSeed;
    Fill(10, 10, 1.0);
    const std::vector<float> first = Row(2);
    EXPECT_NE(qv::swapSeed, seed);
    // Both the counts and the seed go back to their starting values, so the second call must
    // repeat the same draws.
    std::copy(row0_.begin(), row0_.end(), qv::numSitesOfPat);
    qv::swapSeed = seed;
    Fill(10, 10, 1.0);
    EXPECT_EQ(Row(2), first);
}

TEST_F(SitePatternWeights, OneChainAutocorrelatedGammaAndMissingWeights) {
    qv::chainParams.nChains = 1;
    // With a single chain there is no heated row to change, so the call succeeds silently even
    // though changes are asked for.
    Captured c = Fill(10, 10, 1.0);
    EXPECT_EQ(c.status, qv::NO_ERROR);
    EXPECT_EQ(c.out, "");

    qv::chainParams.nChains = 4;
    qv::chainHasAdgamma = 1;
    c = Fill(10, 10, 1.0);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   Reweighting of characters is not allowed with an autocorrelated gamma model\n"));
    // Cleared so that the next failure can come only from the missing weights.
    qv::chainHasAdgamma = 0;

    qv::FreeChainMemory();
    // Even without any reweighting the call needs the array, which FreeChainMemory has just
    // released.
    c = Fill(0, 0, 1.0);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   numSitesOfPat is not allocated\n"));
}

}  // namespace
}  // namespace runtest

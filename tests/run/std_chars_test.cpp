// Standard characters of a run and the weight rows of the site patterns.
#include "support/run_fixture.h"

#include <cmath>

namespace runtest {
namespace {

using qv::modelSettings;

class StdChars : public RunTest {
protected:
    // Standard data with every character kept as it is (no coding bias).
    void LoadStandard(const std::vector<std::string>& rows) {
        Load(DataBlock("datatype=standard", rows));
        qv::SetModelText(qv::modelParams[0].coding, "All");
    }
    // Copies one entry for each compressed character of the first division. It has to be called
    // while the chain memory is held, because the arrays go away with FreeChainMemory.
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
    // Read down the columns, the characters are 0101, 0122 and 0121, which show 2, 3 and 3 states.
    EXPECT_EQ(Slice(m.stateSize), (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(Slice(m.stdType), (std::vector<int>{qv::UNORDERED, qv::UNORDERED, qv::UNORDERED}));
    // The two-state block takes 4 entries for each of 4 gamma categories, so the 3-state block
    // starts at 16. Both 3-state characters use the same matrices and therefore share that offset.
    EXPECT_EQ(Slice(m.tiIndex), (std::vector<int>{0, 16, 16}));
    EXPECT_EQ(Slice(m.bsIndex), (std::vector<int>{0, 0, 0}));
    // For unordered characters, flag k stands for k + 2 states, so only flags 0 and 1 are set
    // here.
    for (int k = 0; k < qv::NUM_TI_SIZES; k++) EXPECT_EQ(m.isTiNeeded[k], k <= 1 ? 1 : 0) << k;
    // The arrays of the first build must be released before the second one, which allocates them
    // again.
    qv::FreeChainMemory();

    // Estimated frequencies with two beta categories: the two-state block
    // holds two matrices per gamma category, and each 3-state character has
    // its own frequencies and so its own four matrices.
    qv::SetModelText(qv::modelParams[0].symdirihyperPr, "Uniform");
    qv::modelParams[0].numBetaCats = 2;
    c = Build(Step::StdChars);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(modelSettings[0].numBetaCats, 2);
    // The two-state block now holds 4 entries * 4 gamma * 2 beta = 32. The first 3-state character
    // takes 9 * 4 = 36 after it, so the second starts at 32 + 36 = 68.
    EXPECT_EQ(Slice(modelSettings[0].tiIndex), (std::vector<int>{0, 32, 68}));
}

TEST_F(StdChars, OrderedCharactersAfterTheUnorderedBlocks) {
    // Unordered 3 states, ordered 3 states, ordered 4 states, ordered 2 states.
    LoadStandard({"0000", "1111", "2221", "0230"});
    qv::charInfo[1].ctype = qv::charInfo[2].ctype = qv::charInfo[3].ctype = qv::ORDERED;
    const Captured c = Build(Step::StdChars);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    const qv::ModelSettings& m = modelSettings[0];
    // The last character was marked ordered but comes out as unordered. With two states there is
    // no intermediate state to pass through, so the order makes no difference, and it uses the
    // unordered two-state block at offset 0.
    EXPECT_EQ(Slice(m.stdType), (std::vector<int>{qv::UNORDERED, qv::ORDERED, qv::ORDERED, qv::UNORDERED}));
    EXPECT_EQ(Slice(m.stateSize), (std::vector<int>{3, 3, 4, 2}));
    // Blocks: unordered 2 (4), unordered 3 (9), ordered 3 (9), ordered 4.
    EXPECT_EQ(Slice(m.tiIndex), (std::vector<int>{4, 13, 22, 0}));
    EXPECT_EQ(m.isTiNeeded[0], 1);
    EXPECT_EQ(m.isTiNeeded[1], 1);
    // Ordered characters of s states have their flag at s + 6, whereas unordered ones have it at s
    // - 2. Three states therefore use flag 9 when ordered and flag 1 when not.
    EXPECT_EQ(m.isTiNeeded[3 + 6], 1);
    EXPECT_EQ(m.isTiNeeded[4 + 6], 1);
}

TEST_F(StdChars, UnsupportedCharactersFailAndSingleStatesAreWidened) {
    struct Case {
        int ctype;
        std::vector<std::string> rows;  // one character
        const char* message;
        int status;
    };
    // Seven taxa with seven different states put the first case just past the limit of 6 for
    // ordered characters. The last case has a single state, which draws a warning but must not
    // fail the build.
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
        // Released after failed builds too, so that each case starts with no blocks held from the
        // one before.
        qv::FreeChainMemory();
    }
    // After the release the pointer must be null and not left pointing at freed memory.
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
        // The integer division makes neighbouring characters repeat. The first row holds A for j =
        // 0 to 6 and turns to C at j = 7, while the later rows change faster.
        for (int j = 0; j < 100; j++)
            for (int i = 0; i < 4; i++) rows[i] += nucs[(j * (i + 1) / 7 + i) % 4];
        Load(DataBlock("datatype=dna", rows));
        // Has to be set before the build, because the tests read one row of weights for each of
        // the four chains.
        qv::chainParams.nChains = 4;
        ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
        // Keeps the plain pattern counts, both as the expected content of row 0 and for restoring
        // it between fills.
        row0_.assign(qv::numSitesOfPat, qv::numSitesOfPat + qv::numCompressedChars);
    }

    // Stores the three settings and runs the fill with output captured. echoQV is on only around
    // the call, so its messages reach c.out and the rest of the test stays quiet.
    Captured Fill(double decrease, double increase, double increment) {
        qv::chainParams.reweight[0] = decrease;
        qv::chainParams.reweight[1] = increase;
        qv::chainParams.reweight[2] = increment;
        Captured c;
        qv::echoQV = 1;
        testing::internal::CaptureStdout();
        c.status = qv::FillNumSitesOfPat();
        c.out = testing::internal::GetCapturedStdout();
        qv::echoQV = 0;
        return c;
    }

    std::vector<float> Row(int h) const {
        // The rows lie one after another, each numCompressedChars long, so row h starts at h *
        // numCompressedChars.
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
    // The data has 100 characters, so the settings and the expected numbers of changed characters
    // are the same figures.
    const Case cases[] = {{10, 10, 10, 10}, {0, 10, 0, 10}, {25, 0, 25, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.decrease << " / " << k.increase);
        // Puts the counts back into row 0, so every case starts from the same base whatever the
        // previous fill did.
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
            // Each change moves a weight by the increment of 1, so the total follows from the
            // counts: lowering 25 and raising none leaves 75, and raising 10 alone gives 110.
            EXPECT_DOUBLE_EQ(sum, 100.0 - k.lowered + k.raised) << "row " << h;
            // This is a bound and not an equality because changes can cancel: a pattern lowered
            // once and raised once ends where it began and adds nothing to moved.
            EXPECT_LE(moved, k.lowered + k.raised);
        }
    }
}

TEST_F(SitePatternWeights, TheDrawsComeFromTheSwapSeed) {
    const int seed = qv::swapSeed;
    Fill(10, 10, 1.0);
    const std::vector<float> first = Row(2);
    // The fill must advance the seed, otherwise successive fills would repeat the same draws.
    EXPECT_NE(qv::swapSeed, seed);
    std::copy(row0_.begin(), row0_.end(), qv::numSitesOfPat);
    // With both the counts and the seed put back, the second fill has to reproduce row 2 exactly.
    qv::swapSeed = seed;
    Fill(10, 10, 1.0);
    EXPECT_EQ(Row(2), first);
}

TEST_F(SitePatternWeights, OneChainAutocorrelatedGammaAndMissingWeights) {
    // With one chain there is no heated row to change, so the settings of 10 and 10 are accepted
    // without any message.
    qv::chainParams.nChains = 1;
    Captured c = Fill(10, 10, 1.0);
    EXPECT_EQ(c.status, qv::NO_ERROR);
    EXPECT_EQ(c.out, "");

    qv::chainParams.nChains = 4;
    qv::chainHasAdgamma = 1;
    c = Fill(10, 10, 1.0);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   Reweighting of characters is not allowed with an autocorrelated gamma model\n"));
    // The flag is a global, so it is cleared here to keep it from affecting later tests.
    qv::chainHasAdgamma = 0;

    qv::FreeChainMemory();
    // No reweighting is asked for, which shows that the missing array is reported even when there
    // is nothing to change.
    c = Fill(0, 0, 1.0);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   numSitesOfPat is not allocated\n"));
}

}  // namespace
}  // namespace runtest

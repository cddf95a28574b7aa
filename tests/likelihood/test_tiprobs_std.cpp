// The TiProbs slots of restriction-site and standard divisions on a hand-made
// division: where each character finds its matrices (tiIndex), the branch
// time of each gamma category, and the eigen systems of the multistate
// characters with estimated state frequencies.
#include "include/param_ids.h"
#include "run/model_info.h"
#include "likelihood/tiprobs/eigen_systems.h"
#include "likelihood/tiprobs/std_freq_lists.h"
#include "likelihood/tiprobs/tiprobs_std.h"

#include "division_fixture.h"
#include "std_tiprobs_refs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

constexpr int U = qv::UNORDERED, O = qv::ORDERED;

struct Character {
    int states;
    int type;
};

// MakeDivision comes first and AllocateTiProbs after it, once the test has set its frequencies and
// flags. The vectors are members because the division keeps raw pointers into them, so they must
// outlive each call under test.
class StdTiProbsTest : public divtest::DivisionFixture {
protected:
    // Characters of 2, 3 and 5 states, an ordered one of 3 and another of
    // 2, with the gamma categories of `rates` and a rate multiplier.
    void MakeDivision(int dataType, const std::vector<QvlFlt>& rates) {
        M().dataType = dataType;
        M().numGammaCats = static_cast<int>(rates.size());
        shape_ = AddParam(1, M().numGammaCats);
        // The category rates go in as the sub-values of the shape parameter, one per gamma
        // category. The expected branch time of category g is therefore kLength * kRateMult *
        // rates[g].
        SetValues(shape_, rates, true);
        M().shape = shape_;
        M().rateMult = AddParam(1, 0);
        SetValues(M().rateMult, {kRateMult});
        for (const Character& c : chars_) {
            stateSize_.push_back(c.states);
            stdType_.push_back(c.type);
        }
        M().numChars = static_cast<int>(chars_.size());
        // The pointers are taken only after the loop above has finished, since push_back may move
        // the storage of either vector.
        M().stateSize = stateSize_.data();
        M().stdType = stdType_.data();
    }

    // Transition-probability storage of `size` floats per branch copy.
    void AllocateTiProbs(int size) {
        AllocateStorage();
        qv::tiProbRowSize = size;
        // Each chain gets four rows of `size` floats. The fill of -7 can't be a probability, so an
        // entry that was never written shows up both in a matrix comparison and in the spare-copy
        // check.
        tiSpace_.assign(static_cast<std::size_t>(kChains * 2 * 2 * size), -7.0f);
        tiPtrs_.clear();
        // The row pointers point into tiSpace_, so they are rebuilt after every assign, which may
        // move that storage.
        for (int c = 0; c < kChains; c++) tiPtrs_.push_back(tiSpace_.data() + c * 2 * 2 * size);
        qv::tiProbs = tiPtrs_.data();
    }

    // The spare copy of the branch was not written.
    void ExpectSpareUntouched() {
        // The spare copy is the second row of chain 0, directly after the one the tests compare.
        // Writing past the end of the first row would also be caught here.
        const CLFlt* spare = qv::tiProbs[0] + qv::tiProbRowSize;
        for (int i = 0; i < qv::tiProbRowSize; i++) ASSERT_EQ(spare[i], -7.0f) << "spare copy entry " << i;
    }

    static constexpr QvlFlt kLength = 0.3;
    static constexpr QvlFlt kRateMult = 1.5;
    const std::vector<Character> chars_ = {{2, U}, {3, U}, {5, U}, {3, O}, {2, U}};
    std::vector<int> stateSize_, stdType_, tiIndex_, bsIndex_;
    qv::Param* shape_ = nullptr;
};

TEST_F(StdTiProbsTest, RestrictionSitesOneTwoStateMatrixPerCategory) {
    const std::vector<QvlFlt> rates = {0.1, 0.5, 1.2, 2.2};
    MakeDivision(qv::RESTRICTION, rates);
    const std::vector<QvlFlt> pi = {0.3, 0.7};
    M().stateFreq = AddParam(1, 2);
    SetValues(M().stateFreq, pi, true);
    // Four categories of one 2 x 2 matrix each, 16 floats.
    AllocateTiProbs(4 * 4);
    ASSERT_EQ(qv::TiProbs_Res(Node(kLength), 0, 0), qv::NO_ERROR);
    const std::vector<CLFlt> t = Matrices(0);
    // The matrix of category g starts at 4 * g. For g = 2 the distance is 0.3 * 1.5 * 1.2 = 0.54.
    for (int g = 0; g < 4; g++)
        std_refs::ExpectMatrix(t.data() + 4 * g, std_refs::EqualInputQ(2, pi, false), kLength * kRateMult * rates[g],
                               "category " + std::to_string(g));
    ExpectSpareUntouched();
}

TEST_F(StdTiProbsTest, EqualFrequenciesOneBlockPerMatrixSize) {
    const std::vector<QvlFlt> rates = {0.4, 1.6};
    MakeDivision(qv::STANDARD, rates);
    M().stateFreq = AddParam(1, 13);
    M().stateFreq->paramId = qv::SYMPI_EQUAL;
    // Flags 0, 1 and 3 ask for the unordered sizes 2, 3 and 5, and flag 9 for the ordered size 3.
    // The two 2-state characters share flag 0 and hence one block.
    M().isTiNeeded[0] = M().isTiNeeded[1] = M().isTiNeeded[3] = M().isTiNeeded[9] = 1;
    // The offsets the standard-character set-up gives: blocks of the
    // unordered sizes 2, 3, 5 and then of the ordered size 3, each of two
    // categories.
    tiIndex_ = {0, 8, 26, 76, 0};
    AllocateTiProbs(76 + 18);
    ASSERT_EQ(qv::TiProbs_Std(Node(kLength), 0, 0), qv::NO_ERROR);
    const std::vector<CLFlt> t = Matrices(0);
    for (std::size_t x = 0; x < chars_.size(); x++) {
        const int k = chars_[x].states;
        const std_refs::SquareMatrix q = std_refs::EqualInputQ(k, std_refs::EqualFreqs(k), chars_[x].type == O);
        // Within a block the categories follow each other k * k floats apart, so category 1 of the
        // ordered character starts at 76 + 9 = 85. Characters 0 and 4 are compared with the same
        // floats.
        for (int g = 0; g < 2; g++)
            std_refs::ExpectMatrix(t.data() + tiIndex_[x] + g * k * k, q, kLength * kRateMult * rates[g],
                                   "character " + std::to_string(x) + " category " + std::to_string(g));
    }
    ExpectSpareUntouched();
    // No eigen system was asked for.
    EXPECT_EQ(M().upDateCijk[0], 1);
    // Building eigen systems clears the flag and leaves the index at 1, as the estimated-frequency
    // tests check. With equal frequencies the closed forms are enough and both keep their starting
    // values.
    EXPECT_EQ(M().cijkIndex[0], 0);
}

class StdEstimatedTest : public StdTiProbsTest {
protected:
    // The base SetUp runs first because MakeDivision fills the division it prepares. rates_ can be
    // used here since SetUp is called on a fully constructed object.
    void SetUp() override {
        StdTiProbsTest::SetUp();
        MakeDivision(qv::STANDARD, rates_);
        M().numBetaCats = 2;
        M().isTiNeeded[0] = M().isTiNeeded[1] = M().isTiNeeded[3] = M().isTiNeeded[9] = 1;
        // Two beta-category pairs, then the frequencies of the 3-, 5- and
        // ordered 3-state characters.
        freqs_ = {0.2, 0.8, 0.65, 0.35, 0.5, 0.2, 0.3, 0.1, 0.15, 0.2, 0.25, 0.3, 0.6, 0.1, 0.3};
        M().stateFreq = AddParam(1, static_cast<int>(freqs_.size()));
        M().stateFreq->paramId = qv::SYMPI_UNIFORM;
        SetValues(M().stateFreq, freqs_, true);
        // Start of each multistate character's frequencies in freqs_: 4 after the two beta pairs,
        // 4 + 3 = 7, and 7 + 5 = 12. The last group ends at 15, the length of freqs_. These lists
        // must stay in step with sympiStates_ and sympiType_.
        sympiBs_ = {4, 7, 12};
        sympiStates_ = {3, 5, 3};
        sympiType_ = {U, U, O};
        M().stateFreq->sympiBsIndex = sympiBs_.data();
        M().stateFreq->sympinStates = sympiStates_.data();
        M().stateFreq->sympiCType = sympiType_.data();
        M().stateFreq->nSympi = 3;
        // One eigen system per multistate character, laid end to end, so the length is the sum
        // over the sizes 3, 5 and 3 and the number of parts matches nSympi.
        M().cijkLength = qv::EigenSystemSize(3) + qv::EigenSystemSize(5) + qv::EigenSystemSize(3);
        M().nCijkParts = 3;
        // Two-state matrices of 2 beta x 3 gamma categories, then each
        // multistate character's three matrices: the offsets the
        // standard-character set-up gives.
        tiIndex_ = {0, kMultistateStart, kMultistateStart + 27, kMultistateStart + 27 + 75, 0};
        AllocateTiProbs(kMultistateStart + 3 * (9 + 25 + 9));
    }

    // The matrices of the multistate characters agree with their
    // frequencies among the sub-values pi.
    // (characters 1, 2 and 3, entries 0, 1 and 2 of the frequency lists).
    void ExpectMultistate(const std::vector<CLFlt>& t, const std::vector<QvlFlt>& pi, int shift = 0) {
        // Entry x of the frequency lists belongs to character x + 1, because character 0 has two
        // states and no entry. `shift` is subtracted from every offset for a row that lacks the
        // two-state block.
        for (int x = 0; x < 3; x++) {
            const int k = sympiStates_[x];
            const std::vector<QvlFlt> f(pi.begin() + sympiBs_[x], pi.begin() + sympiBs_[x] + k);
            const std_refs::SquareMatrix q = std_refs::EqualInputQ(k, f, sympiType_[x] == O);
            for (int g = 0; g < 3; g++)
                std_refs::ExpectMatrix(t.data() + tiIndex_[x + 1] - shift + g * k * k, q,
                                       kLength * kRateMult * rates_[g],
                                       "multistate " + std::to_string(x) + " category " + std::to_string(g));
        }
    }

    // 2 beta categories x 3 gamma categories x 4 floats = 24, the size of the two-state block.
    static constexpr int kMultistateStart = 2 * 3 * 4;
    const std::vector<QvlFlt> rates_ = {0.3, 0.9, 1.8};
    std::vector<QvlFlt> freqs_;
    std::vector<int> sympiBs_, sympiStates_, sympiType_;
};

TEST_F(StdEstimatedTest, BetaCategoriesOuterGammaInnerThenEachMultistateCharacter) {
    ASSERT_EQ(qv::TiProbs_Std(Node(kLength), 0, 0), qv::NO_ERROR);
    const std::vector<CLFlt> t = Matrices(0);
    for (int b = 0; b < 2; b++) {
        const std::vector<QvlFlt> pi = {freqs_[2 * b], freqs_[2 * b + 1]};
        // Matrix b * 3 + g holds beta category b and gamma category g. The last one, b = 1 and g =
        // 2, starts at 20 and ends at 24, where the multistate matrices begin.
        for (int g = 0; g < 3; g++)
            std_refs::ExpectMatrix(t.data() + 4 * (b * 3 + g), std_refs::EqualInputQ(2, pi, false),
                                   kLength * kRateMult * rates_[g],
                                   "beta " + std::to_string(b) + " gamma " + std::to_string(g));
    }
    ExpectMultistate(t, freqs_);
    ExpectSpareUntouched();
}

TEST_F(StdEstimatedTest, EigenSystemsAreRebuiltOnlyWhenAsked) {
    ASSERT_EQ(qv::TiProbs_Std(Node(kLength), 0, 0), qv::NO_ERROR);
    EXPECT_EQ(M().upDateCijk[0], 0);
    EXPECT_EQ(M().cijkIndex[0], 1);
    const std::vector<CLFlt> first = Matrices(0);

    // New multistate frequencies without the update flag: the stored
    // systems are used.
    std::vector<QvlFlt> changed = freqs_;
    // Reverses entries 4 to 14. The group sizes 3, 5, 3 read the same backwards, so each group
    // still sums to 1: the first becomes 0.3, 0.1, 0.6. The beta pairs stay as they were.
    for (int i = 4; i < 15; i++) changed[static_cast<std::size_t>(i)] = freqs_[static_cast<std::size_t>(18 - i)];
    SetValues(M().stateFreq, changed, true);
    ASSERT_EQ(qv::TiProbs_Std(Node(kLength), 0, 0), qv::NO_ERROR);
    const std::vector<CLFlt> stale = Matrices(0);
    // Equality is exact because the same stored systems and the same branch times must give the
    // same floats. The comparison starts after the two-state block, which doesn't use these
    // systems.
    for (int i = kMultistateStart; i < qv::tiProbRowSize; i++) EXPECT_EQ(stale[i], first[i]) << i;

    // With the flag set again the systems are rebuilt from the reversed frequencies, so the
    // matrices must now follow `changed`.
    M().upDateCijk[0] = 1;
    ASSERT_EQ(qv::TiProbs_Std(Node(kLength), 0, 0), qv::NO_ERROR);
    ExpectMultistate(Matrices(0), changed);
}

TEST_F(StdEstimatedTest, WithoutTwoStateCharactersTheMultistateMatricesComeFirst) {
    M().isTiNeeded[0] = 0;
    ASSERT_EQ(qv::TiProbs_Std(Node(kLength), 0, 0), qv::NO_ERROR);
    // The whole row moves down by 24 floats: the multistate blocks are expected at 0, 27 and 102
    // instead of 24, 51 and 126.
    ExpectMultistate(Matrices(0), freqs_, kMultistateStart);
}

// Only characters with more than two states have an entry. Division 0 has two (3 and 4 states), so
// it holds entries 0 and 1, and division 1 starts at 2 with its own two (5 and 3 states). Together
// they make up nSympi = 4.
TEST(StdFreqLists, EachDivisionFindsItsOwnCharactersOfASharedParameter) {
    int sizes0[] = {2, 3, 4, 2}, types0[] = {U, U, O, U};
    int sizes1[] = {5, 2, 3}, types1[] = {U, U, O};
    int divisions[] = {0, 1};
    qv::Param p{};
    p.relParts = divisions;
    p.nRelParts = 2;
    p.nSympi = 4;
    qv::modelSettings[0].stateFreq = qv::modelSettings[1].stateFreq = &p;
    qv::modelSettings[0].numChars = 4;
    qv::modelSettings[0].stateSize = sizes0;
    qv::modelSettings[0].stdType = types0;
    qv::modelSettings[1].numChars = 3;
    qv::modelSettings[1].stateSize = sizes1;
    qv::modelSettings[1].stdType = types1;
    const qv::StdFreqEntries e0 = qv::StdFreqEntriesOf(0), e1 = qv::StdFreqEntriesOf(1);
    EXPECT_EQ(e0.first, 0);
    EXPECT_EQ(e0.count, 2);
    EXPECT_EQ(e1.first, 2);
    EXPECT_EQ(e1.count, 2);
    // The global settings point at arrays and a parameter on this function's stack, so they are
    // reset before it returns.
    qvtest::ResetProgram();
}

}  // namespace

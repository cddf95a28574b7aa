// The split bookkeeping: the storage of the split and topology tables, the
// counting of splits with their branch-length statistics, the sort by
// frequency and the renumbering onto the included taxa.
#include "summary/matrix_scope.h"
#include "summary/splits.h"
#include "summary/sumt_fixture.h"

#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using qvtest::SumtSlotsFree;

// Tests allocate the tables with Alloc, feed splits or topologies straight to the counting
// functions without parsing a tree, and then read the global arrays. Six taxa fit in one word, so
// a whole split can be compared with a single number.
class SplitTableTest : public qvtest::SumtTest {
protected:
    void SetUp() override {
        SumtTest::SetUp();
        LoadTaxa({"A", "B", "C", "D", "E", "F"});
    }

    // Allocates the bookkeeping for runs runs, with or without lengths.
    void Alloc(int runs, int withBrlens) {
        // Both settings come before AllocBits, which uses them to decide which per-run and length
        // arrays to create.
        sumtParams.numRuns = runs;
        sumtBrlensDef = withBrlens;
        ASSERT_EQ(AllocBits(numTaxa), NO_ERROR);
    }

    // Counts the split of the taxa given (from 0) in run.
    int Count(std::initializer_list<int> taxa, double length, int run = 0) {
        std::vector<int> bits(static_cast<std::size_t>(taxonLongsNeeded), 0);
        // Taxon t is bit t % 32 of word t / 32, so taxa 0 and 1 give 0x3 in word 0.
        for (int t : taxa) bits[static_cast<std::size_t>(t / 32)] |= 1 << (t % 32);
        // PartFinder takes no run argument; it books the occurrence under runIndex, which
        // therefore has to be set first.
        runIndex = run;
        int id = -1;
        // The id returned is the row of the split in the tables: a new one for a split not seen
        // before, the existing one otherwise.
        EXPECT_EQ(PartFinder(bits.data(), length, &id), NO_ERROR);
        return id;
    }

    // The first word of a stored split, which with six taxa is the whole split.
    static int Word(int id) { return treePartsFound[id * taxonLongsNeeded]; }
};

TEST_F(SplitTableTest, EveryBlockIsHeldWhileAllocatedAndReleasedByFreeBits) {
    // More than one run and branch lengths together call for every optional array.
    Alloc(3, 1);
    for (int slot : qvtest::kSumtSlots) {
        // These three slots belong to later steps and are not filled by AllocBits.
        const bool expected = slot != ALLOC_CONNODES && slot != ALLOC_OUTPART && slot != ALLOC_PARTORIGORDER;
        EXPECT_EQ(memAllocs[slot], expected ? 1 : 0) << "slot " << slot;
    }
    EXPECT_EQ(taxonLongsNeeded, 1);
    EXPECT_EQ(numPartsAllocated, 10000);
    EXPECT_EQ(numFullTreesAllocated, 1000);
    // The mask has one bit for each of the six taxa, the low six bits of the word.
    EXPECT_EQ(taxonMask[0], 0x3f);
    FreeBits();
    EXPECT_TRUE(SumtSlotsFree());
    EXPECT_EQ(FreeBits(), 0);  // harmless when nothing is held
}

TEST_F(SplitTableTest, OneRunWithoutLengthsHoldsNoRunOrLengthArrays) {
    Alloc(1, 0);
    // With a single run the overall counts already are the counts of that run, and without lengths
    // there is nothing to average, so these slots stay empty.
    for (int slot : {ALLOC_RUNPARTCOUNTS, ALLOC_ABRLENS, ALLOC_SBRLENS, ALLOC_AWITHINBRLENS, ALLOC_SWITHINBRLENS,
                     ALLOC_SUMB, ALLOC_SUMSQB})
        EXPECT_EQ(memAllocs[slot], 0) << "slot " << slot;
    FreeBits();
}

TEST_F(SplitTableTest, AHeldSlotIsRefusedAndEverythingReleased) {
    // The slot is only marked as held, with no memory behind it, to make AllocBits believe that an
    // earlier table is still there.
    memAllocs[ALLOC_TREEPARTS] = 1;
    sumtParams.numRuns = 2;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(AllocBits(numTaxa), ERROR);
    const std::string out = capture.Text();
    // The output is compared as a whole, so the refusal has to print this one line and nothing
    // else.
    EXPECT_EQ(out, "   treePartsFound not free in AllocBits\n");
    // The refusal releases everything, including the slot that was marked by hand.
    EXPECT_TRUE(SumtSlotsFree());
}

TEST_F(SplitTableTest, CountsSplitsOverallAndPerRun) {
    Alloc(2, 0);
    const int ab = Count({0, 1}, -1.0, 0);
    const int cd = Count({2, 3}, -1.0, 0);
    // A split seen in another run keeps the id from the first run. A, B is counted once in run 0
    // and twice in run 1, three times in all.
    EXPECT_EQ(Count({0, 1}, -1.0, 1), ab);
    EXPECT_EQ(Count({0, 1}, -1.0, 1), ab);
    EXPECT_EQ(ab, 0);
    EXPECT_EQ(cd, 1);
    EXPECT_EQ(numTreePartsFound, 2);
    EXPECT_EQ(numFoundOfThisPart[ab], 3);
    EXPECT_EQ(numFoundInRunOfPart[0][ab], 1);
    EXPECT_EQ(numFoundInRunOfPart[1][ab], 2);
    EXPECT_EQ(numFoundInRunOfPart[0][cd], 1);
    EXPECT_EQ(numFoundInRunOfPart[1][cd], 0);
    EXPECT_EQ(Word(ab), 0x3);
    FreeBits();
}

TEST_F(SplitTableTest, LengthStatisticsOverallAndWithinRuns) {
    Alloc(2, 1);
    // run 0: 1 and 3; run 1: 2, 4 and 6
    for (double v : {1.0, 3.0}) Count({4}, v, 0);
    for (double v : {2.0, 4.0, 6.0}) Count({4}, v, 1);
    // The sum 1 + 3 + 2 + 4 + 6 = 16 over five values gives the mean 3.2.
    EXPECT_DOUBLE_EQ(aBrlens[0], 16.0 / 5);
    // sBrlens holds the sum of squared deviations, not the variance: 66 - 256 / 5 = 14.8, and
    // dividing by n - 1 = 4 gives 3.7.
    EXPECT_NEAR(sBrlens[0] / 4, 3.7, 1e-12);  // sample variance of 1, 3, 2, 4, 6
    EXPECT_DOUBLE_EQ(sumB[0], 2.0 + 4.0);     // the run means
    EXPECT_DOUBLE_EQ(sumsqB[0], 4.0 + 16.0);
    // Squared deviations are taken from the mean of each run and then added: 1 + 1 = 2 around the
    // mean 2 of run 0, and 4 + 0 + 4 = 8 around the mean 4 of run 1.
    EXPECT_DOUBLE_EQ(sWithinBrlens[0], 2.0 + 8.0);
    FreeBits();
}

TEST_F(SplitTableTest, OccurrencesWithoutPositiveLengthStillCountInTheMean) {
    Alloc(1, 1);
    Count({1}, 0.0);
    Count({1}, 0.2);
    Count({1}, 0.4);
    // The zero length is part of the mean, which is 0.6 / 3 = 0.2 and not 0.6 / 2 = 0.3.
    EXPECT_NEAR(aBrlens[0], 0.6 / 3, 1e-12);
    FreeBits();
}

TEST_F(SplitTableTest, TheSplitTableGrowsAndKeepsItsCounts) {
    Alloc(2, 1);
    // 10001 distinct splits over the six taxa and a seventh bit pattern each:
    // the words 1 .. 10001 stand for distinct sets.
    for (int w = 1; w <= 10001; w++) {
        runIndex = w % 2;
        int bits = w, id = -1;
        ASSERT_EQ(PartFinder(&bits, 0.5, &id), NO_ERROR);
        ASSERT_EQ(id, w - 1);
    }
    // The first 10000 splits fill the table, and the one after them makes it grow once, by 600
    // entries.
    EXPECT_EQ(numPartsAllocated, 10600);
    int bits = 10001, id = -1;
    runIndex = 0;
    // Word 10001 was first seen in run 1 with length 0.5. Seeing it again in run 0 with 1.5 gives
    // one occurrence per run and the mean 1.0, so the per-run and length arrays have to work past
    // the old end.
    ASSERT_EQ(PartFinder(&bits, 1.5, &id), NO_ERROR);
    EXPECT_EQ(id, 10000);
    EXPECT_EQ(numFoundOfThisPart[10000], 2);
    EXPECT_EQ(numFoundInRunOfPart[0][10000], 1);
    EXPECT_EQ(numFoundInRunOfPart[1][10000], 1);
    EXPECT_DOUBLE_EQ(aBrlens[10000], 1.0);
    EXPECT_EQ(numFoundOfThisPart[9999], 1);
    // The last row from before the growth still holds its word and count.
    EXPECT_EQ(Word(9999), 10000);
    FreeBits();
}

TEST_F(SplitTableTest, ATopologyMatchesOnlyWithAllItsSplits) {
    Alloc(1, 0);
    // The second list is the start of the first, and the fourth extends it by id 0. Comparing only
    // the shared part would merge them, and taking id 0 for an unused place would hide the
    // difference.
    const std::vector<std::vector<int>> trees = {{5, 3, 1}, {5, 3}, {5, 3, 1}, {5, 3, 1, 0}, {5, 3}};
    for (const auto& ids : trees) {
        numTreeParts = static_cast<int>(ids.size());
        for (std::size_t k = 0; k < ids.size(); k++) treePartNums[k] = ids[k];
        ASSERT_EQ(FindTree(), NO_ERROR);
    }
    ASSERT_EQ(numFullTreesFound, 3);
    // The topologies are numbered by first sight: {5, 3, 1} twice, {5, 3} twice and {5, 3, 1, 0}
    // once.
    EXPECT_EQ(numOfThisFullTree[0], 2);
    EXPECT_EQ(numOfThisFullTree[1], 2);
    EXPECT_EQ(numOfThisFullTree[2], 1);
    EXPECT_EQ(numPartsOfFullTree[1], 2);
    FreeBits();
}

TEST_F(SplitTableTest, TheTopologyTableGrows) {
    Alloc(1, 0);
    numTreeParts = 2;
    for (int t = 0; t < 1001; t++) {
        // The first id differs in each round, so all 1001 topologies are distinct and the last one
        // no longer fits into the initial 1000 places.
        treePartNums[0] = t + 1;
        treePartNums[1] = 0;
        ASSERT_EQ(FindTree(), NO_ERROR);
    }
    EXPECT_EQ(numFullTreesFound, 1001);
    EXPECT_EQ(numFullTreesAllocated, 1600);
    // This repeats the very first topology. It has to be found in the enlarged table and raise its
    // count to 2, not become a new entry.
    treePartNums[0] = 1;
    ASSERT_EQ(FindTree(), NO_ERROR);
    EXPECT_EQ(numOfThisFullTree[0], 2);
    // Each topology has a row of SumtPoolSize() ids, so row 1000 begins at this index and holds
    // 1001 as its first id.
    EXPECT_EQ(fullTreePartIds[1000 * SumtPoolSize()], 1001);
    FreeBits();
}

TEST_F(SplitTableTest, ATreeWithoutSplitsIsRefused) {
    Alloc(1, 0);
    numTreeParts = 0;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(FindTree(), ERROR);
    EXPECT_EQ(capture.Text(), "   Too few tree partitions\n");
    FreeBits();
}

// Counts 1 2 2 1 2 of the first-seen ids 0 .. 4; the quicksort leaves the
// ids in the order 2 4 1 0 3.
TEST_F(SplitTableTest, SortingByCountFollowsTheQuicksortAndCarriesEveryArray) {
    Alloc(2, 1);
    const int counts[] = {1, 2, 2, 1, 2};
    // Each split is one taxon whose number equals its id, and its length 0.1 * (id + 1) differs
    // from that of every other split. After sorting, each array can thus be traced back to the id
    // it came from.
    for (int id = 0; id < 5; id++)
        for (int k = 0; k < counts[id]; k++) Count({id}, 0.1 * (id + 1), k % 2);
    // AllocBits does not create this array, so the test makes it itself and marks the slot as
    // held. It starts as the identity, each id at its own position.
    partOrigOrder = static_cast<int*>(std::calloc(5, sizeof(int)));
    memAllocs[ALLOC_PARTORIGORDER] = 1;
    for (int k = 0; k < 5; k++) partOrigOrder[k] = k;
    ASSERT_EQ(SortParts(numFoundOfThisPart, numTreePartsFound), NO_ERROR);
    // Ids 2, 4 and 1 have the count 2, ids 0 and 3 the count 1. Ties do not keep the order of
    // first sight, so code that relies on the order of equal counts depends on this exact
    // sequence.
    const int sortedIds[] = {2, 4, 1, 0, 3};
    for (int pos = 0; pos < 5; pos++) {
        const int id = sortedIds[pos];
        SCOPED_TRACE(pos);
        EXPECT_EQ(Word(pos), 1 << id);
        EXPECT_EQ(numFoundOfThisPart[pos], counts[id]);
        EXPECT_NEAR(aBrlens[pos], 0.1 * (id + 1), 1e-12);
        EXPECT_EQ(numFoundInRunOfPart[0][pos] + numFoundInRunOfPart[1][pos], counts[id]);
        // The array maps an original id to its new position, not the other way round: id 2 is now
        // first, so partOrigOrder[2] is 0.
        EXPECT_EQ(partOrigOrder[id], pos);
    }
    // The test owns this array, so it frees it and clears pointer and slot together, before
    // FreeBits handles the rest.
    std::free(partOrigOrder);
    partOrigOrder = nullptr;
    memAllocs[ALLOC_PARTORIGORDER] = 0;
    FreeBits();
}

TEST_F(SplitTableTest, ATableOfOneSplitIsUnchangedBySorting) {
    Alloc(1, 0);
    Count({3}, -1.0);
    // There is nothing to exchange in a table of one split, and the sort has to succeed without
    // touching it.
    ASSERT_EQ(SortParts(numFoundOfThisPart, 1), NO_ERROR);
    EXPECT_EQ(Word(0), 1 << 3);
    EXPECT_EQ(numFoundOfThisPart[0], 1);
    FreeBits();
}

// This needs no fixture, because the sort works only on the arrays passed to it.
TEST(SplitIdSort, SortsIdsWithTheirLengthsEitherWay) {
    struct Case {
        int descending;
        std::vector<int> ids;
    };
    const Case cases[] = {{1, {9, 8, 5, 3, 1}}, {0, {1, 3, 5, 8, 9}}};
    for (const Case& c : cases) {
        std::vector<int> ids = {5, 1, 9, 3, 8};
        // Each length is its id divided by 10, which lets the check after the sort see whether a
        // length moved along with its id.
        std::vector<double> lengths = {0.5, 0.1, 0.9, 0.3, 0.8};
        SortIndParts(ids.data(), lengths.data(), 5, c.descending);
        EXPECT_EQ(ids, c.ids);
        for (std::size_t k = 0; k < ids.size(); k++) EXPECT_DOUBLE_EQ(lengths[k], ids[k] / 10.0);
    }
    std::vector<int> ids = {2, 7, 4};
    // The lengths may be null, and then the ids are sorted alone.
    SortIndParts(ids.data(), nullptr, 3, 1);
    EXPECT_EQ(ids, (std::vector<int>{7, 4, 2}));
}

TEST_F(SplitTableTest, SplitsAreShownWithTheFirstTaxonOutsideForUnrootedTrees) {
    struct Case {
        int rooted;
        const char* shown;
    };
    const int ab = 0x3;
    // The split A, B is printed as stored for a rooted tree. For an unrooted one it contains the
    // first taxon, so its other side is shown.
    for (const Case& c : {Case{1, "**...."}, Case{0, "..****"}}) {
        isSumtTreeRooted = c.rooted;
        qvtest::StdoutCapture capture;
        ShowParts(&ab, 6);
        EXPECT_EQ(capture.Text(), c.shown);
        // PrintParts has to write to a file exactly what ShowParts writes to the standard output.
        EXPECT_EQ(qvtest::PrintedTo([&](FILE* fp) { PrintParts(fp, &ab, 6); }), c.shown);
    }
    // C, D does not contain the first taxon, so it is shown unchanged even for an unrooted tree.
    // The second argument limits the output to four taxa.
    const int cd = 0xc;
    isSumtTreeRooted = 0;
    EXPECT_EQ(qvtest::PrintedTo([&](FILE* fp) { PrintParts(fp, &cd, 4); }), "..**");
}

TEST_F(SplitTableTest, StoredSplitsAreRenumberedOntoTheIncludedTaxa) {
    Alloc(1, 0);
    // The included taxa A, B, D and F get the ranks 0 to 3 in matrix order.
    for (int i : {0, 1, 3, 5}) sumTaxaFound[i] = 1;  // C and E are not included
    Count({1, 3}, -1.0);                             // B, D
    Count({2, 5}, -1.0);                             // C, F
    // This rewrites the stored splits in place and sets numIncludedTaxa from sumTaxaFound, so the
    // flags have to be set before it.
    ASSERT_EQ(ReorderParts(), NO_ERROR);
    EXPECT_EQ(numIncludedTaxa, 4);
    EXPECT_EQ(Word(0), 0x6);  // ranks 1 and 2
    EXPECT_EQ(Word(1), 0x8);  // rank 3; C has no rank
    // B and F have the ranks 1 and 3, which gives 2 + 8 = 0xa. This call converts one split into a
    // separate result, with the same numbering as the stored ones.
    int bits = (1 << 1) | (1 << 5), out = -1;
    CompactToIncludedTaxa(&bits, &out);
    EXPECT_EQ(out, 0xa);
    FreeBits();
}

}  // namespace
}  // namespace qv

// Data storage: allocation and release of the matrix and its records, and the
// scratch set.
#include "include/mem_allocs.h"
#include "base/settings.h"
#include "interpreter/data.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace qv;

// Starts each test with a matrix of three taxa and five characters and resets the program
// afterwards, so the sizes and indexes below follow from 3 and 5. The echo is off from the start;
// tests that compare messages switch it on around the calls they capture. The tests look at the
// global arrays and the memAllocs flags directly, which must agree on what is held.
class DataStorage : public ::testing::Test {
protected:
    void SetUp() override {
        echoQV = 0;
        numTaxa = 3;
        numChar = 5;
        ASSERT_EQ(AllocMatrix(), NO_ERROR);
    }
    void TearDown() override { qvtest::ResetProgram(); }
};

TEST_F(DataStorage, AllocationInitialisesEveryRecord) {
    for (int slot :
         {ALLOC_MATRIX, ALLOC_CHARINFO, ALLOC_TAXAINFO, ALLOC_PARTITIONNAMES, ALLOC_CHARSETNAMES, ALLOC_TMPSET,
          ALLOC_TAXANAMES, ALLOC_TAXASETNAMES, ALLOC_CONSTRAINTNAMES, ALLOC_TRANSFROM, ALLOC_TRANSTO})
        EXPECT_EQ(memAllocs[slot], 1) << slot;
    for (int i = 0; i < numTaxa * numChar; i++) EXPECT_EQ(matrix[i], 0);
    for (int j = 0; j < numChar; j++) {
        CharInfo zero{};
        // Comparing the whole record as bytes also covers fields added to CharInfo later.
        EXPECT_EQ(std::memcmp(&charInfo[j], &zero, sizeof zero), 0);
    }
    for (int i = 0; i < numTaxa; i++) {
        const Calibration& c = taxaInfo[i].calibration;
        EXPECT_STREQ(c.text, "Unconstrained");
        EXPECT_EQ(c.prior, CAL_UNCONSTRAINED);
        for (double v : {c.max, c.min, c.offset, c.lambda, c.age}) EXPECT_EQ(v, -1.0);
        EXPECT_EQ(taxaInfo[i].isDeleted, 0);
    }
    EXPECT_STREQ(constraintCalibration[29].text, "Unconstrained");
    for (int i = 0; i < 5; i++) EXPECT_EQ(tempSet[i], 0);
    // Name lists: blanks and a terminator.
    EXPECT_EQ(taxaNames[0], ' ');
    // Three taxa at 100 characters each give 300, so the terminator sits at index 299.
    EXPECT_EQ(taxaNames[299], '\0');
    EXPECT_EQ(charSetNames[14998], ' ');
    EXPECT_EQ(charSetNames[14999], '\0');
    EXPECT_EQ(partitionNames[2999], '\0');
}

TEST_F(DataStorage, FreeReleasesEverythingAndResetsTheDataState) {
    // These values differ from the defaults, so the checks below can tell a reset from a field
    // left alone. The gap symbol goes back to 'z', not to zero.
    dataType = DNA;
    isInterleaved = 1;
    gapId = '-';
    defMatrix = 1;
    FreeMatrix();
    for (int i = 0; i < NUM_ALLOCS; i++) EXPECT_EQ(memAllocs[i], 0) << i;
    EXPECT_EQ(matrix, nullptr);
    EXPECT_EQ(dataType, 0);
    EXPECT_EQ(isInterleaved, 0);
    EXPECT_EQ(gapId, 'z');
    EXPECT_EQ(defMatrix, 0);
    EXPECT_EQ(numTaxa, 3);  // kept
    // The kept dimensions allow a new allocation without setting them again.
    ASSERT_EQ(AllocMatrix(), NO_ERROR);
}

TEST_F(DataStorage, SecondAllocationReleasesTheFirst) {
    qvtest::StdoutCapture capture;
    echoQV = 1;
    ASSERT_EQ(AllocMatrix(), NO_ERROR);
    echoQV = 0;
    std::string out = capture.Text();
    EXPECT_EQ(out, "   Deleting matrix\n   Allocated matrix\n");
}

TEST_F(DataStorage, AddToSetMarksSinglesRangesAndSteps) {
    // The arguments are start, end, step and id, with -1 for an absent end or step. Positions
    // count from 0.
    EXPECT_EQ(AddToSet(0, -1, -1, 1), NO_ERROR);
    EXPECT_EQ(AddToSet(1, 4, 2, 2), NO_ERROR);   // 1, 3
    EXPECT_EQ(AddToSet(4, 2, -1, 3), NO_ERROR);  // reversed range marks nothing
    const int expected[] = {1, 2, 0, 2, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(tempSet[i], expected[i]) << i;

    echoQV = 1;
    qvtest::StdoutCapture capture;
    // Position 2 is marked before the clash at 3 is found and keeps its mark, while 4 is never
    // reached. The message counts from 1, so position 3 is reported as character 4.
    EXPECT_EQ(AddToSet(2, 4, -1, 4), ERROR);  // 3 is taken: stops there
    EXPECT_EQ(AddToSet(0, -1, -1, 0), ERROR);
    // A negative start, and a step without an end, fail without a message, so four errors give
    // only two lines of output.
    EXPECT_EQ(AddToSet(-1, -1, -1, 5), ERROR);
    EXPECT_EQ(AddToSet(2, -1, 2, 5), ERROR);
    std::string out = capture.Text();
    echoQV = 0;
    EXPECT_EQ(out,
              "   Character 4 defined more than once\n"
              "   The id for a temporary set should be greater than 0\n");
    EXPECT_EQ(tempSet[2], 4);
    EXPECT_EQ(tempSet[4], 0);
}

}  // namespace

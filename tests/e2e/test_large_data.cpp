// Long alignments under a memory limit: a data block of millions of
// characters fits in a fraction of a gigabyte, and a block too large for the
// memory fails with its message, gives back what it took, and leaves the
// program ready for the next block.
#include "e2e/harness.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::RunQvWithMemoryLimit;
using qvtest::TempDir;

namespace {

constexpr std::size_t kOneGigabyte = std::size_t{1} << 30;

// 4 taxa and 20 million characters (a 95-byte file), with a matrix that
// stops after its first row.
const char* const kLongAlignment =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=20000000;\nformat datatype=dna;\nmatrix\na ACGT\n;\nend;\n";

const char* const kSmallBlock =
    "begin data; dimensions ntax=2 nchar=3; format datatype=dna; matrix\nx ACG\ny ACT\n;\nend;\n"
    "begin quorvel; charset first = 1; exclude first; end;\n";

// Runs main.nex, which executes the given files in turn and then the small
// block, under a limit of one gigabyte.
qvtest::RunResult RunFiles(const TempDir& dir, const std::vector<std::string>& files) {
    std::string main = "begin quorvel;\n";
    for (const std::string& f : files) main += " execute " + f + ";\n";
    main += " execute small.nex;\nend;\n";
    dir.write("main.nex", main);
    dir.write("small.nex", kSmallBlock);
    return RunQvWithMemoryLimit(dir, {"main.nex"}, kOneGigabyte);
}

// The small block at the end is read in full and takes set commands.
void ExpectSmallBlockRead(const qvtest::RunResult& r, int after) {
    const int small = r.findLine("      Executing file \"small.nex\"", after);
    ASSERT_GT(small, after) << r.out;
    EXPECT_GT(r.findLine("      Matrix has 2 taxa and 3 characters", small), small) << r.out;
    EXPECT_GT(r.findLine("      Successfully read matrix", small), small) << r.out;
    EXPECT_GT(r.findLine("      Excluding character(s)", small), small) << r.out;
    EXPECT_EQ(r.exitStatus, 0) << r.out;
}

TEST(LargeData, TwentyMillionCharactersOfFourTaxaFitInOneGigabyte) {
    struct Case {
        const char* name;
        const char* text;
        const char* failure;   // the line that ends the block, or null
        const char* deleting;  // the release of the data, by the failure or by the next block
    };
    const Case cases[] = {
        {"short matrix", kLongAlignment,
         "      Problem with number of taxa read in (1 taxa read in, while expecting 4)", "      Deleting matrix"},
        {"no matrix", "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=20000000;\nformat datatype=dna;\nend;\n", nullptr,
         "   Deleting matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("long.nex", c.text);
        const auto r = RunFiles(dir, {"long.nex"});
        const int allocated = r.findLine("      Allocated matrix");
        ASSERT_GE(allocated, 0) << r.out;
        EXPECT_EQ(r.findLine("      Matrix has 4 taxa and 20000000 characters", allocated), allocated + 1);
        const int dna = r.findLine("      Data is Dna", allocated);
        EXPECT_GT(dna, allocated) << r.out;
        int end = dna;
        if (c.failure != nullptr) {
            end = r.findLine(c.failure, dna);
            EXPECT_GT(end, dna) << r.out;
        }
        EXPECT_GT(r.findLine(c.deleting, end), end) << r.out;
        ExpectSmallBlockRead(r, end);
    }
}

// A failed allocation prints the block that failed with its size, then the
// common message; what was taken before it is given back, which the long
// alignment after it needs to fit under the limit.
TEST(LargeData, DimensionsTooLargeForTheMemoryFailAndGiveBackWhatTheyTook) {
    TempDir dir;
    dir.write("huge.nex", "#NEXUS\nbegin data;\ndimensions ntax=1 nchar=2000000000;\nformat datatype=dna;\nend;\n");
    dir.write("records.nex", "#NEXUS\nbegin data;\ndimensions ntax=1 nchar=100000000;\nformat datatype=dna;\nend;\n");
    dir.write("long.nex", kLongAlignment);
    const auto r = RunFiles(dir, {"huge.nex", "records.nex", "long.nex"});

    const int matrixFailed = r.findLine("      Problem allocating matrix (8000000000)");
    ASSERT_GE(matrixFailed, 0) << r.out;
    EXPECT_EQ(r.findLine("      Problem allocating matrix", matrixFailed), matrixFailed + 1) << r.out;
    EXPECT_EQ(r.findLine("   Error in command \"Dimensions\"", matrixFailed), matrixFailed + 2) << r.out;

    // The matrix of 400 MB is taken before the records of 1.6 GB fail.
    const int recordsFailed = r.findLine("      Problem allocating charInfo (1600000000)", matrixFailed);
    ASSERT_GT(recordsFailed, matrixFailed) << r.out;
    EXPECT_EQ(r.findLine("      Problem allocating matrix", recordsFailed), recordsFailed + 1) << r.out;
    EXPECT_EQ(r.findLine("      Deleting matrix", recordsFailed), recordsFailed + 2) << r.out;

    const int longRead = r.findLine("      Matrix has 4 taxa and 20000000 characters", recordsFailed);
    ASSERT_GT(longRead, recordsFailed) << r.out;
    EXPECT_EQ(r.findLine("      Problem allocating matrix", longRead), -1) << r.out;
    ExpectSmallBlockRead(r, longRead);
}

}  // namespace

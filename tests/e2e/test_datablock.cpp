// The data block read from files: the real alignments, mixed and
// interleaved matrices, malformed blocks, and the reset between blocks.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// Used to show that a run expected to succeed reported nothing wrong, which the exit status alone
// does not tell. The search is case-sensitive and finds the words anywhere in a line, so "Error
// in" counts and "error" does not.
bool HasErrorLine(const qvtest::RunResult& r) {
    for (const std::string& line : r.lines())
        if (line.find("Error") != std::string::npos || line.find("Problem") != std::string::npos ||
            line.find("Unrecognized") != std::string::npos)
            return true;
    return false;
}

// One example file and the output lines it must produce, written with their leading blanks.
struct ExampleCase {
    const char* file;
    const char* dimensions;
    const char* lastTaxon;
    const char* dataType;
};

TEST(DataBlock, ExamplesReadWithoutError) {
    const ExampleCase cases[] = {
        {"lungfish.nex", "      Matrix has 17 taxa and 1998 characters", "      Taxon 17 -> Opossum",
         "      Data is Dna"},
        {"stewart.nex", "      Matrix has 6 taxa and 130 characters", "      Taxon 6 -> Horse",
         "      Data is Protein"},
        {"abglobin.nex", "      Matrix has 5 taxa and 855 characters", "      Taxon 5 -> marsupial",
         "      Data is Dna"},
    };
    // Each file gets its own directory, so nothing written for one alignment can affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + c.file, c.file);
        auto r = RunQv(dir, {c.file});
        EXPECT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_TRUE(r.hasLine(c.dimensions));
        EXPECT_TRUE(r.hasLine(c.dataType));
        EXPECT_TRUE(r.hasLine(c.lastTaxon));
        // "<i>" and "<p/t>" are literal parts of the printed line. Only the file name in front of
        // them varies.
        EXPECT_TRUE(r.hasLine("      Setting output file names to \"" + std::string(c.file) + ".run<i>.<p/t>\""));
        EXPECT_TRUE(r.hasLine("      Successfully read matrix"));
        EXPECT_FALSE(HasErrorLine(r)) << r.out;
    }
}

TEST(DataBlock, MixedInterleavedFixture) {
    TempDir dir;
    dir.copyIn(QV_TEST_DATA_DIR "/mixed_interleaved.nex", "m.nex");
    auto r = RunQv(dir, {"m.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // The lines cover the type of the first and last partition, the division into 4 parts, the
    // last taxon and the note on polymorphisms. The two blanks in "Matrix  contains" belong to the
    // expected text.
    for (const char* line :
         {"      Data is Mixed", "         Data for partition 1 is Dna", "         Data for partition 4 is Continuous",
          "      There are a total of 4 default data divisions",
          "      Setting default partition, dividing characters into 4 parts.", "      Taxon 3 -> gamma",
          "      Successfully read matrix", "      Matrix  contains polymorphisms, interpreted as ambiguity"})
        EXPECT_TRUE(r.hasLine(line)) << line;
    EXPECT_FALSE(HasErrorLine(r)) << r.out;
}

TEST(DataBlock, InterleavedMatrixWithDosLineEnds) {
    TempDir dir;
    // The blank line between the two parts of the matrix also holds a carriage return. If it were
    // taken for data, the rows would no longer come to 3 + 3 = 6 characters.
    dir.write("d.nex",
              "#NEXUS\r\nbegin data;\r\ndimensions ntax=2 nchar=6;\r\nformat datatype=dna interleave;\r\nmatrix\r\n"
              "one ACG\r\ntwo ACG\r\n\r\none TTT\r\ntwo GGG\r\n;\r\nend;\r\n");
    auto r = RunQv(dir, {"d.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("   DOS line termination"));
    EXPECT_TRUE(r.hasLine("      Successfully read matrix"));
}

// The matrix text is placed after a fixed header for 3 taxa and 4 characters, and the message is
// the line that must then appear.
struct MalformedCase {
    const char* name;
    const char* matrix;  // after "dimensions ntax=3 nchar=4; format datatype=dna missing=?;"
    const char* message;
};

// A malformed matrix stops the file with its message and releases the data;
// under quitonerror the program then exits with status 1.
TEST(DataBlock, MalformedMatricesReleaseTheData) {
    // Each case breaks one rule of the 3 by 4 matrix: 2 rows or 4 rows for 3 taxa, 3 or 5 symbols
    // for 4 characters, or a symbol that is not a DNA state. Some show only when the matrix ends,
    // others in the middle of a row.
    const MalformedCase cases[] = {
        {"ntax mismatch", "matrix\na ACGT\nb ACGT\n;\n",
         "      Problem with number of taxa read in (2 taxa read in, while expecting 3)"},
        {"unknown symbol", "matrix\na ACGT\nb AC%T\nc ACGT\n;\n", "      Unrecognized DNA/RNA character '%'"},
        {"row one short", "matrix\na ACGT\nb ACGT\nc ACG\n;\n",
         "      Problem with number of characters read in (4 expected for taxon 3, 3 read in)"},
        {"row too long", "matrix\na ACGTT\nb ACGT\nc ACGT\n;\n", "      Too many characters for taxon a (expecting 4)"},
        {"too many taxa", "matrix\na ACGT\nb ACGT\nc ACGT\nd ACGT\n;\n", "      Too many taxa in matrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("bad.nex", std::string("#NEXUS\nbegin data;\ndimensions ntax=3 nchar=4;\n"
                                         "format datatype=dna missing=?;\n") +
                                 c.matrix + "end;\n");
        auto r = RunQv(dir, {"bad.nex"});
        EXPECT_EQ(r.exitStatus, 1);
        int message = r.findLine(c.message);
        // This is an ASSERT because the index becomes the starting point of the next search, which
        // then finds only a release that follows the message.
        ASSERT_GE(message, 0) << r.out;
        // The data are released right after the message.
        EXPECT_GT(r.findLine("      Deleting matrix", message), message) << r.out;
        EXPECT_TRUE(r.hasLine("   Error in command \"Execute\""));
        EXPECT_FALSE(r.hasLine("      Successfully read matrix"));
    }
}

TEST(DataBlock, InterleavedTaxaOutOfOrder) {
    TempDir dir;
    // Every taxon gets 2 + 2 = 4 characters, so the lengths are right and only the order is wrong:
    // the second part has c where the first had b.
    dir.write("bad.nex",
              "begin data; dimensions ntax=3 nchar=4; format interleave datatype=dna;\nmatrix\n"
              "a AC\nb AC\nc AC\na GT\nc GT\nb GT\n;\nend;\n");
    auto r = RunQv(dir, {"bad.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("      Could not find taxon c in correct position in list of taxa")) << r.out;
    EXPECT_TRUE(r.hasLine("      Deleting matrix"));
}

// A nested file with a bad matrix ends alone, whether it fails inside the
// matrix or at its end; the calling file goes on with its next command and
// reads a good block from scratch.
TEST(DataBlock, FailedNestedBlockLeavesNothingBehind) {
    TempDir dir;
    // This file fails at the end of its matrix, where a row turns out one character short.
    // symbol.nex below fails inside a row, so both ways out of a matrix are covered.
    dir.copyIn(QV_TEST_DATA_DIR "/dna_short_row.nex", "short.nex");
    dir.write("symbol.nex",
              "begin data; dimensions ntax=2 nchar=2; format datatype=dna; matrix\nx AC\ny A%\n;\nend;\n");
    dir.write("good.nex",
              "begin data; dimensions ntax=2 nchar=2; format datatype=protein; matrix\nx AR\ny ND\n;\nend;\n");
    // The three files run from one calling file, so data left over from either failure would be
    // met by good.nex, which also changes the data type.
    dir.write("main.nex", "begin quorvel;\n execute short.nex;\n execute symbol.nex;\n execute good.nex;\nend;\n");
    auto r = RunQv(dir, {"main.nex"});
    // Failures in nested files do not reach the exit status, because the outermost file runs to
    // its end.
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // Each search starts at the line found before it, which turns the lookups into a check of
    // order. The return message is therefore the one after symbol.nex and not the earlier one
    // after short.nex.
    int shortRow = r.findLine("      Problem with number of characters read in (6 expected for taxon 3, 5 read in)");
    ASSERT_GE(shortRow, 0) << r.out;
    int symbol = r.findLine("      Unrecognized DNA/RNA character '%'", shortRow);
    ASSERT_GT(symbol, shortRow) << r.out;
    int back = r.findLine("   Returning execution to calling file ...", symbol);
    EXPECT_GT(back, symbol);
    // A nested file is announced with six leading blanks, where a file named on the command line
    // has three.
    EXPECT_GE(r.findLine("      Executing file \"good.nex\"", back), 0) << r.out;
    EXPECT_GE(r.findLine("      Successfully read matrix", back), 0) << r.out;
}

// Every setting of a data block ends with it: the second block knows no
// match symbol and reads "." as an unknown state.
TEST(DataBlock, NewDataBlockResetsTheSettings) {
    TempDir dir;
    // In the first block "." repeats the state of the row above, so b reads as AC over the two
    // parts. The second block leaves out both interleave and matchchar, and its ".." must not
    // inherit that meaning.
    dir.write("two.nex",
              "begin data; dimensions ntax=2 nchar=2; format datatype=dna interleave matchchar=.;\nmatrix\n"
              "a A\nb .\na C\nb .\n;\nend;\n"
              "begin data; dimensions ntax=2 nchar=2; format datatype=dna;\nmatrix\na AC\nb ..\n;\nend;\n");
    auto r = RunQv(dir, {"two.nex"});
    int first = r.findLine("      Successfully read matrix");
    // The first block has to succeed, or the error found later would say nothing about settings
    // carried over. Its line is also where the next two searches start.
    ASSERT_GE(first, 0) << r.out;
    EXPECT_GT(r.findLine("      Deleting matrix", first), first);
    EXPECT_GT(r.findLine("      Unrecognized DNA/RNA character '.'", first), first) << r.out;
    // The bad block is in the outermost file here, so its failure ends the program with status 1,
    // unlike one in a nested file.
    EXPECT_EQ(r.exitStatus, 1);
}

}  // namespace

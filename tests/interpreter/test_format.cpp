// The format command: data types, mixed lists, interleaving, the symbols,
// and the partition "Default" with the model records of its divisions.
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_block_support.h"
#include "interpreter/namelist.h"
#include "interpreter/partition.h"
#include "model/model.h"

#include "support/capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace qv;
using qvtest::BlockResult;
using qvtest::ParseDataLines;

// Fixture for tests that feed a dimensions command and a format command to the parser, then read
// the global records the commands leave behind. Positions in commands and messages count from one
// while the record arrays count from zero, so character 100 is charInfo[99]. Division numbers
// count from one, yet the model record of division 1 is modelParams[0]. Tests that parse several
// blocks mostly call FreeMatrix between them, so that the next dimensions command starts anew.
class FormatTest : public qvtest::DataBlockTest {
protected:
    // Both commands go through one ParseDataLines call, so the returned text covers both.
    // Format(2, 4, "format datatype=dna;") parses "dimensions ntax=2 nchar=4;" and then the format
    // line.
    static BlockResult Format(int ntax, int nchar, const std::string& format) {
        return ParseDataLines(
            {"dimensions ntax=" + std::to_string(ntax) + " nchar=" + std::to_string(nchar) + ";", format});
    }
    // Name lists are padded with blanks, and strcspn stops at the first one, so "Default|"
    // followed by padding comes back as "Default|". Without a blank it stops at the terminator and
    // the whole list is returned.
    static std::string Partitions() { return std::string(partitionNames, std::strcspn(partitionNames, " ")); }
};

TEST_F(FormatTest, SimpleTypeWithSymbols) {
    BlockResult r = Format(3, 10, "format datatype=dna gap=- missing=?;");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    // The four lines are passed as one string, so their order and adjacency are part of the
    // expectation, not just their presence.
    EXPECT_TRUE(
        r.Has("      Data is Dna\n"
              "      Gaps coded as -\n"
              "      Missing data coded as ?\n"
              "      Setting default partition (does not divide up characters).\n"));
    EXPECT_EQ(dataType, DNA);
    EXPECT_EQ(gapId, '-');
    EXPECT_EQ(missingId, '?');
    // No matchchar was given, so the match symbol keeps its default z. This is why a later
    // missing=z counts as a clash.
    EXPECT_EQ(matchId, 'z');
    EXPECT_EQ(numCurrentDivisions, 1);
    EXPECT_EQ(numDefinedPartitions, 1);
    EXPECT_EQ(Partitions(), "Default|");
    for (int j = 0; j < numChar; j++) {
        EXPECT_EQ(charInfo[j].charType, DNA);
        // PartitionId takes the character and the partition counted from zero and yields the
        // division counted from one, hence 1 for the single division of partition 0.
        EXPECT_EQ(PartitionId(j, 0), 1);
    }
    EXPECT_EQ(modelParams[0].dataType, DNA);
    EXPECT_EQ(modelParams[0].nStates, 4);
}

// A value may be shortened as long as one type fits it: "prot" can only be Protein, while a prefix
// shared by two types is refused as an invalid argument.
TEST_F(FormatTest, ValueWordsAreMatchedByPrefix) {
    BlockResult r = Format(2, 4, "format datatype=prot;");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_TRUE(r.Has("      Data is Protein\n"));
    EXPECT_EQ(modelParams[0].nStates, 20);
    FreeMatrix();

    r = Format(2, 4, "format datatype=r;");  // Rna or Restriction
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      Invalid data type argument\n"));
}

TEST_F(FormatTest, MixedListDividesTheCharacters) {
    BlockResult r = Format(2, 150, "format datatype=mixed(dna:1-100,protein:101-150);");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_TRUE(
        r.Has("      Data is Mixed\n"
              "         Data for partition 1 is Dna\n"
              "         Data for partition 2 is Protein\n"
              "      There are a total of 2 default data divisions\n"
              "      Setting default partition, dividing characters into 2 parts.\n"));
    // The global type only says that the data is mixed. The real type of each character is in
    // charInfo and that of each division in modelParams, which is why both are checked on either
    // side of the border between characters 100 and 101.
    EXPECT_EQ(dataType, MIXED);
    EXPECT_EQ(isMixed, 1);
    EXPECT_EQ(numCurrentDivisions, 2);
    EXPECT_EQ(charInfo[99].charType, DNA);
    EXPECT_EQ(PartitionId(99, 0), 1);
    EXPECT_EQ(charInfo[100].charType, PROTEIN);
    EXPECT_EQ(PartitionId(100, 0), 2);
    EXPECT_EQ(modelParams[0].dataType, DNA);
    EXPECT_EQ(modelParams[1].dataType, PROTEIN);
    EXPECT_EQ(modelParams[1].nStates, 20);
}

TEST_F(FormatTest, SteppedRangesSinglesAndThePoint) {
    // The doubled backslash in the literal is a single one in the command. The range 1-20 with
    // step 2 takes 1, 3, up to 19, and 2-20 with step 2 takes 2, 4, up to 20, so the two divisions
    // interlock and cover every character once.
    BlockResult r = Format(2, 20, "format datatype=mixed(standard:1-20\\2,dna:2-20\\2);");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    for (int j = 0; j < 20; j++) {
        SCOPED_TRACE(j);
        // The index j counts from zero, so an even j is an odd character number and belongs to
        // division 1.
        EXPECT_EQ(PartitionId(j, 0), j % 2 == 0 ? 1 : 2);
        EXPECT_EQ(charInfo[j].charType, j % 2 == 0 ? STANDARD : DNA);
    }
    // Coding and state count follow from the division's type: standard data gets "Variable" and 10
    // states, restriction data below gets "Noabsencesites" and 2.
    EXPECT_STREQ(modelParams[0].coding, "Variable");
    EXPECT_EQ(modelParams[0].nStates, 10);
    FreeMatrix();

    // Single characters, an apostrophe as the step sign, and "." for the last.
    r = Format(2, 12, "format datatype=mixed(restriction:1 3 5-11'3,protein:2 4 6-7 9-10 12-.);");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    // The range 5-11 with step 3 gives 5, 8 and 11, so restriction holds 1, 3, 5, 8 and 11.
    // Protein holds 2, 4, 6, 7, 9, 10 and, through "12-.", the last character 12.
    const int expected[] = {1, 2, 1, 2, 1, 2, 2, 1, 2, 2, 1, 2};
    for (int j = 0; j < 12; j++) EXPECT_EQ(PartitionId(j, 0), expected[j]) << j;
    EXPECT_STREQ(modelParams[0].coding, "Noabsencesites");
    EXPECT_EQ(modelParams[0].nStates, 2);
}

// A format command and a message its output must contain, shared by the table of mixed lists and
// the table of symbols.
struct FailureCase {
    const char* format;
    const char* message;
};

TEST_F(FormatTest, MalformedMixedListsFail) {
    // With 20 characters, each must fall in exactly one division: 1-10 with 12-20 leaves 11
    // without one, and 1-10 with 5-20 claims 5 to 10 twice. A step of 1, a step after a single
    // character and a step on a descending range are format errors, whereas a descending range
    // without a step simply selects nothing and leaves its division empty. The twenty-digit number
    // does not fit in 64 bits, so the message has to repeat the text as typed.
    const FailureCase cases[] = {
        {"format datatype=mixed(dna:1-10,dna:5-20);",
         "      Improperly formatted partition (same character found in multiple partitions)\n"},
        {"format datatype=mixed(dna:1-10,protein:12-20);", "      The partition for site 11 is incorrect\n"},
        {"format datatype=mixed(dna:0-20);", "      Character number 0 is out of range (should be between 1 and 20)\n"},
        {"format datatype=mixed(dna:1-21);",
         "      Character number 21 is out of range (should be between 1 and 20)\n"},
        {"format datatype=mixed(dna:1-99999999999999999999);",
         "      Character number 99999999999999999999 is out of range (should be between 1 and 20)\n"},
        {"format datatype=mixed(dna:1-10\\1,dna:11-20);", "      Improperly formatted partition\n"},
        {"format datatype=mixed(dna:1\\2,dna:2-20);", "      Improperly formatted partition\n"},
        {"format datatype=mixed(dna:10-1\\2,dna:2-20);", "      Improperly formatted partition\n"},
        {"format datatype=mixed(dna:1 1-20);", "      Character 1 defined more than once\n"},
        {"format datatype=mixed(dna:10-1,dna:1-20);",
         "      Improperly formatted partition (division 1 has no characters)\n"},
        {"format datatype=mixed(dna:1-10,mixed:11-20);", "      Cannot have mixed datatype within a mixed datatype\n"},
        {"format datatype=mixed(dna:1-10,ddd:11-20);", "      Invalid data type argument\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        BlockResult r = Format(2, 20, c.format);
        EXPECT_EQ(r.status, ERROR);
        EXPECT_TRUE(r.Has(c.message)) << r.out;
        // A list that fails part way must leave no partition defined, even when its first
        // divisions were well formed.
        EXPECT_EQ(numDefinedPartitions, 0);
        FreeMatrix();
    }
}

TEST_F(FormatTest, MoreThanTheModelRecordsOfDivisionsIsRefused) {
    std::string list;
    // Gives every division one character of its own, "dna:1,dna:2,dna:3" and so on, and ends one
    // division past the limit.
    for (int j = 1; j <= MAX_NUM_DIVS + 1; j++) list += (j > 1 ? ",dna:" : "dna:") + std::to_string(j);
    BlockResult r = Format(2, MAX_NUM_DIVS + 1, "format datatype=mixed(" + list + ");");
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      A mixed data type can have at most 150 divisions\n"));
    // The count stops at the limit: the division that was refused is not counted, so nothing can
    // index past the model records.
    EXPECT_EQ(numPartitions, MAX_NUM_DIVS);
    FreeMatrix();

    // Cutting at the last comma drops the final entry and leaves exactly MAX_NUM_DIVS divisions.
    // The character count drops by one as well, since otherwise the last character would have no
    // division and the format would fail for that reason.
    list.resize(list.rfind(','));
    r = Format(2, MAX_NUM_DIVS, "format datatype=mixed(" + list + ");");
    ASSERT_EQ(r.status, NO_ERROR);
    EXPECT_EQ(numCurrentDivisions, MAX_NUM_DIVS);
}

TEST_F(FormatTest, InterleaveWithAndWithoutValue) {
    // Here the keyword has no value and is followed directly by the next parameter, which must
    // still be read as a parameter and not as the value of interleave.
    BlockResult r = Format(2, 4, "format interleave datatype=rna;");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(isInterleaved, 1);
    EXPECT_EQ(dataType, RNA);
    FreeMatrix();

    r = Format(2, 4, "format interleave=no datatype=dna;");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_TRUE(r.Has("      Data matrix is not interleaved\n"));
    EXPECT_EQ(isInterleaved, 0);
    FreeMatrix();

    r = Format(2, 4, "format interleave=yes datatype=dna;");
    EXPECT_TRUE(r.Has("      Data matrix is interleaved\n"));
    FreeMatrix();

    r = Format(2, 4, "format interleave=maybe;");
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      Invalid argument for interleaved data\n"));
}

TEST_F(FormatTest, SymbolsMustBeSingleAndDistinct) {
    // When two symbols collide, the one set later gets the message: "gap=- matchchar=-" blames the
    // match symbol and "missing=? gap=?" the gap. Defaults take part too, so missing=z collides
    // although no matchchar was given.
    const FailureCase cases[] = {
        {"format datatype=dna gap=ab;", "      Invalid gap argument ab\n"},
        {"format datatype=dna missing=12;", "      Invalid missing argument 12\n"},
        {"format datatype=dna matchchar=..;", "      Invalid matchchar argument ..\n"},
        {"format datatype=dna missing=z;", "      Missing character matches matching or gap characters\n"},
        {"format datatype=dna gap=- matchchar=-;", "      Matching character matches gap or missing characters\n"},
        {"format datatype=dna missing=? gap=?;", "      Gap character matches matching or missing characters\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        BlockResult r = Format(2, 4, c.format);
        EXPECT_EQ(r.status, ERROR);
        EXPECT_TRUE(r.Has(c.message)) << r.out;
        FreeMatrix();
    }
    // N is also a nucleotide code, yet it is accepted as the missing symbol, since only clashes
    // among the three symbols are refused.
    BlockResult r = Format(2, 4, "format datatype=dna matchchar=. missing=N gap=*;");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_TRUE(r.Has("      Matching characters coded as .\n"));
    EXPECT_EQ(matchId, '.');
    EXPECT_EQ(missingId, 'N');
    EXPECT_EQ(gapId, '*');
}

TEST_F(FormatTest, NeedsDataBlockDimensionsAndDataType) {
    // Outside a data block.
    BlockResult r = Format(2, 4, "format datatype=dna;");
    ASSERT_EQ(r.status, NO_ERROR);
    // Clearing the flag by hand keeps the dimensions and the format in place, so the block check
    // alone can make the next command fail.
    inDataBlock = 0;
    qvtest::StdoutCapture capture;
    echoQV = 1;
    EXPECT_EQ(ParseCommand("format datatype=dna;"), ERROR);
    echoQV = 0;
    EXPECT_NE(capture.Text().find("Formats can only be defined in a data block"), std::string::npos);
    FreeMatrix();

    // Before any dimensions.
    r = ParseDataLines({"format datatype=dna;"});
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      The dimensions of the matrix must be defined before the format\n")) << r.out;

    // Ntax and Nchar read by a dimensions command that then failed: nothing
    // is allocated, so format must not touch the records.
    r = ParseDataLines({"dimensions ntax=2 nchar=4 nosuch;", "format datatype=dna;"});
    EXPECT_EQ(r.status, ERROR);
    r = ParseDataLines({"format datatype=dna;"});
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("The dimensions of the matrix must be defined before the format")) << r.out;

    // Without a data type no character has a division.
    r = Format(2, 4, "format gap=-;");
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      The partition for site 1 is incorrect\n"));
}

// A second simple format replaces the type and rebuilds the default partition. The name must not
// be appended again, which would give "Default|Default|" and a partition count of 2.
TEST_F(FormatTest, SecondFormatKeepsOneDefaultPartition) {
    BlockResult r = ParseDataLines(
        {"dimensions ntax=2 nchar=4;", "format datatype=dna gap=-;", "format datatype=protein missing=?;"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(Partitions(), "Default|");
    EXPECT_EQ(numDefinedPartitions, 1);
    EXPECT_EQ(dataType, PROTEIN);
    EXPECT_EQ(gapId, '-');  // the first format's symbol stands
    EXPECT_EQ(modelParams[0].dataType, PROTEIN);
    FreeMatrix();

    // A mixed list is not replaceable in this way: repeating even the same list is refused with
    // the message used for nested mixed types.
    r = ParseDataLines(
        {"dimensions ntax=2 nchar=4;", "format datatype=mixed(dna:1-4);", "format datatype=mixed(dna:1-4);"});
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      Cannot have mixed datatype within a mixed datatype\n"));
}

TEST_F(FormatTest, MatrixAlreadyReadKeepsItsFormat) {
    // Two rows of two states complete the matrix, so the last format arrives after the data has
    // been coded as DNA. It has to fail without touching the types, because the stored codes have
    // meaning only under the type they were read with, and the matrix stays defined.
    BlockResult r = ParseDataLines({"dimensions ntax=2 nchar=2;", "format datatype=dna;", "matrix", "a AC", "b GT", ";",
                                    "format datatype=protein;"});
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      The format cannot be changed after the matrix has been read\n")) << r.out;
    EXPECT_EQ(dataType, DNA);
    EXPECT_EQ(charInfo[0].charType, DNA);
    EXPECT_EQ(modelParams[0].dataType, DNA);
    EXPECT_EQ(defMatrix, 1);
}

TEST_F(FormatTest, PartitionHelpers) {
    BlockResult r = Format(2, 6, "format datatype=mixed(dna:1-2,standard:3-4,restriction:5-6);");
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(CheckInitialPartitions(), NO_ERROR);
    // The last character of a division decides its type.
    charInfo[1].charType = PROTEIN;
    EXPECT_EQ(SetPartitionInfo(0), 3);
    EXPECT_EQ(modelParams[0].dataType, PROTEIN);
    EXPECT_EQ(modelParams[0].nStates, 20);
    EXPECT_EQ(modelParams[1].dataType, STANDARD);
    EXPECT_STREQ(modelParams[2].coding, "Noabsencesites");
    // A division beyond numPartitions is refused by the check.
    SetPartitionId(5, 0, 4);
    qvtest::StdoutCapture capture;
    echoQV = 1;
    // With an empty indent the message starts with its own three blanks only, instead of the six
    // seen in the messages of a data block.
    spacer[0] = '\0';
    EXPECT_EQ(CheckInitialPartitions(), ERROR);
    echoQV = 0;
    EXPECT_EQ(capture.Text(), "   The partition for site 6 is incorrect\n");
}

}  // namespace

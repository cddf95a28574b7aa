// Reading the matrix: state codes of every data type, sets, match symbols,
// continuous values, interleaved and mixed matrices, the checks at the end
// and the failures, each of which releases the whole data block.
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_block_support.h"
#include "interpreter/execute.h"
#include "interpreter/matrix_read.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "summary/summary_params.h"
#include "app/data_events.h"

#include "support/capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace qv;
using qvtest::BlockResult;
using qvtest::DataReleased;
using qvtest::ParseDataLines;

// Fixture that builds a whole data block from format and rows, then compares the cells of the
// matrix with expected codes. Discrete states are stored as bit sets, with separate MISSING and
// GAP values, and continuous values as integers. A successful read leaves the data in the globals,
// so a test calls FreeMatrix before its next block; a failed read has released the data already.
class MatrixTest : public qvtest::DataBlockTest {
protected:
    // A data block of the given rows ("name states"), up to the matrix's ";".
    // The matrix is read even when the format failed, as at the prompt;
    // the status is that of the matrix.
    static BlockResult Read(int ntax, int nchar, const std::string& format, const std::vector<std::string>& rows) {
        BlockResult head = ParseDataLines(
            {"dimensions ntax=" + std::to_string(ntax) + " nchar=" + std::to_string(nchar) + ";", format});
        std::vector<std::string> lines = {"matrix"};
        lines.insert(lines.end(), rows.begin(), rows.end());
        lines.push_back(";");
        BlockResult body = ParseDataLines(lines);
        // The output of both calls is joined in the order of printing, so a test can look for
        // messages of the format and of the matrix in one text.
        body.out = head.out + body.out;
        return body;
    }
    // Takes the taxon counted from zero and reads numChar cells, so it is valid only while a
    // matrix is held; after a release there is nothing to read.
    static std::vector<int> RowCodes(int i) {
        std::vector<int> codes;
        for (int j = 0; j < numChar; j++) codes.push_back(Cell(i, j));
        return codes;
    }
};

struct CodeCase {
    const char* format;
    const char* first;       // the first taxon's states
    const char* second;      // the second taxon's states
    std::vector<int> codes;  // of the second taxon
};

// Each state has one bit and a set is the sum of its members, so a cell tells exactly which states
// are possible. Upper and lower case give the same code.
TEST_F(MatrixTest, StateCodesOfEveryDataType) {
    // For nucleotides A is 1, C is 2, G is 4 and T or U is 8, so R (A or G) is 5, Y (C or T) is
    // 10, K (G or T) is 12, B is 14, V is 7 and N is 15. An empty set "()" gives 0, and blanks or
    // commas inside a set change nothing. Protein W is bit 17, or 131072, and V is bit 19, or
    // 524288, so (AV) is 524289. Restriction data accepts A for 0 and B for 1. Standard state 9 is
    // bit 9, or 512, so (39) is 8 + 512 = 520.
    const CodeCase cases[] = {
        {"format datatype=dna gap=- missing=?;", "AAAA", "AC?T", {1, 2, MISSING, 8}},
        {"format datatype=dna gap=- missing=?;", "AAAA", "AC-T", {1, 2, GAP, 8}},
        {"format datatype=dna;", "AAAA", "rYnK", {5, 10, 15, 12}},
        {"format datatype=rna;", "AAAA", "UuBv", {8, 8, 14, 7}},
        {"format datatype=dna;", "AAAA", "(AG){CT}(A,G)N", {5, 10, 5, 15}},
        {"format datatype=dna;", "AAAA", "( A , G )( C T )()A", {5, 10, 0, 1}},
        {"format datatype=protein gap=-;", "AAAA", "XvW-", {MISSING, 524288, 131072, GAP}},
        {"format datatype=protein;", "AAAA", "(AV)aCq", {524289, 1, 16, 32}},
        {"format datatype=restriction missing=?;", "0000", "0A1b", {1, 1, 2, 2}},
        {"format datatype=restriction missing=?;", "0000", "(01)?B0", {3, MISSING, 2, 1}},
        {"format datatype=standard missing=? gap=-;", "0000", "09?-", {1, 512, MISSING, GAP}},
        {"format datatype=standard;", "0000", "{012}(39)45", {7, 520, 16, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.second);
        BlockResult r = Read(2, 4, c.format, {std::string("a ") + c.first, std::string("b ") + c.second});
        ASSERT_EQ(r.status, NO_ERROR) << r.out;
        EXPECT_EQ(RowCodes(1), c.codes);
        FreeMatrix();
    }
}

TEST_F(MatrixTest, PolymorphismsAreReadAsAmbiguities) {
    // Neither the code R nor a set in parentheses counts as a polymorphism; only braces bring the
    // note, although {AG} is stored as the same 1 + 4 = 5.
    BlockResult r = Read(2, 2, "format datatype=dna;", {"a AR", "b (AG)C"});
    ASSERT_EQ(r.status, NO_ERROR);
    EXPECT_FALSE(r.Has("polymorphisms"));
    FreeMatrix();

    r = Read(2, 2, "format datatype=dna;", {"a AR", "b {AG}C"});
    ASSERT_EQ(r.status, NO_ERROR);
    EXPECT_EQ(Cell(1, 0), 5);
    EXPECT_TRUE(
        r.Has("      Successfully read matrix\n"
              "      Matrix  contains polymorphisms, interpreted as ambiguity\n"));
}

TEST_F(MatrixTest, MatchSymbolCopiesTheFirstTaxon) {
    // A match symbol takes the first taxon's code in the same column, so the last "." of both rows
    // becomes T, or 8. In the third row the set (CT) fills one column, and the symbol after it
    // therefore copies column 3, G, or 4.
    BlockResult r = Read(3, 4, "format datatype=dna matchchar=.;", {"a ACGT", "b ..T.", "c .(CT).."});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(1), (std::vector<int>{1, 2, 8, 8}));
    EXPECT_EQ(RowCodes(2), (std::vector<int>{1, 10, 4, 8}));
    FreeMatrix();

    // With no match symbol defined, a lower-case z matches.
    r = Read(2, 4, "format datatype=dna;", {"a ACGT", "b zzAz"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(1), (std::vector<int>{1, 2, 1, 8}));
}

TEST_F(MatrixTest, ContinuousValuesAreThousandths) {
    BlockResult r =
        Read(2, 4, "format datatype=continuous matchchar=*;", {"a - 1.2345 0.0004 7 .5", "b * 3 - 0.25 -2"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(0), (std::vector<int>{-1234, 0, 7000, 500}));
    EXPECT_EQ(RowCodes(1), (std::vector<int>{-1234, 3000, -250, -2000}));
    // A copied value is an ordinary value, so the first column is not marked missing or ambiguous
    // although its second row holds a match symbol.
    for (int j = 0; j < 4; j++) EXPECT_EQ(charInfo[j].isMissAmbig, 0);
}

TEST_F(MatrixTest, MixedInterleavedFileWithEverySymbol) {
    qvtest::StdoutCapture capture;
    // QV_TEST_DATA_DIR is a string literal that the compiler joins to the file name. Going through
    // ExecuteFile covers the whole path from opening the file to the finished matrix.
    const int status = ExecuteFile(QV_TEST_DATA_DIR "/mixed_interleaved.nex");
    const std::string out = capture.Text();
    ASSERT_EQ(status, NO_ERROR) << out;
    ASSERT_EQ(defMatrix, 1) << out;
    EXPECT_EQ(RowCodes(0), (std::vector<int>{1, 2, 4, 8, 131072, 262144, 1, 6, 1500, -2000}));
    EXPECT_EQ(RowCodes(1), (std::vector<int>{1, 2, GAP, 5, 131072, MISSING, MISSING, 2, 1500, 125}));
    EXPECT_EQ(RowCodes(2), (std::vector<int>{5, MISSING, 4, 15, GAP, 262144, 8, 6, -4000, 10000}));
    EXPECT_EQ(numCurrentDivisions, 4);
    // The fourth division is continuous, so its columns hold thousandths instead of bit sets: 1500
    // stands for 1.5 and -2000 for -2.
    EXPECT_EQ(modelParams[3].dataType, CONTINUOUS);
    EXPECT_EQ(chainParams.fileName, QV_TEST_DATA_DIR "/mixed_interleaved.nex");
}

TEST_F(MatrixTest, MixedMatrixUsesTheTypeOfEachCharacter) {
    // The reader has to switch type by column: V is read as an amino acid in column 3, 0 as a
    // standard state in column 4 and 1.5 as a number in column 6. The exponent form 1e1 is 10,
    // stored as 10000.
    BlockResult r = Read(2, 7, "format datatype=mixed(dna:1-2,protein:3,standard:4-5,continuous:6-7) missing=?;",
                         {"a AC V 0? 1.5 2", "b NA ? {01}1 -0.5 1e1"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(0), (std::vector<int>{1, 2, 524288, 1, MISSING, 1500, 2000}));
    EXPECT_EQ(RowCodes(1), (std::vector<int>{15, 1, MISSING, 3, 2, -500, 10000}));
    // Column 5 holds ? and 1. The missing entry adds no state, and the highest state 1 gives a
    // count of 2.
    EXPECT_EQ(charInfo[4].numStates, 2);
    EXPECT_STREQ(modelParams[2].coding, "Variable");
    // Missing or ambiguous: N in DNA, ? in protein and standard.
    const int missAmbig[] = {1, 0, 1, 1, 1, 0, 0};
    // One affected taxon is enough to mark a column. The fourth is marked for the set {01},
    // although its other entry is a plain 0.
    for (int j = 0; j < 7; j++) EXPECT_EQ(charInfo[j].isMissAmbig, missAmbig[j]) << j;
}

TEST_F(MatrixTest, NumberOfStatesAndCodings) {
    BlockResult r = Read(2, 3, "format datatype=standard missing=?;", {"a 0?(01)", "b 3?2"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    // The count is the highest state plus one, not the number of different states seen: 0 and 3
    // give 4. A column with nothing but missing data gives 0, and the set (01) with 2 gives 3.
    EXPECT_EQ(charInfo[0].numStates, 4);
    EXPECT_EQ(charInfo[1].numStates, 0);
    EXPECT_EQ(charInfo[2].numStates, 3);
    EXPECT_STREQ(modelParams[0].coding, "Variable");
    FreeMatrix();

    r = Read(2, 2, "format datatype=restriction;", {"a 01", "b 10"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_STREQ(modelParams[0].coding, "Noabsencesites");
    EXPECT_EQ(charInfo[0].numStates, 2);
}

TEST_F(MatrixTest, SequencesMaySpanLinesWithoutInterleaving) {
    // Without interleaving, a row ends when its nchar states are complete, not at the end of the
    // line. Only after the sixth state is the next word, "beta", taken as a name.
    BlockResult r = Read(2, 6, "format datatype=dna;", {"alpha ACG", "TTT", "beta", "GGGCCC"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(0), (std::vector<int>{1, 2, 4, 8, 8, 8}));
    EXPECT_EQ(RowCodes(1), (std::vector<int>{4, 4, 4, 2, 2, 2}));
    EXPECT_TRUE(r.Has("      Taxon 1 -> alpha\n      Taxon 2 -> beta\n"));
}

TEST_F(MatrixTest, InterleavedBlocksRepeatTheNames) {
    BlockResult r =
        Read(3, 6, "format datatype=dna interleave;", {"a ACG", "B CCC", "c GGG", "A TTT", "b AAA", "C (AC)GT"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(0), (std::vector<int>{1, 2, 4, 8, 8, 8}));
    EXPECT_EQ(RowCodes(1), (std::vector<int>{2, 2, 2, 1, 1, 1}));
    // The set (AC) is 1 + 2 = 3 and fills column 4 alone, so G and T land in columns 5 and 6.
    EXPECT_EQ(RowCodes(2), (std::vector<int>{4, 4, 4, 3, 4, 8}));
    EXPECT_EQ(charInfo[3].isMissAmbig, 1);
    FreeMatrix();

    // The longest name accepted is found again in the later block.
    const std::string longest(MAX_TAXON_NAME_LENGTH, 'L');
    // The name has exactly the permitted length, which checks both that the limit itself is
    // included and that the search in the second block compares names of this length in full.
    r = Read(2, 2, "format datatype=dna interleave;", {longest + " A", "b C", longest + " G", "b T"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(RowCodes(0), (std::vector<int>{1, 4}));
}

TEST_F(MatrixTest, TaxonNumbersAreAlignedToTheNumberOfTaxa) {
    std::vector<std::string> rows;
    // Twelve taxa are the smallest round case beyond nine in which one-digit and two-digit numbers
    // occur together; the one-digit numbers are then padded with a blank to line up.
    for (int i = 1; i <= 12; i++) rows.push_back("t" + std::to_string(i) + " A");
    BlockResult r = Read(12, 1, "format datatype=dna;", rows);
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_TRUE(r.Has("      Taxon  1 -> t1\n"));
    EXPECT_TRUE(r.Has("      Taxon 12 -> t12\n"));
}

TEST_F(MatrixTest, DefaultFileNamesFollowTheDataFile) {
    // The rows come from strings, not from a file, so the name that the defaults are derived from
    // is set by hand.
    inputFileName = "primates.nex";
    BlockResult r = Read(2, 1, "format datatype=dna;", {"a A", "b C"});
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_TRUE(r.Has("      Setting output file names to \"primates.nex.run<i>.<p/t>\"\n"));
    EXPECT_EQ(chainParams.fileName, "primates.nex");
    EXPECT_EQ(sumtParams.fileName, "primates.nex");
    EXPECT_EQ(sumpParams.fileName, "primates.nex");
    EXPECT_EQ(sumpParams.outputName, "primates.nex.stat");
    // With several runs the defaults for comparing trees and plotting point to the first run, and
    // both tree files start out the same.
    EXPECT_EQ(comptreeParams.fileName1, "primates.nex.run1.t");
    EXPECT_EQ(comptreeParams.fileName2, "primates.nex.run1.t");
    EXPECT_EQ(plotParams.fileName, "primates.nex.run1.p");
    EXPECT_EQ(defMatrix, 1);

    // With a single run the file names lose their ".run1" part, in the message as well as in the
    // stored defaults.
    chainParams.nRuns = 1;
    spacer[0] = '\0';
    qvtest::StdoutCapture capture;
    echoQV = 1;
    SetDefaultFileNames();
    echoQV = 0;
    EXPECT_EQ(capture.Text(), "   Setting output file names to \"primates.nex.<p/t>\"\n");
    EXPECT_EQ(comptreeParams.fileName1, "primates.nex.t");
    EXPECT_EQ(plotParams.fileName, "primates.nex.p");
}

// A named block that must fail, with all the messages it must print. An empty message list means
// that only the error status and the release of the data are checked, as for a missing symbol
// inside a set.
struct BadMatrixCase {
    const char* name;
    const char* format;
    std::vector<std::string> rows;
    std::vector<const char*> messages;
};

TEST_F(MatrixTest, EveryFailureReleasesTheData) {
    const char* dna = "format datatype=dna gap=- missing=?;";
    // All cases are read as 3 taxa by 4 characters. In "short row runs on", b has three states, so
    // the following name c is read as its fourth state C and ACGT is then too much; the message
    // therefore names b. A short last row has nothing after it and is caught by the final count.
    // Continuous values are limited by the integer that holds their thousandths: 2147484 would
    // need 2147484000, more than 2147483647. In an interleaved block, b may not match column 3
    // while a has only two states.
    const BadMatrixCase cases[] = {
        {"too few taxa",
         dna,
         {"a ACGT", "b ACGT"},
         {"      Problem with number of taxa read in (2 taxa read in, while expecting 3)\n"}},
        {"too many taxa", dna, {"a ACGT", "b ACGT", "c ACGT", "d ACGT"}, {"      Too many taxa in matrix\n"}},
        {"row one short",
         dna,
         {"a ACGT", "b ACGT", "c ACG"},
         {"      Problem with number of characters read in (4 expected for taxon 3, 3 read in)\n"}},
        {"interleaved row one short",
         "format datatype=dna interleave;",
         {"a AC", "b AC", "c AC", "a GT", "b G", "c GT"},
         {"      Problem with number of characters read in (4 expected for taxon 2, 3 read in)\n"}},
        {"short row runs on into the next name",
         dna,
         {"a ACGT", "b ACG", "c ACGT"},
         {"      Too many characters for taxon b (expecting 4)\n"}},
        {"row too long",
         dna,
         {"a ACGT", "b ACGTA", "c ACGT"},
         {"      Too many characters for taxon b (expecting 4)\n"}},
        {"row too long in a later token",
         dna,
         {"a ACGT A", "b ACGT", "c ACGT"},
         {"      Too many characters for taxon a (expecting 4)\n"}},
        {"unknown symbol",
         dna,
         {"a ACGT", "b AC*T", "c ACGT"},
         {"      Unrecognized DNA/RNA character '*'\n",
          "      Error while reading character position 3 (charCode -1)\n"}},
        {"B in protein",
         "format datatype=protein;",
         {"a ACGT", "b ACBT", "c ACGT"},
         {"      Unrecognized Protein character 'B'\n",
          "      Error while reading character position 3 (charCode -1)\n"}},
        {"missing inside a set", dna, {"a ACGT", "b (A?)CGT", "c ACGT"}, {}},
        {"token of a kind no matrix holds",
         dna,
         {"a AC=T", "b ACGT", "c ACGT"},
         {"      Instead found '=' in command 'Matrix'\n"}},
        {"comma outside a set",
         dna,
         {"a ACGT", "b (A,G),CT", "c ACGT"},
         {"      Instead found ',' in command 'Matrix'\n"}},
        {"nested sets", dna, {"a ACGT", "b ((A))CGT", "c ACGT"}, {"      Found an inappropriate \"(\"\n"}},
        {"nested polymorphisms", dna, {"a ACGT", "b {{A}}CGT", "c ACGT"}, {"      Found an inappropriate \"{\"\n"}},
        {"set left open",
         dna,
         {"a ACG(T", "b ACGT", "c ACGT"},
         {"      The ambiguity or polymorphism set of taxon a is not closed\n"}},
        {"set open at the end",
         dna,
         {"a ACGT", "b ACGT", "c ACG{T"},
         {"      The ambiguity or polymorphism set of taxon c is not closed\n"}},
        {"match in first taxon",
         "format datatype=dna matchchar=.;",
         {"a AC.T", "b ACGT", "c ACGT"},
         {"      Matching characters cannot be in first taxon\n"}},
        {"z in first taxon",
         dna,
         {"a ACzT", "b ACGT", "c ACGT"},
         {"      Matching characters cannot be in first taxon\n"}},
        {"interleaved name out of order",
         "format datatype=dna interleave;",
         {"a AC", "b AC", "c AC", "a GT", "c GT", "b GT"},
         {"      Could not find taxon c in correct position in list of taxa\n"}},
        {"interleaved unknown name",
         "format datatype=dna interleave;",
         {"a AC", "b AC", "c AC", "a GT", "x GT", "c GT"},
         {"      Could not find taxon x in list of taxa\n"}},
        {"interleaved match beyond the first taxon",
         "format datatype=dna interleave matchchar=.;",
         {"a AC", "b ...", "c ACG", "a GT", "b .", "c T"},
         {"      Matching character in position 3 of taxon b, where the first taxon has no state yet\n"}},
        {"continuous word",
         "format datatype=continuous;",
         {"a 1 2 3 4", "b 1 x 3 4", "c 1 2 3 4"},
         {"      Expecting a number for the continuous character\n"}},
        {"continuous too large",
         "format datatype=continuous;",
         {"a 1 2 3 4", "b 1 2147484 3 4", "c 1 2 3 4"},
         {"      Continuous value 2147484 is out of range (the largest absolute value is 2147483.647)\n"}},
        {"continuous too small",
         "format datatype=continuous;",
         {"a 1 2 3 4", "b 1 - 1e300 3 4", "c 1 2 3 4"},
         {"      Continuous value -1e300 is out of range (the largest absolute value is 2147483.647)\n"}},
        {"continuous beyond double",
         "format datatype=continuous;",
         {"a 1 2 3 4", "b 1 1e999 3 4", "c 1 2 3 4"},
         {"      Continuous value 1e999 is out of range (the largest absolute value is 2147483.647)\n"}},
        {"states run into a continuous character",
         "format datatype=mixed(dna:1-2,continuous:3-4);",
         {"a AC1 2", "b AC 1 2", "c AC 1 2"},
         {"      Expecting a number for the continuous character\n"}},
        {"bar in a name", dna, {"a ACGT", "| ACGT", "c ACGT"}, {"      Taxon name | may not contain \"|\"\n"}},
        {"long name",
         dna,
         {"a ACGT", std::string(98, 'n') + " ACGT", "c ACGT"},
         {"      The name of taxon 2 is too long (at most 97 characters)\n"}},
        {"no data type",
         "format gap=-;",
         {"a ACGT", "b ACGT", "c ACGT"},
         {"      Unrecognized character type (0)\n", "      Error while reading character position 1 (charCode -1)\n"}},
        {"format failed after its data type",
         "format datatype=dna gap=ab;",
         {"a ACGT", "b ACGT", "c ACGT"},
         {"      The format of the data must be defined before the matrix\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockResult r = Read(3, 4, c.format, c.rows);
        EXPECT_EQ(r.status, ERROR);
        // Some failures print a specific cause and then the position where reading stopped, so
        // each expected message is looked for separately.
        for (const char* m : c.messages) EXPECT_TRUE(r.Has(m)) << m << "\nin:\n" << r.out;
        EXPECT_TRUE(r.Has("   Deleting matrix\n")) << r.out;
        // A failed read clears everything itself, dimensions included, so this loop needs no
        // FreeMatrix before the next block.
        EXPECT_TRUE(DataReleased());
    }
}

TEST_F(MatrixTest, MatrixWithoutDataIsRefusedSafely) {
    // A previous matrix leaves counts behind; none of them may be used.
    BlockResult r = Read(2, 2, "format datatype=dna;", {"a AC", "b AC"});
    ASSERT_EQ(r.status, NO_ERROR);
    FreeMatrix();
    // The two forms cover a matrix with no rows and one with a row, since both must be refused
    // before any row is looked at.
    for (const char* line : {"matrix;", "matrix a AC;"}) {
        SCOPED_TRACE(line);
        r = ParseDataLines({line});
        EXPECT_EQ(r.status, ERROR);
        EXPECT_TRUE(r.Has("      Number of taxa and characters needs to be defined before matrix is read\n")) << r.out;
    }
    // Outside a data block.
    r = ParseDataLines({"dimensions ntax=2 nchar=2;", "format datatype=dna;"});
    ASSERT_EQ(r.status, NO_ERROR);
    // Dimensions and format are valid at this point, so only the missing data block can cause the
    // refusal. Even this early refusal has to release the data, as the last line checks.
    inDataBlock = 0;
    qvtest::StdoutCapture capture;
    echoQV = 1;
    EXPECT_EQ(ParseCommand("matrix a AC;"), ERROR);
    echoQV = 0;
    EXPECT_NE(capture.Text().find("   Must be in data block to read in character matrix\n"), std::string::npos);
    EXPECT_TRUE(DataReleased());
}

TEST_F(MatrixTest, EmptyMatrixFailsOnTheTaxonCount) {
    // Dimensions and format are in place, so the command is accepted and the fault only shows in
    // the check at the end, where 0 taxa stand against 2.
    BlockResult r = ParseDataLines({"dimensions ntax=2 nchar=2;", "format datatype=dna;", "matrix;"});
    EXPECT_EQ(r.status, ERROR);
    EXPECT_TRUE(r.Has("      Problem with number of taxa read in (0 taxa read in, while expecting 2)\n")) << r.out;
    EXPECT_TRUE(DataReleased());
}

}  // namespace

// State codes: the symbol tables of every data type, the tests on codes and
// the letters that print them.
#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/state_codes.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace qv;

// Sets the matrix symbols for one test; the program is reset afterwards.
class Symbols : public ::testing::Test {
protected:
    // The tests write program-wide settings such as gapId, missingId and spacer. The reset runs
    // even after a failed assertion, so one test cannot disturb the next.
    void TearDown() override { qvtest::ResetProgram(); }
};

// The expected code is a set of states with one bit for each, or GAP or MISSING for the special
// symbols, or -1 for a symbol the table does not know.
struct SymbolCase {
    char symbol;
    int code;
};

// The bits are A = 1, C = 2, G = 4 and T = 8, and an ambiguity letter is the sum of its states: R
// is A or G, so 1 + 4 = 5, and N is all four, 15. U shares the code of T.
TEST_F(Symbols, NucleotideTableInBothCases) {
    gapId = '-';
    missingId = '?';
    const SymbolCase cases[] = {
        {'A', 1},   {'C', 2},       {'G', 4},  {'T', 8},  {'U', 8},  {'M', 3},  {'R', 5},  {'W', 9},
        {'S', 6},   {'Y', 10},      {'K', 12}, {'V', 7},  {'H', 11}, {'D', 13}, {'B', 14}, {'N', 15},
        {'-', GAP}, {'?', MISSING}, {'X', -1}, {'E', -1}, {'.', -1}, {'0', -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.symbol));
        EXPECT_EQ(NucID(c.symbol), c.code);
        // Only letters have a second case. Shifting a symbol such as "-" by the same distance
        // would give an unrelated character.
        if (c.symbol >= 'A' && c.symbol <= 'Z') {
            EXPECT_EQ(NucID(static_cast<char>(c.symbol - 'A' + 'a')), c.code);
        }
    }
}

TEST_F(Symbols, ProteinTableFollowsStateOrder) {
    gapId = '-';
    missingId = '?';
    // The position of a letter here is its bit number: A is 1 << 0 = 1 and V, the twentieth, is 1
    // << 19 = 524288. Reordering the letters would change the meaning of every protein code.
    const char* order = "ARNDCQEGHILKMFPSTWYV";
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(std::string(1, order[i]));
        EXPECT_EQ(ProtID(order[i]), 1 << i);
        EXPECT_EQ(ProtID(static_cast<char>(order[i] - 'A' + 'a')), 1 << i);
    }
    // X reads as missing even though the declared missing symbol is "?", whereas B and Z have no
    // code of their own and give -1.
    const SymbolCase others[] = {{'X', MISSING}, {'x', MISSING}, {'-', GAP}, {'?', MISSING}, {'B', -1}, {'J', -1},
                                 {'O', -1},      {'U', -1},      {'Z', -1},  {'*', -1},      {'1', -1}};
    for (const auto& c : others) EXPECT_EQ(ProtID(c.symbol), c.code) << c.symbol;
}

// Restriction data has two states, each with a digit and a letter: 0 or A gives 1, and 1 or B
// gives 2. Standard data takes digits only, with digit d giving 1 << d, so 9 gives 512.
TEST_F(Symbols, RestrictionAndStandardTables) {
    gapId = '-';
    missingId = '?';
    const SymbolCase restriction[] = {{'0', 1}, {'A', 1},  {'a', 1},   {'1', 2},       {'B', 2},
                                      {'b', 2}, {'2', -1}, {'-', GAP}, {'?', MISSING}, {'C', -1}};
    for (const auto& c : restriction) EXPECT_EQ(QVResID(c.symbol), c.code) << c.symbol;
    for (int d = 0; d <= 9; d++) EXPECT_EQ(StandID(static_cast<char>('0' + d)), 1 << d) << d;
    const SymbolCase standard[] = {{'-', GAP}, {'?', MISSING}, {'A', -1}, {'a', -1}};
    for (const auto& c : standard) EXPECT_EQ(StandID(c.symbol), c.code) << c.symbol;
}

// Each table is searched before the declared symbols. With gapId set to A, an A in the matrix is
// still the state A with code 1 and never a gap.
TEST_F(Symbols, TableLettersWinOverDeclaredSymbols) {
    gapId = 'A';
    missingId = '1';
    EXPECT_EQ(NucID('A'), 1);
    EXPECT_EQ(ProtID('A'), 1);
    EXPECT_EQ(QVResID('1'), 2);
    EXPECT_EQ(StandID('1'), 2);
}

// An undefined symbol holds z: the gap test comes first for every type but
// standard data, where missing comes first.
TEST_F(Symbols, UndefinedSymbolsReadLowerCaseZ) {
    // Neither symbol is set here, so both hold z and only the order of the two tests decides the
    // result.
    EXPECT_EQ(NucID('z'), GAP);
    EXPECT_EQ(ProtID('z'), GAP);
    EXPECT_EQ(QVResID('z'), GAP);
    EXPECT_EQ(StandID('z'), MISSING);
    // Declared symbols are compared as they stand, without folding case, so a capital Z does not
    // match the z.
    EXPECT_EQ(NucID('Z'), -1);
}

struct MessageCase {
    int type;
    char symbol;
    int status;
    int code;  // -2: left untouched
    const char* message;
};

// A bad symbol writes -1 to the code, but a bad type leaves it alone. Continuous data is a third
// case: a message is printed and the code is untouched, yet the status is NO_ERROR.
TEST_F(Symbols, CharacterCodeReportsUnrecognisedSymbolsAndTypes) {
    const MessageCase cases[] = {
        {DNA, 'g', NO_ERROR, 4, ""},
        {RNA, 'U', NO_ERROR, 8, ""},
        {DNA, 'E', ERROR, -1, "   Unrecognized DNA/RNA character 'E'\n"},
        {PROTEIN, 'B', ERROR, -1, "   Unrecognized Protein character 'B'\n"},
        {RESTRICTION, '2', ERROR, -1, "   Unrecognized Restriction character '2'\n"},
        {STANDARD, 'A', ERROR, -1, "   Unrecognized Standard character 'A'\n"},
        {CONTINUOUS, '1', NO_ERROR, -2, "   CharacterCode function cannot check continuous characters\n"},
        {0, 'A', ERROR, -2, "   Unrecognized character type (0)\n"},
        {MIXED, 'A', ERROR, -2, "   Unrecognized character type (6)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // This starting value is none of the codes the function writes in these cases, so finding
        // it afterwards proves that nothing was stored.
        int code = -2;
        qvtest::StdoutCapture capture;
        // Messages appear only with echo on, and an empty spacer leaves them with just their own
        // three blanks of indent.
        echoQV = 1;
        spacer[0] = '\0';
        int status = CharacterCode(c.symbol, &code, c.type);
        echoQV = 0;
        EXPECT_EQ(capture.Text(), c.message);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(code, c.code);
    }
}

// The length is the position of the highest set bit, counted from 1, not the number of bits: 5 is
// binary 101, so it has 2 bits and length 3. The value -1 has all 32 bits set.
TEST(StateCodeTests, BitCountsAndLengths) {
    const struct {
        int code;
        int bits;
        int length;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {5, 2, 3}, {15, 4, 4}, {512, 1, 10}, {524288, 1, 20}, {-1, 32, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(NBits(c.code), c.bits) << c.code;
        EXPECT_EQ(CharacterNumber(c.code, STANDARD), c.length) << c.code;
    }
    // Continuous data has no state bits, so the length is 0 where the same code 7 would give 3 for
    // standard data.
    EXPECT_EQ(CharacterNumber(7, CONTINUOUS), 0);
}

struct MissAmbigCase {
    int type;
    int code;
    int missing;
    int ambig;
};

// For nucleotides the full set 15 and anything just above it count as missing, while the special
// codes MISSING and GAP do not. Protein and standard data work the other way round: the special
// codes are missing. The two answers are independent, so 15 is both missing and ambiguous, but 16
// has one bit and is only missing.
TEST(StateCodeTests, MissingAndAmbiguousPerType) {
    const MissAmbigCase cases[] = {
        {DNA, 15, 1, 1},
        {DNA, 16, 1, 0},
        {DNA, 5, 0, 1},
        {DNA, 4, 0, 0},
        {DNA, MISSING, 0, 0},
        {RNA, GAP, 0, 0},
        {RESTRICTION, 3, 1, 1},
        {RESTRICTION, 4, 1, 0},
        {RESTRICTION, 2, 0, 0},
        {RESTRICTION, MISSING, 0, 0},
        {PROTEIN, MISSING, 1, 0},
        {PROTEIN, GAP, 1, 0},
        {PROTEIN, 3, 0, 1},
        {PROTEIN, 0, 0, 0},
        {STANDARD, MISSING, 1, 0},
        {STANDARD, 6, 0, 1},
        {STANDARD, 8, 0, 0},
        {CONTINUOUS, 15, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
        EXPECT_EQ(IsMissing(c.code, c.type), c.missing);
        EXPECT_EQ(IsAmbig(c.code, c.type), c.ambig);
    }
    qvtest::StdoutCapture capture;
    // An unknown type gives 0 from both functions, along with a message. Code 3 has two bits and
    // would be ambiguous for a known type such as protein.
    EXPECT_EQ(IsMissing(1, 0), 0);
    EXPECT_EQ(IsAmbig(3, 0), 0);
    EXPECT_EQ(capture.Text(), "Unknown datatype in \"IsMissing\"\nUnknown datatype in \"IsAmbig\"\n");
}

TEST(StateCodeTests, NucleotideLettersInvertTheTable) {
    missingId = '?';
    gapId = '-';
    // The letter U is left out because it shares code 8 with T and would come back as T.
    for (char c : std::string("ACGTMRWSYKVHDBN")) EXPECT_EQ(WhichNuc(NucID(c)), c) << c;
    // This test has no fixture to reset the program, so it puts the undefined symbols back itself.
    // The letters below must then be fixed ones and not the declared symbols.
    gapId = missingId = 'z';
    EXPECT_EQ(WhichNuc(MISSING), '?');
    EXPECT_EQ(WhichNuc(GAP), '-');
    EXPECT_EQ(WhichNuc(0), ' ');
    EXPECT_EQ(WhichNuc(16), ' ');
}

struct LetterCase {
    int code;
    char aa;
    char standard;
    char restriction;
};

// A single bit prints its state, several bits print "*", and a code outside the type's range
// prints a blank. The limits are tested from both sides: 524288 is the last amino acid, V, 524287
// is the set of the other nineteen, and 524289 is blank. MISSING prints "?" for amino acids but N
// for the other two.
TEST(StateCodeTests, LettersOfSetsAndSpecialCodes) {
    const LetterCase cases[] = {
        {1, 'A', '0', '0'},      {2, 'R', '1', '1'},      {3, '*', '*', '*'},    {512, 'I', '9', ' '},
        {511, '*', '*', ' '},    {513, '*', ' ', ' '},    {1024, 'L', ' ', ' '}, {524288, 'V', ' ', ' '},
        {524287, '*', ' ', ' '}, {524289, ' ', ' ', ' '}, {0, ' ', ' ', ' '},    {MISSING, '?', 'N', 'N'},
        {GAP, '-', '-', '-'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(WhichAA(c.code), c.aa);
        EXPECT_EQ(WhichStand(c.code), c.standard);
        EXPECT_EQ(WhichRes(c.code), c.restriction);
    }
    // Continuous values are kept as whole thousandths, so the code is divided by 1000 and its sign
    // is kept.
    EXPECT_DOUBLE_EQ(WhichCont(-1234), -1.234);
    EXPECT_DOUBLE_EQ(WhichCont(0), 0.0);
}

// These functions take a state's index and not its bit code: G has index 2 here but code 4 in the
// tables above.
TEST(StateCodeTests, LettersOfStateIndices) {
    std::string nuc, aa;
    for (int i = 0; i < 4; i++) nuc += StateCode_NUC4(i);
    EXPECT_EQ(nuc, "ACGT");
    for (int i = 0; i < 20; i++) aa += StateCode_AA(i);
    EXPECT_EQ(aa, "ARNDCQEGHILKMFPSTWYV");
    for (int i = 0; i <= 9; i++) EXPECT_EQ(StateCode_Std(i), '0' + i);
    // Each loop tries the values just outside the range at both ends; an index out of range gives
    // "?" and not a blank.
    for (int i : {-1, 4, 1000}) EXPECT_EQ(StateCode_NUC4(i), '?') << i;
    for (int i : {-1, 20}) EXPECT_EQ(StateCode_AA(i), '?') << i;
    for (int i : {-1, 10}) EXPECT_EQ(StateCode_Std(i), '?') << i;
}

}  // namespace

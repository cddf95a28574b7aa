// Per-character properties: ctype, pairs and databreaks.
#include "interpreter/handlers.h"

#include "sets_fixture.h"
#include "support/capture.h"

namespace {

using namespace qv;
using setstest::SetsTest;

// Reads the shared character table up to the current numChar, so comparing the result with a
// twelve-element vector also checks that the matrix still has twelve characters.
std::vector<int> Ctypes() {
    std::vector<int> v;
    for (int j = 0; j < numChar; j++) v.push_back(charInfo[j].ctype);
    return v;
}

// Both members of a pair carry the same id, numbered from 1 in the order the pairs were given; 0
// means unpaired.
std::vector<int> PairIds() {
    std::vector<int> v;
    for (int j = 0; j < numChar; j++) v.push_back(charInfo[j].pairsId);
    return v;
}

// One zero for each of the twelve characters in the fixture's matrix. The round brackets matter:
// braces would build a vector of the two elements 12 and 0.
const std::vector<int> kNoPairs(12, 0);

// Refusing every character is not an error for ctype: the command returns NO_ERROR, explains
// itself in its output and changes nothing.
TEST_F(SetsTest, CtypeOnNucleotidesOnlyAcceptsUnordered) {
    std::string out;
    EXPECT_EQ(Run("ctype ordered: all;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting characters to ordered\n"
              "   Ctype not applied to DNA states which must be unordered\n"
              "   No standard characters found to apply ctype to\n");
    EXPECT_EQ(Ctypes(), std::vector<int>(12, UNORDERED));

    // The command will not make DNA ordered, so the test writes the field itself. That gives the
    // next command something to undo and shows that unordered is accepted for DNA and counted.
    charInfo[0].ctype = charInfo[1].ctype = charInfo[2].ctype = ORDERED;
    EXPECT_EQ(Run("ctype unordered: 1-3;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting characters to unordered\n"
              "   Ctype was applied to 3 standard characters\n");
    EXPECT_EQ(Ctypes(), std::vector<int>(12, UNORDERED));
}

TEST_F(SetsTest, CtypeTellsEachRefusedTypeOnce) {
    // DNA and PROTEIN each occur twice, so a refusal printed once per character instead of once
    // per type would show up. The messages come in the order in which the types first occur:
    // character 5 is protein, 6 DNA, 8 restriction, 9 continuous and 10 RNA.
    const int types[12] = {STANDARD, STANDARD,    STANDARD,   STANDARD, PROTEIN,  DNA,
                           DNA,      RESTRICTION, CONTINUOUS, RNA,      STANDARD, PROTEIN};
    for (int j = 0; j < 12; j++) charInfo[j].charType = types[j];
    std::string out;
    EXPECT_EQ(Run("ctype dollo: all;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting characters to dollo\n"
              "   Ctype not applied to amino acid states which must be unordered\n"
              "   Ctype not applied to DNA states which must be unordered\n"
              "   Ctype not applied to restriction site states which must be unordered\n"
              "   Ctype not applied to continuous characters\n"
              "   Ctype not applied to RNA states which must be unordered\n"
              "   Ctype was applied to 5 standard characters\n");
    // The five standard characters are 1 to 4 and 11. The refused ones keep the 0 they started
    // with, which is the unordered value.
    EXPECT_EQ(Ctypes(), (std::vector<int>{DOLLO, DOLLO, DOLLO, DOLLO, 0, 0, 0, 0, 0, 0, DOLLO, 0}));

    // The ordering word may be shortened; it is echoed as typed.
    EXPECT_EQ(Run("ctype IRR: 1 5;", &out), NO_ERROR);
    // Character 1 is standard and 5 is protein, so one is changed and one refused within the same
    // command.
    EXPECT_EQ(out,
              "   Setting characters to IRR\n"
              "   Ctype not applied to amino acid states which must be unordered\n"
              "   Ctype was applied to 1 standard characters\n");
    EXPECT_EQ(charInfo[0].ctype, IRREVERSIBLE);

    // All discards a pending number instead of failing on it.
    RunOk("charset std = 2-4;");
    EXPECT_EQ(Run("ctype ordered: 2 all;", &out), NO_ERROR);
    EXPECT_EQ(Ctypes(), (std::vector<int>{ORDERED, ORDERED, ORDERED, ORDERED, 0, 0, 0, 0, 0, 0, ORDERED, 0}));
    // A set name and a plain number can be mixed in one list: std gives 2 to 4 and 11 is added, so
    // only character 1 keeps the ordering from the command before.
    EXPECT_EQ(Run("ctype unordered: std 11;", &out), NO_ERROR);
    EXPECT_EQ(Ctypes(), (std::vector<int>{ORDERED, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SetsTest, CtypeTakesASetNamedLikeAnOrdering) {
    for (int j = 0; j < 12; j++) charInfo[j].charType = STANDARD;
    // "o" and "dollos" would stand for a second ordering, but they name sets.
    RunOk("charset o = 2;");
    // Defined with a capital but used below in lower case, so the lookup of set names must ignore
    // case.
    RunOk("charset Dollos = 3;");
    std::string out;
    EXPECT_EQ(Run("ctype dollo: o dollos;", &out), NO_ERROR) << out;
    EXPECT_EQ(out, "   Setting characters to dollo\n   Ctype was applied to 2 standard characters\n");
    EXPECT_EQ(Ctypes(), (std::vector<int>{0, DOLLO, DOLLO, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A word that names no set is still a second ordering.
    EXPECT_EQ(Run("ctype ordered: 1 dol;", &out), ERROR);
    EXPECT_NE(out.find("   You cannot specify more than one ordering with a single use of ctype\n"), std::string::npos);
}

// A row of a refusal table. The message is looked for anywhere in the output, so other lines may
// stand around it.
struct RefusalCase {
    const char* line;
    const char* message;  // nullptr: refused by the parser
};

TEST_F(SetsTest, CtypeRefusals) {
    // With every character standard, no refusal below can be due to the data type; each has to
    // come from the wording of the command.
    for (int j = 0; j < 12; j++) charInfo[j].charType = STANDARD;
    // Several rows fail only after a valid character 1 has been read, such as "1 1" and "1 dollo".
    // They test that a partly read list is not applied. In the third row the C++ escape stands for
    // one backslash, which follows a single number and not a range.
    const RefusalCase cases[] = {
        {"ctype foo: 1;", "   Do not understand delimiter \"foo\"\n"},
        {"ctype ordered: 1 dollo;", "   You cannot specify more than one ordering with a single use of ctype\n"},
        {"ctype ordered: 1\\2;", "   Improperly formatted ctype\n"},
        {"ctype ordered: 1 1;", "   Character 1 defined more than once\n"},
        {"ctype ordered: nosuch;", "   Could not find a character set called nosuch\n"},
        {"ctype ordered: all 3;", nullptr},  // only ";" may follow All
        {"ctype ordered 1;", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(Run(c.line, &out), ERROR);
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        // The ordering is applied only once the whole command has been accepted, so even a late
        // failure leaves all twelve characters as they were.
        EXPECT_EQ(Ctypes(), std::vector<int>(12, UNORDERED));
    }
}

TEST_F(SetsTest, PairsDefineDoublets) {
    // Character 9 becomes RNA and is then paired with the DNA character 2, which shows that the
    // two nucleotide types may be mixed in a pair.
    charInfo[8].charType = RNA;
    std::string out;
    EXPECT_EQ(Run("pairs 1:10, 2:9;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Defining character pairings:\n\n"
              "      Pair --  First Second \n"
              "         1 --      1     10\n"
              "         2 --      2      9\n"
              "\n"
              "   Successfully defined character pairings\n");
    EXPECT_EQ(PairIds(), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0}));
    // This is a flag and not a count: it is 1 although two pairs were defined.
    EXPECT_EQ(defPairs, 1);

    // A new command replaces the old pairings.
    EXPECT_EQ(Run("pairs 3:4;", &out), NO_ERROR);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the notice. The table after it is not checked here.
    EXPECT_EQ(out.rfind("   Character pairs have been previously defined \n"
                        "   Now overwriting old pairings\n"
                        "   Defining character pairings:\n\n",
                        0),
              0u)
        << out;
    // The old ids are gone and numbering starts again at 1, so characters 3 and 4 share id 1.
    EXPECT_EQ(PairIds(), (std::vector<int>{0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SetsTest, PairsRefusalsLeaveNoPairing) {
    // Array indices 4 to 7 are characters 5 to 8 in the commands. Each gets a different type that
    // cannot be paired, while the others stay DNA.
    charInfo[4].charType = PROTEIN;
    charInfo[5].charType = RESTRICTION;
    charInfo[6].charType = STANDARD;
    charInfo[7].charType = CONTINUOUS;
    // Errors are placed in the first member, in the second member and in a later pair. The row
    // "1:2, 8:3" fails after one good pair, and a "." is taken as character number 0 here.
    const RefusalCase cases[] = {
        {"pairs 1:10, 10:11;", "\n   Character number 10 has already been included in a pairing\n"},
        {"pairs 1:13;", "\n   Character number 13 is out of range (should be between 1 and 12)\n"},
        {"pairs 0:1;", "\n   Character number 0 is out of range (should be between 1 and 12)\n"},
        {"pairs .:1;", "\n   Character number 0 is out of range (should be between 1 and 12)\n"},
        {"pairs 1:5;", "\n  Pairings may only include nucleotide data\n  Character 5 is an amino acid character\n"},
        {"pairs 6:1;",
         "\n  Pairings may only include nucleotide data\n  Character 6 is a restriction site character\n"},
        {"pairs 1:7;", "\n  Pairings may only include nucleotide data\n  Character 7 is a \"standard\" character\n"},
        {"pairs 1:2, 8:3;",
         "\n  Pairings may only include nucleotide data\n  Character 8 is a continuously varying character\n"},
        // Stopped by the parser half-way: the pairs read so far are not kept.
        {"pairs 1:2, 3 4;", nullptr},
        {"pairs 1:2, 3;", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts with a valid pairing in place. The checks below therefore show that a
        // failed command drops the earlier pairs as well as its own.
        RunOk("pairs 11:12;");
        std::string out;
        EXPECT_EQ(Run(c.line, &out), ERROR);
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        EXPECT_EQ(PairIds(), kNoPairs);
        EXPECT_EQ(defPairs, 0);
    }
    // After a stopped command a new one starts afresh: no overwriting notice,
    // and no character counts as paired already.
    std::string out;
    // The last case above stopped after reading 1, 2 and 3, so these pairs would be refused if any
    // trace of it were left. The larger number may also come first in a pair.
    EXPECT_EQ(Run("pairs 2:1, 3:4;", &out), NO_ERROR);
    EXPECT_EQ(out.find("overwriting"), std::string::npos);
    EXPECT_EQ(PairIds(), (std::vector<int>{1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Returns one-based numbers, as the commands use them, in ascending order whatever order they were
// typed in.
std::vector<int> Breaks() {
    std::vector<int> v;
    for (int j = 0; j < numChar; j++)
        if (charInfo[j].breakAfter == 1) v.push_back(j + 1);
    return v;
}

TEST_F(SetsTest, DatabreaksAccumulate) {
    std::string out;
    EXPECT_EQ(Run("databreaks 3;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   One data break found after character 3 \n"
              "   Successfully defined one break in data\n");
    // Unlike pairs, a second databreaks command adds to the first: the count in the message covers
    // all the breaks now set, including 3.
    EXPECT_EQ(Run("databreaks 5 8;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   3 data breaks found after characters: 3 5 8 \n"
              "   Successfully defined 3 breaks in data\n");
    // Character 5 already has a break and is not counted twice, so two numbers raise the total
    // from 3 to 4. A break after the last character is stored in spite of the notice.
    EXPECT_EQ(Run("databreaks 12 5;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Character number 12 is the last character. Quorvel will define the\n"
              "   break, even though it doesn't make too much sense.\n"
              "   4 data breaks found after characters: 3 5 8 12 \n"
              "   Successfully defined 4 breaks in data\n");
    EXPECT_EQ(Breaks(), (std::vector<int>{3, 5, 8, 12}));
}

TEST_F(SetsTest, DatabreaksRefusals) {
    // The end of the command on its own finds no break.
    echoQV = 1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(DoBreaks(), NO_ERROR);
    EXPECT_EQ(capture.Text(), "   No breaks in data found\n");
    echoQV = 0;

    std::string out;
    RunOk("databreaks 2 4;");
    // A number out of range clears every break.
    EXPECT_EQ(Run("databreaks 6 13;", &out), ERROR);
    EXPECT_EQ(out, "   Character number 13 is out of range (should be between 1 and 12)\n");
    EXPECT_EQ(Breaks(), std::vector<int>{});

    // Stopped by the parser: the breaks of that command are not added, the
    // earlier ones stay.
    RunOk("databreaks 2 4;");
    // The 6 is read before the parser stops at the word x, so this tests that numbers wait until
    // the command ends before they become breaks.
    EXPECT_EQ(Run("databreaks 6 x;", &out), ERROR);
    EXPECT_EQ(Breaks(), (std::vector<int>{2, 4}));
}

}  // namespace

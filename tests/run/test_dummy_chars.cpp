// Dummy patterns of the coding bias and the coding test of a column.
#include "support/run_fixture.h"

namespace runtest {
namespace {

using qv::compCharPos;
using qv::compColPos;
using qv::modelSettings;
using qv::numSitesOfPat;
using qv::origChar;

// Reads one compressed column from top to bottom. The matrix is stored row by row, one row per
// local taxon, so the cell of taxon i is at i * compMatrixRowSize + col; with seven columns and
// four taxa, column 6 is cells 6, 13, 20 and 27. Cells are state sets with one bit per state:
// state 0 is 1, state 1 is 2 and state 2 is 4. The row size and taxon count are globals, so the
// result belongs to the latest build.
std::vector<int> CompColumn(int col) {
    std::vector<int> v;
    for (int i = 0; i < qv::numLocalTaxa; i++) v.push_back(qv::compMatrix[i * qv::compMatrixRowSize + col]);
    return v;
}

class DummyChars : public RunTest {
protected:
    // Division is a zero-based index, while the program's messages count divisions from 1. The
    // text must be in place before Build, which works out the dummies from it.
    void Coding(int division, const char* coding) { qv::SetModelText(qv::modelParams[division].coding, coding); }
};

TEST_F(DummyChars, VariableStandardCodingAddsTwoPatternsAndDropsConstantCharacters) {
    // Character 2 is constant; characters 1 (two states) and 3 (three
    // states) are variable. Besides the two binary patterns, character 3
    // gets the three constant patterns of its own states, which take its
    // model (origChar -2 - 2).
    Load(DataBlock("datatype=standard", {"000", "101", "002", "102"}));
    // No coding is set here, so the expected counts also pin the default for standard data, which
    // leaves out constant characters.
    const Captured c = Build(Step::Dummies);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_TRUE(c.Has("   Adding dummy characters (unobserved site patterns) for division 1\n"));
    EXPECT_TRUE(
        c.Has("   WARNING: There is one character incompatible with the specified\n"
              "            coding bias. This character will be excluded.\n"))
        << c.out;
    const qv::ModelSettings& m = modelSettings[0];
    EXPECT_EQ(m.numDummyChars, 2 + 3);
    // Three characters plus five dummies less the constant one gives seven. This count includes
    // the dummies, whereas numUncompressedChars counts only the two real characters that stay.
    EXPECT_EQ(m.numChars, 3 + 5 - 1);
    EXPECT_EQ(m.numUncompressedChars, 2);
    EXPECT_EQ(m.compCharStart, 0);
    // The stop is one past the last column: columns 0 to 6 belong to this division.
    EXPECT_EQ(m.compCharStop, 7);
    EXPECT_EQ(qv::numCompressedChars, 7);
    EXPECT_EQ(qv::compMatrixRowSize, 7);
    EXPECT_EQ(CompColumn(0), std::vector<int>(4, 1));
    EXPECT_EQ(CompColumn(1), std::vector<int>(4, 2));
    for (int k = 0; k < 5; k++) {
        // A dummy was never observed, so its pattern must carry no sites; only the kept characters
        // have a site count.
        EXPECT_FLOAT_EQ(numSitesOfPat[k], 0.0f);
        // Negative values tell dummies from real characters, whose origChar is their zero-based
        // index. The three-state character has index 2, which gives -2 - 2 = -4 and cannot collide
        // with the -1 of the two binary patterns.
        EXPECT_EQ(origChar[k], k < 2 ? -1 : -4);
        if (k >= 2) {
            // The shift walks through the three states: k = 2, 3 and 4 give the sets 1, 2 and 4,
            // each repeated in all four taxa.
            EXPECT_EQ(CompColumn(k), std::vector<int>(4, 1 << (k - 2)));
        }
    }
    // The kept characters move behind the dummies; the dropped one is marked.
    EXPECT_EQ(compCharPos[0], 5);
    // A dropped character is marked in both position tables, since neither a compressed character
    // nor a matrix column is left for it.
    EXPECT_EQ(compCharPos[1], -1);
    EXPECT_EQ(compColPos[1], -1);
    EXPECT_EQ(compCharPos[2], 6);
    EXPECT_EQ(origChar[6], 2);
    // The third character reads 0, 1, 2, 2 down the taxa, which becomes the state sets 1, 2, 4, 4.
    EXPECT_EQ(CompColumn(6), (std::vector<int>{1, 2, 4, 4}));
}

// Standard characters coded Noabsencesites or Nopresencesites: the binary
// pattern of state 0 (or 1) in every taxon, and the same pattern under the
// model of the three-state character (origChar -2 - 2).
TEST_F(DummyChars, StandardCodingsWithoutAbsenceOrPresenceSites) {
    struct Case {
        const char* coding;
        int code;  // state set of the left-out pattern
        int kept;
    };
    // The characters read 0101, 0000 and 0122 down the taxa. Leaving out absence sites drops the
    // second, so two are kept; no character is 1 in every taxon, so leaving out presence sites
    // keeps all three. The dummies are added in both cases, whether or not a character is dropped.
    const Case cases[] = {{"Noabsencesites", 1, 2}, {"Nopresencesites", 2, 3}};
    Load(DataBlock("datatype=standard", {"000", "101", "002", "102"}));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.coding);
        Coding(0, k.coding);
        const Captured c = Build(Step::Dummies);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        const qv::ModelSettings& m = modelSettings[0];
        EXPECT_EQ(m.numDummyChars, 2);
        EXPECT_EQ(m.numUncompressedChars, k.kept);
        EXPECT_EQ(m.numChars, 2 + k.kept);
        EXPECT_EQ(CompColumn(0), std::vector<int>(4, k.code));
        EXPECT_EQ(CompColumn(1), std::vector<int>(4, k.code));
        EXPECT_EQ(origChar[0], -1);
        EXPECT_EQ(origChar[1], -4);
        // The data is loaded once for both codings, so what the build set up is released before
        // the next pass builds again from the same matrix.
        qv::FreeChainMemory();
    }
}

TEST_F(DummyChars, RestrictionCodingsDropTheirUnobservablePatterns) {
    struct Case {
        const char* coding;
        int dummies;
        // Here kept counts characters. The four have different patterns, so compression merges
        // none of them and the same number also serves for numCompressedChars below.
        int kept;  // of the four characters below
    };
    // Characters: absent everywhere, present everywhere, present in taxon 1
    // only, present in taxon 2 only. The two singletons are not informative.
    const Case cases[] = {{"All", 0, 4},
                          {"Noabsencesites", 1, 3},
                          {"Nopresencesites", 1, 3},  // keeps the site absent everywhere
                          {"Variable", 2, 2},
                          {"Informative", 2 + 2 * 5, 0}};
    Load(DataBlock("datatype=restriction", {"0110", "0101", "0100", "0100", "0100"}));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.coding);
        Coding(0, k.coding);
        const Captured c = Build(Step::Dummies);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        EXPECT_EQ(modelSettings[0].numDummyChars, k.dummies);
        EXPECT_EQ(modelSettings[0].numChars, k.dummies + k.kept);
        EXPECT_EQ(modelSettings[0].numUncompressedChars, k.kept);
        EXPECT_EQ(qv::numCompressedChars, k.dummies + k.kept);
        // The plural text applies only when at least two characters are dropped. With three kept,
        // one is dropped and the message has its singular form; with four kept there is nothing to
        // warn about.
        if (k.kept < 3) {
            EXPECT_TRUE(c.Has("   WARNING: There are " + std::to_string(4 - k.kept) +
                              " characters incompatible with the specified\n"
                              "            coding bias. These characters will be excluded.\n"))
                << c.out;
        }
        qv::FreeChainMemory();
    }
}

// The warning counts the characters dropped, whatever the number of
// patterns they share: two characters of one constant pattern are two.
TEST_F(DummyChars, TheWarningCountsCharactersNotPatterns) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int dropped;
        const char* warning;
    };
    // In the second case the first two columns are both 0000, one pattern but two characters. In
    // the third, two columns are all 0 and three are all 1, so five characters fall on two
    // patterns. Counting patterns would give 1 and 2 instead of 2 and 5.
    const Case cases[] = {
        {"one character",
         {"001", "011", "010", "010"},
         1,
         "   WARNING: There is one character incompatible with the specified\n"
         "            coding bias. This character will be excluded.\n"},
        {"two characters of one pattern",
         {"0001", "0011", "0010", "0010"},
         2,
         "   WARNING: There are 2 characters incompatible with the specified\n"
         "            coding bias. These characters will be excluded.\n"},
        {"five characters of two patterns",
         {"0001111", "0011111", "0010111", "0010111"},
         5,
         "   WARNING: There are 5 characters incompatible with the specified\n"
         "            coding bias. These characters will be excluded.\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The matrix differs between cases, so each pass loads its own data and then sets the
        // coding again.
        Load(DataBlock("datatype=restriction", k.rows));
        Coding(0, "Variable");
        const Captured c = Build(Step::Dummies);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        EXPECT_TRUE(c.Has(k.warning)) << c.out;
        // The rows are 3, 4 and 7 characters long, so two variable characters remain in every
        // case.
        EXPECT_EQ(modelSettings[0].numUncompressedChars, static_cast<int>(k.rows[0].size()) - k.dropped);
        qv::FreeChainMemory();
    }
}

TEST_F(DummyChars, InformativeDummiesAreSingletonsOfEachState) {
    // Down the taxa the two characters read 00111 and 11001. Both states occur at least twice in
    // each, so both characters are informative and stay behind the dummies.
    Load(DataBlock("datatype=restriction", {"01", "01", "10", "10", "11"}));
    Coding(0, "Informative");
    ASSERT_EQ(Build(Step::Dummies).status, qv::NO_ERROR);
    ASSERT_EQ(modelSettings[0].numDummyChars, 12);
    EXPECT_EQ(CompColumn(0), std::vector<int>(5, 1));
    EXPECT_EQ(CompColumn(1), std::vector<int>(5, 2));
    // The singletons follow the two constant columns in two blocks of five: columns 2 to 6 have
    // state 1 in taxon t alone, columns 7 to 11 have state 0 in taxon t alone. The vector names
    // tell the state of the other taxa.
    for (int t = 0; t < 5; t++) {
        std::vector<int> absent(5, 1), present(5, 2);
        absent[t] = 2;
        present[t] = 1;
        EXPECT_EQ(CompColumn(2 + t), absent) << "taxon " << t;
        EXPECT_EQ(CompColumn(7 + t), present) << "taxon " << t;
    }
    // Twelve dummies come first, so the real characters start at column 12 in their original
    // order.
    EXPECT_EQ(CompColumn(12), (std::vector<int>{1, 1, 2, 2, 2}));
    EXPECT_EQ(CompColumn(13), (std::vector<int>{2, 2, 1, 1, 2}));
}

TEST_F(DummyChars, OnlyTheDivisionsWithACodingBiasChange) {
    Load(
        "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=6;\nformat datatype=mixed(dna:1-3,standard:4-6);\n"
        "matrix\na ACG010\nb ACG011\nc TTT002\nd GGG002\n;\nend;\n");
    const Captured c = Build(Step::Dummies);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_FALSE(c.Has("   Adding dummy characters (unobserved site patterns) for division 1\n"));
    EXPECT_TRUE(c.Has("   Adding dummy characters (unobserved site patterns) for division 2\n"));
    EXPECT_EQ(modelSettings[0].numDummyChars, 0);
    EXPECT_EQ(modelSettings[0].compCharStop, 3);
    // The second division starts where the first stops. Its dummies are placed inside its own
    // range, so the three DNA columns before it do not move.
    EXPECT_EQ(modelSettings[1].compCharStart, 3);
    EXPECT_EQ(modelSettings[1].compMatrixStart, 3);
    // Character 4 is constant; character 6 has three states and gets its
    // three constant patterns besides the two binary ones.
    EXPECT_EQ(modelSettings[1].numChars, 2 + 3 + 2);
    // Seven characters from column 3 on give a stop of 10.
    EXPECT_EQ(modelSettings[1].compCharStop, 10);
    for (int ch = 0; ch < 3; ch++) EXPECT_EQ(compCharPos[ch], ch);
    EXPECT_EQ(compCharPos[3], -1);
    // The division's five dummies take columns 3 to 7, so its two kept characters, indexes 4 and
    // 5, follow at 8 and 9.
    EXPECT_EQ(compCharPos[4], 8);
    EXPECT_EQ(compColPos[5], 9);
    EXPECT_EQ(CompColumn(compColPos[5]), (std::vector<int>{1, 2, 4, 4}));
}

TEST_F(DummyChars, TheParsimonyModelAddsNoDummies) {
    Load(DataBlock("datatype=standard", {"000", "101", "002", "102"}));
    // The data is the same as in the first test, where the coding bias adds five dummies and drops
    // the constant character. Under parsimony neither happens, so all three characters remain.
    qv::SetModelText(qv::modelParams[0].parsModel, "Yes");
    const Captured c = Build(Step::Dummies);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(modelSettings[0].numDummyChars, 0);
    EXPECT_EQ(qv::numCompressedChars, 3);
    // Searching for the start of the message rules it out for every division number.
    EXPECT_EQ(c.out.find("Adding dummy"), std::string::npos);
}

TEST(CheckCharCodingType, VariableAndInformativeColumns) {
    struct Case {
        const char* what;
        int dataType, cType, nStates;
        std::vector<int> column;
        int variable, informative, constant0, constant1;
    };
    // MISSING must not count as a state of its own. In a two-state character the set 3 holds both
    // states, so it rules out nothing either: the second case stays constant for state 1, and the
    // last one, with no definite state at all, is compatible with both constant patterns.
    const int M = qv::MISSING;
    const Case cases[] = {
        {"constant", qv::STANDARD, qv::UNORDERED, 2, {1, 1, 1, 1}, 0, 0, 1, 0},
        {"constant with missing", qv::STANDARD, qv::UNORDERED, 2, {2, 2, M, 3}, 0, 0, 0, 1},
        {"singleton", qv::STANDARD, qv::UNORDERED, 2, {1, 1, 1, 2}, 1, 0, 0, 0},
        {"two pairs", qv::STANDARD, qv::UNORDERED, 2, {1, 1, 2, 2}, 1, 1, 0, 0},
        {"singleton with a polymorphic taxon", qv::STANDARD, qv::UNORDERED, 3, {1, 1, 1, 2, 6}, 1, 1, 0, 0},
        {"unordered middle state", qv::STANDARD, qv::UNORDERED, 3, {1, 2, 4, 4}, 1, 0, 0, 0},
        {"ordered middle state", qv::STANDARD, qv::ORDERED, 3, {1, 2, 4, 4}, 1, 1, 0, 0},
        {"restriction singleton", qv::RESTRICTION, qv::UNORDERED, 2, {1, 1, 1, 2}, 1, 0, 0, 0},
        {"restriction two pairs", qv::RESTRICTION, qv::UNORDERED, 2, {1, 2, 1, 2}, 1, 1, 0, 0},
        {"nothing counted", qv::STANDARD, qv::UNORDERED, 2, {M, 3, M, 3}, 0, 0, 1, 1},
    };
    for (const Case& k : cases) {
        // The struct carries both input and result. Value initialisation zeroes it, then the three
        // input fields are set before the call writes its flags into the same object.
        qv::CharCoding coding{};
        coding.dataType = k.dataType;
        coding.cType = k.cType;
        coding.nStates = k.nStates;
        qv::CheckCharCodingType(qv::CharColumn{k.column.data(), 1, static_cast<int>(k.column.size()), 0}, &coding);
        EXPECT_EQ(coding.variable, k.variable) << k.what;
        // The states 0, 1, 2, 2 show why cType matters. Unordered, only state 2 occurs twice, so
        // the column is not informative. Ordered, cutting between states 1 and 2 leaves two taxa
        // on each side, and trees can then differ in length.
        EXPECT_EQ(coding.informative, k.informative) << k.what;
        EXPECT_EQ(coding.constant[0], k.constant0) << k.what;
        EXPECT_EQ(coding.constant[1], k.constant1) << k.what;
    }
}

}  // namespace
}  // namespace runtest

// Exclusion and inclusion of characters, deletion and restoring of taxa,
// and the outgroup.
#include "sets_fixture.h"

namespace {

using namespace qv;

// One row for RunCases: an optional command that prepares the flags, the command under test, and
// what it should return, leave flagged and print. The flagged numbers count from 1, as in the
// commands.
struct FlagCase {
    const char* setup;  // run first ("" for nothing)
    const char* line;
    int result;
    std::vector<int> flagged;  // excluded characters or deleted taxa afterwards
    const char* output;        // the whole output; nullptr: a parser refusal, not compared
};

// Gives the tests in this fixture a matrix of 12 characters and 6 taxa with one charset, one
// taxset and two marked characters, so that keywords, set names and numbers select different
// things.
class Exclusion : public setstest::SetsTest {
protected:
    void SetUp() override {
        SetsTest::SetUp();
        // The array counts from 0, so these are characters 2 and 7, the ones the missambig keyword
        // is expected to pick.
        charInfo[1].isMissAmbig = charInfo[6].isMissAmbig = 1;
        // The two sets let the cases select by set name: cs stands for characters 4 and 5, ts for
        // taxa 5 and 6.
        RunOk("charset cs = 4-5;");
        RunOk("taxset ts = 5-6;");
    }

    // Runs each case from a matrix with nothing excluded or deleted.
    template <std::size_t N>
    void RunCases(const FlagCase (&cases)[N], std::vector<int> (*flagged)()) {
        for (const FlagCase& c : cases) {
            SCOPED_TRACE(std::string(c.setup) + " | " + c.line);
            // The flags are cleared directly and not with include or restore, so a fault in those
            // commands cannot carry over from one case to the next. Sets defined earlier are kept.
            for (int j = 0; j < numChar; j++) charInfo[j].isExcluded = 0;
            for (int t = 0; t < numTaxa; t++) taxaInfo[t].isDeleted = 0;
            // An empty setup string means that the case starts from the cleared state.
            if (c.setup[0] != '\0') RunOk(c.setup);
            std::string out;
            EXPECT_EQ(Run(c.line, &out), c.result);
            // A null output must be kept from the comparison, since comparing a std::string with a
            // null pointer is undefined.
            if (c.output != nullptr) {
                EXPECT_EQ(out, c.output);
            }
            // The flags are compared after refused commands too. For "exclude 5 all" the expected
            // list is empty, so a failing command must not leave part of its work behind.
            EXPECT_EQ(flagged(), c.flagged);
        }
    }
};

TEST_F(Exclusion, ExcludeAndInclude) {
    // The first case steps by 2 from 1 to give 1, 3, 5, 7 and 9, then adds 12. Keywords may be
    // shortened and ignore case, so MISS selects 2 and 7. Including missambig and cs after
    // excluding all takes 2, 7, 4 and 5 off the twelve and leaves eight. A step needs a range with
    // two different ends, so both 1\2 and 3-3\2 are refused.
    const FlagCase cases[] = {
        {"", "exclude 1-10\\2 12;", NO_ERROR, {1, 3, 5, 7, 9, 12}, "   Excluding character(s)\n"},
        {"", "exclude missambig;", NO_ERROR, {2, 7}, "   Excluding character(s)\n"},
        {"", "exclude MISS 1;", NO_ERROR, {1, 2, 7}, "   Excluding character(s)\n"},
        {"", "exclude cs 3;", NO_ERROR, {3, 4, 5}, "   Excluding character(s)\n"},
        {"", "exclude a;", NO_ERROR, Range(1, 12), "   Excluding character(s)\n"},
        {"", "exclude .;", NO_ERROR, {12}, "   Excluding character(s)\n"},
        // All leaves the pending 5 pending, so 5 is named twice.
        {"",
         "exclude 5 all;",
         ERROR,
         {},
         "   Excluding character(s)\n   Character 5 defined more than once\n   Error in command \"Exclude\"\n"},
        {"", "exclude 13;", ERROR, {}, "   Character number 13 is out of range (should be between 1 and 12)\n"},
        {"", "exclude 1\\2;", ERROR, {}, "   Improperly formatted exclude set\n"},
        {"", "exclude nosuch;", ERROR, {}, "   Could not find a character set called nosuch\n"},
        {"exclude 2;",
         "exclude 2 3;",
         NO_ERROR,
         {2, 3},
         "   Excluding character(s)\n   Some characters already excluded\n"},
        {"exclude 1-3;",
         "include all;",
         NO_ERROR,
         {},
         "   Including character(s)\n   Some characters already included\n"},
        {"exclude 1-3;", "include 1-2;", NO_ERROR, {3}, "   Including character(s)\n"},
        {"exclude all;", "include missambig cs;", NO_ERROR, {1, 3, 6, 8, 9, 10, 11, 12}, "   Including character(s)\n"},
        {"exclude all;", "include 2 all;", ERROR, Range(1, 12),
         "   Including character(s)\n   Character 2 defined more than once\n   Error in command \"Include\"\n"},
        {"", "include 3-3\\2;", ERROR, {}, "   Improperly formatted include set\n"},
    };
    RunCases(cases, Excluded);
}

TEST_F(Exclusion, DeleteAndRestore) {
    // Numbers are positions here, and names can be mixed with ranges. Repeating a deletion
    // succeeds with a notice. The refusal of "restore 2 all" speaks of a character although it
    // concerns a taxon, and the text is compared as it is printed.
    const FlagCase cases[] = {
        {"", "delete taxon_3 1-2;", NO_ERROR, {1, 2, 3}, "   Excluding taxa\n"},
        {"", "delete 3;", NO_ERROR, {3}, "   Excluding taxa\n"},  // by position
        {"", "delete ts;", NO_ERROR, {5, 6}, "   Excluding taxa\n"},
        {"", "delete 5 all;", NO_ERROR, Range(1, 6), "   Excluding taxa\n"},  // All drops the pending 5
        {"", "delete al;", NO_ERROR, Range(1, 6), "   Excluding taxa\n"},
        {"", "delete 1-6\\2;", ERROR, {}, nullptr},  // no steps for taxa
        {"", "delete 7;", ERROR, {}, "   Taxon number 7 is out of range (should be between 1 and 6)\n"},
        {"", "delete nosuch;", ERROR, {}, "   Could not find a taxset called nosuch\n"},
        {"delete 2;", "delete 2;", NO_ERROR, {2}, "   Excluding taxa\n   Some taxa already excluded\n"},
        {"delete all;", "restore 1-3;", NO_ERROR, {4, 5, 6}, "   Restore taxa\n"},
        {"delete all;", "restore taxon_1 ts;", NO_ERROR, {2, 3, 4}, "   Restore taxa\n"},
        {"delete 4;", "restore all;", NO_ERROR, {}, "   Restore taxa\n   Some taxa already included\n"},
        // Restore keeps the pending 2 pending across All.
        {"delete all;", "restore 2 all;", ERROR, Range(1, 6),
         "   Restore taxa\n   Character 2 defined more than once\n   Error in command \"Restore\"\n"},
    };
    RunCases(cases, Deleted);
}

// A word that is exactly the name of a set or taxon names it, though it
// begins a keyword; a keyword spelt out whole stays the keyword, and a
// beginning of a keyword that names nothing stays a keyword.
TEST_F(Exclusion, NamesComeBeforeTheKeywordsTheyBegin) {
    // The charsets a, MISS and all hold 3, 4 and 5, and the taxsets al and a hold 2 and 4. Each of
    // these members differs from what the keyword alone would select, so the flags show which
    // meaning was taken.
    RunOk("charset a = 3;");
    RunOk("charset MISS = 4;");
    RunOk("charset all = 5;");
    RunOk("taxset al = 2;");
    RunOk("taxset a = 4;");
    // The word miss finds the set MISS and gives 4, while mi names nothing and falls back to
    // missambig, giving 2 and 7. No charset is called al, so that word means all characters, and
    // all itself ignores the set of that name.
    const FlagCase characters[] = {
        {"", "exclude a;", NO_ERROR, {3}, "   Excluding character(s)\n"},
        {"", "exclude miss 1;", NO_ERROR, {1, 4}, "   Excluding character(s)\n"},
        {"", "exclude mi;", NO_ERROR, {2, 7}, "   Excluding character(s)\n"},
        {"", "exclude al;", NO_ERROR, Range(1, 12), "   Excluding character(s)\n"},
        {"", "exclude all;", NO_ERROR, Range(1, 12), "   Excluding character(s)\n"},
        {"exclude all;", "include A;", NO_ERROR, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "   Including character(s)\n"},
    };
    RunCases(characters, Excluded);
    // Here al is the name of a taxset, so it selects taxon 2 alone, unlike the same word in the
    // character cases above.
    const FlagCase taxa[] = {
        {"", "delete al;", NO_ERROR, {2}, "   Excluding taxa\n"},
        {"", "delete A 1;", NO_ERROR, {1, 4}, "   Excluding taxa\n"},
        {"", "delete all;", NO_ERROR, Range(1, 6), "   Excluding taxa\n"},
        {"delete all;", "restore a;", NO_ERROR, {1, 2, 3, 5, 6}, "   Restore taxa\n"},
    };
    RunCases(taxa, Deleted);
}

TEST_F(Exclusion, OutgroupByNameOrNumber) {
    // The outgroup is kept as an index from 0, so taxon 4 is expected as 3.
    struct Case {
        const char* line;
        int result;
        int outgroup;
        const char* output;
    };
    // The order of the rows matters, because the outgroup is not reset between them. The refused
    // commands expect 1, which is what the TAXON_2 row left behind. The number 3 gives index 5,
    // the sixth taxon, because that one is named "3"; delete and taxset read the same number as a
    // position.
    const Case cases[] = {
        {"outgroup 4;", NO_ERROR, 3, "   Setting outgroup to taxon \"taxon_4\"\n"},
        // A taxon named "3" wins over the third taxon.
        {"outgroup 3;", NO_ERROR, 5, "   Setting outgroup to taxon \"3\"\n"},
        {"outgroup TAXON_2;", NO_ERROR, 1, "   Setting outgroup to taxon \"taxon_2\"\n"},
        {"outgroup 0;", ERROR, 1, "   Taxon number 0 is out of range\n"},
        {"outgroup 7;", ERROR, 1, "   Taxon number 7 is out of range\n"},
        {"outgroup x;", ERROR, 1, "   Could not find taxon x in list of taxa\n"},
        // A command refused after its taxon leaves the outgroup as it was.
        {"outgroup 5 6;", ERROR, 1, nullptr},
        {"outgroup taxon_1;", NO_ERROR, 0, "   Setting outgroup to taxon \"taxon_1\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(Run(c.line, &out), c.result);
        // A refusal by the parser has no expected text, but its return code and the unchanged
        // outgroup are still checked.
        if (c.output != nullptr) {
            EXPECT_EQ(out, c.output);
        }
        EXPECT_EQ(outGroupNum, c.outgroup);
    }
}

TEST(Outgroup, LongTaxonNamesArePrintedWhole) {
    // This test has no fixture, so it builds a small matrix by hand and has to undo its changes to
    // the globals at the end.
    echoQV = 0;
    numTaxa = 2;
    numChar = 1;
    // AllocMatrix takes no arguments, so the numbers of taxa and characters are set before the
    // call.
    ASSERT_EQ(AllocMatrix(), NO_ERROR);
    // The name is longer than the 99 characters allowed for a set name, so a message built in a
    // buffer of that size would cut it.
    const std::string longName(150, 'L');
    int count = 0;
    ASSERT_EQ(AddToString(longName.c_str(), taxaNames, &count), NO_ERROR);
    ASSERT_EQ(AddToString("b", taxaNames, &count), NO_ERROR);
    // The outgroup command goes by this flag and refuses to run while it is 0.
    defMatrix = 1;
    std::string out;
    EXPECT_EQ(setstest::RunLine("outgroup 1;", &out), NO_ERROR);
    EXPECT_EQ(out, "   Setting outgroup to taxon \"" + longName + "\"\n");
    EXPECT_EQ(outGroupNum, 0);
    FreeMatrix();
    echoQV = 1;
}

}  // namespace

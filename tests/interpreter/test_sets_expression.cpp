// Set expressions as read by charset and taxset, the rules for set names,
// the capacity of the set records, and taking a name back out of a list.
#include "interpreter/set_expression.h"

#include "sets_fixture.h"
#include "support/capture.h"

#include <cstring>

namespace {

using namespace qv;
using setstest::SetsTest;

// One row shared by the charset and taxset tests. A null failure marks an expression that should
// succeed, and members then lists the selection counted from 1.
struct ExpressionCase {
    const char* expression;
    std::vector<int> members;  // selected characters or taxa, when it succeeds
    const char* failure;       // message of a refused expression, else nullptr
};

TEST_F(SetsTest, CharsetExpressionsSelectTheirCharacters) {
    // A set that the expressions below can name, next to plain numbers and ranges.
    RunOk("charset b = 1-5;");
    // A step counts from the start of its range, so 2-12\5 gives 2, 7 and 12. It must be larger
    // than 1, and it is checked against the number of characters as well, which is why 13 is
    // refused in 1-12\13. A number already in the set is an error, so "b 3" fails while "3 b" is
    // accepted.
    const ExpressionCase cases[] = {
        {"1-10\\3", {1, 4, 7, 10}, nullptr},
        {"1-9'4", {1, 5, 9}, nullptr},  // an apostrophe works as a backslash
        {"1-10 .", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, nullptr},
        {"12-.", {12}, nullptr},
        {"1 - 3", {1, 2, 3}, nullptr},
        {"2 4-6 9", {2, 4, 5, 6, 9}, nullptr},
        {"2-12\\5", {2, 7, 12}, nullptr},
        {"1-10\\3 12", {1, 4, 7, 10, 12}, nullptr},
        {"3 b", {1, 2, 3, 4, 5}, nullptr},    // 3 goes in first, then b's members unchecked
        {"1-4 B", {1, 2, 3, 4, 5}, nullptr},  // names ignore case
        {"b 9", {1, 2, 3, 4, 5, 9}, nullptr},
        {"5-3", {}, nullptr},  // a reversed range marks nothing
        {"1 1", {}, "   Character 1 defined more than once\n"},
        {"b 3", {}, "   Character 3 defined more than once\n"},
        {"1\\3", {}, "   Improperly formatted charset\n"},
        {"1-10\\1", {}, "   Improperly formatted charset\n"},
        {"4-4\\2", {}, "   Improperly formatted charset\n"},
        {"0", {}, "   Character number 0 is out of range (should be between 1 and 12)\n"},
        {"13", {}, "   Character number 13 is out of range (should be between 1 and 12)\n"},
        {"1-13", {}, "   Character number 13 is out of range (should be between 1 and 12)\n"},
        {"1-12\\13", {}, "   Character number 13 is out of range (should be between 1 and 12)\n"},
        {"nosuch", {}, "   Could not find a character set called nosuch\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // Each case gets a new name, s0, s1 and so on, as a name that is in use would be refused
        // before the expression mattered.
        const std::string name = "s" + std::to_string(n++);
        // The count before the command is also the index, from 0, of the record that the new set
        // will fill.
        const int before = numCharSets;
        std::string out;
        int rc = Run("charset " + name + " = " + c.expression + ";", &out);
        // Searching backwards from position 0 tests whether the output starts with this text. The
        // line is printed before the expression has been accepted, so it is expected for refused
        // sets too.
        EXPECT_EQ(out.rfind("   Defining charset called " + name + "\n", 0), 0u) << out;
        if (c.failure == nullptr) {
            // An assertion is used because the checks below read the new record, which would mean
            // nothing if the command had failed.
            ASSERT_EQ(rc, NO_ERROR) << out;
            EXPECT_EQ(out, "   Defining charset called " + name + "\n");
            ASSERT_EQ(numCharSets, before + 1);
            EXPECT_EQ(CharSetMembers(before), c.members);
            int index = 0;
            EXPECT_EQ(CheckString(name.c_str(), charSetNames, &index), NO_ERROR);
            // CheckString counts names from 1, so the name added last has the index numCharSets.
            EXPECT_EQ(index, numCharSets);
        } else {
            EXPECT_EQ(rc, ERROR);
            // The message is searched for and not compared whole, since the output also holds the
            // opening line and may end with the general command error.
            EXPECT_NE(out.find(c.failure), std::string::npos) << out;
            // Nothing is left of the refused set.
            EXPECT_EQ(numCharSets, before);
            // The record after the last set must be empty again, because the next charset is
            // stored there and would otherwise start with leftover members.
            EXPECT_EQ(CharSetMembers(before), std::vector<int>{});
            int index = 0;
            EXPECT_EQ(CheckString(name.c_str(), charSetNames, &index), ERROR);
        }
    }
}

TEST_F(SetsTest, TaxsetExpressionsSelectTheirTaxa) {
    RunOk("taxset tb = 4-6;");
    // A number is checked against the taxa already selected, but a name is not. So "2 taxon_2" and
    // "taxon_2 taxon_2" select taxon 2 once, while "taxon_2 2" is refused.
    const ExpressionCase cases[] = {
        {"taxon_1 3-5", {1, 3, 4, 5}, nullptr},
        {".", {6}, nullptr},
        {"1-6\\2", {1, 3, 5}, nullptr},
        {"TAXON_2 tb", {2, 4, 5, 6}, nullptr},
        {"3", {3}, nullptr},  // a number is a position, even where a taxon is named "3"
        {"taxon_2 taxon_2", {2}, nullptr},
        {"2 taxon_2", {2}, nullptr},
        {"taxon_2 2", {}, "   Character 2 defined more than once\n"},
        {"7", {}, "   Taxon number 7 is out of range (should be between 1 and 6)\n"},
        {"x", {}, "   Could not find a taxset called x\n"},
        {"1\\2", {}, "   Improperly formatted taxset\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // As with the charsets, a fresh name per case keeps the check for used names out of the
        // way.
        const std::string name = "t" + std::to_string(n++);
        const int before = numTaxaSets;
        std::string out;
        int rc = Run("taxset " + name + " = " + c.expression + ";", &out);
        if (c.failure == nullptr) {
            ASSERT_EQ(rc, NO_ERROR) << out;
            EXPECT_EQ(out, "   Defining taxset called " + name + "\n");
            ASSERT_EQ(numTaxaSets, before + 1);
            EXPECT_EQ(TaxonSetMembers(before), c.members);
        } else {
            EXPECT_EQ(rc, ERROR);
            EXPECT_NE(out.find(c.failure), std::string::npos) << out;
            EXPECT_EQ(numTaxaSets, before);
            // The record that the refused taxset would have used is empty again.
            EXPECT_EQ(TaxonSetMembers(before), std::vector<int>{});
        }
    }
}

TEST_F(SetsTest, AFailedSetLeavesItsNameFree) {
    std::string out;
    // The set fails after its name has been announced, so this covers taking back a name that was
    // already accepted.
    EXPECT_EQ(Run("charset a = 1 1;", &out), ERROR);
    EXPECT_EQ(out,
              "   Defining charset called a\n"
              "   Character 1 defined more than once\n"
              "   Error in command \"Charset\"\n");
    RunOk("charset a = 2;");
    RunOk("charset b = 3;");
    EXPECT_EQ(numCharSets, 2);
    // Each name in the list ends with a bar and the rest is blank. Had the refused name stayed,
    // the list would begin with a second a.
    EXPECT_EQ(std::string(charSetNames, 5), "a|b| ");
    EXPECT_EQ(CharSetMembers(0), std::vector<int>{2});
    EXPECT_EQ(CharSetMembers(1), std::vector<int>{3});
}

// The texts are std::string because some rows are put together at run time from long names.
struct NameCase {
    std::string line;
    int result;
    std::string output;
};

TEST_F(SetsTest, SetNamesAreChecked) {
    RunOk("charset used = 1;");
    RunOk("taxset tused = 1;");
    // The two lengths lie on either side of the limit: 99 characters are accepted and 100 are
    // refused.
    const std::string name99(99, 'n');
    const std::string name100(100, 'n');
    // Numbers are refused as names for charsets but allowed for taxsets, and 1.5 counts as a
    // number too. The check for used names ignores case.
    const NameCase cases[] = {
        {"charset 12 = 1;", ERROR, "   Charset name may not be a number\n"},
        {"charset 1.5 = 1;", ERROR, "   Charset name may not be a number\n"},
        {"taxset 12 = 1;", NO_ERROR, "   Defining taxset called 12\n"},
        {"charset USED = 2;", ERROR, "   Charset name has been used previously\n"},
        {"taxset Tused = 2;", ERROR, "   Taxset name has been used previously\n"},
        {"charset " + name100 + " = 1;", ERROR, "   Charset name is too long\n"},
        {"taxset " + name100 + " = 1;", ERROR, "   Taxset name is too long\n"},
        {"charset " + name99 + " = 1;", NO_ERROR, "   Defining charset called " + name99 + "\n"},
        // A "|" would break the list of names apart.
        {"charset | = 1;", ERROR, "   Improperly formatted charset\n"},
        {"taxset | = 1;", ERROR, "   Improperly formatted taxset\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(Run(c.line, &out), c.result);
        EXPECT_EQ(out, c.output);
    }
    // Two sets of each kind remain: used and the name of 99 characters, and tused and 12. The
    // refused rows have added nothing.
    EXPECT_EQ(numCharSets, 2);
    EXPECT_EQ(numTaxaSets, 2);
    EXPECT_EQ(std::string(taxaSetNames, 10), "tused|12| ");
}

TEST_F(SetsTest, CommandsNeedAMatrix) {
    // The fixture's matrix stays in memory and just the flag is cleared, so the test shows that
    // the commands go by the flag.
    defMatrix = 0;
    const NameCase cases[] = {
        {"charset a = 1;", ERROR, "   A matrix must be specified before charsets can be defined\n"},
        {"taxset a = 1;", ERROR, "   A matrix must be specified before taxsets can be defined\n"},
        {"ctype ordered: 1;", ERROR, "   A matrix must be specified before typesets can be defined\n"},
        {"pairs 1:2;", ERROR, "   A matrix must be specified before you can define pairs of characters\n"},
        {"databreaks 1;", ERROR, "   A matrix must be specified before you can define breaks in the data\n"},
        {"exclude 1;", ERROR, "   A matrix must be specified before you can exclude characters\n"},
        {"include 1;", ERROR, "   A matrix must be specified before you can include characters\n"},
        {"delete 1;", ERROR, "   A matrix must be specified before you can delete taxa\n"},
        {"restore 1;", ERROR, "   A matrix must be specified before you can restore taxa\n"},
        {"outgroup 1;", ERROR, "   A matrix must be specified before you can set the outgroup\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(Run(c.line, &out), c.result);
        EXPECT_EQ(out, c.output);
    }
    // Beyond the messages, no set has been defined and the outgroup has not moved.
    EXPECT_EQ(numCharSets, 0);
    EXPECT_EQ(outGroupNum, 0);
}

TEST_F(SetsTest, TheSetRecordsAreNeverOverrun) {
    // The members run from 1 to 12 and start again, so that each expression is valid and
    // neighbouring sets differ. The set c149 holds character 6, as 149 % 12 is 5.
    for (int k = 0; k < MAX_NUM_CHARSETS; k++)
        RunOk("charset c" + std::to_string(k) + " = " + std::to_string(k % 12 + 1) + ";");
    for (int k = 0; k < MAX_NUM_TAXASETS; k++) RunOk("taxset t" + std::to_string(k) + " = 1;");
    // The limits are written as numbers because the messages below contain them, so a change of
    // either constant has to be made here as well.
    ASSERT_EQ(numCharSets, 150);
    ASSERT_EQ(numTaxaSets, 30);
    EXPECT_EQ(CharSetMembers(149), std::vector<int>{149 % 12 + 1});

    std::string out;
    EXPECT_EQ(Run("charset extra = 1;", &out), ERROR);
    EXPECT_EQ(out, "   Cannot define more than 150 charsets\n");
    EXPECT_EQ(Run("taxset extra = 1;", &out), ERROR);
    EXPECT_EQ(out, "   Cannot define more than 30 taxsets\n");
    EXPECT_EQ(numCharSets, 150);
    EXPECT_EQ(numTaxaSets, 30);
    int index = 0;
    // The refused name must not be in the list either, or the list would have more names than
    // there are records.
    EXPECT_EQ(CheckString("extra", charSetNames, &index), ERROR);
    EXPECT_EQ(CheckString("extra", taxaSetNames, &index), ERROR);
    // The sets defined before are intact; the sets still work in expressions.
    RunOk("exclude c149;");
    // The last set of each kind is used in a real command: c149 excludes character 6 and t29
    // deletes taxon 1.
    RunOk("delete t29;");
    EXPECT_EQ(Excluded(), std::vector<int>{149 % 12 + 1});
    EXPECT_EQ(Deleted(), std::vector<int>{1});
}

TEST_F(SetsTest, AFullNameListRefusesTheSetAndKeepsTheOthers) {
    // 149 names of 99 characters fill 14900 of the 14999 places of the list.
    auto longName = [](int k) {
        // The number makes each name distinct, and the x padding brings it to 99 characters, the
        // longest a set name may be.
        std::string s = "n" + std::to_string(k);
        return s + std::string(99 - s.size(), 'x');
    };
    // With its bar each name takes 100 places, so 149 of them leave 99 free, one fewer than the
    // next long name needs.
    for (int k = 0; k < 149; k++) RunOk("charset " + longName(k) + " = 1;");
    std::string out;
    EXPECT_EQ(Run("charset " + longName(149) + " = 2;", &out), ERROR);
    EXPECT_NE(out.find("   String is too full (2 14999)\n   Problem adding charset " + longName(149) + " to list\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(numCharSets, 149);
    // The refused set asked for character 2, so a record filled before the name was rejected would
    // show up here.
    for (int j = 0; j < numChar; j++) EXPECT_EQ(CharSet(j, 149), 0);
    // A short name still fits where the refused one was begun.
    RunOk("charset last = 2;");
    EXPECT_EQ(numCharSets, 150);
    EXPECT_EQ(CharSetMembers(149), std::vector<int>{2});
    // Room for the longest set name of 99 characters and its terminator.
    char name[100];
    EXPECT_EQ(GetNameFromString(charSetNames, name, 150), NO_ERROR);
    EXPECT_STREQ(name, "last");
}

TEST(RemoveLastFromString, TakesTheLastNameBack) {
    char list[12];
    // An unused list consists of blanks up to the terminator, here eleven of them.
    std::memset(list, ' ', sizeof list - 1);
    list[sizeof list - 1] = '\0';
    int count = 0;
    // No name yet: nothing changes.
    EXPECT_EQ(RemoveLastFromString(list), NO_ERROR);
    EXPECT_STREQ(list, "           ");

    ASSERT_EQ(AddToString("abc", list, &count), NO_ERROR);
    ASSERT_EQ(AddToString("defg", list, &count), NO_ERROR);
    EXPECT_EQ(RemoveLastFromString(list), NO_ERROR);
    // Removing a name blanks just its closing bar. The letters of defg stay in place, but without
    // the bar they no longer count as a name, as the failed lookup below shows.
    EXPECT_STREQ(list, "abc|defg   ");
    int index = 0;
    EXPECT_EQ(CheckString("defg", list, &index), ERROR);
    ASSERT_EQ(AddToString("h", list, &count), NO_ERROR);
    // RemoveLastFromString is not given the count, which still stood at 2. AddToString must work
    // it out from the list, as simply adding one would give 3.
    EXPECT_EQ(count, 2);
    // The new name starts right after the last bar, so "h|" overwrites "de" and the remaining "fg"
    // is harmless filler.
    EXPECT_STREQ(list, "abc|h|fg   ");
    EXPECT_EQ(CheckString("h", list, &index), NO_ERROR);
    EXPECT_EQ(index, 2);

    char empty[1] = "";
    // The function is called directly and not through a command, so its message has to be caught
    // from standard output.
    qvtest::StdoutCapture capture;
    EXPECT_EQ(RemoveLastFromString(empty), ERROR);
    EXPECT_EQ(capture.Text(), "   Could not find name to remove\n");
}

struct IntCase {
    const char* text;
    int value;
};

TEST(ReadLeadingInt, ReadsTheNumberAtTheStart) {
    // Reading stops at the first character that is not a digit, so 12.7 gives 12, and a text
    // without a leading digit gives 0. Leading zeros do not make the number octal. A value too
    // large for an int is held at the largest 32-bit one.
    const IntCase cases[] = {
        {"12", 12}, {"12.7", 12}, {".", 0}, {"", 0}, {"x3", 0}, {"007", 7}, {"99999999999", 2147483647},
    };
    // The text is added to the failure message, since no trace names the case here.
    for (const auto& c : cases) EXPECT_EQ(ReadLeadingInt(c.text), c.value) << c.text;
}

}  // namespace

// Tests of the name lists and the string helpers.
#include "include/qv_types.h"
#include "interpreter/namelist.h"
#include "base/settings.h"
#include "support/program_reset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

// A fresh list of size bytes: blanks, then the terminator in the last byte.
std::vector<char> FreshList(std::size_t size) {
    std::vector<char> list(size, ' ');
    list[size - 1] = '\0';
    return list;
}

std::string Text(const std::vector<char>& list) { return std::string(list.data()); }

class NameListTest : public ::testing::Test {
protected:
    void TearDown() override { qvtest::ResetProgram(); }

    // Adds name to list; out gets what was printed.
    static int Add(const char* name, std::vector<char>& list, int* count, std::string* out) {
        ::testing::internal::CaptureStdout();
        int rc = AddToString(name, list.data(), count);
        *out = ::testing::internal::GetCapturedStdout();
        return rc;
    }

    static int Get(const std::vector<char>& list, char* name, int n, std::string* out) {
        ::testing::internal::CaptureStdout();
        int rc = GetNameFromString(list.data(), name, n);
        *out = ::testing::internal::GetCapturedStdout();
        return rc;
    }
};

TEST_F(NameListTest, AddedNamesAreNumberedFromOneAndFoundIgnoringCase) {
    std::vector<char> list = FreshList(100);
    int count = 0;
    std::string out;
    ASSERT_EQ(Add("A", list, &count, &out), NO_ERROR);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(Add("Bee", list, &count, &out), NO_ERROR);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Text(list).substr(0, 7), "A|Bee| ");

    int index = 0;
    EXPECT_EQ(CheckString("bEE", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(CheckString("a", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CheckString("c", list.data(), &index), ERROR);

    char name[100];
    EXPECT_EQ(Get(list, name, 2, &out), NO_ERROR);
    EXPECT_STREQ(name, "Bee");
    EXPECT_EQ(Get(list, name, 1, &out), NO_ERROR);
    EXPECT_STREQ(name, "A");
    for (int n : {3, 0, -1}) {
        std::strcpy(name, "junk");
        EXPECT_EQ(Get(list, name, n, &out), ERROR) << n;
        EXPECT_EQ(out, "") << n;
        EXPECT_STREQ(name, "") << n;
    }
}

TEST_F(NameListTest, TenByteListRunsOutOfRoomForTheBar) {
    std::vector<char> list = FreshList(10);
    int count = 0;
    std::string out;
    ASSERT_EQ(Add("ABC", list, &count, &out), NO_ERROR);
    ASSERT_EQ(Add("DE", list, &count, &out), NO_ERROR);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Text(list), "ABC|DE|  ");

    EXPECT_EQ(Add("FG", list, &count, &out), ERROR);
    EXPECT_EQ(out, "   String is too full (2 9)\n");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Text(list), "ABC|DE|FG");

    // The half-written name is not a name: it is neither counted nor found,
    // and the next name takes its room.
    char name[16];
    EXPECT_EQ(Get(list, name, 3, &out), ERROR);
    EXPECT_EQ(out, "");
    int index = 0;
    EXPECT_EQ(CheckString("FG", list.data(), &index), ERROR);
    ASSERT_EQ(Add("H", list, &count, &out), NO_ERROR);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Text(list), "ABC|DE|H|");
    EXPECT_EQ(CheckString("h", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 3);
}

TEST_F(NameListTest, FullListRefusesAtOnce) {
    std::vector<char> list = FreshList(4);
    int count = 0;
    std::string out;
    ASSERT_EQ(Add("AB", list, &count, &out), NO_ERROR);
    EXPECT_EQ(Text(list), "AB|");
    EXPECT_EQ(Add("C", list, &count, &out), ERROR);
    EXPECT_EQ(out, "   String is too full (1 3)\n");
    EXPECT_EQ(Text(list), "AB|");

    // A name that exactly fills the room with its bar fits.
    std::vector<char> exact = FreshList(4);
    count = 0;
    ASSERT_EQ(Add("XYZ", exact, &count, &out), ERROR);
    EXPECT_EQ(out, "   String is too full (2 3)\n");
    exact = FreshList(4);
    ASSERT_EQ(Add("XY", exact, &count, &out), NO_ERROR);
    EXPECT_EQ(count, 1);
}

TEST_F(NameListTest, MessagesCarryTheIndent) {
    std::strcpy(spacer, "   ");
    std::vector<char> list = FreshList(2);
    int count = 0;
    std::string out;
    EXPECT_EQ(Add("ab", list, &count, &out), ERROR);
    EXPECT_EQ(out, "      String is too full (2 1)\n");
}

TEST_F(NameListTest, EmptyNamesAreNamesToo) {
    std::vector<char> list = FreshList(20);
    int count = 0;
    std::string out;
    ASSERT_EQ(Add("", list, &count, &out), NO_ERROR);
    ASSERT_EQ(Add("x", list, &count, &out), NO_ERROR);
    EXPECT_EQ(count, 2);
    int index = 0;
    EXPECT_EQ(CheckString("", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CheckString("X", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 2);
    char name[8] = "junk";
    EXPECT_EQ(Get(list, name, 1, &out), NO_ERROR);
    EXPECT_STREQ(name, "");
}

TEST_F(NameListTest, CheckStringMatchesWholeNamesOnly) {
    const std::string list = "Taxon1|Taxon12|ta|      ";
    struct Case {
        const char* name;
        int result;
        int index;
    };
    const std::vector<Case> cases = {
        {"Taxon1", NO_ERROR, 1}, {"TAXON12", NO_ERROR, 2}, {"TA", NO_ERROR, 3},
        {"Taxon", ERROR, 0},     {"Taxon123", ERROR, 0},   {"t", ERROR, 0},
        {"", ERROR, 0},          {"Taxon1|", ERROR, 0},
    };
    for (const Case& c : cases) {
        int index = 0;
        EXPECT_EQ(CheckString(c.name, list.c_str(), &index), c.result) << c.name;
        if (c.result == NO_ERROR) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    int index = 0;
    EXPECT_EQ(CheckString("a", " a|", &index), ERROR);
    EXPECT_EQ(CheckString("a", "", &index), ERROR);
    // A blank ends the search, even inside a name.
    EXPECT_EQ(CheckString("b", "a c|b|", &index), ERROR);
}

TEST_F(NameListTest, CheckStringFindsLongNamesAndTheNamesAfterThem) {
    const std::string name97(97, 'n');
    const std::string name150(150, 'n');
    int index = 0;
    EXPECT_EQ(CheckString(name97.c_str(), (name97 + "|b| ").c_str(), &index), NO_ERROR);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CheckString(name150.c_str(), ("a|" + name150 + "|b| ").c_str(), &index), NO_ERROR);
    EXPECT_EQ(index, 2);
    // A long name does not hide the names after it.
    EXPECT_EQ(CheckString("b", (name150 + "|b| ").c_str(), &index), NO_ERROR);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(CheckString(name97.c_str(), (name150 + "|b| ").c_str(), &index), ERROR);
}

TEST(StringHelpers, IsSameTellsEqualityFromPrefix) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const std::vector<Case> cases = {
        {"abc", "ABC", 1},   {"Mcmc", "mcmcp", 2}, {"mcmcp", "Mcmc", 2}, {"", "", 1},
        {"", "x", 2},        {"x", "", 2},         {"abd", "abc", 0},    {"ab", "ac", 0},
        {"end", "END", 1},   {"ends", "end", 2},   {"Zz", "zZ", 1},      {"@", "`", 0},
        {"[", "{", 0},       {"a\xe9", "A\xe9", 1}, {"\xc9", "\xe9", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSame(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(StringHelpers, ChangeCaseLowersAsciiLettersOnly) {
    for (char c = 'A'; c <= 'Z'; c++) EXPECT_EQ(ChangeCase(c), c - 'A' + 'a') << c;
    for (char c : {'a', 'z', '0', '@', '[', '`', '{', '_', '|'}) EXPECT_EQ(ChangeCase(c), c) << c;
    // Bytes above 127 are left alone whatever the locale says.
    EXPECT_EQ(ChangeCase('\xc9'), static_cast<int>('\xc9'));
}

}  // namespace
}  // namespace qv

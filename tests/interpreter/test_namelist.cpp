// Tests of the name lists and the string helpers.
#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/namelist.h"
#include "interpreter/set_expression.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace qv {
namespace {

// A fresh list of size bytes: blanks, then the terminator in the last byte.
std::vector<char> FreshList(std::size_t size) {
    // The size includes the terminator, so a list of 10 bytes has 9 for names and bars. A size of
    // 0 is not allowed, because the terminator needs a byte.
    std::vector<char> list(size, ' ');
    list[size - 1] = '\0';
    return list;
}

// Copies up to the terminator, so the blanks of the unused room remain in the result and count in
// comparisons.
std::string Text(const std::vector<char>& list) { return std::string(list.data()); }

// Fixture whose helpers pair each call with the text it prints. The output argument is overwritten
// by every call, so an empty string means that the latest call was silent.
class NameListTest : public ::testing::Test {
protected:
    // Some tests change globals such as spacer, and the reset keeps that from reaching the next
    // test.
    void TearDown() override { qvtest::ResetProgram(); }

    // Adds name to list; out gets what was printed.
    static int Add(const char* name, std::vector<char>& list, int* count, std::string* out) {
        qvtest::StdoutCapture capture;
        int rc = AddToString(name, list.data(), count);
        *out = capture.Text();
        return rc;
    }

    // GetNameFromString gets no buffer size here, so the caller must pass a buffer with room for
    // the longest name and its terminator.
    static int Get(const std::vector<char>& list, char* name, int n, std::string* out) {
        qvtest::StdoutCapture capture;
        int rc = GetNameFromString(list.data(), name, n);
        *out = capture.Text();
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
    // Names are stored in the case they were given, each followed by a bar, and the first blank
    // after the last bar marks the unused room.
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
        // The old content makes it visible that a failed call empties the buffer and does not
        // merely leave it alone. With two names in the list, 3 is the first number past the end.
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

    // "ABC|DE|" takes 7 of the 9 usable bytes, so F and G fit but their bar does not. The first
    // number of the message is 2 when room runs out while a name is being written and 1 when the
    // list was full from the start; the second is the number of usable bytes.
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
    // H goes where F was and its bar where G was, which fills the ninth byte. Writing resumes
    // after the last bar, not after the last letter.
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
    // "AB|" already fills the 3 usable bytes, so the call fails before it writes anything and the
    // text stays as it was.
    EXPECT_EQ(Add("C", list, &count, &out), ERROR);
    EXPECT_EQ(out, "   String is too full (1 3)\n");
    EXPECT_EQ(Text(list), "AB|");

    // A name that exactly fills the room with its bar fits.
    std::vector<char> exact = FreshList(4);
    count = 0;
    // Three letters and a bar need 4 bytes, one more than there are, whereas "XY|" below needs
    // exactly 3. The list is made afresh in between because the failed call leaves its letters
    // behind.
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
    // One usable byte holds the a but not the b, so the room runs out during writing. The message
    // has three blanks from spacer in front of its own three.
    EXPECT_EQ(Add("ab", list, &count, &out), ERROR);
    EXPECT_EQ(out, "      String is too full (2 1)\n");
}

TEST_F(NameListTest, EmptyNamesAreNamesToo) {
    std::vector<char> list = FreshList(20);
    int count = 0;
    std::string out;
    // An empty name is stored as a lone bar, so the list reads "|x|" and x gets number 2. Skipping
    // empty names would shift the number of every name after them.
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
    // A name to look up with the expected result; the index counts only when the name is found.
    struct Case {
        const char* name;
        int result;
        int index;
    };
    // "Taxon" is the start of a stored name and "Taxon123" goes beyond one, so both must fail. The
    // empty name is not found, because two bars never stand side by side in this list, and a bar
    // cannot be part of the name sought.
    const std::vector<Case> cases = {
        {"Taxon1", NO_ERROR, 1}, {"TAXON12", NO_ERROR, 2}, {"TA", NO_ERROR, 3}, {"Taxon", ERROR, 0},
        {"Taxon123", ERROR, 0},  {"t", ERROR, 0},          {"", ERROR, 0},      {"Taxon1|", ERROR, 0},
    };
    for (const Case& c : cases) {
        int index = 0;
        EXPECT_EQ(CheckString(c.name, list.c_str(), &index), c.result) << c.name;
        if (c.result == NO_ERROR) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    int index = 0;
    // The leading blank ends the search before the name is reached, and an empty list has nothing
    // to search.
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
    // The shorter name is the beginning of the stored one, so a comparison that stopped after 97
    // letters would wrongly report a match.
    EXPECT_EQ(CheckString(name97.c_str(), (name150 + "|b| ").c_str(), &index), ERROR);
}

// A list made by InitNameList, which answers from its index, in a buffer of
// its own; the index goes with it.
class IndexedList {
public:
    // The vector is complete before the body runs, so InitNameList gets a buffer that already has
    // its full size. The size is passed along because a bare pointer does not carry it.
    explicit IndexedList(std::size_t size) : bytes_(size) { InitNameList(bytes_.data(), size); }
    // The destructor body runs before the vector frees its memory, so the address handed to
    // ReleaseNameList still belongs to the list.
    ~IndexedList() { ReleaseNameList(bytes_.data()); }
    // A copy would own a different buffer that InitNameList never saw, and its destructor would
    // still ask for that buffer's release.
    IndexedList(const IndexedList&) = delete;
    IndexedList& operator=(const IndexedList&) = delete;
    char* data() { return bytes_.data(); }
    std::string Text() const { return std::string(bytes_.data()); }

private:
    std::vector<char> bytes_;
};

// What one call printed and returned.
struct Outcome {
    int rc;
    int value;         // the count, the index, or 0
    std::string text;  // the name fetched, or empty
    std::string printed;

    // All four parts take part, so two lists that store the same text still differ if one prints
    // another message or returns another count.
    bool operator==(const Outcome& o) const {
        return rc == o.rc && value == o.value && text == o.text && printed == o.printed;
    }
};

// Lets GoogleTest print both sides when a comparison of outcomes fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "rc " << o.rc << " value " << o.value << " text \"" << o.text << "\" printed \"" << o.printed << "\"";
}

Outcome Added(const std::string& name, char* list) {
    // The start value of -1 cannot be a real count, so a call that leaves the count unset shows in
    // the outcome.
    int count = -1;
    qvtest::StdoutCapture capture;
    const int rc = AddToString(name.c_str(), list, &count);
    return {rc, count, "", capture.Text()};
}

Outcome Checked(const std::string& name, const char* list) {
    int index = -1;
    const int rc = CheckString(name.c_str(), list, &index);
    // The index is replaced by 0 when the name is not found, so what the call left in the variable
    // then plays no part in the comparison.
    return {rc, rc == NO_ERROR ? index : 0, "", ""};
}

// Fetches name n through both forms of GetNameFromString, which must agree.
Outcome Fetched(const char* list, int n) {
    // No name can be longer than the list that holds it, so the length of the list plus a
    // terminator is always enough.
    std::vector<char> buffer(std::strlen(list) + 1, '\0');
    qvtest::StdoutCapture capture;
    const int rc = GetNameFromString(list, buffer.data(), n);
    const std::string printed = capture.Text();
    // As the buffer starts empty and the string does not, they agree after a failed call only if
    // the string form clears its argument.
    std::string name = "junk";
    EXPECT_EQ(qvtest::Captured([&] { EXPECT_EQ(GetNameFromString(list, &name, n), rc) << n; }), printed) << n;
    EXPECT_EQ(name, buffer.data()) << n;
    return {rc, 0, buffer.data(), printed};
}

// The same names added to a list with an index and to one without must give
// the same lists, counts, messages, names and numbers: the index changes how
// fast a list answers, never what it answers.
TEST_F(NameListTest, IndexedListsAnswerAsTheWalkOverTheBufferDoes) {
    struct Case {
        const char* what;
        std::size_t size;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"duplicates in any case come back at their first number",
         100,
         {"Taxon1", "taxon1", "TAXON2", "b", "B", "", "x", ""}},
        {"a search stops at a name that holds a blank", 100, {"a", "b c", "d", "A"}},
        {"a name that holds a bar makes two", 100, {"a", "b|c", "d", "C"}},
        {"the room runs out for the bar, then altogether", 10, {"ABC", "DE", "FG", "H", "I"}},
        {"a name cut off by the end of the room leaves its bar behind", 8, {"ab", "c|defgh", "x", "y"}},
        {"only ASCII letters differ by case", 40, {"\xc9t", "\xe9T", "Zz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> plain = FreshList(c.size);
        IndexedList indexed(c.size);
        for (const std::string& name : c.names) {
            // Both lists are compared after every single name, so a difference is reported at the
            // name that caused it.
            EXPECT_EQ(Added(name, indexed.data()), Added(name, plain.data())) << name;
            EXPECT_EQ(indexed.Text(), Text(plain)) << name;
        }
        // Goes two past the number of names given, since a name with a bar inside makes the list
        // one longer than that and the first number past the end should be asked for too.
        for (int n = -1; n <= static_cast<int>(c.names.size()) + 2; n++)
            EXPECT_EQ(Fetched(indexed.data(), n), Fetched(plain.data(), n)) << n;
        std::vector<std::string> queries = {"", "zz", "Taxon", "taxon12", "c", "b c", "\xe9t", "\xc9T", "defgh"};
        for (const std::string& name : c.names) {
            queries.push_back(name);
            std::string upper = name;
            // Only a to z are raised, by hand and without the locale, which matches the case rule
            // of the lists.
            for (char& ch : upper)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            queries.push_back(upper);
        }
        for (const std::string& q : queries) EXPECT_EQ(Checked(q, indexed.data()), Checked(q, plain.data())) << q;
    }
}

TEST_F(NameListTest, IndexedListFindsEachOfManyNamesAtItsPosition) {
    constexpr int kNames = 20000;
    // The longest entry, "Name20000" with its bar, takes 10 bytes, so 100 per name leaves ample
    // room and no call fails for lack of it.
    IndexedList list(100 * kNames);
    for (int i = 1; i <= kNames; i++) {
        int count = 0;
        ASSERT_EQ(AddToString(("Name" + std::to_string(i)).c_str(), list.data(), &count), NO_ERROR);
        ASSERT_EQ(count, i);
    }
    // The second of two names equal ignoring case keeps its own number for
    // GetNameFromString; CheckString gives the first.
    int count = 0;
    ASSERT_EQ(AddToString("NAME7", list.data(), &count), NO_ERROR);
    EXPECT_EQ(count, kNames + 1);
    for (int i = 1; i <= kNames; i++) {
        int index = 0;
        ASSERT_EQ(CheckString(("nAME" + std::to_string(i)).c_str(), list.data(), &index), NO_ERROR) << i;
        ASSERT_EQ(index, i);
        std::string name;
        ASSERT_EQ(GetNameFromString(list.data(), &name, i), NO_ERROR) << i;
        ASSERT_EQ(name, "Name" + std::to_string(i));
    }
    std::string name;
    EXPECT_EQ(GetNameFromString(list.data(), &name, kNames + 1), NO_ERROR);
    EXPECT_EQ(name, "NAME7");
    EXPECT_EQ(GetNameFromString(list.data(), &name, kNames + 2), ERROR);
    int index = 0;
    // The first query is the start of every name and the second goes one digit beyond Name20000,
    // so neither may be found.
    EXPECT_EQ(CheckString("Name", list.data(), &index), ERROR);
    EXPECT_EQ(CheckString("Name200001", list.data(), &index), ERROR);
}

// A list taken back by RemoveLastFromString, made afresh, or released and
// filled by hand is read again from its buffer.
TEST_F(NameListTest, IndexedListFollowsRemovalResetAndRelease) {
    IndexedList list(12);
    int count = 0;
    ASSERT_EQ(AddToString("abc", list.data(), &count), NO_ERROR);
    ASSERT_EQ(AddToString("defg", list.data(), &count), NO_ERROR);
    // The letters of the removed name stay in the buffer and only its bar becomes a blank. Without
    // a bar they no longer form a name, and the next name is written over them.
    ASSERT_EQ(RemoveLastFromString(list.data()), NO_ERROR);
    int index = 0;
    EXPECT_EQ(CheckString("defg", list.data(), &index), ERROR);
    std::string name;
    EXPECT_EQ(GetNameFromString(list.data(), &name, 2), ERROR);
    ASSERT_EQ(AddToString("h", list.data(), &count), NO_ERROR);
    EXPECT_EQ(count, 2);
    // The h and its bar replace d and e, so f and g remain, followed by the blanked bar and the
    // two bytes that were never used.
    EXPECT_EQ(list.Text(), "abc|h|fg   ");
    EXPECT_EQ(CheckString("H", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(CheckString("fg", list.data(), &index), ERROR);

    // Made afresh, the list has lost its names.
    InitNameList(list.data(), 12);
    EXPECT_EQ(CheckString("abc", list.data(), &index), ERROR);
    ASSERT_EQ(AddToString("h", list.data(), &count), NO_ERROR);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(CheckString("h", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 1);

    // Released, the buffer is a list like any other.
    ReleaseNameList(list.data());
    // Eleven bytes are copied so that the terminator in the twelfth stays in place.
    std::memcpy(list.data(), "x|y|h|      ", 11);
    EXPECT_EQ(CheckString("h", list.data(), &index), NO_ERROR);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(GetNameFromString(list.data(), &name, 2), NO_ERROR);
    EXPECT_EQ(name, "y");
}

TEST(StringHelpers, IsSameTellsEqualityFromPrefix) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // The result is 1 for equal strings, 2 when either is the beginning of the other and 0
    // otherwise, so an empty string against "x" gives 2. The pairs @ with ` and [ with { differ by
    // 32, just as A and a do, and must not be taken for the same letter.
    const std::vector<Case> cases = {
        {"abc", "ABC", 1}, {"Mcmc", "mcmcp", 2}, {"mcmcp", "Mcmc", 2}, {"", "", 1},           {"", "x", 2},
        {"x", "", 2},      {"abd", "abc", 0},    {"ab", "ac", 0},      {"end", "END", 1},     {"ends", "end", 2},
        {"Zz", "zZ", 1},   {"@", "`", 0},        {"[", "{", 0},        {"a\xe9", "A\xe9", 1}, {"\xc9", "\xe9", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSame(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(StringHelpers, ChangeCaseLowersAsciiLettersOnly) {
    for (char c = 'A'; c <= 'Z'; c++) EXPECT_EQ(ChangeCase(c), c - 'A' + 'a') << c;
    // The characters @, [, ` and { stand directly beside the letter ranges in ASCII, so an
    // off-by-one in either bound would show here.
    for (char c : {'a', 'z', '0', '@', '[', '`', '{', '_', '|'}) EXPECT_EQ(ChangeCase(c), c) << c;
    // Bytes above 127 are left alone whatever the locale says.
    EXPECT_EQ(ChangeCase('\xc9'), static_cast<int>('\xc9'));
}

}  // namespace
}  // namespace qv

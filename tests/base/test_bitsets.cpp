// Bit sets of splits and constraints.
#include "base/bitsets.h"

#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

// Checks the bit sets that store element i in bit i % 32 of int word i / 32. SetOf builds the
// inputs by calling SetBit on zeroed words, and the tests then read, flip and compare them. Its
// default of two words has room for elements 0 to 63, so a higher member needs a larger nLongs.
std::vector<int> SetOf(std::initializer_list<int> members, int nLongs = 2) {
    std::vector<int> set(static_cast<std::size_t>(nLongs), 0);
    for (int i : members) SetBit(i, set.data());
    return set;
}

TEST(BitSet, ElementsMapToWordsAndBits) {
    int set[3] = {0, 0, 0};
    // Element 33 falls in word 1 (33 / 32) at bit 1 (33 % 32), so that word becomes 2.
    SetBit(33, set);
    EXPECT_EQ(set[0], 0);
    EXPECT_EQ(set[1], 2);
    EXPECT_EQ(Bit(33, set), 1);
    EXPECT_EQ(IsBitSet(33, set), 1);
    EXPECT_EQ(Bit(1, set), 0);
    EXPECT_EQ(Bit(65, set), 0);

    SetBit(31, set);  // the sign bit of word 0
    EXPECT_EQ(static_cast<unsigned>(set[0]), 0x80000000u);
    EXPECT_EQ(Bit(31, set), 1);
    FlipOneBit(31, set);
    EXPECT_EQ(set[0], 0);
    FlipOneBit(64, set);
    EXPECT_EQ(set[2], 1);
    SetBit(64, set);
    EXPECT_EQ(set[2], 1);
    // Elements 0 to 31 fill one word, yet 32 gives two: the result has room for the element
    // numbered 32 itself.
    EXPECT_EQ(BitSetWords(31), 1);
    EXPECT_EQ(BitSetWords(32), 2);
}

TEST(BitSet, FlipBitsComplementsWithinTheMask) {
    std::vector<int> set = SetOf({0, 3, 33});
    const std::vector<int> mask = SetOf({0, 1, 2, 3, 32, 33, 34});
    // Of the seven masked elements, 0, 3 and 33 go out and 1, 2, 32 and 34 come in; a second flip
    // restores the set.
    FlipBits(set.data(), 2, mask.data());
    EXPECT_EQ(set, SetOf({1, 2, 32, 34}));
    FlipBits(set.data(), 2, mask.data());
    EXPECT_EQ(set, SetOf({0, 3, 33}));
}

TEST(BitSet, NestedAndCompatibleTests) {
    struct Case {
        std::vector<int> a, b;
        int nLongs;
        int nested, compatible;
        const char* what;
    };
    const Case cases[] = {
        {SetOf({1, 2}), SetOf({1, 2, 5}), 2, 1, 1, "proper subset"},
        {SetOf({1, 40}), SetOf({1, 40}), 2, 1, 1, "equal"},
        {SetOf({1, 2}), SetOf({3, 4}), 2, 0, 1, "disjoint"},
        {SetOf({1, 2, 5}), SetOf({1, 2}), 2, 0, 0, "proper superset"},
        {SetOf({1, 2}), SetOf({2, 3}), 2, 0, 0, "overlapping"},
        {SetOf({1, 35}), SetOf({1, 36}), 2, 0, 0, "overlapping in the first word only"},
        {SetOf({35}), SetOf({1, 35, 36}), 2, 1, 1, "subset through the second word"},
        {SetOf({}), SetOf({1}), 2, 1, 1, "empty set"},
        {SetOf({1}), SetOf({2}), 0, 1, 1, "no words"},
        {SetOf({1}), SetOf({1}), -1, 0, 0, "negative word count"},
    };
    // Compatible means that a lies within b or shares nothing with it, so swapping the first
    // case's sets turns 1 into 0.
    for (const Case& c : cases) {
        EXPECT_EQ(IsPartNested(c.a.data(), c.b.data(), c.nLongs), c.nested) << c.what;
        EXPECT_EQ(IsPartCompatible(c.a.data(), c.b.data(), c.nLongs), c.compatible) << c.what;
    }
}

}  // namespace
}  // namespace qv

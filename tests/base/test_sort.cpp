// The quicksort: the order it leaves, equal keys included, and the sorts of
// reals built on it.
#include "base/sort.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

namespace qv {
namespace {

// The quicksort as the summaries first wrote it: the middle element as
// pivot, both sides sorted by recursion, the left side first.
template <class K, class C>
void ReferenceQuickSort(K* keys, C* companion, int left, int right, bool descending) {
    const K x = keys[(left + right) / 2];
    int i = left, j = right;
    do {
        if (descending) {
            while (keys[i] > x && i < right) i++;
            while (x > keys[j] && j > left) j--;
        } else {
            while (keys[i] < x && i < right) i++;
            while (x < keys[j] && j > left) j--;
        }
        if (i <= j) {
            std::swap(keys[i], keys[j]);
            std::swap(companion[i], companion[j]);
            i++;
            j--;
        }
    } while (i <= j);
    if (left < j) ReferenceQuickSort(keys, companion, left, j, descending);
    if (i < right) ReferenceQuickSort(keys, companion, i, right, descending);
}

// Keys with many ties (drawn from 0..distinct-1) and their positions as the
// companion, so that the order of equal keys shows in the companion.
struct Tagged {
    std::vector<int> keys, tags;
};

Tagged RandomTagged(std::mt19937& rng, int n, int distinct) {
    std::uniform_int_distribution<int> draw(0, distinct - 1);
    Tagged t;
    for (int k = 0; k < n; k++) t.keys.push_back(draw(rng));
    t.tags.resize(static_cast<std::size_t>(n));
    std::iota(t.tags.begin(), t.tags.end(), 0);
    return t;
}

TEST(QuickSort, LeavesEqualKeysWhereTheReferenceLeavesThem) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> length(1, 300);
    for (int trial = 0; trial < 3000; trial++) {
        const int n = trial < 2900 ? length(rng) : 5000;
        const int distinct = std::vector<int>{1, 2, 3, 5, 10, n}[static_cast<std::size_t>(trial % 6)];
        const bool descending = trial % 2 == 1;
        // Every fourth trial sorts an inner range only.
        const int left = trial % 4 == 3 ? n / 5 : 0;
        const int right = trial % 4 == 3 ? n - 1 - n / 7 : n - 1;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n=" << n << " distinct=" << distinct
                                        << " descending=" << descending);
        const Tagged input = RandomTagged(rng, n, distinct);

        Tagged expected = input;
        if (left < right) ReferenceQuickSort(expected.keys.data(), expected.tags.data(), left, right, descending);

        Tagged paired = input;
        SortWithCompanion(paired.keys.data(), paired.tags.data(), left, right, descending);
        ASSERT_EQ(paired.keys, expected.keys);
        ASSERT_EQ(paired.tags, expected.tags);

        // The bare template with a caller's exchange, as the split table uses it.
        Tagged exchanged = input;
        int* keys = exchanged.keys.data();
        int* tags = exchanged.tags.data();
        QuickSortRange(
            left, right, [keys](int k) { return keys[k]; },
            [descending](int x, int y) { return descending ? x > y : x < y; },
            [keys, tags](int a, int b) {
                std::swap(keys[a], keys[b]);
                std::swap(tags[a], tags[b]);
            });
        ASSERT_EQ(exchanged.tags, expected.tags);
    }
}

TEST(QuickSort, RealKeysCarryRealCompanions) {
    // The split ids of a tree sort with their branch lengths.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 500; trial++) {
        const Tagged input = RandomTagged(rng, 1 + trial % 90, 1 + trial % 7);
        const int n = static_cast<int>(input.keys.size());
        std::vector<int> ids = input.keys, refIds = input.keys;
        std::vector<double> lengths(input.tags.begin(), input.tags.end()), refLengths = lengths;
        ReferenceQuickSort(refIds.data(), refLengths.data(), 0, n - 1, true);
        SortWithCompanion(ids.data(), lengths.data(), 0, n - 1, true);
        ASSERT_EQ(ids, refIds) << "trial " << trial;
        ASSERT_EQ(lengths, refLengths) << "trial " << trial;
    }
}

TEST(QuickSort, Sort2KeepsTheReferenceOrderOfEqualReals) {
    // 0.0 and -0.0 are equal keys that can be told apart.
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> draw(0, 5);
    for (int trial = 0; trial < 500; trial++) {
        const int n = 2 + trial % 150;
        std::vector<QvlFlt> v;
        for (int k = 0; k < n; k++) {
            const int d = draw(rng);
            v.push_back(d == 0 ? 0.0 : d == 1 ? -0.0 : d - 3.5);
        }
        std::vector<QvlFlt> expected = v;
        std::vector<int> unused(static_cast<std::size_t>(n));
        ReferenceQuickSort(expected.data(), unused.data(), 0, n - 1, false);
        Sort2(v.data(), 0, n - 1);
        for (int k = 0; k < n; k++) {
            ASSERT_EQ(v[k], expected[k]) << "trial " << trial << " position " << k;
            ASSERT_EQ(std::signbit(v[k]), std::signbit(expected[k])) << "trial " << trial << " position " << k;
        }
    }
}

std::vector<QvlFlt> Sorted(std::vector<QvlFlt> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(Sort, AgreesWithTheStandardSortOnManyShapes) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::uniform_int_distribution<int> few(0, 3);
    for (int n : {2, 3, 7, 64, 1000}) {
        std::vector<std::vector<QvlFlt>> shapes(6);
        for (int i = 0; i < n; i++) {
            shapes[0].push_back(uniform(rng));                        // random
            shapes[1].push_back(i);                                   // ascending
            shapes[2].push_back(n - i);                               // descending
            shapes[3].push_back(few(rng));                            // many ties
            shapes[4].push_back(i < n / 2 ? i : n - i);               // organ pipe
            shapes[5].push_back(-0.5 * i * ((i % 2 == 0) ? 1 : -1));  // alternating signs
        }
        for (std::size_t s = 0; s < shapes.size(); s++) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " shape " << s);
            std::vector<QvlFlt> v = shapes[s];
            Sort(v.data(), n);
            EXPECT_EQ(v, Sorted(shapes[s]));
        }
    }
}

TEST(Sort, SmallAndConstantArraysAreLeftAsTheyAre) {
    std::vector<QvlFlt> equal(50, 2.5);
    Sort(equal.data(), 50);
    EXPECT_EQ(equal, std::vector<QvlFlt>(50, 2.5));
    QvlFlt one[1] = {7.0};
    Sort(one, 1);
    EXPECT_EQ(one[0], 7.0);
    QvlFlt none[1] = {3.0};
    Sort(none, 0);
    EXPECT_EQ(none[0], 3.0);
}

TEST(Sort, Sort2SortsOnlyItsRange) {
    std::vector<QvlFlt> v = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    Sort2(v.data(), 2, 6);
    EXPECT_EQ(v, (std::vector<QvlFlt>{9, 8, 3, 4, 5, 6, 7, 2, 1}));
}

TEST(Sort, LargeAdversarialInputDoesNotExhaustTheStack) {
    // A pattern that puts a small value at every middle position makes each
    // partition peel off only a few elements.
    const int n = 400000;
    std::vector<QvlFlt> v(n);
    for (int i = 0; i < n; i++) v[i] = (i % 2 == 0) ? i : n - i;
    std::vector<QvlFlt> expected = Sorted(v);
    Sort(v.data(), n);
    EXPECT_EQ(v, expected);
}

}  // namespace
}  // namespace qv

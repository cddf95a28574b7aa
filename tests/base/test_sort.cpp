// The quicksort of reals.
#include "base/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qv {
namespace {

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
            shapes[0].push_back(uniform(rng));                       // random
            shapes[1].push_back(i);                                  // ascending
            shapes[2].push_back(n - i);                              // descending
            shapes[3].push_back(few(rng));                           // many ties
            shapes[4].push_back(i < n / 2 ? i : n - i);              // organ pipe
            shapes[5].push_back(-0.5 * i * ((i % 2 == 0) ? 1 : -1)); // alternating signs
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

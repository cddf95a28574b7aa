// The quicksort of the program: every sort of the summaries and the
// coalescent prior of the run. The order it leaves equal keys in is part of
// the output (the ".parts" and ".trprobs" files list splits and topologies
// in it), so every sort goes through the one partition loop below.
#pragma once

#include "include/qv_types.h"

#include <utility>

namespace qv {

// Sorts positions left..right with the middle element as pivot.
//   key(k)          the key at position k (the pivot is a copy of it);
//   before(x, y)    true when key x goes strictly before key y;
//   exchange(a, b)  swaps positions a and b and everything that moves with them.
// The smaller side of each partition is sorted by recursion and the larger
// one by the loop, which keeps the stack depth logarithmic; the sides are
// disjoint, so the result is that of sorting the left side first.
template <class Key, class Before, class Exchange>
void QuickSortRange(int left, int right, const Key& key, const Before& before, const Exchange& exchange) {
    while (left < right) {
        const auto pivot = key((left + right) / 2);
        int i = left, j = right;
        do {
            while (before(key(i), pivot) && i < right) i++;
            while (before(pivot, key(j)) && j > left) j--;
            if (i <= j) {
                exchange(i, j);
                i++;
                j--;
            }
        } while (i <= j);
        const bool hasLeft = left < j, hasRight = i < right;
        if (hasLeft && hasRight && j - left < right - i) {
            QuickSortRange(left, j, key, before, exchange);
            left = i;
        } else if (hasLeft && hasRight) {
            QuickSortRange(i, right, key, before, exchange);
            right = j;
        } else if (hasLeft) {
            right = j;
        } else if (hasRight) {
            left = i;
        } else {
            break;
        }
    }
}

// Sorts keys[left..right], descending when descending is true, else
// ascending; companion[k] (when companion is not null) moves with keys[k].
template <class K, class C>
void SortWithCompanion(K* keys, C* companion, int left, int right, bool descending) {
    QuickSortRange(
        left, right, [keys](int k) { return keys[k]; },
        [descending](const K& x, const K& y) { return descending ? y < x : x < y; },
        [keys, companion](int a, int b) {
            std::swap(keys[a], keys[b]);
            if (companion != nullptr) std::swap(companion[a], companion[b]);
        });
}

// Sorts values[0..n-1] ascending; n <= 1 leaves the array unchanged.
void Sort(QvlFlt* values, int n);
// Sorts values[left..right] ascending.
void Sort2(QvlFlt* values, int left, int right);

}  // namespace qv

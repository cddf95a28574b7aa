// Quicksort of reals with the middle element as pivot.
#include "base/sort.h"

#include <utility>

namespace qv {

namespace {

// Partitions values[left..right] around the value at the middle position.
// On return values[left..j] <= pivot <= values[i..right] and j < i.
void Partition(QvlFlt* values, int left, int right, int* iOut, int* jOut) {
    const QvlFlt pivot = values[(left + right) / 2];
    int i = left, j = right;
    while (i <= j) {
        while (values[i] < pivot && i < right) i++;
        while (values[j] > pivot && j > left) j--;
        if (i <= j) {
            std::swap(values[i], values[j]);
            i++;
            j--;
        }
    }
    *iOut = i;
    *jOut = j;
}

}  // namespace

void Sort(QvlFlt* values, int n) {
    if (n > 1) Sort2(values, 0, n - 1);
}

void Sort2(QvlFlt* values, int left, int right) {
    // The two sides of a partition are disjoint, so the order in which they
    // are sorted does not change the result. The smaller side is sorted by
    // recursion and the larger one by the loop, which keeps the stack depth
    // logarithmic whatever the input.
    while (left < right) {
        int i = 0, j = 0;
        Partition(values, left, right, &i, &j);
        const bool hasLeft = left < j;
        const bool hasRight = i < right;
        if (hasLeft && hasRight) {
            if (j - left < right - i) {
                Sort2(values, left, j);
                left = i;
            } else {
                Sort2(values, i, right);
                right = j;
            }
        } else if (hasLeft) {
            right = j;
        } else if (hasRight) {
            left = i;
        } else {
            break;
        }
    }
}

}  // namespace qv

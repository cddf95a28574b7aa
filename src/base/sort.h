// In-place ascending sort of reals: the quicksort that every sort of the
// summaries and the coalescent prior of the run use.
#pragma once

#include "include/qv_types.h"

namespace qv {

// Sorts values[0..n-1] ascending; n <= 1 leaves the array unchanged.
void Sort(QvlFlt* values, int n);
// Sorts values[left..right] ascending.
void Sort2(QvlFlt* values, int left, int right);

}  // namespace qv

// Small helpers shared by the model commands and the model summary: tests of
// data types, keyword comparison and the tolerance with which the numbers of
// two priors count as equal.
#pragma once

#include "include/qv_types.h"

#include <cstring>

namespace qv {

// Keyword settings are compared exactly, case included.
inline bool Is(const char* field, const char* keyword) { return std::strcmp(field, keyword) == 0; }

inline bool IsNucleotide(int type) { return type == DNA || type == RNA; }

// Equal data types, or both nucleotide: a DNA and an RNA division are of one class.
inline bool IsSameClass(int a, int b) { return a == b || (IsNucleotide(a) && IsNucleotide(b)); }

// Two prior numbers are the same when they differ by at most 1e-5.
inline constexpr QvlFlt PRIOR_TOLERANCE = 1.0e-5;
inline bool AreNearlyEqual(QvlFlt a, QvlFlt b) {
    const QvlFlt d = a - b;
    return d >= -PRIOR_TOLERANCE && d <= PRIOR_TOLERANCE;
}

// Closeness used for the special values -1 (infinity) and 0 of the summary.
inline bool IsAbout(QvlFlt a, QvlFlt b) {
    const QvlFlt d = a - b;
    return d > -1.0e-30 && d < 1.0e-30;
}

}  // namespace qv

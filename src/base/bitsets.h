// Whole-set operations on split bit sets (arrays of nLongs 32-bit words; see
// mcmc/bit_utils.h for the element layout).
#pragma once

namespace qv {

// bits = bits XOR mask over nLongs words: complements a set within the mask.
void FlipBits(int* bits, int nLongs, const int* mask);
// 1 when a is a subset of b, else 0. nLongs 0 gives 1, a negative nLongs 0.
int IsPartNested(const int* a, const int* b, int nLongs);
// 1 when a and b are disjoint or a is a subset of b, else 0. Not symmetric:
// a proper superset of b gives 0. nLongs 0 gives 1, a negative nLongs 0.
int IsPartCompatible(const int* a, const int* b, int nLongs);

}  // namespace qv

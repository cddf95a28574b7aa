// Bit sets: the splits of the summaries, the constraints and the taxon sets
// of the tree builders. A bit set is an array of 32-bit words in which
// element i is bit i mod 32 of word i / 32; a set over k elements takes
// k / 32 + 1 words (BitSetWords).
#pragma once

namespace qv {

// Single elements.

// 1 when element i is in the set, else 0 (Bit and IsBitSet are one test).
int Bit(int i, const int* set);
int IsBitSet(int i, const int* set);
// Adds element i to the set.
void SetBit(int i, int* set);
// Toggles element i.
void FlipOneBit(int i, int* set);

// Words of a bit set over n elements (n / 32 + 1).
int BitSetWords(int n);

// Whole sets of nLongs words.

// bits = bits XOR mask over nLongs words: complements a set within the mask.
void FlipBits(int* bits, int nLongs, const int* mask);
// 1 when a is a subset of b, else 0. nLongs 0 gives 1, a negative nLongs 0.
int IsPartNested(const int* a, const int* b, int nLongs);
// 1 when a and b are disjoint or a is a subset of b, else 0. Not symmetric:
// a proper superset of b gives 0. nLongs 0 gives 1, a negative nLongs 0.
int IsPartCompatible(const int* a, const int* b, int nLongs);

}  // namespace qv

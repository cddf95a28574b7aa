// Single-element operations on bit sets. A bit set is an array of 32-bit
// words in which element i is bit i mod 32 of word i / 32; a set over k
// elements takes k / 32 + 1 words.
#pragma once

namespace qv {

// 1 when element i is in the set, else 0 (Bit and IsBitSet are one test).
int Bit(int i, const int* set);
int IsBitSet(int i, const int* set);
// Adds element i to the set.
void SetBit(int i, int* set);
// Toggles element i.
void FlipOneBit(int i, int* set);

// Words of a bit set over n elements (n / 32 + 1).
int BitSetWords(int n);

}  // namespace qv

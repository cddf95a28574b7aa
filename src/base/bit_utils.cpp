// Single-element operations on bit sets.
#include "base/bit_utils.h"

namespace qv {

namespace {

// The word of element i and the mask of its bit. The words are handled as
// unsigned values so that bit 31 needs no special care.
inline unsigned BitMask(int i) { return 1u << (static_cast<unsigned>(i) % 32u); }
inline int WordOf(int i) { return i / 32; }

}  // namespace

int Bit(int i, const int* set) {
    return (static_cast<unsigned>(set[WordOf(i)]) & BitMask(i)) != 0u ? 1 : 0;
}

int IsBitSet(int i, const int* set) { return Bit(i, set); }

void SetBit(int i, int* set) {
    set[WordOf(i)] = static_cast<int>(static_cast<unsigned>(set[WordOf(i)]) | BitMask(i));
}

void FlipOneBit(int i, int* set) {
    set[WordOf(i)] = static_cast<int>(static_cast<unsigned>(set[WordOf(i)]) ^ BitMask(i));
}

int BitSetWords(int n) { return n / 32 + 1; }

}  // namespace qv

// Bit sets: single elements and whole sets.
#include "base/bitsets.h"

namespace qv {

namespace {

// The word of element i and the mask of its bit. The words are handled as
// unsigned values so that bit 31 needs no special care.
inline unsigned BitMask(int i) { return 1u << (static_cast<unsigned>(i) % 32u); }
inline int WordOf(int i) { return i / 32; }

}  // namespace

int Bit(int i, const int* set) { return (static_cast<unsigned>(set[WordOf(i)]) & BitMask(i)) != 0u ? 1 : 0; }

int IsBitSet(int i, const int* set) { return Bit(i, set); }

void SetBit(int i, int* set) { set[WordOf(i)] = static_cast<int>(static_cast<unsigned>(set[WordOf(i)]) | BitMask(i)); }

void FlipOneBit(int i, int* set) {
    set[WordOf(i)] = static_cast<int>(static_cast<unsigned>(set[WordOf(i)]) ^ BitMask(i));
}

int BitSetWords(int n) { return n / 32 + 1; }

void FlipBits(int* bits, int nLongs, const int* mask) {
    for (int i = 0; i < nLongs; i++) bits[i] ^= mask[i];
}

int IsPartNested(const int* a, const int* b, int nLongs) {
    if (nLongs < 0) return 0;
    for (int i = 0; i < nLongs; i++)
        if ((b[i] | a[i]) != b[i]) return 0;
    return 1;
}

int IsPartCompatible(const int* a, const int* b, int nLongs) {
    if (nLongs < 0) return 0;
    int disjoint = 1;
    for (int i = 0; i < nLongs; i++) {
        if ((a[i] & b[i]) != 0) {
            disjoint = 0;
            break;
        }
    }
    if (disjoint == 1) return 1;
    return IsPartNested(a, b, nLongs);
}

}  // namespace qv

// Whole-set operations on split bit sets.
#include "base/bitsets.h"

namespace qv {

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

// The c_ijk sums of the transition probabilities from an eigen system, one
// variant per instruction set (numerics/cijk_sums_*.cpp), chosen once at
// start-up by the kernel registry (base/kernel_registry.h) like the
// likelihood kernels.
#pragma once

#include "include/qv_types.h"

namespace qv {

// p[ij] = sum_k cijk[ij n + k] x[k] for the n x n elements ij, in the
// defining order of DotCijk, each stored as a float; a negative sum (a
// rounding error) is stored as 0, a sum that is not a number stays one.
// Every variant gives the same bits.
using CijkSumsFxn = void (*)(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p);
// The same sums for two vectors x0 and x1 (two rate categories of a
// branch) into p0 and p1, each with the bits of CijkSumsFxn: the c_ijk are
// read once for both where the variant can (AVX2 with n a multiple of four),
// else in two passes.
using CijkSumsPairFxn = void (*)(int n, const QvlFlt* cijk, const QvlFlt* x0, const QvlFlt* x1, CLFlt* p0, CLFlt* p1);

// One compiled variant of the sums.
struct CijkSumsTable {
    const char* name;
    CijkSumsFxn sums;
    CijkSumsPairFxn sumsPair;
};

// sum_k c[k] x[k] in the defining order: four partial sums over k mod 4
// (the k after the last multiple of four added to the first), joined as
// (s0 + s1) + (s2 + s3), with no fused multiply-add.
QvlFlt DotCijk(int n, const QvlFlt* c, const QvlFlt* x);

// The sums in use: the variant the kernel registry chose at start-up, or
// the last one selected.
const CijkSumsTable& CijkSumsInUse();
// The named sums when this processor can run them and they were compiled,
// else null (the family has the variants generic and avx2).
const CijkSumsTable* FindCijkSums(const char* name);
// Makes the named sums the ones in use, or the widest for a null or empty
// name; ERROR, leaving the choice unchanged, when FindCijkSums finds none.
int SelectCijkSums(const char* name);
// The choice of start-up, made again under QV_KERNEL as it is now: the
// widest sums no wider than the variant it names; ERROR when it names a
// variant that cannot be used here (the widest sums are chosen).
int SelectCijkSumsFromEnvironment();

// The compiled variants; null when the build did not compile one.
const CijkSumsTable* CijkSumsGeneric();
const CijkSumsTable* CijkSumsAvx2();

}  // namespace qv

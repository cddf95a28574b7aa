// The binary kernels, written once for any vector width.
//
// Each instruction set has one translation unit that defines a small struct
// of vector operations (Ops) and instantiates BinKernels<Ops>. Ops
// provides:
//   V, W                the vector type and its width in floats (4, 8 or 16)
//   Load, Store         unaligned load and store of W floats
//   Mul, MulAdd (a b + c)
//   SwapPairs(v)        lanes 2q and 2q + 1 exchanged
//
// Vector layout. The values of a node are a flat array of pairs of states,
// one pair per (character, category), the category running fastest; a
// vector holds W / 2 consecutive pairs. With x a vector of a neighbour's
// values, the factors of the node's states are x A + SwapPairs(x) B, where
// lane (pair, i) of A holds P_k[i][i] and of B P_k[i][1 - i] for the
// category k of the pair: one shuffle per operand and vector. The categories
// of the pairs of a vector repeat with a period of numCats / gcd(numCats,
// W / 2) vectors, and each operand keeps A and B for each vector of the
// period. The pairs after the last whole vector, and every pair when there
// are more than kBinMaxVectorCats categories, go one by one through the
// portable sums.
//
// Everything here has internal linkage: each translation unit, compiled
// for its own instruction set, keeps its own copy.
#pragma once

#include "likelihood/bin_kernels.h"

#if defined(__GNUC__)
#define QV_BIN_INLINE inline __attribute__((always_inline))
#else
#define QV_BIN_INLINE inline
#endif

namespace qv {
namespace {

// Category counts up to this use the vector path.
constexpr int kBinMaxVectorCats = 32;

// Pairs first .. numPairs - 1 of the node, one at a time: for each state i
// the product over the operands of P[i][0] cl[0] + P[i][1] cl[1].
template <int NumOps>
void BinPairLoop(const BinOperand* ops, long long first, long long numPairs, int numCats, CLFlt* out) {
    int k = static_cast<int>(first % numCats);
    for (long long g = first; g < numPairs; ++g) {
        float r0 = 1.0f, r1 = 1.0f;
        for (int o = 0; o < NumOps; ++o) {
            const CLFlt* P = ops[o].tiP + 4 * k;
            const CLFlt* c = ops[o].cl + 2 * g;
            const float f0 = P[0] * c[0] + P[1] * c[1];
            const float f1 = P[2] * c[0] + P[3] * c[1];
            r0 = o == 0 ? f0 : r0 * f0;
            r1 = o == 0 ? f1 : r1 * f1;
        }
        out[2 * g] = r0;
        out[2 * g + 1] = r1;
        if (++k == numCats) k = 0;
    }
}

template <class Ops>
struct BinKernels {
    using V = typename Ops::V;
    static constexpr int W = Ops::W;
    static constexpr int kPairs = W / 2;

    // A and B of one vector of the period, for each operand.
    struct Columns {
        alignas(64) float same[W];   // P_k[i][i]
        alignas(64) float other[W];  // P_k[i][1 - i]
    };

    static constexpr int Gcd(int a, int b) {
        while (b != 0) {
            const int r = a % b;
            a = b;
            b = r;
        }
        return a;
    }

    static void Prepare(const BinOperand& op, int numCats, int period, Columns* cols) {
        for (int p = 0; p < period; ++p)
            for (int l = 0; l < W; ++l) {
                const int flat = p * W + l;
                const int k = (flat / 2) % numCats;
                const int i = flat % 2;
                cols[p].same[l] = op.tiP[4 * k + 3 * i];
                cols[p].other[l] = op.tiP[4 * k + 1 + i];
            }
    }

    QV_BIN_INLINE static V Factor(const CLFlt* cl, V same, V other) {
        const V x = Ops::Load(cl);
        return Ops::MulAdd(Ops::SwapPairs(x), other, Ops::Mul(x, same));
    }

    // Vectors v0 .. v0 + count - 1 with the columns of the same vectors of
    // the period.
    template <int NumOps>
    QV_BIN_INLINE static void Run(const BinOperand* ops, const V* same, const V* other, long long v0, long long count,
                                  CLFlt* out) {
#pragma GCC unroll 4
        for (long long v = v0; v < v0 + count; ++v) {
            const long long at = v * W;
            V r = Ops::Mul(Factor(ops[0].cl + at, same[0], other[0]), Factor(ops[1].cl + at, same[1], other[1]));
            if constexpr (NumOps == 3) r = Ops::Mul(r, Factor(ops[2].cl + at, same[2], other[2]));
            Ops::Store(out + at, r);
        }
    }

    template <int NumOps>
    static void CondLike(const BinOperand* ops, int numChars, int numCats, CLFlt* out) {
        if (numChars <= 0 || numCats <= 0) return;
        const long long numPairs = static_cast<long long>(numChars) * numCats;
        if (numCats > kBinMaxVectorCats) {
            BinPairLoop<NumOps>(ops, 0, numPairs, numCats, out);
            return;
        }
        const int period = numCats / Gcd(numCats, kPairs);
        Columns cols[NumOps][kBinMaxVectorCats];
        for (int o = 0; o < NumOps; ++o) Prepare(ops[o], numCats, period, cols[o]);
        const long long numVectors = numPairs / kPairs;
        if (period == 1) {
            V same[NumOps], other[NumOps];
            for (int o = 0; o < NumOps; ++o) {
                same[o] = Ops::Load(cols[o][0].same);
                other[o] = Ops::Load(cols[o][0].other);
            }
            Run<NumOps>(ops, same, other, 0, numVectors, out);
        } else {
            for (long long v0 = 0; v0 < numVectors; v0 += period)
                for (int p = 0; p < period && v0 + p < numVectors; ++p) {
                    V same[NumOps], other[NumOps];
                    for (int o = 0; o < NumOps; ++o) {
                        same[o] = Ops::Load(cols[o][p].same);
                        other[o] = Ops::Load(cols[o][p].other);
                    }
                    Run<NumOps>(ops, same, other, v0 + p, 1, out);
                }
        }
        BinPairLoop<NumOps>(ops, numVectors * kPairs, numPairs, numCats, out);
    }

    static void CondLikeDown(const BinOperand& left, const BinOperand& right, int numChars, int numCats, CLFlt* out) {
        const BinOperand ops[2] = {left, right};
        CondLike<2>(ops, numChars, numCats, out);
    }

    static void CondLikeRoot(const BinOperand& left, const BinOperand& right, const BinOperand& rootTip,
                             int numChars, int numCats, CLFlt* out) {
        const BinOperand ops[3] = {left, right, rootTip};
        CondLike<3>(ops, numChars, numCats, out);
    }

    static constexpr BinKernelTable Table(const char* name) {
        return BinKernelTable{name, &CondLikeDown, &CondLikeRoot};
    }
};

}  // namespace
}  // namespace qv

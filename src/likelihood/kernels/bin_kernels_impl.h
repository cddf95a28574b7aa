// The binary kernels, written once for any vector width.
//
// Each instruction set has one translation unit that instantiates
// BinVectorKernels<Ops> with the vector operations of its header
// (vector_ops.h); the portable unit instantiates the plain kernels,
// BinPlainKernels.
//
// Vector layout. The values of a node are a flat array of pairs of states,
// one pair per (character, category), the category running fastest; a
// vector holds W / 2 consecutive pairs. With x a vector of a neighbour's
// values, the factors of the node's states are x A + SwapBlocks<1>(x) B,
// where lane (pair, i) of A holds P_k[i][i] and of B P_k[i][1 - i] for the
// category k of the pair: one shuffle per operand and vector. The categories
// of the pairs of a vector repeat with a period of numCats / gcd(numCats,
// W / 2) vectors, and each operand keeps A and B for each vector of the
// period. The pairs after the last whole vector, and every pair when there
// are more than kBinMaxVectorCats categories, go one by one through the
// portable sums.
//
// Rescaling (rescale_impl.h, the logarithms W at a time where the variant
// has the vector logarithm). The Scaled kernels rescale in the down pass:
// where a vector holds whole characters (the categories divide W / 2) each
// vector is rescaled in registers, else each block of characters just after
// it is computed; the results are the bits of the separate pass.
//
// Everything here has internal linkage (vector_ops.h).
#pragma once

#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/kernels/kernel_entries_impl.h"
#include "likelihood/kernels/rescale_impl.h"
#include "likelihood/kernels/vector_ops.h"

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

// Plain: every pair through the portable sums (the reference kernels).
template <class Ops, bool Plain>
struct BinKernels {
    using V = typename Ops::V;
    static constexpr int W = Ops::W;
    static constexpr int kPairs = W / 2;
    using Rescaler = Rescale<Ops>;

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

    QV_KERNEL_INLINE static V Factor(const CLFlt* cl, V same, V other) {
        const V x = Ops::Load(cl);
        return Ops::MulAdd(Ops::template SwapBlocks<1>(x), other, Ops::Mul(x, same));
    }

    // Vectors v0 .. v0 + count - 1 with the columns of the same vectors of
    // the period. Span > 0: each vector holds W / Span whole characters of
    // Span values, rescaled before they are stored (maxima[] indexed by
    // character).
    template <int NumOps, int Span>
    QV_KERNEL_INLINE static void Run(const BinOperand* ops, const V* same, const V* other, long long v0,
                                     long long count, CLFlt* out, CLFlt* maxima) {
#pragma GCC unroll 4
        for (long long v = v0; v < v0 + count; ++v) {
            const long long at = v * W;
            V r = Ops::Mul(Factor(ops[0].cl + at, same[0], other[0]), Factor(ops[1].cl + at, same[1], other[1]));
            if constexpr (NumOps == 3) r = Ops::Mul(r, Factor(ops[2].cl + at, same[2], other[2]));
            if constexpr (Span > 0) r = Rescaler::template CharsInVector<Span>(r, maxima + at / Span);
            Ops::Store(out + at, r);
        }
    }

    // All vectors of a period of one vector; returns the characters
    // rescaled when Scaled (those in whole vectors when a vector holds whole
    // characters, else none).
    template <int NumOps, bool Scaled>
    static long long RunOnePeriod(const BinOperand* ops, const V* same, const V* other, long long numVectors,
                                  int charSize, CLFlt* out, CLFlt* maxima) {
        if constexpr (Scaled) {
            const long long done = numVectors * W / charSize;
            switch (W % charSize == 0 ? charSize : 0) {
                case 2: Run<NumOps, 2>(ops, same, other, 0, numVectors, out, maxima); return done;
                case 4: Run<NumOps, 4>(ops, same, other, 0, numVectors, out, maxima); return done;
                case 8:
                    if constexpr (W >= 8) {
                        Run<NumOps, 8>(ops, same, other, 0, numVectors, out, maxima);
                        return done;
                    }
                    break;
                case 16:
                    if constexpr (W >= 16) {
                        Run<NumOps, 16>(ops, same, other, 0, numVectors, out, maxima);
                        return done;
                    }
                    break;
                default: break;
            }
        }
        Run<NumOps, 0>(ops, same, other, 0, numVectors, out, nullptr);
        return 0;
    }

    // Periods of several vectors, in blocks of whole periods; when Scaled,
    // the characters of each block are rescaled just after it. Returns the
    // characters rescaled.
    template <int NumOps, bool Scaled>
    static long long RunPeriods(const BinOperand* ops, const Columns (*cols)[kBinMaxVectorCats], int period,
                                long long numVectors, int numCats, CLFlt* out, CLFlt* maxima) {
        const int charSize = 2 * numCats;
        const long long periodChars = static_cast<long long>(period) * W / charSize;
        const long long blockVectors = static_cast<long long>(period) * (period >= 64 ? 1 : 64 / period);
        long long done = 0;
        for (long long b0 = 0; b0 < numVectors; b0 += blockVectors) {
            const long long b1 = b0 + blockVectors < numVectors ? b0 + blockVectors : numVectors;
            for (long long v0 = b0; v0 < b1; v0 += period)
                for (int p = 0; p < period && v0 + p < b1; ++p) {
                    V same[NumOps], other[NumOps];
                    for (int o = 0; o < NumOps; ++o) {
                        same[o] = Ops::Load(cols[o][p].same);
                        other[o] = Ops::Load(cols[o][p].other);
                    }
                    Run<NumOps, 0>(ops, same, other, v0 + p, 1, out, nullptr);
                }
            if constexpr (Scaled) {
                const long long end = b1 / period * periodChars;
                for (; done < end; ++done) maxima[done] = Rescaler::Char(out + done * charSize, charSize);
            }
        }
        return done;
    }

    static constexpr bool VectorPath(int numCats) { return !Plain && numCats <= kBinMaxVectorCats; }

    // out = the node's values; when Scaled, each character is rescaled,
    // nodeScaler[x] = log M and treeScaler[x] += nodeScaler[x], after
    // treeScaler[x] -= oldScaler[x] when oldScaler is not null.
    template <int NumOps, bool Scaled>
    static void CondLike(const BinOperand* ops, int numChars, int numCats, CLFlt* out, CLFlt* nodeScaler,
                         CLFlt* treeScaler, const CLFlt* oldScaler) {
        if (numChars <= 0 || numCats <= 0) return;
        const long long numPairs = static_cast<long long>(numChars) * numCats;
        long long first = 0, scaled = 0;
        if (VectorPath(numCats)) {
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
                scaled = RunOnePeriod<NumOps, Scaled>(ops, same, other, numVectors, 2 * numCats, out, nodeScaler);
            } else {
                scaled = RunPeriods<NumOps, Scaled>(ops, cols, period, numVectors, numCats, out, nodeScaler);
            }
            first = numVectors * kPairs;
        }
        BinPairLoop<NumOps>(ops, first, numPairs, numCats, out);
        if constexpr (Scaled) {
            Rescaler::Maxima(out, static_cast<int>(scaled), numChars, 2 * numCats, nodeScaler);
            Rescaler::template Logs<Ops::kVectorLog>(nodeScaler, treeScaler, numChars, oldScaler);
        } else {
            (void)oldScaler;
        }
    }

    static void CondLikeScale(CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler) {
        Rescaler::template Pass<Ops::kVectorLog>(cl, numChars, 2 * numCats, nodeScaler, treeScaler);
    }

    static constexpr BinKernelTable Table(const char* name) {
        using Entries = KernelEntries<BinKernels, BinOperand>;
        return BinKernelTable{
            name, &Entries::Down, &Entries::Root, &Entries::Scale, &Entries::DownScaled, &Entries::RootScaled};
    }
};

template <class Ops>
using BinVectorKernels = BinKernels<Ops, false>;
template <class Ops>
using BinPlainKernels = BinKernels<Ops, true>;

}  // namespace
}  // namespace qv

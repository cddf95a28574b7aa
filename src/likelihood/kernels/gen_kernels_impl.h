// The n-state kernels, written once for any vector width.
//
// Each instruction set has one translation unit that instantiates
// GenKernels<Ops> with the vector operations of its header (vector_ops.h).
// Where Ops names Narrow operations, rows of at most Ops::kNarrowMaxStates
// states take those.
//
// Vector layout. The states at the near end of a branch run along the
// lanes: the states of one (character, category) block are padded to np, a
// whole number of vectors. For every operand the kernel first writes a
// table in scratch, row by row with np floats per row (the padding lanes
// 0): for a neighbour with conditional likelihoods the columns of its
// matrices (row k n + j holds P_k[i][j] for the states i), so that the sum
// over j is n broadcasts and multiply-adds per vector; for a simple tip its
// factors (row k (m + 1) + j holds the factor of tip code j). Several
// characters of the same category are computed together so that each
// column is loaded once for all of them; long state vectors are cut into
// chunks of at most kGenMaxChunk vectors. Only the first n lanes of a block
// are stored. Rows of one vector (n <= W, the standard characters) go in
// memory order with their state count fixed at compile time (below).
//
// Rescaling is the shared pass (rescale_impl.h) with the scaler logarithms
// from logf in every variant.
//
// Everything here has internal linkage (vector_ops.h).
#pragma once

#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/kernel_entries_impl.h"
#include "likelihood/kernels/rescale_impl.h"
#include "likelihood/kernels/vector_ops.h"

#include <stdint.h>

namespace qv {
namespace {

// Vectors of states computed in one pass.
constexpr int kGenMaxChunk = 8;

// Whether the operations Ops name narrow ones for short rows.
template <class Ops>
constexpr bool HasNarrowOps() {
    return requires { typename Ops::Narrow; };
}

template <class Ops>
struct GenKernels {
    using V = typename Ops::V;
    using Mask = typename Ops::Mask;
    static constexpr int W = Ops::W;

    // Characters computed together for a chunk of cv vectors: their
    // accumulators, the cv columns and one broadcast must fit in the
    // registers.
    static constexpr int CharsPerGroup(int cv) {
        const int s = (Ops::kRegisters - 1 - cv) / cv;
        return s < 1 ? 1 : (s > 4 ? 4 : s);
    }

    struct Layout {
        int n, m, numCats, numChars, np;
        uint32_t magic;  // tip code j of offset j n: (offset x magic) >> 20
    };

    struct Prepared {
        bool tip;
        const CLFlt* cl;
        const int* tipState;
        const CLFlt* table;
    };

    static void Prepare(const GenOperand& op, const Layout& d, int slot, Prepared* out) {
        const int n = d.n, m = d.m, np = d.np;
        const bool tip = op.tipState != nullptr;
        const int rowsPerCat = tip ? m + 1 : n;
        CLFlt* table = GenKernelScratch(slot, static_cast<std::size_t>(d.numCats) * rowsPerCat * np);
        // Each case in its own loop: the transposition is a large part of a
        // node update when there are few characters.
        for (int k = 0; k < d.numCats; ++k) {
            const CLFlt* p = op.tiP + static_cast<std::size_t>(k) * n * n;
            CLFlt* rows = table + static_cast<std::size_t>(k) * rowsPerCat * np;
            if (!tip || m == n) {
                // Column j of the matrix is row j; a tip in state j (no
                // hidden classes) has the same factors.
                for (int j = 0; j < n; ++j) {
                    CLFlt* row = rows + static_cast<std::size_t>(j) * np;
                    for (int i = 0; i < n; ++i) row[i] = p[i * n + j];
                }
            } else {
                for (int j = 0; j < m; ++j) {
                    CLFlt* row = rows + static_cast<std::size_t>(j) * np;
                    for (int i = 0; i < n; ++i) {
                        // The tip is in state j in any hidden class.
                        float s = p[i * n + j];
                        for (int c = j + m; c < n; c += m) s += p[i * n + c];
                        row[i] = s;
                    }
                }
            }
            if (tip)
                for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(m) * np + i] = 1.0f;
            for (int j = 0; j < rowsPerCat; ++j)
                for (int i = n; i < np; ++i) rows[static_cast<std::size_t>(j) * np + i] = 0.0f;
        }
        out->tip = tip;
        out->cl = op.cl;
        out->tipState = op.tipState;
        out->table = table;
    }

    // The factors of one operand for the characters x0 .. x0 + S - 1 of
    // category k, lanes lane0 .. lane0 + CV W - 1.
    template <int CV, int S>
    QV_KERNEL_INLINE static void Factor(const Prepared& op, const Layout& d, int k, int lane0, int x0, V (&a)[S][CV]) {
        if (op.tip) {
            for (int s = 0; s < S; ++s) {
                uint32_t j = (static_cast<uint32_t>(op.tipState[x0 + s]) * d.magic) >> 20;
                if (j > static_cast<uint32_t>(d.m)) j = static_cast<uint32_t>(d.m);
                const CLFlt* row =
                    op.table + (static_cast<std::size_t>(k) * (d.m + 1) + j) * d.np + static_cast<std::size_t>(lane0);
#pragma GCC unroll 8
                for (int v = 0; v < CV; ++v) a[s][v] = Ops::Load(row + v * W);
            }
            return;
        }
        const CLFlt* c[S];
        for (int s = 0; s < S; ++s) {
            c[s] = op.cl + (static_cast<std::size_t>(x0 + s) * d.numCats + k) * d.n;
#pragma GCC unroll 8
            for (int v = 0; v < CV; ++v) a[s][v] = Ops::Zero();
        }
        const CLFlt* col = op.table + static_cast<std::size_t>(k) * d.n * d.np + static_cast<std::size_t>(lane0);
        for (int j = 0; j < d.n; ++j, col += d.np) {
            V cols[CV];
#pragma GCC unroll 8
            for (int v = 0; v < CV; ++v) cols[v] = Ops::Load(col + v * W);
#pragma GCC unroll 4
            for (int s = 0; s < S; ++s) {
                const V b = Ops::Set1(c[s][j]);
#pragma GCC unroll 8
                for (int v = 0; v < CV; ++v) a[s][v] = Ops::MulAdd(b, cols[v], a[s][v]);
            }
        }
    }

    template <int NumOps, int CV, int S>
    QV_KERNEL_INLINE static void Group(const Prepared* ops, const Layout& d, int k, int lane0, int x0, bool maskLast,
                                       Mask mask, CLFlt* out) {
        V r[S][CV];
        Factor<CV, S>(ops[0], d, k, lane0, x0, r);
#pragma GCC unroll 2
        for (int o = 1; o < NumOps; ++o) {
            V a[S][CV];
            Factor<CV, S>(ops[o], d, k, lane0, x0, a);
            for (int s = 0; s < S; ++s)
#pragma GCC unroll 8
                for (int v = 0; v < CV; ++v) r[s][v] = Ops::Mul(r[s][v], a[s][v]);
        }
        for (int s = 0; s < S; ++s) {
            CLFlt* dst =
                out + (static_cast<std::size_t>(x0 + s) * d.numCats + k) * d.n + static_cast<std::size_t>(lane0);
#pragma GCC unroll 8
            for (int v = 0; v < CV - 1; ++v) Ops::Store(dst + v * W, r[s][v]);
            if (maskLast)
                Ops::StoreMasked(dst + (CV - 1) * W, r[s][CV - 1], mask);
            else
                Ops::Store(dst + (CV - 1) * W, r[s][CV - 1]);
        }
    }

    // Characters of one block: every category of a block is computed before
    // the next block, so that the block's rows (all categories) are read from
    // memory once and stay in the second-level cache between categories.
    static constexpr int kCharsPerBlock = 64;

    // Category by category within each block of characters, so that the
    // columns of one category stay in the first-level cache while the
    // characters of the block stream past.
    template <int NumOps, int CV>
    static void RunChunk(const Prepared* ops, const Layout& d, int lane0, bool maskLast, Mask mask, CLFlt* out) {
        constexpr int S = CharsPerGroup(CV);
        constexpr int B = kCharsPerBlock / S * S;
        for (int x0 = 0; x0 < d.numChars; x0 += B) {
            const int end = d.numChars - x0 < B ? d.numChars : x0 + B;
            for (int k = 0; k < d.numCats; ++k) {
                int x = x0;
                for (; x + S <= end; x += S) Group<NumOps, CV, S>(ops, d, k, lane0, x, maskLast, mask, out);
                for (; x < end; ++x) Group<NumOps, CV, 1>(ops, d, k, lane0, x, maskLast, mask, out);
            }
        }
    }

    // ---- Rows of one vector (n <= W) ----
    //
    // A block of so few states fills one vector whatever the layout, so the
    // blocks go in memory order (category by category within a character)
    // and each is stored as a whole vector: its lanes beyond n land on the
    // blocks after it, which are stored later. Only the blocks whose vector
    // would reach past the end of the node are stored through the mask.
    // Each lane's sums and products are those of the chunked loops above.

    // The factors of one operand for the S blocks from block (x[0], k[0])
    // on, the first at offset `first` of the node; N is n when it is fixed
    // at compile time, else 0.
    template <int N, int S>
    QV_KERNEL_INLINE static void BlockFactors(const Prepared& op, const Layout& d, const int (&x)[S], const int (&k)[S],
                                              std::size_t first, V (&a)[S]) {
        const int n = N > 0 ? N : d.n;
        if (op.tip) {
#pragma GCC unroll 8
            for (int s = 0; s < S; ++s) {
                uint32_t j = (static_cast<uint32_t>(op.tipState[x[s]]) * d.magic) >> 20;
                if (j > static_cast<uint32_t>(d.m)) j = static_cast<uint32_t>(d.m);
                a[s] = Ops::Load(op.table + (static_cast<std::size_t>(k[s]) * (d.m + 1) + j) * d.np);
            }
            return;
        }
        const CLFlt* c = op.cl + first;
        const CLFlt* col[S];
#pragma GCC unroll 8
        for (int s = 0; s < S; ++s) {
            col[s] = op.table + static_cast<std::size_t>(k[s]) * n * d.np;
            a[s] = Ops::Zero();
        }
#pragma GCC unroll 8
        for (int j = 0; j < n; ++j) {
#pragma GCC unroll 8
            for (int s = 0; s < S; ++s) a[s] = Ops::MulAdd(Ops::Set1(c[s * n + j]), Ops::Load(col[s] + j * d.np), a[s]);
        }
    }

    template <int NumOps, int N, int S, bool Masked>
    QV_KERNEL_INLINE static void Blocks(const Prepared* ops, const Layout& d, std::size_t b0, int x0, int k0, Mask mask,
                                        CLFlt* out) {
        int x[S], k[S];
        x[0] = x0;
        k[0] = k0;
#pragma GCC unroll 8
        for (int s = 1; s < S; ++s) {
            const bool wrap = k[s - 1] + 1 == d.numCats;
            k[s] = wrap ? 0 : k[s - 1] + 1;
            x[s] = wrap ? x[s - 1] + 1 : x[s - 1];
        }
        const std::size_t first = b0 * static_cast<std::size_t>(N > 0 ? N : d.n);
        V r[S];
        BlockFactors<N, S>(ops[0], d, x, k, first, r);
#pragma GCC unroll 2
        for (int o = 1; o < NumOps; ++o) {
            V a[S];
            BlockFactors<N, S>(ops[o], d, x, k, first, a);
#pragma GCC unroll 8
            for (int s = 0; s < S; ++s) r[s] = Ops::Mul(r[s], a[s]);
        }
        CLFlt* dst = out + first;
#pragma GCC unroll 8
        for (int s = 0; s < S; ++s) {
            if constexpr (Masked)
                Ops::StoreMasked(dst + s * (N > 0 ? N : d.n), r[s], mask);
            else
                Ops::Store(dst + s * (N > 0 ? N : d.n), r[s]);
        }
    }

    template <int NumOps, int N>
    static void RunBlocks(const Prepared* ops, const Layout& d, Mask mask, CLFlt* out) {
        constexpr int S = CharsPerGroup(1);
        const std::size_t numBlocks = static_cast<std::size_t>(d.numChars) * d.numCats;
        const std::size_t size = numBlocks * static_cast<std::size_t>(d.n);
        // Blocks whose whole vector lies inside the node.
        const std::size_t whole = size >= static_cast<std::size_t>(W) ? (size - W) / d.n + 1 : 0;
        std::size_t b = 0;
        int x = 0, k = 0;
        const auto advance = [&](int count) {
            k += count;
            while (k >= d.numCats) {
                k -= d.numCats;
                ++x;
            }
        };
        for (; b + S <= whole; b += S, advance(S)) Blocks<NumOps, N, S, false>(ops, d, b, x, k, mask, out);
        for (; b < whole; ++b, advance(1)) Blocks<NumOps, N, 1, false>(ops, d, b, x, k, mask, out);
        for (; b < numBlocks; ++b, advance(1)) Blocks<NumOps, N, 1, true>(ops, d, b, x, k, mask, out);
    }

    // Rows of one vector, with the state counts of standard characters
    // fixed at compile time.
    template <int NumOps>
    static void RunSmall(const Prepared* ops, const Layout& d, Mask mask, CLFlt* out) {
        switch (d.n) {
            case 3: return RunBlocks<NumOps, 3>(ops, d, mask, out);
            case 5:
                if constexpr (W >= 5) return RunBlocks<NumOps, 5>(ops, d, mask, out);
                break;
            case 6:
                if constexpr (W >= 6) return RunBlocks<NumOps, 6>(ops, d, mask, out);
                break;
            case 7:
                if constexpr (W >= 7) return RunBlocks<NumOps, 7>(ops, d, mask, out);
                break;
            case 8:
                if constexpr (W >= 8) return RunBlocks<NumOps, 8>(ops, d, mask, out);
                break;
            default: break;
        }
        RunBlocks<NumOps, 0>(ops, d, mask, out);
    }

    template <int NumOps>
    static void CondLike(const GenOperand* in, const GenShape& shape, CLFlt* out) {
        if (shape.numChars <= 0 || shape.numCats <= 0 || shape.numStates <= 0) return;
        Layout d;
        d.n = shape.numStates;
        d.m = shape.numObsStates > 0 ? shape.numObsStates : shape.numStates;
        d.numCats = shape.numCats;
        d.numChars = shape.numChars;
        d.np = (d.n + W - 1) / W * W;
        d.magic = ((1u << 20) + static_cast<uint32_t>(d.n) - 1u) / static_cast<uint32_t>(d.n);
        Prepared ops[NumOps];
        for (int o = 0; o < NumOps; ++o) Prepare(in[o], d, o, &ops[o]);
        const int numVectors = d.np / W;
        const int tail = d.n - (d.np - W);  // lanes in use of the last vector
        const Mask mask = Ops::MakeMask(tail);
        if (numVectors == 1) return RunSmall<NumOps>(ops, d, mask, out);
        for (int v0 = 0; v0 < numVectors; v0 += kGenMaxChunk) {
            const int cv = numVectors - v0 < kGenMaxChunk ? numVectors - v0 : kGenMaxChunk;
            const bool maskLast = v0 + cv == numVectors && tail < W;
            const int lane0 = v0 * W;
            switch (cv) {
                case 1: RunChunk<NumOps, 1>(ops, d, lane0, maskLast, mask, out); break;
                case 2: RunChunk<NumOps, 2>(ops, d, lane0, maskLast, mask, out); break;
                case 3: RunChunk<NumOps, 3>(ops, d, lane0, maskLast, mask, out); break;
                case 4: RunChunk<NumOps, 4>(ops, d, lane0, maskLast, mask, out); break;
                case 5: RunChunk<NumOps, 5>(ops, d, lane0, maskLast, mask, out); break;
                case 6: RunChunk<NumOps, 6>(ops, d, lane0, maskLast, mask, out); break;
                case 7: RunChunk<NumOps, 7>(ops, d, lane0, maskLast, mask, out); break;
                default: RunChunk<NumOps, kGenMaxChunk>(ops, d, lane0, maskLast, mask, out); break;
            }
        }
    }

    static void CondLikeDown(const GenOperand& left, const GenOperand& right, const GenShape& shape, CLFlt* out) {
        if constexpr (HasNarrowOps<Ops>())
            if (shape.numStates <= Ops::kNarrowMaxStates)
                return GenKernels<typename Ops::Narrow>::CondLikeDown(left, right, shape, out);
        const GenOperand ops[2] = {left, right};
        CondLike<2>(ops, shape, out);
    }

    static void CondLikeRoot(const GenOperand& left, const GenOperand& right, const GenOperand& rootTip,
                             const GenShape& shape, CLFlt* out) {
        if constexpr (HasNarrowOps<Ops>())
            if (shape.numStates <= Ops::kNarrowMaxStates)
                return GenKernels<typename Ops::Narrow>::CondLikeRoot(left, right, rootTip, shape, out);
        const GenOperand ops[3] = {left, right, rootTip};
        CondLike<3>(ops, shape, out);
    }

    static void CondLikeScale(CLFlt* cl, int numChars, int charSize, CLFlt* nodeScaler, CLFlt* treeScaler) {
        Rescale<Ops>::template Pass<false>(cl, numChars, charSize, nodeScaler, treeScaler);
    }

    static void CondLikeScaleVectorLog(CLFlt* cl, int numChars, int charSize, CLFlt* nodeScaler, CLFlt* treeScaler) {
        Rescale<Ops>::template Pass<Ops::kVectorLog>(cl, numChars, charSize, nodeScaler, treeScaler);
    }

    static constexpr GenKernelTable Table(const char* name) {
        // Each entry leaves the vector state clean (kernel_entries_impl.h).
        return GenKernelTable{name,
                              &CleanExit<&CondLikeDown>::Call,
                              &CleanExit<&CondLikeRoot>::Call,
                              &CleanExit<&CondLikeScale>::Call,
                              &GenSiteLikelihood,
                              &CleanExit<&CondLikeScaleVectorLog>::Call};
    }
};

}  // namespace
}  // namespace qv

// The rescaling of conditional likelihoods, written once for every kernel
// family and vector width (Ops, vector_ops.h).
//
// A character's values are divided by their largest value M, and its node
// scaler becomes log M: 0 when M is 0 (every value underflowed; the values
// stay 0), M itself when M is infinite (the values then become 0 or not
// numbers), so that the state is refused later. A value that is not a
// number is never M: the scalar comparisons pass over it, and the vector
// maxima keep or drop it as the order of their operands falls (they return
// the second operand when one is not a number); a maximum that comes out
// not a number counts as 0 (Char, CharInRegisters: M is 0, no division;
// CharsInVector: scaler 0, the values divided by the smallest subnormal).
// Either way the value that is not a number stays in its place and the
// scaler stays finite, so the character's likelihood stays not a number and
// the state is refused later.
// For numbers, the largest value is the same whichever way the values are
// visited, and the division is the same in a vector as alone, so each path
// below gives the same bits as any other; only the logarithm depends on the
// variant (logf, or vector_logf.h W at a time).
#pragma once

#include "include/qv_types.h"
#include "likelihood/kernels/vector_logf.h"
#include "likelihood/kernels/vector_ops.h"

#include <math.h>

namespace qv {
namespace {

template <class Ops>
struct Rescale {
    using V = typename Ops::V;
    static constexpr int W = Ops::W;

    // One character of `size` values: returns M (0 when no value is above
    // 0) after dividing the values by it. A character shorter than a vector
    // goes through the narrow vectors where the variant has them, else one
    // value at a time. Where W does not divide size, the last W values are
    // one more vector, overlapping the one before: the largest value does
    // not mind, and they are divided from their first copy, read before any
    // store, so each value is divided once.
    QV_KERNEL_INLINE static float Char(CLFlt* c, int size) {
        if constexpr (requires { typename Ops::Narrow; })
            if (size < W) return Rescale<typename Ops::Narrow>::Char(c, size);
        if (size < W) {
            float big = 0.0f;
            for (int i = 0; i < size; ++i)
                if (c[i] > big) big = c[i];
            if (big > 0.0f)
                for (int i = 0; i < size; ++i) c[i] /= big;
            return big;
        }
        const int vecEnd = size - size % W;
        V m = Ops::Load(c);
        for (int i = W; i < vecEnd; i += W) m = Ops::Max(m, Ops::Load(c + i));
        const bool ragged = vecEnd < size;
        const V last = ragged ? Ops::Load(c + size - W) : m;
        if (ragged) m = Ops::Max(m, last);
        float big = Ops::HMax(m);
        if (!(big > 0.0f)) big = 0.0f;
        if (big > 0.0f) {
            const V divisor = Ops::Set1(big);
            for (int i = 0; i < vecEnd; i += W) Ops::Store(c + i, Ops::Div(Ops::Load(c + i), divisor));
            if (ragged) Ops::Store(c + size - W, Ops::Div(last, divisor));
        }
        return big;
    }

    // The character of `Vecs` whole vectors held in r: M of its values, by
    // which they are divided.
    template <int Vecs>
    QV_KERNEL_INLINE static float CharInRegisters(V (&r)[Vecs]) {
        V m = r[0];
        for (int p = 1; p < Vecs; ++p) m = Ops::Max(m, r[p]);
        float big = Ops::HMax(m);
        if (!(big > 0.0f)) big = 0.0f;
        if (big > 0.0f) {
            const V divisor = Ops::Set1(big);
            for (int p = 0; p < Vecs; ++p) r[p] = Ops::Div(r[p], divisor);
        }
        return big;
    }

    // One vector of W / Span whole characters of Span values (a power of two,
    // at most W): each character's largest value is formed across its lanes,
    // the values are divided by it and the maxima go to maxima[0 ..].
    template <int Span>
    QV_KERNEL_INLINE static V CharsInVector(V x, CLFlt* maxima) {
        // Dividing 0 by the smallest subnormal instead of 0 keeps an
        // underflowed character at 0.
        const V floor = Ops::Set1(1.4e-45f);
        V m = Ops::Max(x, Ops::template SwapBlocks<1>(x));
        if constexpr (Span >= 4) m = Ops::Max(m, Ops::template SwapBlocks<2>(m));
        if constexpr (Span >= 8) m = Ops::Max(m, Ops::template SwapBlocks<4>(m));
        if constexpr (Span >= 16) m = Ops::Max(m, Ops::template SwapBlocks<8>(m));
        static_assert(Span >= 2 && Span <= W, "whole characters of a vector");
        alignas(64) float lanes[W];
        Ops::Store(lanes, m);
        for (int q = 0; q < W / Span; ++q) maxima[q] = lanes[Span * q];
        return Ops::Div(x, Ops::Max(m, floor));
    }

    // The maxima of the first numChars characters of cl, characters of Span
    // values each, W / Span to a vector; returns the characters done.
    template <int Span>
    static int WholeVectors(CLFlt* cl, int numChars, CLFlt* maxima) {
        constexpr int perVector = W / Span;
        const int numVectors = numChars / perVector;
        for (int v = 0; v < numVectors; ++v) {
            CLFlt* c = cl + static_cast<long long>(v) * W;
            Ops::Store(c, CharsInVector<Span>(Ops::Load(c), maxima + v * perVector));
        }
        return numVectors * perVector;
    }

    // Whether characters of charSize values go W / charSize to a vector.
    static constexpr bool SharesVectors(int charSize) { return charSize >= 2 && charSize < W && W % charSize == 0; }

    // maxima[x] = M of character x, x from first on, after dividing its
    // values by it.
    static void Maxima(CLFlt* cl, int first, int numChars, int charSize, CLFlt* maxima) {
        int x = first;
        if (x == 0 && SharesVectors(charSize)) {
            if (charSize == 2) x = WholeVectors<2>(cl, numChars, maxima);
            if constexpr (W >= 8)
                if (charSize == 4) x = WholeVectors<4>(cl, numChars, maxima);
            if constexpr (W >= 16)
                if (charSize == 8) x = WholeVectors<8>(cl, numChars, maxima);
        }
        for (; x < numChars; ++x) maxima[x] = Char(cl + static_cast<long long>(x) * charSize, charSize);
    }

    // The maxima in nodeScaler become their logarithms; each is added to
    // the tree scaler when treeScaler is not null, after the node's previous
    // scaler oldScaler[x] (when not null) has been subtracted from it.
    // VectorLog: W at a time, else with logf.
    template <bool VectorLog>
    static void Logs(CLFlt* nodeScaler, CLFlt* treeScaler, int numChars, const CLFlt* oldScaler = nullptr) {
        if constexpr (VectorLog) {
            const auto at = [](auto* p, int x) { return p != nullptr ? p + x : nullptr; };
            int x = 0;
            for (; x + W <= numChars; x += W)
                LogScalersBlock<W>(nodeScaler + x, at(treeScaler, x), W, at(oldScaler, x));
            if (x < numChars) LogScalersBlock<W>(nodeScaler + x, at(treeScaler, x), numChars - x, at(oldScaler, x));
        } else {
            for (int x = 0; x < numChars; ++x) {
                const float m = nodeScaler[x];
                const float s = m > 0.0f ? (m <= kLargestFloat ? logf(m) : m) : 0.0f;
                nodeScaler[x] = s;
                if (treeScaler != nullptr) {
                    if (oldScaler != nullptr) treeScaler[x] -= oldScaler[x];
                    treeScaler[x] += s;
                }
            }
        }
    }

    // The whole pass over a node: every character of charSize values
    // rescaled, nodeScaler[x] = log M and treeScaler[x] += nodeScaler[x].
    template <bool VectorLog>
    static void Pass(CLFlt* cl, int numChars, int charSize, CLFlt* nodeScaler, CLFlt* treeScaler) {
        Maxima(cl, 0, numChars, charSize, nodeScaler);
        Logs<VectorLog>(nodeScaler, treeScaler, numChars);
    }
};

}  // namespace
}  // namespace qv

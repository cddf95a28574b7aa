// The vector operations (vector_ops.h) on 128-bit SSE2 vectors, part of
// every x86-64 processor; a multiply-add is a multiply and an add. For units
// compiled with -msse2 (*_sse2.cpp).
#pragma once

#include "likelihood/kernels/vector_ops.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace qv {
namespace {

// Wraps SSE2 intrinsics on one group of four floats, so a permutation of a group is a shuffle of
// the whole register with itself. Loads and stores accept unaligned pointers. The mask is a plain
// lane count, made by MakeMask and used up by StoreMasked, which goes through a small array.
struct Sse2Ops {
    using V = __m128;
    using Mask = int;  // lanes to store
    static constexpr bool kCompiled = true;
    static constexpr const char* kName = "sse2";
    static constexpr int W = 4;
    static constexpr int kRegisters = 16;
    static constexpr bool kVectorLog = true;

    QV_KERNEL_INLINE static V Load(const float* p) { return _mm_loadu_ps(p); }
    QV_KERNEL_INLINE static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    QV_KERNEL_INLINE static V Set1(float a) { return _mm_set1_ps(a); }
    QV_KERNEL_INLINE static V Zero() { return _mm_setzero_ps(); }
    QV_KERNEL_INLINE static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    QV_KERNEL_INLINE static V Div(V a, V b) { return _mm_div_ps(a, b); }
    QV_KERNEL_INLINE static V Max(V a, V b) { return _mm_max_ps(a, b); }
    QV_KERNEL_INLINE static float HMax(V v) {
        // Folds the vector onto itself: 0x4E swaps the two halves, then 0xB1 swaps neighbours, so
        // after two steps lane 0 holds the maximum of all four.
        V m = _mm_max_ps(v, _mm_shuffle_ps(v, v, 0x4E));
        m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 0xB1));
        return _mm_cvtss_f32(m);
    }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return _mm_shuffle_ps(v, v, Imm);
    }
    template <int Lanes>
    QV_KERNEL_INLINE static V SwapBlocks(V v) {
        static_assert(Lanes == 1 || Lanes == 2, "blocks of one or two lanes");
        return _mm_shuffle_ps(v, v, Lanes == 1 ? 0xB1 : 0x4E);
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) { return _mm_loadu_ps(p[0]); }
    QV_KERNEL_INLINE static Mask MakeMask(int count) { return count; }
    QV_KERNEL_INLINE static void StoreMasked(float* p, V v, Mask count) {
        // The aligned store requires a 16-byte boundary. Copying lane by lane from here leaves the
        // floats from p[count] on untouched; count must be at most 4.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        for (int i = 0; i < count; ++i) p[i] = lanes[i];
    }
};

}  // namespace
}  // namespace qv

#else

namespace qv {
namespace {
// With kCompiled false, VariantTable returns null without instantiating a kernel family, so no
// other member is needed.
struct Sse2Ops {
    static constexpr bool kCompiled = false;
};
}  // namespace
}  // namespace qv

#endif

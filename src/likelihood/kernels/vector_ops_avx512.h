// The vector operations (vector_ops.h) on 512-bit AVX-512 vectors with
// fused multiply-add, and for short rows of states (up to 24) 256-bit
// vectors with the 32 registers of AVX-512VL, which waste fewer lanes on
// padding (20 states fill three of eight lanes but only two of sixteen) and
// keep more characters in flight. For units compiled with -mavx512f
// -mavx512vl -mfma (*_avx512.cpp).
#pragma once

#include "likelihood/kernels/vector_ops.h"
#include "likelihood/kernels/vector_ops_avx2.h"

#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__FMA__)

#include <immintrin.h>

namespace qv {
namespace {

// Eight lanes in 32 registers, partial vectors stored with a mask register.
struct Avx512VlMaskedStore {
    using Mask = __mmask8;
    QV_KERNEL_INLINE static Mask Make(int count) {
        return static_cast<__mmask8>(count >= 8 ? 0xFFu : (1u << count) - 1u);
    }
    QV_KERNEL_INLINE static void Store(float* p, __m256 v, Mask mask) { _mm256_mask_storeu_ps(p, mask, v); }
};

// The intrinsics that take an undefined source vector are avoided: their
// masked forms with a full mask compile to the same instructions.
struct Avx512Ops {
    using V = __m512;
    using Mask = __mmask16;
    using Narrow = Ops256<32, Avx512VlMaskedStore>;
    static constexpr bool kCompiled = true;
    static constexpr const char* kName = "avx512";
    static constexpr int W = 16;
    static constexpr int kRegisters = 32;
    static constexpr int kNarrowMaxStates = 24;
    static constexpr bool kVectorLog = true;
    static constexpr __mmask16 kAll = 0xFFFF;

    QV_KERNEL_INLINE static V Load(const float* p) { return _mm512_loadu_ps(p); }
    QV_KERNEL_INLINE static void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
    QV_KERNEL_INLINE static V Set1(float a) { return _mm512_set1_ps(a); }
    QV_KERNEL_INLINE static V Zero() { return _mm512_setzero_ps(); }
    QV_KERNEL_INLINE static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    QV_KERNEL_INLINE static V Div(V a, V b) { return _mm512_div_ps(a, b); }
    QV_KERNEL_INLINE static V Max(V a, V b) { return _mm512_mask_max_ps(a, kAll, a, b); }
    QV_KERNEL_INLINE static float HMax(V v) {
        __m128 m = _mm512_mask_extractf32x4_ps(_mm_setzero_ps(), 0xF, v, 0);
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 1));
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 2));
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 3));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0x4E));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0xB1));
        return _mm_cvtss_f32(m);
    }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return _mm512_mask_permute_ps(v, kAll, v, Imm);
    }
    template <int Lanes>
    QV_KERNEL_INLINE static V SwapBlocks(V v) {
        static_assert(Lanes == 1 || Lanes == 2 || Lanes == 4 || Lanes == 8, "blocks of 1, 2, 4 or 8 lanes");
        if constexpr (Lanes >= 4)
            return _mm512_mask_shuffle_f32x4(v, kAll, v, v, Lanes == 4 ? 0xB1 : 0x4E);
        else
            return _mm512_mask_permute_ps(v, kAll, v, Lanes == 1 ? 0xB1 : 0x4E);
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) {
        V r = _mm512_zextps128_ps512(_mm_loadu_ps(p[0]));
        r = _mm512_insertf32x4(r, _mm_loadu_ps(p[1]), 1);
        r = _mm512_insertf32x4(r, _mm_loadu_ps(p[2]), 2);
        return _mm512_insertf32x4(r, _mm_loadu_ps(p[3]), 3);
    }
    QV_KERNEL_INLINE static Mask MakeMask(int count) {
        return static_cast<__mmask16>(count >= 16 ? 0xFFFFu : (1u << count) - 1u);
    }
    QV_KERNEL_INLINE static void StoreMasked(float* p, V v, Mask mask) { _mm512_mask_storeu_ps(p, mask, v); }
};

}  // namespace
}  // namespace qv

#else

namespace qv {
namespace {
struct Avx512Ops {
    static constexpr bool kCompiled = false;
};
}  // namespace
}  // namespace qv

#endif

// The vector operations (vector_ops.h) on 256-bit vectors with fused
// multiply-add: Ops256, shared by the AVX2 kernels (16 registers, partial
// vectors stored through a mask of lanes) and the narrow AVX-512 kernels (32
// registers, vector_ops_avx512.h), which differ in the number of registers
// and in how a partial vector is stored: MaskedStore gives its Mask type,
// Make(count) and Store(p, v, mask). For units compiled with -mavx2 -mfma
// (*_avx2.cpp) or for AVX-512.
#pragma once

#include "likelihood/kernels/vector_ops.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace qv {
namespace {

template <int Registers, class MaskedStore>
struct Ops256 {
    using V = __m256;
    using Mask = typename MaskedStore::Mask;
    static constexpr bool kCompiled = true;
    static constexpr int W = 8;
    static constexpr int kRegisters = Registers;
    static constexpr bool kVectorLog = true;

    QV_KERNEL_INLINE static V Load(const float* p) { return _mm256_loadu_ps(p); }
    QV_KERNEL_INLINE static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    QV_KERNEL_INLINE static V Set1(float a) { return _mm256_set1_ps(a); }
    QV_KERNEL_INLINE static V Zero() { return _mm256_setzero_ps(); }
    QV_KERNEL_INLINE static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    QV_KERNEL_INLINE static V Div(V a, V b) { return _mm256_div_ps(a, b); }
    QV_KERNEL_INLINE static V Max(V a, V b) { return _mm256_max_ps(a, b); }
    QV_KERNEL_INLINE static float HMax(V v) {
        __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0x4E));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0xB1));
        return _mm_cvtss_f32(m);
    }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return _mm256_permute_ps(v, Imm);
    }
    template <int Lanes>
    QV_KERNEL_INLINE static V SwapBlocks(V v) {
        static_assert(Lanes == 1 || Lanes == 2 || Lanes == 4, "blocks of one, two or four lanes");
        if constexpr (Lanes == 4)
            return _mm256_permute2f128_ps(v, v, 0x01);
        else
            return _mm256_permute_ps(v, Lanes == 1 ? 0xB1 : 0x4E);
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p[0])), _mm_loadu_ps(p[1]), 1);
    }
    QV_KERNEL_INLINE static Mask MakeMask(int count) { return MaskedStore::Make(count); }
    QV_KERNEL_INLINE static void StoreMasked(float* p, V v, Mask mask) { MaskedStore::Store(p, v, mask); }
};

// A partial vector is stored through a mask of lanes.
struct Avx2MaskedStore {
    using Mask = __m256i;
    QV_KERNEL_INLINE static Mask Make(int count) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    QV_KERNEL_INLINE static void Store(float* p, __m256 v, Mask mask) { _mm256_maskstore_ps(p, mask, v); }
};

struct Avx2Ops : Ops256<16, Avx2MaskedStore> {
    static constexpr const char* kName = "avx2";
};

}  // namespace
}  // namespace qv

#else

namespace qv {
namespace {
struct Avx2Ops {
    static constexpr bool kCompiled = false;
};
}  // namespace
}  // namespace qv

#endif

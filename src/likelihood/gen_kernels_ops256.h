// The 256-bit vector operations of the n-state kernels, shared by the AVX2
// kernels and the narrow AVX-512 kernels. They differ in the number of
// registers and in how a partial vector is stored, which MaskedStore
// provides: its Mask type, Make(count) and Store(p, v, mask).
//
// Include after gen_kernels_impl.h, in a unit compiled for AVX2 or AVX-512
// (internal linkage, as everything there).
#pragma once

#include "likelihood/gen_kernels_impl.h"

namespace qv {
namespace {

template <int Registers, class MaskedStore>
struct GenOps256 {
    using V = __m256;
    using Mask = typename MaskedStore::Mask;
    static constexpr int W = 8;
    static constexpr int kRegisters = Registers;

    QV_GEN_INLINE static V Load(const float* p) { return _mm256_loadu_ps(p); }
    QV_GEN_INLINE static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    QV_GEN_INLINE static V Set1(float a) { return _mm256_set1_ps(a); }
    QV_GEN_INLINE static V Zero() { return _mm256_setzero_ps(); }
    QV_GEN_INLINE static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    QV_GEN_INLINE static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    QV_GEN_INLINE static V Div(V a, V b) { return _mm256_div_ps(a, b); }
    QV_GEN_INLINE static V Max(V a, V b) { return _mm256_max_ps(a, b); }
    QV_GEN_INLINE static float HMax(V v) {
        __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0x4E));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0xB1));
        return _mm_cvtss_f32(m);
    }
    QV_GEN_INLINE static Mask MakeMask(int count) { return MaskedStore::Make(count); }
    QV_GEN_INLINE static void StoreMasked(float* p, V v, Mask mask) { MaskedStore::Store(p, v, mask); }
};

}  // namespace
}  // namespace qv

// The four-state kernels on 512-bit AVX-512 vectors: four groups of four
// states per vector, so one character with four rate categories fills one
// vector. Compiled with -mavx512f -mavx512vl -mfma (as every AVX-512 file).
#include "likelihood/nuc4_kernels.h"

#if defined(__AVX512F__) && defined(__FMA__)

#include "likelihood/nuc4_kernels_impl.h"

#include <immintrin.h>

namespace qv {
namespace {

// The intrinsics that take an undefined source vector are avoided: their
// masked forms with a full mask compile to the same instructions.
struct Avx512Ops {
    using V = __m512;
    static constexpr int W = 16;
    static constexpr __mmask16 kAll = 0xFFFF;
    static constexpr bool kVectorLog = true;

    QV_KERNEL_INLINE static V Load(const float* p) { return _mm512_loadu_ps(p); }
    QV_KERNEL_INLINE static void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
    QV_KERNEL_INLINE static V Set1(float a) { return _mm512_set1_ps(a); }
    QV_KERNEL_INLINE static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    QV_KERNEL_INLINE static V Div(V a, V b) { return _mm512_div_ps(a, b); }
    QV_KERNEL_INLINE static V Max(V a, V b) { return _mm512_mask_max_ps(a, kAll, a, b); }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return _mm512_mask_permute_ps(v, kAll, v, Imm);
    }
    // Groups 0 and 1, and 2 and 3, change places.
    QV_KERNEL_INLINE static V SwapGroupPairs(V v) { return _mm512_mask_shuffle_f32x4(v, kAll, v, v, 0xB1); }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) {
        V r = _mm512_zextps128_ps512(_mm_loadu_ps(p[0]));
        r = _mm512_insertf32x4(r, _mm_loadu_ps(p[1]), 1);
        r = _mm512_insertf32x4(r, _mm_loadu_ps(p[2]), 2);
        return _mm512_insertf32x4(r, _mm_loadu_ps(p[3]), 3);
    }
    QV_KERNEL_INLINE static float HMax(V v) {
        __m128 m = _mm512_mask_extractf32x4_ps(_mm_setzero_ps(), 0xF, v, 0);
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 1));
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 2));
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 3));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0x4E));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0xB1));
        return _mm_cvtss_f32(m);
    }
};

constexpr Nuc4KernelTable kAvx512Table = Nuc4Kernels<Avx512Ops>::Table("avx512");

}  // namespace

const Nuc4KernelTable* Nuc4KernelsAvx512() { return &kAvx512Table; }

}  // namespace qv

#else

namespace qv {
const Nuc4KernelTable* Nuc4KernelsAvx512() { return nullptr; }
}  // namespace qv

#endif

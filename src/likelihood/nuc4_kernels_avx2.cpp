// The four-state kernels on 256-bit AVX2 vectors with fused multiply-add:
// two groups of four states per vector. Compiled with -mavx2 -mfma.
#include "likelihood/nuc4_kernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include "likelihood/nuc4_kernels_impl.h"

#include <immintrin.h>

namespace qv {
namespace {

// Supplies the four-state kernel template with eight-lane operations, from which the table of AVX2
// kernels is built as a constant. Callers reach it through the accessor at the end, which gives
// null when the unit is compiled without AVX2 and FMA.
struct Avx2Ops {
    using V = __m256;
    static constexpr int W = 8;
    static constexpr bool kVectorLog = true;

    QV_KERNEL_INLINE static V Load(const float* p) { return _mm256_loadu_ps(p); }
    QV_KERNEL_INLINE static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    QV_KERNEL_INLINE static V Set1(float a) { return _mm256_set1_ps(a); }
    QV_KERNEL_INLINE static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    // The fused form rounds once, so last digits can differ from a separate multiply and add.
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    QV_KERNEL_INLINE static V Div(V a, V b) { return _mm256_div_ps(a, b); }
    QV_KERNEL_INLINE static V Max(V a, V b) { return _mm256_max_ps(a, b); }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return _mm256_permute_ps(v, Imm);
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) {
        // The cast leaves the upper half undefined; inserting p[1] there defines it.
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p[0])), _mm_loadu_ps(p[1]), 1);
    }
    QV_KERNEL_INLINE static float HMax(V v) {
        // The halves are folded together first, then pairs of lanes (0x4E), then neighbours
        // (0xB1), which brings the maximum of eight lanes into lane 0.
        __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0x4E));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0xB1));
        return _mm_cvtss_f32(m);
    }
};

constexpr Nuc4KernelTable kAvx2Table = Nuc4Kernels<Avx2Ops>::Table("avx2");

}  // namespace

const Nuc4KernelTable* Nuc4KernelsAvx2() { return &kAvx2Table; }

}  // namespace qv

#else

namespace qv {
const Nuc4KernelTable* Nuc4KernelsAvx2() { return nullptr; }
}  // namespace qv

#endif

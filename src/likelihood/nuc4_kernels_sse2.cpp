// The four-state kernels on 128-bit SSE2 vectors: one rate category of one
// character per vector. Compiled with -msse2.
#include "likelihood/nuc4_kernels.h"

#if defined(__SSE2__)

#include "likelihood/nuc4_kernels_impl.h"

#include <emmintrin.h>

namespace qv {
namespace {

// Supplies the four-state kernel template with four-lane operations, from which a constant table
// of kernels is built. The accessor returns its address, or null when the unit is compiled without
// SSE2, so a caller must test the pointer before using the table.
struct Sse2Ops {
    using V = __m128;
    static constexpr int W = 4;
    static constexpr bool kVectorLog = true;

    QV_KERNEL_INLINE static V Load(const float* p) { return _mm_loadu_ps(p); }
    QV_KERNEL_INLINE static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    QV_KERNEL_INLINE static V Set1(float a) { return _mm_set1_ps(a); }
    QV_KERNEL_INLINE static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    // Rounds twice, after the product and after the sum.
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    QV_KERNEL_INLINE static V Div(V a, V b) { return _mm_div_ps(a, b); }
    QV_KERNEL_INLINE static V Max(V a, V b) { return _mm_max_ps(a, b); }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return _mm_shuffle_ps(v, v, Imm);
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) { return _mm_loadu_ps(p[0]); }
    QV_KERNEL_INLINE static float HMax(V v) {
        // Swapping halves and then neighbours reduces four lanes to one: 1, 7, 3, 2 becomes 3, 7,
        // 3, 7 and then 7 in every lane.
        V m = _mm_max_ps(v, _mm_shuffle_ps(v, v, 0x4E));
        m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 0xB1));
        return _mm_cvtss_f32(m);
    }
};

constexpr Nuc4KernelTable kSse2Table = Nuc4Kernels<Sse2Ops>::Table("sse2");

}  // namespace

const Nuc4KernelTable* Nuc4KernelsSse2() { return &kSse2Table; }

}  // namespace qv

#else

namespace qv {
const Nuc4KernelTable* Nuc4KernelsSse2() { return nullptr; }
}  // namespace qv

#endif

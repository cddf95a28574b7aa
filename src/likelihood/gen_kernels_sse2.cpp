// The n-state kernels on 128-bit SSE2 vectors (four states per vector),
// part of every x86-64 processor. Compiled with -msse2.
#include "likelihood/gen_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>
#include <math.h>
#include <stdint.h>

#include "likelihood/gen_kernels_impl.h"

namespace qv {
namespace {

// Gives the GenKernels template its four-lane arithmetic, from which the constant table "sse2" is
// built at compile time. The variant registry reaches that table through the accessor at the end,
// which returns null in a build without SSE2, so the result has to be tested before use.
struct Sse2Ops {
    using V = __m128;
    using Mask = int;  // lanes to store
    static constexpr int W = 4;
    static constexpr int kRegisters = 16;

    QV_GEN_INLINE static V Load(const float* p) { return _mm_loadu_ps(p); }
    QV_GEN_INLINE static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    QV_GEN_INLINE static V Set1(float a) { return _mm_set1_ps(a); }
    QV_GEN_INLINE static V Zero() { return _mm_setzero_ps(); }
    QV_GEN_INLINE static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    QV_GEN_INLINE static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    QV_GEN_INLINE static V Div(V a, V b) { return _mm_div_ps(a, b); }
    QV_GEN_INLINE static V Max(V a, V b) { return _mm_max_ps(a, b); }
    QV_GEN_INLINE static float HMax(V v) {
        // 0x4E swaps the two halves and 0xB1 the neighbours: (1, 5, 2, 3) becomes (2, 5, 2, 5),
        // then 5 in every lane.
        V m = _mm_max_ps(v, _mm_shuffle_ps(v, v, 0x4E));
        m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 0xB1));
        return _mm_cvtss_f32(m);
    }
    QV_GEN_INLINE static Mask MakeMask(int count) { return count; }
    QV_GEN_INLINE static void StoreMasked(float* p, V v, Mask count) {
        // Only the first count floats at p are written, so a partial vector leaves the memory
        // after it untouched.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        for (int i = 0; i < count; ++i) p[i] = lanes[i];
    }
};

constexpr GenKernelTable kSse2Table = GenKernels<Sse2Ops>::Table("sse2", &GenSiteLikelihood);

}  // namespace

const GenKernelTable* GenKernelsSse2() { return &kSse2Table; }

}  // namespace qv

#else

namespace qv {
const GenKernelTable* GenKernelsSse2() { return nullptr; }
}  // namespace qv

#endif

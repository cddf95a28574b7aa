// The binary kernels on 128-bit SSE2 vectors (two pairs of states per
// vector), part of every x86-64 processor. Compiled with -msse2.
#include "likelihood/bin_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "likelihood/bin_kernels_impl.h"

namespace qv {
namespace {

struct Sse2Ops {
    using V = __m128;
    static constexpr int W = 4;

    QV_BIN_INLINE static V Load(const float* p) { return _mm_loadu_ps(p); }
    QV_BIN_INLINE static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    QV_BIN_INLINE static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    QV_BIN_INLINE static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    QV_BIN_INLINE static V SwapPairs(V v) { return _mm_shuffle_ps(v, v, 0xB1); }
};

constexpr BinKernelTable kSse2Table = BinKernels<Sse2Ops>::Table("sse2");

}  // namespace

const BinKernelTable* BinKernelsSse2() { return &kSse2Table; }

}  // namespace qv

#else

namespace qv {
const BinKernelTable* BinKernelsSse2() { return nullptr; }
}  // namespace qv

#endif

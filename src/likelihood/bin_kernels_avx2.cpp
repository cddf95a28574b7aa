// The binary kernels on 256-bit AVX2 vectors with fused multiply-add (four
// pairs of states per vector). Compiled with -mavx2 -mfma; everything here
// has internal linkage and is reached only after the kernel registry has
// asked the processor (kernel_dispatch.cpp).
#include "likelihood/bin_kernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include "likelihood/bin_kernels_impl.h"

namespace qv {
namespace {

struct Avx2Ops {
    using V = __m256;
    static constexpr int W = 8;

    QV_BIN_INLINE static V Load(const float* p) { return _mm256_loadu_ps(p); }
    QV_BIN_INLINE static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    QV_BIN_INLINE static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    QV_BIN_INLINE static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    QV_BIN_INLINE static V SwapPairs(V v) { return _mm256_permute_ps(v, 0xB1); }
};

constexpr BinKernelTable kAvx2Table = BinKernels<Avx2Ops>::Table("avx2");

}  // namespace

const BinKernelTable* BinKernelsAvx2() { return &kAvx2Table; }

}  // namespace qv

#else

namespace qv {
const BinKernelTable* BinKernelsAvx2() { return nullptr; }
}  // namespace qv

#endif

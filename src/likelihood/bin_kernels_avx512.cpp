// The binary kernels on 512-bit AVX-512 vectors with fused multiply-add
// (eight pairs of states per vector). Compiled with -mavx512f -mavx512vl
// -mfma; everything here has internal linkage and is reached only after the
// kernel registry has asked the processor (kernel_dispatch.cpp).
#include "likelihood/bin_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__FMA__)

#include <immintrin.h>

#include "likelihood/bin_kernels_impl.h"

namespace qv {
namespace {

// The intrinsics that take an undefined source vector are avoided: their
// masked forms with a full mask compile to the same instructions.
struct Avx512Ops {
    using V = __m512;
    static constexpr int W = 16;
    static constexpr __mmask16 kAll = 0xFFFF;

    QV_BIN_INLINE static V Load(const float* p) { return _mm512_loadu_ps(p); }
    QV_BIN_INLINE static void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
    QV_BIN_INLINE static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
    QV_BIN_INLINE static V MulAdd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    QV_BIN_INLINE static V SwapPairs(V v) { return _mm512_mask_permute_ps(v, kAll, v, 0xB1); }
};

constexpr BinKernelTable kAvx512Table = BinKernels<Avx512Ops>::Table("avx512");

}  // namespace

const BinKernelTable* BinKernelsAvx512() { return &kAvx512Table; }

}  // namespace qv

#else

namespace qv {
const BinKernelTable* BinKernelsAvx512() { return nullptr; }
}  // namespace qv

#endif

// The n-state kernels on 256-bit AVX2 vectors with fused multiply-add
// (eight states per vector). Compiled with -mavx2 -mfma; everything here has
// internal linkage and is reached only after the kernel registry has asked
// the processor (kernel_dispatch.cpp).
#include "likelihood/gen_kernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>
#include <math.h>
#include <stdint.h>

#include "likelihood/gen_kernels_impl.h"
#include "likelihood/gen_kernels_ops256.h"

namespace qv {
namespace {

// A partial vector is stored through a mask of lanes.
struct Avx2MaskedStore {
    using Mask = __m256i;
    QV_GEN_INLINE static Mask Make(int count) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    QV_GEN_INLINE static void Store(float* p, __m256 v, Mask mask) { _mm256_maskstore_ps(p, mask, v); }
};

using Avx2Ops = GenOps256<16, Avx2MaskedStore>;

constexpr GenKernelTable kAvx2Table = GenKernels<Avx2Ops>::Table("avx2", &GenSiteLikelihood);

}  // namespace

const GenKernelTable* GenKernelsAvx2() { return &kAvx2Table; }

}  // namespace qv

#else

namespace qv {
const GenKernelTable* GenKernelsAvx2() { return nullptr; }
}  // namespace qv

#endif

// The n-state kernels with AVX-512: 512-bit vectors (sixteen states per
// vector) for larger state counts, and for up to 24 states 256-bit vectors
// with the 32 registers of AVX-512VL, which waste fewer lanes on padding
// (20 states fill three of eight lanes but only two of sixteen) and keep
// more characters in flight. Compiled with -mavx512f -mavx512vl -mfma;
// everything here has internal linkage and is reached only after the kernel
// registry has asked the processor (kernel_dispatch.cpp); nothing in it runs
// at start-up.
#include "likelihood/gen_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__FMA__)

#include <immintrin.h>
#include <math.h>
#include <stdint.h>

#include "likelihood/gen_kernels_impl.h"
#include "likelihood/gen_kernels_ops256.h"

namespace qv {
namespace {

// The intrinsics that take an undefined source vector are avoided: their
// masked forms with a full mask compile to the same instructions.
struct Avx512Ops {
    using V = __m512;
    using Mask = __mmask16;
    static constexpr int W = 16;
    static constexpr int kRegisters = 32;
    static constexpr __mmask16 kAll = 0xFFFF;

    QV_GEN_INLINE static V Load(const float* p) { return _mm512_loadu_ps(p); }
    QV_GEN_INLINE static void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
    QV_GEN_INLINE static V Set1(float a) { return _mm512_set1_ps(a); }
    QV_GEN_INLINE static V Zero() { return _mm512_setzero_ps(); }
    QV_GEN_INLINE static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
    QV_GEN_INLINE static V MulAdd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    QV_GEN_INLINE static V Div(V a, V b) { return _mm512_div_ps(a, b); }
    QV_GEN_INLINE static V Max(V a, V b) { return _mm512_mask_max_ps(a, kAll, a, b); }
    QV_GEN_INLINE static float HMax(V v) {
        __m128 m = _mm512_mask_extractf32x4_ps(_mm_setzero_ps(), 0xF, v, 0);
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 1));
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 2));
        m = _mm_max_ps(m, _mm512_mask_extractf32x4_ps(m, 0xF, v, 3));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0x4E));
        m = _mm_max_ps(m, _mm_permute_ps(m, 0xB1));
        return _mm_cvtss_f32(m);
    }
    QV_GEN_INLINE static Mask MakeMask(int count) {
        return static_cast<__mmask16>(count >= 16 ? 0xFFFFu : (1u << count) - 1u);
    }
    QV_GEN_INLINE static void StoreMasked(float* p, V v, Mask mask) { _mm512_mask_storeu_ps(p, mask, v); }
};

// Eight lanes in 32 registers (AVX-512VL), partial vectors stored with a
// mask register.
struct Avx512VlMaskedStore {
    using Mask = __mmask8;
    QV_GEN_INLINE static Mask Make(int count) { return static_cast<__mmask8>(count >= 8 ? 0xFFu : (1u << count) - 1u); }
    QV_GEN_INLINE static void Store(float* p, __m256 v, Mask mask) { _mm256_mask_storeu_ps(p, mask, v); }
};

using Avx512NarrowOps = GenOps256<32, Avx512VlMaskedStore>;

using Wide = GenKernels<Avx512Ops>;
using Narrow = GenKernels<Avx512NarrowOps>;

// Narrow vectors for small state counts (the registry runs this variant
// only on processors with AVX-512VL).
bool UseNarrow(int n) { return n <= 24; }

void CondLikeDown(const GenOperand& left, const GenOperand& right, const GenShape& shape, CLFlt* out) {
    if (UseNarrow(shape.numStates))
        Narrow::CondLikeDown(left, right, shape, out);
    else
        Wide::CondLikeDown(left, right, shape, out);
}

void CondLikeRoot(const GenOperand& left, const GenOperand& right, const GenOperand& rootTip, const GenShape& shape,
                  CLFlt* out) {
    if (UseNarrow(shape.numStates))
        Narrow::CondLikeRoot(left, right, rootTip, shape, out);
    else
        Wide::CondLikeRoot(left, right, rootTip, shape, out);
}

constexpr GenKernelTable kAvx512Table = {"avx512", &CondLikeDown, &CondLikeRoot, &Wide::CondLikeScale,
                                         &GenSiteLikelihood};

}  // namespace

const GenKernelTable* GenKernelsAvx512() { return &kAvx512Table; }

}  // namespace qv

#else

namespace qv {
const GenKernelTable* GenKernelsAvx512() { return nullptr; }
}  // namespace qv

#endif

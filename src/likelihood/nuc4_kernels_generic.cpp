// The portable four-state kernels: plain C++ on groups of four floats, for
// any processor. They are also the reference the vector kernels are checked
// against.
#include "likelihood/nuc4_kernels_impl.h"

namespace qv {
namespace {

struct GenericOps {
    struct V {
        float f[4];
    };
    static constexpr int W = 4;
    // The portable kernels take the scaler logarithms from logf.
    static constexpr bool kVectorLog = false;

    QV_KERNEL_INLINE static V Load(const float* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    QV_KERNEL_INLINE static void Store(float* p, V v) {
        for (int i = 0; i < 4; ++i) p[i] = v.f[i];
    }
    QV_KERNEL_INLINE static V Set1(float a) { return V{{a, a, a, a}}; }
    QV_KERNEL_INLINE static V Mul(V a, V b) {
        V r;
        for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] * b.f[i];
        return r;
    }
    QV_KERNEL_INLINE static V MulAdd(V a, V b, V c) {
        V r;
        for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] * b.f[i] + c.f[i];
        return r;
    }
    QV_KERNEL_INLINE static V Div(V a, V b) {
        V r;
        for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] / b.f[i];
        return r;
    }
    QV_KERNEL_INLINE static V Max(V a, V b) {
        V r;
        for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] > b.f[i] ? a.f[i] : b.f[i];
        return r;
    }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        return V{{v.f[Imm & 3], v.f[(Imm >> 2) & 3], v.f[(Imm >> 4) & 3], v.f[(Imm >> 6) & 3]}};
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) { return Load(p[0]); }
    QV_KERNEL_INLINE static float HMax(V v) {
        float m = v.f[0];
        for (int i = 1; i < 4; ++i) m = v.f[i] > m ? v.f[i] : m;
        return m;
    }
};

constexpr Nuc4KernelTable kGenericTable = Nuc4Kernels<GenericOps>::Table("generic");

}  // namespace

const Nuc4KernelTable* Nuc4KernelsGeneric() { return &kGenericTable; }

void Nuc4RemoveNodeScalers(CLFlt* treeScaler, const CLFlt* oldScaler, int numChars) {
    for (int x = 0; x < numChars; ++x) treeScaler[x] -= oldScaler[x];
}

}  // namespace qv

// The portable vector operations (vector_ops.h): groups of four floats in
// plain C++, for any processor. Multiplies and adds are separate, and the
// scaler logarithms come from logf.
#pragma once

#include "likelihood/kernels/vector_ops.h"

namespace qv {
namespace {

// Each operation loops over the four floats of a struct passed and returned by value, so no vector
// instructions or alignment are needed. A vector is exactly one group of four lanes, which makes
// LoadGroups a plain load of p[0]. The mask is simply the number of lanes to store: MakeMask hands
// the count through and StoreMasked uses it as its loop bound.
struct GenericOps {
    struct V {
        float f[4];
    };
    using Mask = int;  // lanes to store
    static constexpr bool kCompiled = true;
    static constexpr const char* kName = "generic";
    static constexpr int W = 4;
    static constexpr int kRegisters = 16;
    static constexpr bool kVectorLog = false;

    QV_KERNEL_INLINE static V Load(const float* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    QV_KERNEL_INLINE static void Store(float* p, V v) {
        for (int i = 0; i < 4; ++i) p[i] = v.f[i];
    }
    QV_KERNEL_INLINE static V Set1(float a) { return V{{a, a, a, a}}; }
    QV_KERNEL_INLINE static V Zero() { return Set1(0.0f); }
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
        // When either lane is NaN the comparison is false and b is taken, the same choice the x86
        // max instruction makes.
        for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] > b.f[i] ? a.f[i] : b.f[i];
        return r;
    }
    QV_KERNEL_INLINE static float HMax(V v) {
        float m = v.f[0];
        for (int i = 1; i < 4; ++i) m = v.f[i] > m ? v.f[i] : m;
        return m;
    }
    template <int Imm>
    QV_KERNEL_INLINE static V Permute(V v) {
        // Two bits of Imm choose the source of each lane, lowest bits first: 0xB1 gives lanes 1,
        // 0, 3, 2 and 0x4E gives 2, 3, 0, 1.
        return V{{v.f[Imm & 3], v.f[(Imm >> 2) & 3], v.f[(Imm >> 4) & 3], v.f[(Imm >> 6) & 3]}};
    }
    template <int Lanes>
    QV_KERNEL_INLINE static V SwapBlocks(V v) {
        static_assert(Lanes == 1 || Lanes == 2, "blocks of one or two lanes");
        V r;
        for (int i = 0; i < 4; ++i) r.f[i] = v.f[i ^ Lanes];
        return r;
    }
    QV_KERNEL_INLINE static V LoadGroups(const float* const* p) { return Load(p[0]); }
    QV_KERNEL_INLINE static Mask MakeMask(int count) { return count; }
    // The count must not exceed 4, because it indexes the lanes directly; a count of 0 writes
    // nothing.
    QV_KERNEL_INLINE static void StoreMasked(float* p, V v, Mask count) {
        for (int i = 0; i < count; ++i) p[i] = v.f[i];
    }
};

}  // namespace
}  // namespace qv

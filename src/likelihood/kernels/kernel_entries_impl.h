// The entry points of the kernel tables of a family whose node update is
//   Impl::CondLike<NumOps, Scaled>(ops, numChars, numCats, out, nodeScaler, treeScaler, oldScaler)
// over NumOps operands (2 for the down pass, 3 for the top node with the
// root tip), rescaling as it goes when Scaled: the four-state and binary
// kernels; and CleanExit, which wraps any other entry of a kernel table.
// Internal linkage, as everything the kernels include.
//
// Every entry leaves the upper halves of the vector registers clean. The
// compiler clears them before the returns it sees, but not always on the
// way out through code of the same file: a tail call into a helper without
// wide vectors (the pairs after the last whole vector, say), or a helper
// that takes a wide vector argument and so returns with the upper halves in
// use. The caller then ran its SSE instructions with the upper halves
// dirty, several times slower. So each entry calls its kernel, not jumps to
// it, and clears the upper halves itself.
#pragma once

#include "include/qv_types.h"
#include "likelihood/kernels/vector_ops.h"

#include <type_traits>

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace qv {
namespace {

// Clears the upper halves of the vector registers (vzeroupper) in a unit
// compiled for AVX or wider; nothing in the others.
QV_KERNEL_INLINE void LeaveVectorStateClean() {
#if defined(__AVX__)
    _mm256_zeroupper();
#endif
}

// Fn called, not tail-called, and the vector state left clean after it.
template <auto Fn>
struct CleanExit;
template <class R, class... Args, R (*Fn)(Args...)>
struct CleanExit<Fn> {
    static R Call(Args... args) {
        if constexpr (std::is_void_v<R>) {
            Fn(args...);
            LeaveVectorStateClean();
        } else {
            R r = Fn(args...);
            LeaveVectorStateClean();
            return r;
        }
    }
};

template <class Impl, class Operand>
struct KernelEntries {
    static void Down(const Operand& left, const Operand& right, int numChars, int numCats, CLFlt* out) {
        const Operand ops[2] = {left, right};
        Impl::template CondLike<2, false>(ops, numChars, numCats, out, nullptr, nullptr, nullptr);
        LeaveVectorStateClean();
    }
    static void Root(const Operand& left, const Operand& right, const Operand& rootTip, int numChars, int numCats,
                     CLFlt* out) {
        const Operand ops[3] = {left, right, rootTip};
        Impl::template CondLike<3, false>(ops, numChars, numCats, out, nullptr, nullptr, nullptr);
        LeaveVectorStateClean();
    }
    static void DownScaled(const Operand& left, const Operand& right, int numChars, int numCats, CLFlt* out,
                           CLFlt* nodeScaler, CLFlt* treeScaler, const CLFlt* oldScaler) {
        const Operand ops[2] = {left, right};
        Impl::template CondLike<2, true>(ops, numChars, numCats, out, nodeScaler, treeScaler, oldScaler);
        LeaveVectorStateClean();
    }
    static void RootScaled(const Operand& left, const Operand& right, const Operand& rootTip, int numChars, int numCats,
                           CLFlt* out, CLFlt* nodeScaler, CLFlt* treeScaler, const CLFlt* oldScaler) {
        const Operand ops[3] = {left, right, rootTip};
        Impl::template CondLike<3, true>(ops, numChars, numCats, out, nodeScaler, treeScaler, oldScaler);
        LeaveVectorStateClean();
    }
    // The separate scaler pass (Impl::CondLikeScale).
    static void Scale(CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler) {
        CleanExit<&Impl::CondLikeScale>::Call(cl, numChars, numCats, nodeScaler, treeScaler);
    }
};

}  // namespace
}  // namespace qv

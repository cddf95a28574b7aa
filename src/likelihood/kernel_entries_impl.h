// The entry points of the kernel tables of a family whose node update is
//   Impl::CondLike<NumOps, Scaled>(ops, numChars, numCats, out, nodeScaler, treeScaler)
// over NumOps operands (2 for the down pass, 3 for the top node with the
// root tip), rescaling as it goes when Scaled: the four-state and binary
// kernels. Internal linkage, as everything the kernels include.
#pragma once

#include "include/qv_types.h"

namespace qv {
namespace {

template <class Impl, class Operand>
struct KernelEntries {
    static void Down(const Operand& left, const Operand& right, int numChars, int numCats, CLFlt* out) {
        const Operand ops[2] = {left, right};
        Impl::template CondLike<2, false>(ops, numChars, numCats, out, nullptr, nullptr);
    }
    static void Root(const Operand& left, const Operand& right, const Operand& rootTip, int numChars, int numCats,
                     CLFlt* out) {
        const Operand ops[3] = {left, right, rootTip};
        Impl::template CondLike<3, false>(ops, numChars, numCats, out, nullptr, nullptr);
    }
    static void DownScaled(const Operand& left, const Operand& right, int numChars, int numCats, CLFlt* out,
                           CLFlt* nodeScaler, CLFlt* treeScaler) {
        const Operand ops[2] = {left, right};
        Impl::template CondLike<2, true>(ops, numChars, numCats, out, nodeScaler, treeScaler);
    }
    static void RootScaled(const Operand& left, const Operand& right, const Operand& rootTip, int numChars,
                           int numCats, CLFlt* out, CLFlt* nodeScaler, CLFlt* treeScaler) {
        const Operand ops[3] = {left, right, rootTip};
        Impl::template CondLike<3, true>(ops, numChars, numCats, out, nodeScaler, treeScaler);
    }
};

}  // namespace
}  // namespace qv

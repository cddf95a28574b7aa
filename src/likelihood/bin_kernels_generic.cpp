// The portable binary kernels: the explicit two-term products of each state,
// pair by pair, for any processor. They are also the reference the vector
// kernels are checked against.
#include "likelihood/bin_kernels_impl.h"

namespace qv {

namespace {

void CondLikeDownPlain(const BinOperand& left, const BinOperand& right, int numChars, int numCats, CLFlt* out) {
    const BinOperand ops[2] = {left, right};
    if (numChars > 0 && numCats > 0)
        BinPairLoop<2>(ops, 0, static_cast<long long>(numChars) * numCats, numCats, out);
}

void CondLikeRootPlain(const BinOperand& left, const BinOperand& right, const BinOperand& rootTip, int numChars,
                       int numCats, CLFlt* out) {
    const BinOperand ops[3] = {left, right, rootTip};
    if (numChars > 0 && numCats > 0)
        BinPairLoop<3>(ops, 0, static_cast<long long>(numChars) * numCats, numCats, out);
}

constexpr BinKernelTable kGenericTable = {"generic", &CondLikeDownPlain, &CondLikeRootPlain};

}  // namespace

const BinKernelTable* BinKernelsGeneric() { return &kGenericTable; }

}  // namespace qv

// Array-level likelihood kernels of binary characters (restriction sites:
// absence 0 and presence 1).
//
// The kernels know nothing of trees, chains or divisions, in the style of
// the four-state and n-state kernels (nuc4_kernels.h, gen_kernels.h).
// Layouts:
// - conditional likelihoods of a node: numChars characters x numCats rate
//   categories x 2 states, floats, the state running fastest;
// - transition probabilities of a branch: numCats 2 x 2 matrices one after
//   the other, row by row, the row being the state at the ancestral end.
// Binary characters need no tip product tables: every neighbour, tip or
// not, gives its conditional likelihoods (a tip its row of the tip values),
// and the factor of state i is P[i][0] cl[0] + P[i][1] cl[1], in that order
// in single precision.
//
// The same kernels exist for several instruction sets; `binKernels` holds
// the one the kernel registry (base/kernel_registry.h) chose at start-up,
// exactly as for the four-state kernels. Rescaling is that of the other
// families (the largest of the 2 numCats values of a character), as a pass
// of its own or done in the down pass.
#pragma once

#include "include/qv_types.h"

namespace qv {

inline constexpr int BIN_STATES = 2;

// One neighbour of the node being computed, with the branch that joins
// them.
struct BinOperand {
    const CLFlt* cl = nullptr;   // numChars x numCats x 2 values
    const CLFlt* tiP = nullptr;  // numCats matrices of the branch
};

// out = conditional likelihoods of a node from its two children.
using BinCondLikeDownFxn = void (*)(const BinOperand& left, const BinOperand& right, int numChars, int numCats,
                                    CLFlt* out);
// out = conditional likelihoods of the top node of an unrooted tree from its
// two children and the root tip (through the node's own branch).
using BinCondLikeRootFxn = void (*)(const BinOperand& left, const BinOperand& right, const BinOperand& rootTip,
                                    int numChars, int numCats, CLFlt* out);

// Rescales cl in place, character by character, by its largest value M:
// nodeScaler[x] = logf(M) and treeScaler[x] += nodeScaler[x]. A character
// whose values all underflowed (M is 0) is left as it is, with scaler 0.
using BinScaleFxn = void (*)(CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler);
// The down and top-node kernels followed by condLikeScale, the rescaling
// done as the values are computed, with the same bits; a node's previous
// scalers oldScaler (when not null) leave the tree scalers first, as in the
// four-state kernels.
using BinCondLikeDownScaledFxn = void (*)(const BinOperand& left, const BinOperand& right, int numChars, int numCats,
                                          CLFlt* out, CLFlt* nodeScaler, CLFlt* treeScaler, const CLFlt* oldScaler);
using BinCondLikeRootScaledFxn = void (*)(const BinOperand& left, const BinOperand& right, const BinOperand& rootTip,
                                          int numChars, int numCats, CLFlt* out, CLFlt* nodeScaler, CLFlt* treeScaler,
                                          const CLFlt* oldScaler);

// One compiled set of kernels. The logarithms of the scalers are those of
// logf in the portable kernels and of the vector logarithm (within one unit
// in the last place of logf) in the others.
struct BinKernelTable {
    const char* name;
    BinCondLikeDownFxn condLikeDown;
    BinCondLikeRootFxn condLikeRoot;
    BinScaleFxn condLikeScale;
    BinCondLikeDownScaledFxn condLikeDownScaled;
    BinCondLikeRootScaledFxn condLikeRootScaled;
};

// The kernels in use (defined with the layer's state, likelihood/state.cpp),
// and the choice of start-up: the best ones, or those QV_KERNEL named then.
extern BinKernelTable binKernels;
BinKernelTable StartUpBinKernels();

// Makes the named kernels ("generic", "sse2", "avx2", "avx512") the ones in
// use; a null or empty name chooses the best the processor supports. ERROR,
// leaving the choice unchanged, when the name is unknown or the processor
// (or the build) cannot run them.
int SelectBinKernels(const char* name);
// The choice of start-up, made again under QV_KERNEL as it is now (else the
// best); ERROR when QV_KERNEL names kernels that cannot be used here (the
// best are chosen).
int SelectBinKernelsFromEnvironment();
// The named kernels when this processor can run them, else null; the names
// are those of the kernel registry (KernelVariantName).
const BinKernelTable* FindBinKernels(const char* name);

// The compiled variants; null when the build did not compile one.
const BinKernelTable* BinKernelsGeneric();
const BinKernelTable* BinKernelsSse2();
const BinKernelTable* BinKernelsAvx2();
const BinKernelTable* BinKernelsAvx512();

}  // namespace qv

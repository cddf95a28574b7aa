// Array-level likelihood kernels of four-state nucleotide divisions.
//
// The kernels know nothing of trees, chains or divisions: they take the
// arrays of one node update (the conditional likelihoods of the neighbours,
// the transition matrices of their branches, scaler rows, weights) and write
// arrays. The functions behind the likelihood slots find the storage of a node
// and call them through the table `nuc4Kernels`.
//
// Layouts shared by every kernel:
// - conditional likelihoods of a node: numChars characters x numCats rate
//   categories x 4 states (A, C, G, T), floats, the state running fastest;
// - transition probabilities of a branch: numCats 4 x 4 matrices one after
//   the other, each row by row; the row is the state at the ancestral end of
//   the branch, the column the state at the node's end;
// - tip state offsets of a simple tip (one state or all four states, one int
//   per character): 4 j for the single state j, 16 for all states.
//
// The same kernels exist compiled for several instruction sets (portable
// C++, SSE2, AVX2 with FMA, AVX-512); `nuc4Kernels` holds the one chosen
// once at start-up by the kernel registry (base/kernel_registry.h): the
// widest the processor supports, or the one the environment variable
// QV_KERNEL (generic, sse2, avx2 or avx512) names, so that tests can run
// each of them.
#pragma once

#include "include/qv_types.h"
#include "likelihood/site_like.h"

namespace qv {

inline constexpr int NUC4_STATES = 4;
// Tip state offset of a tip whose character may be any of the four states.
inline constexpr int NUC4_ALL_STATES_OFFSET = 16;
// Conditional-likelihood floats of one character.
inline constexpr int Nuc4CharSize(int numCats) { return NUC4_STATES * numCats; }
// Floats of the tip product table of one simple-tip neighbour: for each of
// the five tip codes (the four single states, then all states) numCats
// blocks of four values.
inline constexpr int Nuc4TipTableSize(int numCats) { return 5 * NUC4_STATES * numCats; }

// One neighbour of the node being computed, together with the branch that
// joins them.
//
// A simple tip (a tip whose characters each have one state or all states)
// gives tipState and tipTable: the kernel fills tipTable (scratch of
// Nuc4TipTableSize(numCats) floats) from tiP and then takes each factor from
// it, one multiply per state. Any other neighbour gives cl, its conditional
// likelihoods (a tip's full row for a partially ambiguous tip), and the
// kernel forms the sums over the states at the neighbour's end.
struct Nuc4Operand {
    const CLFlt* cl = nullptr;      // conditional likelihoods; unused for a simple tip
    const CLFlt* tiP = nullptr;     // numCats matrices of the branch
    const int* tipState = nullptr;  // simple tip: one offset per character, else null
    CLFlt* tipTable = nullptr;      // simple tip: scratch for the tip product table
};

// out = conditional likelihoods of a node from its two children.
using Nuc4CondLikeDownFxn = void (*)(const Nuc4Operand& left, const Nuc4Operand& right, int numChars, int numCats,
                                     CLFlt* out);
// out = conditional likelihoods of the top node of an unrooted tree from its
// two children and the root tip (through the node's own branch).
using Nuc4CondLikeRootFxn = void (*)(const Nuc4Operand& left, const Nuc4Operand& right, const Nuc4Operand& rootTip,
                                     int numChars, int numCats, CLFlt* out);
// Rescales cl in place, character by character, by its largest value M:
// nodeScaler[x] = logf(M) and treeScaler[x] += nodeScaler[x]. A character
// whose values all underflowed (M is 0) is left as it is, with scaler 0.
using Nuc4ScaleFxn = void (*)(CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler);
// The down and top-node kernels followed by condLikeScale, the rescaling
// done as each character is computed, with the same bits: out holds the
// rescaled values, nodeScaler[x] = logf(M) and treeScaler[x] +=
// nodeScaler[x]. When oldScaler is not null (the node's previous scalers),
// Nuc4RemoveNodeScalers(treeScaler, oldScaler, numChars) is done first, in
// the same pass, with the same bits.
using Nuc4CondLikeDownScaledFxn = void (*)(const Nuc4Operand& left, const Nuc4Operand& right, int numChars, int numCats,
                                           CLFlt* out, CLFlt* nodeScaler, CLFlt* treeScaler, const CLFlt* oldScaler);
using Nuc4CondLikeRootScaledFxn = void (*)(const Nuc4Operand& left, const Nuc4Operand& right,
                                           const Nuc4Operand& rootTip, int numChars, int numCats, CLFlt* out,
                                           CLFlt* nodeScaler, CLFlt* treeScaler, const CLFlt* oldScaler);
// One compiled set of kernels.
struct Nuc4KernelTable {
    const char* name;
    Nuc4CondLikeDownFxn condLikeDown;
    Nuc4CondLikeRootFxn condLikeRoot;
    Nuc4ScaleFxn condLikeScale;
    // The log likelihood (likelihood/site_like.h) from the four states of
    // each category; args.numStates is not read.
    SiteLikelihoodFxn likelihood;
    Nuc4CondLikeDownScaledFxn condLikeDownScaled;
    Nuc4CondLikeRootScaledFxn condLikeRootScaled;
};

// The kernels in use (defined with the layer's state, likelihood/state.cpp),
// and the choice of start-up: the best ones, or those QV_KERNEL named then.
extern Nuc4KernelTable nuc4Kernels;
Nuc4KernelTable StartUpNuc4Kernels();

// Makes the named kernels ("generic", "sse2", "avx2", "avx512") the ones in
// use; a null or empty name chooses the best the processor supports. Returns
// ERROR, and leaves the choice unchanged, when the name is unknown or the
// processor (or the build) lacks the instruction set.
int SelectNuc4Kernels(const char* name);
// The choice of start-up, made again under the environment variable
// QV_KERNEL as it is now: the kernels it names, or the best ones when it is
// unset or empty. When it names kernels that are unknown or that this
// processor cannot run, the best ones are chosen and the result is ERROR.
int SelectNuc4KernelsFromEnvironment();
// The named kernels when this processor can run them, else null; the names
// are those of the kernel registry (KernelVariantName).
const Nuc4KernelTable* FindNuc4Kernels(const char* name);

// treeScaler[x] -= oldScaler[x]: takes a node's previous scalers out of the
// tree scalers before the node is rescaled (or stops rescaling).
void Nuc4RemoveNodeScalers(CLFlt* treeScaler, const CLFlt* oldScaler, int numChars);

// The compiled variants; each returns null when the build did not compile it
// (another processor family).
const Nuc4KernelTable* Nuc4KernelsGeneric();
const Nuc4KernelTable* Nuc4KernelsSse2();
const Nuc4KernelTable* Nuc4KernelsAvx2();
const Nuc4KernelTable* Nuc4KernelsAvx512();

}  // namespace qv

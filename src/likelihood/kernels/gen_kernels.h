// Array-level likelihood kernels of the general n-state models: the
// nucleotide covarion model (8 states), doublets (16), codons without omega
// classes (the sense codons), amino acids (20) and the amino-acid covarion
// model (40). Any number of states up to GEN_MAX_STATES works.
//
// The kernels know nothing of trees, chains or divisions: they take the
// arrays of one node update and write arrays, in the style of the
// four-state kernels (nuc4_kernels.h). Layouts:
// - conditional likelihoods of a node: numChars characters x numCats rate
//   categories x n states, floats, the state running fastest (a covarion
//   model stores the m observable states of the "on" class, then the same
//   states "off");
// - transition probabilities of a branch: numCats n x n matrices one after
//   the other, row by row, the row being the state at the ancestral end;
// - tip state offsets of a simple tip (one observable state or all of
//   them), one int per character: j n for the single state j (below m), m n
//   for all states. A simple tip's factor for state i is
//   sum_h P[i][j + h m] over the n / m hidden classes (1 for all states).
//
// Sums over the states run in the order j = 0 .. n - 1 in single precision.
// The same kernels exist for several instruction sets; `genKernels` holds
// the one the kernel registry (base/kernel_registry.h) chose at start-up,
// exactly as for the four-state kernels.
#pragma once

#include "include/qv_types.h"
#include "likelihood/site_like.h"

#include <cstddef>

namespace qv {

// Largest number of states the kernels accept.
inline constexpr int GEN_MAX_STATES = 1024;

// One neighbour of the node being computed, with the branch that joins
// them: a simple tip gives tipState, any other neighbour cl (a partially
// ambiguous tip its full row).
struct GenOperand {
    const CLFlt* cl = nullptr;      // conditional likelihoods; unused for a simple tip
    const CLFlt* tiP = nullptr;     // numCats matrices of the branch
    const int* tipState = nullptr;  // simple tip: one offset per character, else null
};

// The sizes of one node update.
struct GenShape {
    int numStates = 0;     // n, states of the model
    int numObsStates = 0;  // m, observable states (n or n / 2)
    int numChars = 0;
    int numCats = 1;
};

// out = conditional likelihoods of a node from its two children. out must
// not overlap the inputs (a vector kernel may write lanes of later blocks
// before it computes them).
using GenCondLikeDownFxn = void (*)(const GenOperand& left, const GenOperand& right, const GenShape& shape, CLFlt* out);
// out = conditional likelihoods of the top node of an unrooted tree from its
// two children and the root tip (through the node's own branch).
using GenCondLikeRootFxn = void (*)(const GenOperand& left, const GenOperand& right, const GenOperand& rootTip,
                                    const GenShape& shape, CLFlt* out);
// Rescales cl in place, character by character (charSize = numCats x n
// values each), by its largest value M: nodeScaler[x] = logf(M) and
// treeScaler[x] += nodeScaler[x]. A character whose values all underflowed
// (M is 0) is left as it is, with scaler 0.
using GenScaleFxn = void (*)(CLFlt* cl, int numChars, int charSize, CLFlt* nodeScaler, CLFlt* treeScaler);

// One compiled set of kernels.
struct GenKernelTable {
    const char* name;
    GenCondLikeDownFxn condLikeDown;
    GenCondLikeRootFxn condLikeRoot;
    GenScaleFxn condLikeScale;
    // The log likelihood (likelihood/site_like.h): like = (1 - pInvar) /
    // numCats x sum_k sum_i cl[x][k][i] freqs[i] and, with invariable
    // sites, likeI = pInvar x sum_i inv[x][i] freqs[i], combined with the
    // tree scaler as for four states. With category weights (the omega
    // classes of a codon mixture, which have no invariable sites) like =
    // sum_k catWeights[k] sum_i cl[x][k][i] freqs[i].
    SiteLikelihoodFxn likelihood;
    // condLikeScale with the logarithms of the variant's vector logarithm
    // (within one unit in the last place of logf; logf in the portable
    // kernels), W at a time: the scaler of standard characters, whose
    // values are few per character.
    GenScaleFxn condLikeScaleVectorLog;
};

// The kernels in use (defined with the layer's state, likelihood/state.cpp),
// and the choice of start-up: the best ones, or those QV_KERNEL named then.
extern GenKernelTable genKernels;
GenKernelTable StartUpGenKernels();

// Makes the named kernels ("generic", "sse2", "avx2", "avx512") the ones in
// use; a null or empty name chooses the best the processor supports. ERROR,
// leaving the choice unchanged, when the name is unknown or the processor
// (or the build) cannot run them.
int SelectGenKernels(const char* name);
// The choice of start-up, made again under QV_KERNEL as it is now (else the
// best); ERROR when QV_KERNEL names kernels that cannot be used here (the
// best are chosen).
int SelectGenKernelsFromEnvironment();
// The named kernels when this processor can run them, else null; the names
// are those of the kernel registry (KernelVariantName).
const GenKernelTable* FindGenKernels(const char* name);

// The n stationary frequencies of the root likelihood: without the
// covarion model (switchRates null, n = m) the m frequencies pi; with it
// pi_i s0 / (s0 + s1) for the "on" state i and pi_i s1 / (s0 + s1) for the
// "off" state m + i, s0 and s1 being the switching rates off-to-on and
// on-to-off.
void GenStateFreqs(const QvlFlt* pi, int m, int n, const QvlFlt* switchRates, QvlFlt* out);

// The site likelihood that every kernel table uses (a double-precision sum,
// the same for all instruction sets).
int GenSiteLikelihood(const SiteLikeArgs& args, SiteLikeResult* result);

// The compiled variants; null when the build did not compile one.
const GenKernelTable* GenKernelsGeneric();
const GenKernelTable* GenKernelsSse2();
const GenKernelTable* GenKernelsAvx2();
const GenKernelTable* GenKernelsAvx512();

// Scratch of the kernels (used inside them only): `floats` floats aligned
// to 64 bytes for operand slot `slot` (0 .. 2), kept and grown between
// calls. The program ends after a message when memory is exhausted.
CLFlt* GenKernelScratch(int slot, std::size_t floats);

}  // namespace qv

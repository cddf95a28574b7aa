// Array-level likelihood kernels of standard (morphological) characters.
//
// A standard division mixes characters of 2 to 10 states. Character x has
// k_x states and B_x blocks of k_x floats, one after the other without gaps:
// a two-state character numBetaCats x numGammaCats blocks (beta category
// outer, gamma category inner), any other character numGammaCats blocks.
// The branch above a node holds, for character x, B_x matrices of k_x x k_x
// floats from tiIndex[x] on, block after block, each row by row (row = state
// at the ancestral end). The factor of state i through a branch is
// sum_j P[i][j] cl[j] (for a simple tip the entry of its state in the tip
// product table, which is the same number).
//
// Characters next to one another with the same number of states and the
// same matrices (the run set-up puts them together) form a run, and each
// run goes whole through the kernels of the kernel registry: the binary
// kernels for two states, the four-state kernels for four and the n-state
// kernels for any other number, as a block of numChars characters x B
// categories x k states. The sums over the states are those kernels' sums
// (in order, with fused multiply-adds where the instruction set has them).
#pragma once

#include "include/qv_types.h"
#include "likelihood/site_like.h"

#include <vector>

namespace qv {

inline constexpr int STD_MAX_STATES = 10;

// Characters first .. first + numChars - 1 of a division, with k states, B
// blocks each and the same matrices.
struct StdRun {
    int firstChar = 0;
    int numChars = 0;
    int numStates = 0;  // k
    int numCats = 1;    // B, the blocks of each character
    int tiIndex = 0;    // their matrices in the branch's block
    long clOffset = 0;  // their first value in the values of a node
};

// The characters of a division.
struct StdShape {
    int numChars = 0;
    const int* stateSize = nullptr;  // k_x
    const int* tiIndex = nullptr;    // first matrix of character x in the branch's block
    int numGammaCats = 1;
    int numBetaCats = 1;  // blocks of a two-state character: numBetaCats x numGammaCats
    // The runs of the characters (StdRunsOf), kept by the caller; null: the
    // kernels find them at each call.
    const StdRun* runs = nullptr;
    int numRuns = 0;
};

// Blocks of a character of k states.
inline int StdBlocksOf(const StdShape& s, int k) { return k == 2 ? s.numBetaCats * s.numGammaCats : s.numGammaCats; }

// Floats of the values of one node.
long StdNodeSize(const StdShape& s);

// The runs of the characters, in order, each as long as the characters
// allow (every character in exactly one).
std::vector<StdRun> StdRunsOf(const StdShape& s);

// One neighbour of the node being computed, with the branch that joins them:
// its values cl (a tip its row of the tip values) and, for a simple tip,
// also its state offsets, one per character of k states: j k for the
// single state j, k k for all k states (the tip codes of the four-state and
// n-state kernels). The runs of more than two states then take the entry of
// the tip's state in the kernels' tip product table instead of the sum.
struct StdOperand {
    const CLFlt* cl = nullptr;
    const CLFlt* tiP = nullptr;
    const int* tipState = nullptr;
};

// out = the values of a node from its two children.
void StdCondLikeDown(const StdOperand& left, const StdOperand& right, const StdShape& s, CLFlt* out);
// The same for the top node of an unrooted tree, with the root tip through
// the node's own branch as third factor.
void StdCondLikeRoot(const StdOperand& left, const StdOperand& right, const StdOperand& rootTip, const StdShape& s,
                     CLFlt* out);
// Divides every character's values by the largest of its own B_x k_x values
// M: nodeScalers[x] = log M, treeScalers[x] += nodeScalers[x], a run at a time
// through the scalers of the kernel registry (two states the binary scaler,
// B_x k_x a multiple of four the four-state scaler, other sizes the n-state
// scaler; the logarithms those of logf or, in the vector variants, the
// vector logarithm); a character whose values all underflowed is left as
// it is, with scaler 0.
void StdCondLikeScale(CLFlt* cl, const StdShape& s, CLFlt* nodeScalers, CLFlt* treeScalers);
// up = the values of a node given all data: cur its values below, anc those
// of its ancestor given all data, tiP the matrices of its branch.
void StdCondLikeUp(const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, const StdShape& s, CLFlt* up);

// The likelihood of each character at the top node: like_x = sum over its
// blocks (b, g) of f_x sum_j cl[x][b K + g][j] pi[bsIndex[x] + b k_x + j],
// f_x = 1 / B_x, in double precision; freqs are the sub-values of the
// division's state frequencies. likes receives numChars values.
void StdSiteLikes(const CLFlt* cl, const StdShape& s, const int* bsIndex, const QvlFlt* freqs, QvlFlt* likes);

}  // namespace qv

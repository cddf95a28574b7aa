// The TiProbs slots of restriction-site and standard (morphological)
// divisions. The branch time of gamma category k is length x rate
// multiplier x the category rate; these divisions have no invariable sites.
#pragma once

#include "include/tree.h"

namespace qv {

// One two-state matrix per gamma category, with the division's two state
// frequencies. Always NO_ERROR.
int TiProbs_Res(TreeNode* p, int division, int chain);

// The matrices of a standard division, in the order its characters find
// them:
// - equal state frequencies: for each matrix size in use (unordered 2 ... 10
//   states, then ordered 3 ... 6), the gamma categories one after the other;
// - estimated frequencies: when there are two-state characters, one matrix
//   per beta category (outer) and gamma category (inner), with the
//   frequency pair of the beta category; then, for each multistate
//   character in the order of the frequency lists, one matrix of its size
//   per gamma category, from its own eigen system.
// ERROR when the eigen systems had to be rebuilt and that failed.
int TiProbs_Std(TreeNode* p, int division, int chain);

}  // namespace qv

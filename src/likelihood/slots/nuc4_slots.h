// The likelihood slots of four-state nucleotide divisions: each finds the
// storage of one node of one division of one chain (likelihood/storage/like_storage.h),
// reads the chain's parameters in its current slot and calls the array
// kernels (likelihood/kernels/nuc4_kernels.h, likelihood/tiprobs/tiprobs_nuc4.h).
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// Conditional likelihoods of interior node p from its two children, into
// p's spare copy, which becomes current (p's clSpace bit is flipped).
int CondLikeDown_NUC4(TreeNode* p, int division, int chain);
// The same for the top interior node of an unrooted tree, with the root tip
// (p's ancestor) as third neighbour through p's own branch.
int CondLikeRoot_NUC4(TreeNode* p, int division, int chain);
// Takes p's previous scalers out of the tree scalers and, when p is a
// scaler node, rescales p's new conditional likelihoods.
int CondLikeScaler_NUC4(TreeNode* p, int division, int chain);
// The division's log likelihood from the conditional likelihoods of all
// data at p, with the character weights of row whichSitePats. ERROR (after
// a warning) when a character's likelihood is below the floor; *lnL is then
// minus infinity.
int Likelihood_NUC4(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);
// Conditional likelihoods of p given all data, into p's spare copy, from the
// spare copy of p's ancestor (which must be done first). The copy bits are
// not changed.
int CondLikeUp_NUC4(TreeNode* p, int division, int chain);

// Transition probabilities of the branch below p in its current copy, for
// every gamma category: F81 (nst 1), HKY (nst 2) and Jukes-Cantor (no rate
// multiplier and no invariable-site correction). ERROR when the branch time
// or a probability is not a finite number.
int TiProbs_Fels(TreeNode* p, int division, int chain);
int TiProbs_Hky(TreeNode* p, int division, int chain);
int TiProbs_JukesCantor(TreeNode* p, int division, int chain);

// The rate multiplier of a division for a chain in its current slot: the
// single value of a parameter with one value, else the division's value,
// 0 when the division is not among those of the parameter; 1 without one.
QvlFlt DivisionRateMult(int division, int chain);

}  // namespace qv

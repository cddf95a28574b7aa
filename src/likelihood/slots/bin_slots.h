// The likelihood slots of restriction-site divisions (absence 0, presence
// 1): the slot layer (likelihood/slots/kernel_slots.h) on the binary kernels of
// likelihood/kernels/bin_kernels.h. Every tip enters through its values; a scaler
// node is rescaled in its down pass, as the four-state slots do it.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// Conditional likelihoods of interior node p from its two children, into
// p's spare copy, which becomes current.
int CondLikeDown_Bin(TreeNode* p, int division, int chain);
// The same for the top node, with the root tip as third neighbour.
int CondLikeRoot_Bin(TreeNode* p, int division, int chain);
// Takes the previous node scalers of p out of the tree scalers when p has
// stopped being a scaler node (a scaler node is rescaled in its down pass).
int CondLikeScaler_Bin(TreeNode* p, int division, int chain);
// Conditional likelihoods of p given all data, into p's spare copy, from the
// spare copy of p's ancestor (done first). The copy bits are not changed.
int CondLikeUp_Bin(TreeNode* p, int division, int chain);
// The division's log likelihood at p, conditioned on every character being
// observable (likelihood/res_likelihood.h). ERROR with *lnL minus infinity
// when p(Observed) is below its floor (after the p(Observed) warning naming
// the division) or a character's likelihood is below the floor (after the
// LIKE_EPSILON warning).
int Likelihood_Res(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);

}  // namespace qv

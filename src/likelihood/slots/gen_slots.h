// The likelihood slots of the general n-state models (covarion, doublets,
// codons with one omega, amino acids): thin wrappers that find the storage
// of one node of one division of one chain and call the array kernels of
// likelihood/kernels/gen_kernels.h. The contract of each slot is that of the
// four-state slots (likelihood/slots/nuc4_slots.h).
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

int CondLikeDown_Gen(TreeNode* p, int division, int chain);
int CondLikeRoot_Gen(TreeNode* p, int division, int chain);
int CondLikeScaler_Gen(TreeNode* p, int division, int chain);
// ERROR (after the LIKE_EPSILON warning, reading nothing from the console)
// when a character's likelihood is below the floor; *lnL is then minus
// infinity.
int Likelihood_Gen(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);
int CondLikeUp_Gen(TreeNode* p, int division, int chain);

// Codons with several omega classes (NY98, M3, M10): the n-state slots with
// the classes in place of the gamma categories (one matrix per class on
// every branch), and the mixture over the classes, weighted by the class
// probabilities, as the site likelihood.
int CondLikeDown_NY98(TreeNode* p, int division, int chain);
int CondLikeRoot_NY98(TreeNode* p, int division, int chain);
int CondLikeScaler_NY98(TreeNode* p, int division, int chain);
int Likelihood_NY98(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);

}  // namespace qv

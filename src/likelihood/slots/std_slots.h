// The likelihood slots of standard (morphological) divisions: the slot layer
// (likelihood/slots/kernel_slots.h) on the standard kernels of
// likelihood/kernels/std_kernels.h, each character with its own number of states
// and blocks, the characters in runs that share their matrices. A simple
// tip enters through its state offsets (its values in the binary runs).
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

int CondLikeDown_Std(TreeNode* p, int division, int chain);
int CondLikeRoot_Std(TreeNode* p, int division, int chain);
// Rescales each character by the largest of its own values.
int CondLikeScaler_Std(TreeNode* p, int division, int chain);
// Values of p given all data into p's spare copy, from the spare copy of
// p's ancestor (done first); the copy bits are not changed.
int CondLikeUp_Std(TreeNode* p, int division, int chain);
// The division's log likelihood at p, conditioned on every character being
// observable (likelihood/std_likelihood.h). ERROR with *lnL minus infinity
// (after the LIKE_EPSILON warning) when a character's likelihood is below
// the floor.
int Likelihood_Std(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);

// Finds the runs of the division's characters (likelihood/kernels/std_kernels.h)
// anew; the slots keep them for every later call. The run set-up calls it
// once the characters are laid out.
void PrepareStdRuns(int division);

}  // namespace qv

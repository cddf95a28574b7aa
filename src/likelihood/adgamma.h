// The autocorrelated discrete gamma model (lset rates=adgamma): the gamma
// rate categories of neighbouring characters follow a Markov chain whose
// transition matrix M depends on the correlation rho. Divisions that share
// one correlation and one shape parameter form one hidden Markov model. The
// Likelihood slot of such a division only stores, per character and
// category, the likelihood of the character given the category (its rate
// probabilities); the chain log likelihood then runs the forward recursion
// of each model once over its characters in data-matrix order.
#pragma once

#include "include/param.h"
#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// The Likelihood slot: fills the division's rate probabilities in the
// chain's current slot from the conditional likelihoods at p (the top
// node) and sets *lnL to 0. whichSitePats is not used: the recursion counts
// every character once. NO_ERROR.
int Likelihood_Adgamma(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);

// The log likelihood of the hidden Markov model of `division`, whose
// correlation parameter is `correlation`, for the chain in its current
// slot, from the rate probabilities of all the model's divisions in that
// slot. ERROR, with *lnL minus infinity, when a character has no possible
// category (the state is impossible).
int CalcLike_Adgamma(int division, Param* correlation, int chain, QvlFlt* lnL);

// Drops the characters of every model that CalcLike_Adgamma keeps from call
// to call (their places and distances); the tables of the next run make
// them again.
void ForgetHmmPlans();

// Whether divisions d and e belong to one hidden Markov model (the same
// correlation parameter and the same shape parameter).
bool InSameHmmModel(int d, int e);

// Marks every division of a model touched when one of its divisions is, so
// that the rate probabilities of all of them are rewritten in the chain's
// current slot before the recursion reads them.
void TouchHmmModels();

// The last step of the chain log likelihood: the log likelihood of every
// model with a touched division, added to *lnL once and stored with the
// model's first division (the model's other divisions store 0). ERROR when
// a model's state is impossible.
int AddHmmLogLikes(int chain, QvlFlt* lnL);

// The set-up checks of an autocorrelated-gamma division d: doublets are
// refused (their likelihood has no rate probabilities), and so is a rate
// correlation prior that reaches outside [-1, 1]. One line naming the
// division and ERROR, else NO_ERROR (also for divisions of other models).
int CheckAdgammaDivision(int d);

}  // namespace qv

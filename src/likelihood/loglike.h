// The log likelihood of a chain: each division's tree is walked from the
// tips up, recomputing exactly the transition probabilities and conditional
// likelihoods that the last move marked for update, and every division the
// move did not touch contributes its cached value. Each hidden Markov model
// of the autocorrelated gamma model adds its log likelihood once, after the
// divisions (likelihood/adgamma.h).
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// The log likelihood of chain `chain` in its current slot s = state[chain];
// 0.0 when the run ignores the data. Each recomputed division's value is
// stored in its lnLike[2 chain + s]. When any function slot fails for the
// chain's state (a character's likelihood below the floor, transition
// probabilities that are not finite), the state is impossible: the result
// is minus infinity, never a partial sum.
QvlFlt LogLike(int chain);

// The tree of division d for a chain in its current slot.
Tree* DivisionTree(int division, int chain);

// Places the scaler nodes in the current trees of all chains: a node
// rescales when an interior node below it, since the last scaler on that
// path, does not. Returns NO_ERROR.
int ResetScalers();
// The same for one tree.
void PlaceScalerNodes(Tree* tree);

}  // namespace qv

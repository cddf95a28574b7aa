// Small helpers that the node-level likelihood slots of every model family
// share: finding a neighbour's storage, flipping a node to its spare copy and
// the result of a division's log likelihood.
#pragma once

#include "include/model_settings.h"
#include "include/qv_types.h"
#include "include/tree.h"
#include "likelihood/site_like.h"

namespace qv {

// True when q is a tip whose states in the division are each one state or
// all of them (its tip state offsets can stand for its likelihoods).
bool IsSimpleTip(const TreeNode* q, const ModelSettings& m);
// The conditional likelihoods of neighbour q in its current copy (the one
// copy of a tip).
const CLFlt* NeighbourCondLikes(const TreeNode* q, int division, int chain);
// The tip state offsets of tip q in the division.
const int* TipStatesOf(const TreeNode* q, const ModelSettings& m);
// The spare copy of p, which becomes its current copy.
CLFlt* FlipToSpare(TreeNode* p, int division, int chain);
// *lnL from the site likelihood's status and result: the log likelihood, or
// after a failure (a character's likelihood below the floor) the LIKE_EPSILON
// warning naming the division and the character, minus infinity and ERROR.
int DivisionLnL(int status, const SiteLikeResult& result, int division, QvlFlt* lnL);

}  // namespace qv

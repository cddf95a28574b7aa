// The branch-length changes that the extending TBR variants and the random
// SPR variants make after their rearrangement, and that rearrangement
// itself: the cut and both walks of the extending TBR with no multiplier
// before the walks.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"
#include "moves/proposal_utils.h"
#include "moves/tbr_walk.h"

namespace qv {

// What a variant's length changes need: the bounds and prior, the tuning
// lambda, the seed and the two ratios they add to.
struct LengthChanges {
    BrlensPrior prior;
    QvlFlt lambda;
    int* seed;
    QvlFlt* lnPriorRatio;
    QvlFlt* lnProposalRatio;

    // Multiplies the length of n's branch and flags it.
    void Multiply(TreeNode* n) const;
};

// The three branches near one cut end after a walk with steps, and the node
// changed when the walk took no step.
struct SideNodes {
    TreeNode* x;
    TreeNode* y;
    TreeNode* z;
};
// Crown side after steps: Xc = b, Yc = the last previous node (a's length),
// Zc = the last current node (the length of the branch p joined).
SideNodes CrownSideNodes(const TbrCut& cut);
// Root side after steps: Xr = c, Yr and Zr the two segments of the branch q
// joined (Yr holds the length q carried, Zr keeps the target's).
SideNodes RootSideNodes(const TbrCut& cut);
// The two root candidates of a root side without step, in their order.
TreeNode* FirstRootCandidate(const TbrCut& cut);
TreeNode* SecondRootCandidate(const TbrCut& cut);

// The branch a variant multiplies on each side as the first variant does:
// with no step a draw picks a or b (crown) or one of the root candidates;
// after steps Yc or Yr.
TreeNode* CrownNodeOfFirstVariant(const TbrCut& cut, int* seed);
TreeNode* RootNodeOfFirstVariant(const TbrCut& cut, int* seed);

// The extending walks without multipliers, each side closed; adds the stop
// terms in log(1 - pExt). With oneSide a draw after the start terms chooses
// the side that walks (U < 0.5 the root side); the other side's end term is
// tested on its start branch. Returns whether the root side walked.
bool RearrangeExtending(Tree* t, QvlFlt extensionProb, bool oneSide, int* seed, QvlFlt* lnProposalRatio, TbrCut& cut);

// The last part of every variant: upDateCl from p down to the root tip, and
// the down passes rebuilt after a change of topology.
void FinishRearrangement(Tree* t, const TbrCut& cut);

}  // namespace qv

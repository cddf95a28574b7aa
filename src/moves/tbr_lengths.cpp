// The rearrangement and the length changes shared by the extending TBR
// variants, the extending SPR variants and the random SPR variants.
#include "moves/tbr_lengths.h"

#include "numerics/random.h"
#include "tree/tree_utils.h"

#include <cmath>

namespace qv {

void LengthChanges::Multiply(TreeNode* n) const {
    n->length = MultiplyBranch(n->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    n->upDateTi = 1;
}

SideNodes CrownSideNodes(const TbrCut& cut) { return {cut.b, cut.crown.prev, cut.crown.cur}; }

SideNodes RootSideNodes(const TbrCut& cut) {
    // After an up start q is both the first candidate and Yr; c, which holds
    // the length of q's old branch, stands for Xr so that the three branches
    // are distinct.
    const RootWalk& w = cut.root;
    if (w.up) return {cut.c, cut.q, w.cur};
    return {cut.c, w.prev, cut.q};
}

TreeNode* FirstRootCandidate(const TbrCut& cut) { return cut.startUp ? cut.q : cut.c; }

TreeNode* SecondRootCandidate(const TbrCut& cut) { return cut.startUp ? cut.c : cut.q; }

TreeNode* CrownNodeOfFirstVariant(const TbrCut& cut, int* seed) {
    if (cut.crown.steps > 0) return cut.crown.prev;
    return RandomNumber(seed) < 0.5 ? cut.b : cut.a;
}

TreeNode* RootNodeOfFirstVariant(const TbrCut& cut, int* seed) {
    if (cut.root.steps > 0) return RootSideNodes(cut).y;
    return RandomNumber(seed) < 0.5 ? FirstRootCandidate(cut) : SecondRootCandidate(cut);
}

bool RearrangeExtending(Tree* t, QvlFlt extensionProb, bool oneSide, int* seed, QvlFlt* lnProposalRatio, TbrCut& cut) {
    const QvlFlt lnStop = std::log(1.0 - extensionProb);
    OpenCrownSide(t, seed, cut);
    const QvlFlt aLength = cut.a->length;
    OpenRootSide(cut, seed);
    PlaceCrownStart(cut);
    *lnProposalRatio += RootStartTerm(cut, lnStop);
    *lnProposalRatio += CrownStartTerm(cut, lnStop);
    bool walkRoot = true, walkCrown = true;
    if (oneSide) {
        walkRoot = RandomNumber(seed) < 0.5;
        walkCrown = !walkRoot;
    }
    if (!walkRoot || WalkRootSide(cut.root, cut.q, extensionProb, seed)) *lnProposalRatio -= RootEndTerm(cut, lnStop);
    if (!walkCrown || WalkCrownSide(cut.crown, extensionProb, seed)) *lnProposalRatio -= CrownEndTerm(cut, lnStop);
    CloseCrownSide(cut, aLength, false);
    CloseRootSide(cut, false);
    return walkRoot;
}

void FinishRearrangement(Tree* t, const TbrCut& cut) {
    MarkPathBelow(cut.p);
    if (cut.TopologyChanged()) GetDownPass(t);
}

}  // namespace qv

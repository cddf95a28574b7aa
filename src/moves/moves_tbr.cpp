// The extending TBR proposal on unrooted trees: an interior branch is cut,
// three branch lengths are multiplied, and both cut ends slide away from
// their old places by random walks before they are joined again. The walks
// never pass a node whose descendant set they would change while it carries a
// topology constraint (a lock); a lock whose clade moves to another node
// moves with it.
#include "numerics/random.h"
#include "tree/tree_utils.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"
#include "moves/tbr_walk.h"

#include <cmath>

namespace qv {

int Move_ExtTBR(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt extensionProb = mvp[0];
    const QvlFlt lambda = mvp[1];
    const QvlFlt lnStop = std::log(1.0 - extensionProb);
    const BrlensPrior prior = TopologyBrlensPrior(param->subParams[0], FirstDivisionModel(param));
    Tree* t = CurrentTree(param, chain);
    *lnProposalRatio = 0.0;
    if (prior.exponential) *lnPriorRatio = 0.0;

    // The cut branch (p, q) and the crown side opened between a and b.
    TbrCut cut;
    OpenCrownSide(t, seed, cut);
    TreeNode* p = cut.p;
    TreeNode* q = cut.q;
    const QvlFlt aLength = MultiplyBranch(cut.a->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    p->length = MultiplyBranch(p->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    p->upDateTi = 1;

    // The root side opened: q lifted out between c and d.
    OpenRootSide(cut, seed);
    q->length = MultiplyBranch(q->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    q->upDateTi = 1;

    *lnProposalRatio += RootStartTerm(cut, lnStop);
    *lnProposalRatio += CrownStartTerm(cut, lnStop);
    if (WalkRootSide(cut.root, q, extensionProb, seed)) *lnProposalRatio -= RootEndTerm(cut, lnStop);
    PlaceCrownStart(cut);
    if (WalkCrownSide(cut.crown, extensionProb, seed)) *lnProposalRatio -= CrownEndTerm(cut, lnStop);

    CloseCrownSide(cut, aLength, true);
    CloseRootSide(cut, true);
    MarkPathBelow(p);
    if (cut.TopologyChanged()) GetDownPass(t);
    return NO_ERROR;
}

}  // namespace qv

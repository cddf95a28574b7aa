// Topology proposals that rearrange the neighbourhood of one interior branch
// of an unrooted tree: the nearest-neighbour interchange of parsimony
// topologies, the same interchange on a topology with several sets of branch
// lengths, and LOCAL, which rescales a path of three branches and slides one
// of its inner nodes along it.
#include "include/param_ids.h"
#include "numerics/random.h"
#include "tree/tree_utils.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>

namespace qv {

namespace {

// The nodes around the interior branch (p, q): a and b are p's children, c is
// q's child other than p and d is q's ancestor.
struct Neighbourhood {
    TreeNode* p;
    TreeNode* q;
    TreeNode* a;
    TreeNode* b;
    TreeNode* c;
    TreeNode* d;
};

Neighbourhood AroundBranch(TreeNode* p, bool aIsLeft) {
    TreeNode* q = p->anc;
    return {p,     q, aIsLeft ? p->left : p->right, aIsLeft ? p->right : p->left, q->left == p ? q->right : q->left,
            q->anc};
}

// The two interchanges across (p, q): a child x of p (b, or a) trades places
// with c; p's children become the one that stays (left) and c (right).
void Interchange(const Neighbourhood& n, TreeNode* x) {
    TreeNode* stays = x == n.b ? n.a : n.b;
    n.p->left = stays;
    n.p->right = n.c;
    ReplaceChild(n.q, n.c, x);
    n.c->anc = n.p;
    x->anc = n.q;
}

// True when the segments a <= x <= b all lie within the bounds.
inline bool WithinBounds(QvlFlt s1, QvlFlt s2, QvlFlt s3, const BrlensPrior& prior) {
    return s1 >= prior.min && s1 <= prior.max && s2 >= prior.min && s2 <= prior.max && s3 >= prior.min &&
           s3 <= prior.max;
}

}  // namespace

int Move_NNI(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    (void)mvp;
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    Tree* t = CurrentTree(param, chain);
    TreeNode* p = t->intDownPass[PickInteriorBranch(t, seed)];
    const Neighbourhood n = AroundBranch(p, true);
    const bool exchangeB = RandomNumber(seed) < 0.5;
    // Either interchange changes the descendant set of p, so a locked p
    // would lose its clade: such a proposal is refused.
    if (p->isLocked == 1) {
        abortMove = 1;
        return NO_ERROR;
    }
    Interchange(n, exchangeB ? n.b : n.a);
    MarkPathBelow(p);
    GetDownPass(t);
    return NO_ERROR;
}

int Move_NNI_Hetero(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt lambda = mvp[0];
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    const int index = PickInteriorBranch(CurrentTree(param, chain), seed);
    const QvlFlt u = RandomNumber(seed);
    const int choice = u < 1.0 / 3.0 ? 0 : (u < 2.0 / 3.0 ? 1 : 2);  // exchange b, exchange a, none

    for (int i = 0; i < param->nSubParams; i++) {
        const Param* brlens = param->subParams[i];
        Tree* t = CurrentTree(brlens, chain);
        const Neighbourhood n = AroundBranch(t->intDownPass[index], true);
        if (brlens->paramId != BRLENS_PARSIMONY) {
            // Each set of branch lengths follows its own prior.
            const BrlensPrior prior = TopologyBrlensPrior(brlens, FirstDivisionModel(brlens));
            for (TreeNode* x : {n.a, n.b, n.q, n.p, n.c})
                x->length = MultiplyBranch(x->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
        }
        if (choice == 0) Interchange(n, n.b);
        if (choice == 1) Interchange(n, n.a);
        for (TreeNode* x : {n.a, n.b, n.c, n.p, n.q}) x->upDateTi = 1;
        MarkPathBelow(n.p);
        GetDownPass(t);
    }
    return NO_ERROR;
}

int Move_Local(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt lambda = mvp[0];
    const BrlensPrior prior = TopologyBrlensPrior(param->subParams[0], FirstDivisionModel(param));
    Tree* t = CurrentTree(param, chain);
    TreeNode* p = t->intDownPass[PickInteriorBranch(t, seed)];
    const Neighbourhood n = AroundBranch(p, RandomNumber(seed) < 0.5);
    TreeNode* q = n.q;
    TreeNode* a = n.a;

    // The backbone a - p - q - x; positions are measured from x.
    const bool throughC = RandomNumber(seed) < 0.5;
    TreeNode* third = throughC ? n.c : q;  // the node below the third branch
    const QvlFlt m = a->length + p->length + third->length;
    const QvlFlt qPos = third->length;
    const QvlFlt pPos = qPos + p->length;

    const bool moveQ = RandomNumber(seed) < 0.5;
    const QvlFlt mNew = m * std::exp(lambda * (RandomNumber(seed) - 0.5));
    const QvlFlt r = mNew / m;
    QvlFlt qNew, pNew;
    if (moveQ) {
        pNew = pPos * r;
        qNew = RandomNumber(seed) * (p->isLocked == 1 ? pNew : mNew);
    } else {
        qNew = qPos * r;
        pNew = p->isLocked == 1 ? qNew + RandomNumber(seed) * (mNew - qNew) : RandomNumber(seed) * mNew;
    }
    *lnProposalRatio = 3.0 * std::log(r);
    if (prior.exponential) *lnPriorRatio = prior.rate * (m - mNew);

    const bool crossed = qNew > pNew;
    const QvlFlt lowPos = crossed ? pNew : qNew, highPos = crossed ? qNew : pNew;
    if (!WithinBounds(lowPos, highPos - lowPos, mNew - highPos, prior)) {
        abortMove = 1;
        return NO_ERROR;
    }

    if (!crossed) {
        third->length = qNew;
        p->length = pNew - qNew;
        a->length = mNew - pNew;
    } else {
        // a leaves p for q; p and q trade places along the backbone.
        a->anc = q;
        ReplaceChild(q, p, a);
        if (throughC) {
            ReplaceChild(p, a, n.c);
            n.c->anc = p;
            ReplaceChild(q, n.c, p);
            n.c->length = pNew;
            p->length = qNew - pNew;
        } else {
            // p takes over q's descendant set, and with it q's lock.
            HandLockUp(q, p);
            ReplaceChild(p, a, q);
            q->anc = p;
            p->anc = n.d;
            ReplaceChild(n.d, q, p);
            p->length = pNew;
            q->length = qNew - pNew;
        }
        a->length = mNew - qNew;
    }

    a->upDateTi = 1;
    p->upDateTi = 1;
    third->upDateTi = 1;
    p->upDateCl = 1;
    q->upDateCl = 1;
    MarkPathBelow(n.d);
    if (crossed) GetDownPass(t);
    return NO_ERROR;
}

}  // namespace qv

// The extending TBR variants and the extending SPR variants: the
// rearrangement of the extending TBR without multipliers before the walks,
// and after it the variant's own changes of the lengths around the two cut
// ends. Exchanges, permutations and shuffles move values between branches
// and change none, so the tree length changes only by the multipliers.
#include "numerics/random.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"
#include "moves/tbr_lengths.h"

#include <utility>
#include <vector>

namespace qv {

namespace {

LengthChanges LengthsOf(Param* param, QvlFlt lambda, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio) {
    return {TopologyBrlensPrior(param->subParams[0], FirstDivisionModel(param)), lambda, seed, lnPriorRatio,
            lnProposalRatio};
}

// Two random exchanges among the three branches of a side: X with Y, then Y
// with Z; the multiplier goes to Z after the second exchange, else to Y.
void ExchangeAndMultiply(const SideNodes& s, const LengthChanges& lc) {
    if (RandomNumber(lc.seed) < 0.5) {
        std::swap(s.x->length, s.y->length);
        s.x->upDateTi = 1;
    }
    if (RandomNumber(lc.seed) < 0.5) {
        std::swap(s.y->length, s.z->length);
        s.y->upDateTi = 1;
        s.z->upDateTi = 1;
        lc.Multiply(s.z);
    } else {
        lc.Multiply(s.y);
    }
}

// A uniform permutation of the three lengths of a side and a multiplier on
// one of the three branches, chosen uniformly.
void PermuteAndMultiply(const SideNodes& s, const LengthChanges& lc) {
    const QvlFlt lx = s.x->length, ly = s.y->length, lz = s.z->length;
    const QvlFlt u = RandomNumber(lc.seed);
    QvlFlt first, second;
    if (u < 1.0 / 3.0) {
        s.x->length = lx;
        first = ly;
        second = lz;
    } else if (u < 2.0 / 3.0) {
        s.x->length = ly;
        first = lx;
        second = lz;
    } else {
        s.x->length = lz;
        first = ly;
        second = lx;
    }
    if (RandomNumber(lc.seed) < 0.5) {
        s.y->length = first;
        s.z->length = second;
    } else {
        s.y->length = second;
        s.z->length = first;
    }
    const QvlFlt v = RandomNumber(lc.seed);
    TreeNode* multiplied = v < 1.0 / 3.0 ? s.x : (v < 2.0 / 3.0 ? s.y : s.z);
    for (TreeNode* n : {s.x, s.y, s.z}) {
        n->upDateTi = 1;
        n->anc->upDateCl = 1;
    }
    lc.Multiply(multiplied);
}

int ExtendingVariant(int variant, Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                     const QvlFlt* mvp) {
    Tree* t = CurrentTree(param, chain);
    const LengthChanges lc = LengthsOf(param, mvp[1], seed, lnPriorRatio, lnProposalRatio);
    TbrCut cut;
    RearrangeExtending(t, mvp[0], false, seed, lnProposalRatio, cut);
    if (variant == 4) {
        // Every branch next to p and q and the new segments: shuffled
        // uniformly, and three of them, distinct, multiplied.
        std::vector<TreeNode*> nodes = {cut.b, cut.crown.steps == 0 ? cut.a : cut.crown.prev, cut.p};
        const SideNodes r = RootSideNodes(cut);
        if (cut.root.steps == 0) {
            nodes.push_back(FirstRootCandidate(cut));
            nodes.push_back(SecondRootCandidate(cut));
        } else {
            nodes.push_back(r.x);
            nodes.push_back(r.y);
        }
        if (cut.crown.steps > 0) nodes.push_back(cut.crown.cur);
        if (cut.root.steps > 0) nodes.push_back(r.z);
        const int k = static_cast<int>(nodes.size());
        std::vector<QvlFlt> values;
        for (const TreeNode* n : nodes) values.push_back(n->length);
        for (int i = 0; i < k; i++) {
            const int j = i + static_cast<int>((k - i) * RandomNumber(seed));
            std::swap(values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(j < k ? j : k - 1)]);
        }
        std::vector<bool> taken(static_cast<std::size_t>(k), false);
        for (int m = 0; m < 3; m++) {
            int i;
            do {
                i = static_cast<int>(RandomNumber(seed) * k);
                if (i >= k) i = k - 1;
            } while (taken[static_cast<std::size_t>(i)]);
            taken[static_cast<std::size_t>(i)] = true;
            QvlFlt& v = values[static_cast<std::size_t>(i)];
            v = MultiplyBranch(v, lc.lambda, lc.prior, seed, lnPriorRatio, lnProposalRatio);
        }
        for (int i = 0; i < k; i++) {
            nodes[static_cast<std::size_t>(i)]->length = values[static_cast<std::size_t>(i)];
            nodes[static_cast<std::size_t>(i)]->upDateTi = 1;
            nodes[static_cast<std::size_t>(i)]->upDateCl = 1;
        }
    } else {
        lc.Multiply(cut.p);
        if (cut.crown.steps == 0 || variant == 1) {
            lc.Multiply(CrownNodeOfFirstVariant(cut, seed));
        } else if (variant == 2) {
            ExchangeAndMultiply(CrownSideNodes(cut), lc);
        } else {
            PermuteAndMultiply(CrownSideNodes(cut), lc);
        }
        if (cut.root.steps == 0 || variant == 1) {
            lc.Multiply(RootNodeOfFirstVariant(cut, seed));
        } else if (variant == 2) {
            ExchangeAndMultiply(RootSideNodes(cut), lc);
        } else {
            PermuteAndMultiply(RootSideNodes(cut), lc);
        }
    }
    FinishRearrangement(t, cut);
    return NO_ERROR;
}

// One side walks; p's branch and the walking side's branch (both sides'
// with allSides) are multiplied as in the first variant.
int ExtendingSpr(bool allSides, Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                 const QvlFlt* mvp) {
    Tree* t = CurrentTree(param, chain);
    const LengthChanges lc = LengthsOf(param, mvp[1], seed, lnPriorRatio, lnProposalRatio);
    TbrCut cut;
    const bool rootWalked = RearrangeExtending(t, mvp[0], true, seed, lnProposalRatio, cut);
    lc.Multiply(cut.p);
    if (allSides || !rootWalked) lc.Multiply(CrownNodeOfFirstVariant(cut, seed));
    if (allSides || rootWalked) lc.Multiply(RootNodeOfFirstVariant(cut, seed));
    FinishRearrangement(t, cut);
    return NO_ERROR;
}

}  // namespace

int Move_ExtTBR1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return ExtendingVariant(1, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_ExtTBR2(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return ExtendingVariant(2, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_ExtTBR3(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return ExtendingVariant(3, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_ExtTBR4(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return ExtendingVariant(4, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_ExtSPR1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return ExtendingSpr(true, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_ExtSPR2(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return ExtendingSpr(false, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

}  // namespace qv

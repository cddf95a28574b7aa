// The parsimony eraser: a random embedded subtree with six leaf-ends is
// erased and its topology drawn again from all 945 possibilities, with
// weights that favour short parsimony trees; its eleven branches get new
// lengths from beta distributions centred on their parsimony branch lengths.
#include "moves/proposals.h"

#include "base/print.h"
#include "base/settings.h"
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "moves/move_list.h"
#include "moves/pars_tools.h"
#include "moves/proposal_utils.h"
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"

#include <cmath>
#include <memory>
#include <vector>

namespace qv {

namespace {

constexpr int kEmbeddedSize = 7;      // six leaf-ends and the root's place
constexpr int kErasedBranches = 11;   // the branches of the erased subtree
constexpr QvlFlt kWarp = 0.2;         // weight of one extra step: (w/3)/(1-w)
constexpr QvlFlt kConcentration = 0.05;

struct TreeDeleter {
    void operator()(Tree* t) const { FreeTree(t); }
};
using TreePtr = std::unique_ptr<Tree, TreeDeleter>;

// The proportion of differing sites of a branch length (Jukes-Cantor).
QvlFlt PDistance(QvlFlt t) { return 0.75 * (1.0 - std::exp(-4.0 * t / 3.0)); }

// Log density of Beta(a, b) at z, 1 - z.
QvlFlt LnBetaDensity(QvlFlt a, QvlFlt b, QvlFlt z0, QvlFlt z1) {
    return LnGamma(a + b) - LnGamma(a) - LnGamma(b) + (a - 1.0) * std::log(z0) + (b - 1.0) * std::log(z1);
}

// The scale of the parsimony branch lengths to the subtree's length; a
// subtree without change gives the flat centre.
QvlFlt LengthScale(QvlFlt length, QvlFlt branchSum) { return branchSum > 0.0 ? length / branchSum : 0.0; }

// Every erased node's branch and every erased interior node, and each node
// below them up to the top, are marked for the likelihood update.
void FlagErased(Tree* t) {
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        if (p->marked != 1) continue;
        p->upDateTi = 1;
        if (p->left != nullptr) p->upDateCl = 1;
    }
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode* p = t->intDownPass[i];
        if (p->left->upDateCl == 1 || p->right->upDateCl == 1) p->upDateCl = 1;
    }
}

// The root of the drawn subtree: the first marked interior node whose
// ancestor is not marked.
TreeNode* ErasedRoot(Tree* t) {
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode* p = t->intDownPass[i];
        if (p->marked == 1 && (p->anc == nullptr || p->anc->marked == 0)) return p;
    }
    return nullptr;
}

}  // namespace

int Move_ParsEraser1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                     QvlFlt*) {
    (void)RandomNumber(seed);
    *lnPriorRatio = *lnProposalRatio = 0.0;
    Tree* t = CurrentTree(param, chain);
    const ModelParams& mp = FirstDivisionModel(param);
    const BrlensPrior prior = TopologyBrlensPrior(param->nSubParams > 0 ? param->subParams[0] : nullptr, mp);
    const QvlFlt pMin = PDistance(prior.min), pMax = PDistance(prior.max);

    std::vector<QvlFlt> oldLengths(14), newLengths(14), oldBrlens(14), newBrlens(14);
    TreePtr subtree(AllocateTree(kEmbeddedSize, 0));
    if (subtree == nullptr) {
        QuorvelPrint("%s   ERROR: Could not allocate subtree\n", spacer);
        return ERROR;
    }
    TreePtr subtree1(AllocateTree(kEmbeddedSize, 0));
    if (subtree1 == nullptr) {
        QuorvelPrint("%s   ERROR: Could not allocate subtree1\n", spacer);
        return ERROR;
    }
    std::vector<TreeNode*> leafBlock(static_cast<std::size_t>(t->nNodes));
    TreeInfo tInfo{};
    tInfo.leaf = leafBlock.data();
    tInfo.vertex = leafBlock.data() + (t->nNodes - t->nIntNodes);

    std::int64_t nOld = 0;
    if (GetRandomEmbeddedSubtree(t, kEmbeddedSize, seed, &nOld) != 0) {
        QuorvelPrint("%s   ERROR: Could not get subtree\n", spacer);
        return ERROR;
    }
    // A tree of fewer than seven taxa holds no subtree of six leaf-ends.
    if (nOld == 0) {
        abortMove = 1;
        return NO_ERROR;
    }
    FlagErased(t);
    TreeNode* erasedRoot = ErasedRoot(t);
    if (CopyTreeToSubtree(t, subtree.get()) != 0 || CopyTreeToSubtree(t, subtree1.get()) != 0) {
        QuorvelPrint("%s   ERROR: Could not get subtree\n", spacer);
        return ERROR;
    }

    GetParsimonyDownStates(t, chain);
    GetParsimonySubtreeRootstate(t, erasedRoot, chain);

    const QvlFlt oldLength = GetParsimonyLength(subtree.get(), chain);
    GetParsimonyBrlens(subtree.get(), chain, oldBrlens.data());
    for (int i = 0; i < kErasedBranches; i++) oldLengths[static_cast<std::size_t>(i)] = subtree->allDownPass[i]->length;

    tInfo.minLength = oldLength;
    tInfo.totalProb = 0.0;
    tInfo.stopProb = -1.0;
    tInfo.warp = kWarp;
    ExhaustiveParsimonySearch(subtree.get(), chain, &tInfo);

    tInfo.stopProb = RandomNumber(seed) * tInfo.totalProb;
    tInfo.totalProb = 0.0;
    ExhaustiveParsimonySearch(subtree1.get(), chain, &tInfo);

    const QvlFlt newLength = GetParsimonyLength(subtree1.get(), chain);
    GetParsimonyBrlens(subtree1.get(), chain, newBrlens.data());
    QvlFlt numChars = 0.0, oldSum = 0.0, newSum = 0.0;
    for (int k = 0; k < t->nRelParts; k++) numChars += modelSettings[t->relParts[k]].numUncompressedChars;
    for (int i = 0; i < kErasedBranches; i++) {
        oldSum += oldBrlens[static_cast<std::size_t>(i)];
        newSum += newBrlens[static_cast<std::size_t>(i)];
    }
    const QvlFlt sNew = LengthScale(newLength, newSum), sOld = LengthScale(oldLength, oldSum);

    QvlFlt densities = 0.0, jacobian = 0.0;
    for (int i = 0; i < kErasedBranches; i++) {
        const std::size_t u = static_cast<std::size_t>(i);
        TreeNode* q = subtree1->allDownPass[i];
        QvlFlt alpha[2] = {kConcentration * sNew * newBrlens[u] + 1.0,
                           kConcentration * (numChars - sNew * newBrlens[u]) + 1.0};
        QvlFlt z[2];
        DirichletRandomVariable(alpha, z, 2, seed);
        if (z[0] >= pMax || z[0] <= pMin) {
            abortMove = 1;
            return NO_ERROR;
        }
        q->length = -0.75 * std::log(1.0 - 4.0 * z[0] / 3.0);
        newLengths[u] = q->length;
        jacobian += -4.0 * oldLengths[u] / 3.0 - std::log(1.0 - 4.0 * z[0] / 3.0);
        densities -= LnBetaDensity(alpha[0], alpha[1], z[0], z[1]);
        const QvlFlt b0 = kConcentration * sOld * oldBrlens[u] + 1.0;
        const QvlFlt b1 = kConcentration * (numChars - sOld * oldBrlens[u]) + 1.0;
        const QvlFlt p = PDistance(oldLengths[u]);
        densities += LnBetaDensity(b0, b1, p, 1.0 - p);
    }
    *lnProposalRatio = densities + jacobian + (oldLength - newLength) * std::log(kWarp / 3.0) +
                       (newLength - oldLength) * std::log(1.0 - kWarp);
    if (prior.exponential) {
        QvlFlt before = 0.0, after = 0.0;
        for (int i = 0; i < kErasedBranches; i++) {
            before += oldLengths[static_cast<std::size_t>(i)];
            after += newLengths[static_cast<std::size_t>(i)];
        }
        *lnPriorRatio += prior.rate * (before - after);
    }

    if (CopySubtreeToTree(subtree1.get(), t) != 0) {
        QuorvelPrint("%s   ERROR: Could not get subtree\n", spacer);
        return ERROR;
    }
    GetDownPass(t);

    std::int64_t nNew = 0;
    if (GetRandomEmbeddedSubtree(t, kEmbeddedSize, seed, &nNew) != 0) {
        QuorvelPrint("%s   Could not count number of subtrees in Move_ParsEraser1\n", spacer);
        return ERROR;
    }
    if (nNew != nOld) *lnProposalRatio += std::log(static_cast<QvlFlt>(nOld) / static_cast<QvlFlt>(nNew));
    return NO_ERROR;
}

}  // namespace qv

// The parsimony eraser: a random embedded subtree with six leaf-ends is
// erased and its topology drawn again from all 945 possibilities, with
// weights that favour short parsimony trees; its eleven branches get new
// lengths from beta distributions centred on their parsimony branch lengths.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"
#include "moves/move_list.h"
#include "moves/pars_tools.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>
#include <memory>
#include <vector>

namespace qv {

namespace {

constexpr int kEmbeddedSize = 7;     // six leaf-ends and the root's place
constexpr int kErasedBranches = 11;  // the branches of the erased subtree
constexpr QvlFlt kWarp = 0.2;        // weight of one extra step: (w/3)/(1-w)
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

// The old and the new state of the erased subtree: its two copies, their
// parsimony lengths and the lengths and parsimony branch lengths of its
// branches.
struct Erased {
    TreePtr oldTopology;
    TreePtr newTopology;
    QvlFlt oldLength = 0.0;
    QvlFlt newLength = 0.0;
    std::vector<QvlFlt> oldLengths = std::vector<QvlFlt>(14);
    std::vector<QvlFlt> newLengths = std::vector<QvlFlt>(14);
    std::vector<QvlFlt> oldBrlens = std::vector<QvlFlt>(14);
    std::vector<QvlFlt> newBrlens = std::vector<QvlFlt>(14);
};

int SubtreeError(const char* what) {
    QuorvelPrint("%s   ERROR: %s\n", spacer, what);
    return ERROR;
}

// Marks a random embedded subtree (nOld: how many the tree holds, 0 when
// none) and copies it twice.
int ChooseSubtree(Tree* t, int* seed, Erased& e, std::int64_t* nOld) {
    e.oldTopology.reset(AllocateTree(kEmbeddedSize, 0));
    if (e.oldTopology == nullptr) return SubtreeError("Could not allocate subtree");
    e.newTopology.reset(AllocateTree(kEmbeddedSize, 0));
    if (e.newTopology == nullptr) return SubtreeError("Could not allocate subtree1");
    if (GetRandomEmbeddedSubtree(t, kEmbeddedSize, seed, nOld) != 0) return SubtreeError("Could not get subtree");
    if (*nOld == 0) return NO_ERROR;
    FlagErased(t);
    if (CopyTreeToSubtree(t, e.oldTopology.get()) != 0 || CopyTreeToSubtree(t, e.newTopology.get()) != 0)
        return SubtreeError("Could not get subtree");
    return NO_ERROR;
}

// Draws the new topology of the erased subtree among all, weighted by their
// parsimony lengths; the old one's lengths are read first.
void RedrawTopology(Tree* t, int chain, int* seed, Erased& e) {
    std::vector<TreeNode*> leafBlock(static_cast<std::size_t>(t->nNodes));
    TreeInfo tInfo{};
    tInfo.leaf = leafBlock.data();
    tInfo.vertex = leafBlock.data() + (t->nNodes - t->nIntNodes);
    TreeNode* erasedRoot = ErasedRoot(t);
    GetParsimonyDownStates(t, chain);
    GetParsimonySubtreeRootstate(t, erasedRoot, chain);

    Tree* before = e.oldTopology.get();
    e.oldLength = GetParsimonyLength(before, chain);
    GetParsimonyBrlens(before, chain, e.oldBrlens.data());
    for (int i = 0; i < kErasedBranches; i++)
        e.oldLengths[static_cast<std::size_t>(i)] = before->allDownPass[i]->length;

    tInfo.minLength = e.oldLength;
    tInfo.totalProb = 0.0;
    tInfo.stopProb = -1.0;
    tInfo.warp = kWarp;
    ExhaustiveParsimonySearch(before, chain, &tInfo);

    tInfo.stopProb = RandomNumber(seed) * tInfo.totalProb;
    tInfo.totalProb = 0.0;
    ExhaustiveParsimonySearch(e.newTopology.get(), chain, &tInfo);
    e.newLength = GetParsimonyLength(e.newTopology.get(), chain);
    GetParsimonyBrlens(e.newTopology.get(), chain, e.newBrlens.data());
}

// Draws the new branch lengths of the erased subtree; adds their densities,
// both ways, and the Jacobian to *lnProposalRatio. Returns false (the move
// refused) for a length outside the bounds.
bool RedrawLengths(const Tree* t, const BrlensPrior& prior, int* seed, Erased& e, QvlFlt* lnProposalRatio) {
    const QvlFlt pMin = PDistance(prior.min), pMax = PDistance(prior.max);
    QvlFlt numChars = 0.0, oldSum = 0.0, newSum = 0.0;
    for (int k = 0; k < t->nRelParts; k++) numChars += modelSettings[t->relParts[k]].numUncompressedChars;
    for (int i = 0; i < kErasedBranches; i++) {
        oldSum += e.oldBrlens[static_cast<std::size_t>(i)];
        newSum += e.newBrlens[static_cast<std::size_t>(i)];
    }
    const QvlFlt sNew = LengthScale(e.newLength, newSum), sOld = LengthScale(e.oldLength, oldSum);

    QvlFlt densities = 0.0, jacobian = 0.0;
    for (int i = 0; i < kErasedBranches; i++) {
        const std::size_t u = static_cast<std::size_t>(i);
        TreeNode* q = e.newTopology->allDownPass[i];
        QvlFlt alpha[2] = {kConcentration * sNew * e.newBrlens[u] + 1.0,
                           kConcentration * (numChars - sNew * e.newBrlens[u]) + 1.0};
        QvlFlt z[2];
        DirichletRandomVariable(alpha, z, 2, seed);
        if (z[0] >= pMax || z[0] <= pMin) return false;
        q->length = -0.75 * std::log(1.0 - 4.0 * z[0] / 3.0);
        e.newLengths[u] = q->length;
        jacobian += -4.0 * e.oldLengths[u] / 3.0 - std::log(1.0 - 4.0 * z[0] / 3.0);
        densities -= LnBetaDensity(alpha[0], alpha[1], z[0], z[1]);
        const QvlFlt b0 = kConcentration * sOld * e.oldBrlens[u] + 1.0;
        const QvlFlt b1 = kConcentration * (numChars - sOld * e.oldBrlens[u]) + 1.0;
        const QvlFlt p = PDistance(e.oldLengths[u]);
        densities += LnBetaDensity(b0, b1, p, 1.0 - p);
    }
    *lnProposalRatio = densities + jacobian + (e.oldLength - e.newLength) * std::log(kWarp / 3.0) +
                       (e.newLength - e.oldLength) * std::log(1.0 - kWarp);
    return true;
}

// The prior ratio of the new lengths under the exponential prior.
QvlFlt LengthsPriorRatio(const BrlensPrior& prior, const Erased& e) {
    QvlFlt before = 0.0, after = 0.0;
    for (int i = 0; i < kErasedBranches; i++) {
        before += e.oldLengths[static_cast<std::size_t>(i)];
        after += e.newLengths[static_cast<std::size_t>(i)];
    }
    return prior.rate * (before - after);
}

}  // namespace

int Move_ParsEraser1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt*) {
    (void)RandomNumber(seed);
    *lnPriorRatio = *lnProposalRatio = 0.0;
    Tree* t = CurrentTree(param, chain);
    const BrlensPrior prior =
        TopologyBrlensPrior(param->nSubParams > 0 ? param->subParams[0] : nullptr, FirstDivisionModel(param));
    Erased e;
    std::int64_t nOld = 0;
    if (ChooseSubtree(t, seed, e, &nOld) == ERROR) return ERROR;
    // A tree of fewer than seven taxa holds no subtree of six leaf-ends.
    if (nOld == 0) {
        abortMove = 1;
        return NO_ERROR;
    }
    RedrawTopology(t, chain, seed, e);
    if (!RedrawLengths(t, prior, seed, e, lnProposalRatio)) {
        abortMove = 1;
        return NO_ERROR;
    }
    if (prior.exponential) *lnPriorRatio += LengthsPriorRatio(prior, e);

    if (CopySubtreeToTree(e.newTopology.get(), t) != 0) return SubtreeError("Could not get subtree");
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

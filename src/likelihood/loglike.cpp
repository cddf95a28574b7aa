// The chain log likelihood and the placement of the scaler nodes.
#include "likelihood/loglike.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "likelihood/adgamma.h"
#include "likelihood/storage/like_storage.h"

#include <cmath>

namespace qv {

namespace {

// The weight row of a chain: the heat index it holds. Before the chain
// state of a run exists (chainId null) every chain holds its starting heat,
// chain mod nChains.
int SitePatRowOfChain(int chain) {
    // Keeps the modulo below from dividing by zero when no chains are set up.
    if (chainParams.nChains <= 0) return 0;
    // With nChains 4 and no chainId yet, chain 6 takes row 6 % 4 = 2; later the value held in
    // chainId is reduced the same way.
    return (chainId != nullptr ? chainId[chain] : chain) % chainParams.nChains;
}

// Picks out the interior node directly below the root of an unrooted tree. Its own branch leads to
// the root tip, so that branch's matrices enter its likelihoods as well.
bool IsTopOfUnrooted(const Tree* t, const TreeNode* p) {
    return t->isRooted == 0 && p->anc != nullptr && p->anc->anc == nullptr;
}

// Does nothing unless the branch is marked. The bit is flipped before TiProbs runs, so the slot
// function works with the division's other copy of the matrices.
int UpdateBranch(const ModelSettings& m, TreeNode* q, int division, int chain) {
    if (q->upDateTi != 1) return NO_ERROR;
    FlipDivisionBit(q->tiSpace, division);
    return m.TiProbs(q, division, chain);
}

// Brings the division's conditional likelihoods up to date and evaluates
// its Likelihood slot. ERROR when any slot fails.
int DivisionLogLike(int division, int chain, int whichSitePats, QvlFlt* lnL) {
    const ModelSettings& m = modelSettings[division];
    Tree* t = DivisionTree(division, chain);
    if (m.Likelihood == nullptr || t == nullptr) return ERROR;
    if (m.parsModelId != 1) {
        for (int i = 0; i < t->nIntNodes; i++) {
            TreeNode* p = t->intDownPass[i];
            if (UpdateBranch(m, p->left, division, chain) == ERROR ||
                UpdateBranch(m, p->right, division, chain) == ERROR)
                return ERROR;
            const bool top = IsTopOfUnrooted(t, p);
            if (top && UpdateBranch(m, p, division, chain) == ERROR) return ERROR;
            // Comes after the branch updates, so marked matrices are refreshed even when this
            // node's likelihoods are kept.
            if (p->upDateCl != 1) continue;
            if ((top ? m.CondLikeRoot : m.CondLikeDown)(p, division, chain) == ERROR) return ERROR;
            // A node that is no longer a scaler but still has its bit set must go through here
            // too, so that its old scalers are taken out of the tree's sum.
            if ((p->scalerNode == 1 || DivisionBit(p->scalersSet, division) == 1) &&
                m.CondLikeScaler(p, division, chain) == ERROR)
                return ERROR;
        }
    }
    *lnL = 0.0;
    return m.Likelihood(t->root->left, division, chain, lnL, whichSitePats);
}

}  // namespace

// Null when the division has no branch length parameter or the trees do not exist yet;
// DivisionLogLike turns that into ERROR.
Tree* DivisionTree(int division, int chain) {
    const Param* brlens = modelSettings[division].brlens;
    if (brlens == nullptr || mcmcTree == nullptr) return nullptr;
    return GetTreeFromIndex(brlens->treeIndex, chain, state[chain]);
}

QvlFlt LogLike(int chain) {
    if (chainParams.data == 0) return 0.0;
    // Each chain has two neighbouring entries: chain 3 in slot 1 uses entry 7.
    const int copy = 2 * chain + state[chain];
    const int whichSitePats = SitePatRowOfChain(chain);
    QvlFlt lnL = 0.0;
    if (chainHasAdgamma == 1) TouchHmmModels();
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        if (m.touched != 1) {
            lnL += m.lnLike[copy];
            continue;
        }
        QvlFlt x = 0.0;
        // The finite test also catches NaN, which would otherwise spread through the sum.
        if (DivisionLogLike(d, chain, whichSitePats, &x) == ERROR || !std::isfinite(x)) {
            m.lnLike[copy] = -HUGE_VAL;
            return -HUGE_VAL;
        }
        m.lnLike[copy] = x;
        lnL += x;
    }
    if (chainHasAdgamma == 1 && AddHmmLogLikes(chain, &lnL) == ERROR) return -HUGE_VAL;
    return lnL;
}

// Uses x as a count of interior nodes since the last scaler, so intDownPass must list children
// before parents. A node above two tips gets 0 + 0 + 1 = 1 and does not rescale; its parent, with
// a tip on the other side, gets 1 + 0 + 1 = 2, rescales and passes 0 upwards.
void PlaceScalerNodes(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->left == nullptr) p->x = 0;
    }
    for (int i = 0; i < tree->nIntNodes; i++) {
        TreeNode* p = tree->intDownPass[i];
        const int x = p->left->x + p->right->x + 1;
        p->scalerNode = x > 1 ? 1 : 0;
        p->x = x > 1 ? 0 : x;
    }
}

int ResetScalers() {
    for (int c = 0; c < numLocalChains; c++)
        for (int t = 0; t < numTrees; t++) PlaceScalerNodes(GetTreeFromIndex(t, c, state[c]));
    return NO_ERROR;
}

}  // namespace qv

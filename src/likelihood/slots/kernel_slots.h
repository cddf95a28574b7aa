// The node-level likelihood slots written once for every kernel family:
// finding the storage of one node of one division of one chain, choosing
// each neighbour's operand (a simple tip or conditional likelihoods),
// flipping the node to its spare copy, the scaler bookkeeping, the inputs of
// the site likelihood and the handling of its result, and the up pass.
//
// A family (the four-state kernels, the n-state kernels, ...) gives a struct
// Family with
//   Operand                    the kernels' description of one neighbour:
//                              its branch matrices tiP, its values cl and,
//                              for a simple tip, its state offsets
//                              tipState (which the kernels then take
//                              instead of cl)
//   ShapeOf(m)                 the shape of a division that the kernels
//                              take: a NodeShape, or the family's own
//   PrepareTip(op, slot)       the operand builder's part of the family: what
//                              else a simple tip in operand slot `slot` (0
//                              left, 1 right, 2 root tip) needs
//   kTipsNeedSimpleRootTip     at the top node, simple tips are taken as
//                              such only when the root tip is one (else
//                              every neighbour gives its values)
//   Down(a, b, shape, out), Root(a, b, rootTip, shape, out),
//   Scale(cl, shape, nodeScaler, treeScaler), SiteLikelihood(args, result)
//                              calls of the kernels in use
//   RootFreqs(m, chain, store) the n stationary frequencies for the chain in
//                              its current slot, made in *store when they
//                              are not stored elsewhere
//   kUpStates                  the states of the up pass when fixed (0: the
//                              shape's)
//   CatWeights(m, chain)       optional: the probability of each category
//                              (equal categories without it)
// and may give
//   kTipsGiveValues = true     every tip, simple or not, enters through its
//                              values (families without tip state offsets;
//                              PrepareTip is then never called)
//   NodeSize(shape), Up(cur, anc, tiP, shape, up)
//                              the floats of a node's values and the up
//                              pass, for a shape other than a NodeShape
//                              (else numChars x numCats x numStates and
//                              UpPassBlocks<kUpStates>)
//   DownScaled(a, b, shape, out, nodeScaler, treeScaler, oldScaler),
//   RootScaled(a, b, rootTip, shape, out, nodeScaler, treeScaler, oldScaler)
//                              Down and Root followed by Scale, done as the
//                              values are computed (the same bits): a scaler
//                              node is then rescaled in its down pass, which
//                              also keeps the tree scalers (its previous
//                              scalers oldScaler, when not null, leave them
//                              in the same pass), and the scaler
//                              slot only takes out the scalers of a node that
//                              stopped being a scaler node
// and the slots of the family are KernelSlots<Family>::CondLikeDown etc.
#pragma once

#include "include/param.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/site_like.h"
#include "likelihood/slots/slot_helpers.h"
#include "likelihood/storage/like_storage.h"

#include <vector>

namespace qv {

// The sizes of one node update of a division.
struct NodeShape {
    int numStates = 0;     // n, states of the model
    int numObsStates = 0;  // m, observable states (n or a fraction of it)
    int numChars = 0;
    int numCats = 1;  // rate categories (gamma categories x omega classes)
};

// out = the values of p given all data, by the blocks of numStates values
// of (character, category): cur the values below p, anc those of p's
// ancestor given all data, tiP the matrices of p's branch (row = the
// ancestor's state). N is the number of states when fixed, else 0. Each sum
// runs over the states in order.
//
// t_i, the ancestor's values without p's branch, is the probability of the
// data outside p's subtree given the ancestor in state i. Seen from p in
// state j, the ancestor is in state i with probability P_ji (the chain is
// reversible: pi_j P_ji = pi_i P_ij), so p's values given all data are
// cur_j * sum_i P_ji t_i, and pi_j times them is the joint probability of
// the state and the data, whatever the frequencies.
template <int N>
void UpPassBlocks(const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, const NodeShape& s, CLFlt* up) {
    const int n = N > 0 ? N : s.numStates;
    CLFlt fixed[N > 0 ? N : 1];
    std::vector<CLFlt> grown(N > 0 ? 0 : static_cast<std::size_t>(n));
    CLFlt* t = N > 0 ? fixed : grown.data();
    for (int x = 0; x < s.numChars; x++) {
        for (int k = 0; k < s.numCats; k++) {
            const CLFlt* P = tiP + static_cast<long>(n) * n * k;
            const long at = (static_cast<long>(x) * s.numCats + k) * n;
            // The ancestor's values divided by what this branch contributed.
            for (int i = 0; i < n; i++) {
                CLFlt below = P[i * n] * cur[at];
                for (int j = 1; j < n; j++) below += P[i * n + j] * cur[at + j];
                t[i] = below > 0.0f ? anc[at + i] / below : 0.0f;
            }
            for (int j = 0; j < n; j++) {
                const CLFlt* row = P + static_cast<long>(j) * n;
                CLFlt sum = row[0] * t[0];
                for (int i = 1; i < n; i++) sum += row[i] * t[i];
                up[at + j] = cur[at + j] * sum;
            }
        }
    }
}

// Whether a family's tips always give their values (see above).
template <class Family>
constexpr bool TipsGiveValues() {
    if constexpr (requires { Family::kTipsGiveValues; })
        return Family::kTipsGiveValues;
    else
        return false;
}

// Down, Root, DownScaled and RootScaled of a family whose kernel table
// `kernels` (the four-state or binary one in use) takes the characters and
// categories of the node, for a family struct to derive from.
template <class Operand, auto& kernels>
struct CharCatKernelCalls {
    static void Down(const Operand& a, const Operand& b, const NodeShape& s, CLFlt* out) {
        kernels.condLikeDown(a, b, s.numChars, s.numCats, out);
    }
    static void Root(const Operand& a, const Operand& b, const Operand& root, const NodeShape& s, CLFlt* out) {
        kernels.condLikeRoot(a, b, root, s.numChars, s.numCats, out);
    }
    static void DownScaled(const Operand& a, const Operand& b, const NodeShape& s, CLFlt* out, CLFlt* nodeScalers,
                           CLFlt* treeScalers, const CLFlt* oldScaler) {
        kernels.condLikeDownScaled(a, b, s.numChars, s.numCats, out, nodeScalers, treeScalers, oldScaler);
    }
    static void RootScaled(const Operand& a, const Operand& b, const Operand& root, const NodeShape& s, CLFlt* out,
                           CLFlt* nodeScalers, CLFlt* treeScalers, const CLFlt* oldScaler) {
        kernels.condLikeRootScaled(a, b, root, s.numChars, s.numCats, out, nodeScalers, treeScalers, oldScaler);
    }
};

// Whether a family rescales scaler nodes in their down pass (see above).
template <class Family>
constexpr bool ScalesInDownPass() {
    return requires { &Family::DownScaled; };
}

template <class Family>
struct KernelSlots {
    using Operand = typename Family::Operand;

    // Neighbour q of the node being computed, reached through the branch
    // below node `through` (q itself, or the node for its root tip).
    static Operand OperandOf(const TreeNode* q, const TreeNode* through, int division, int chain, int slot,
                             bool useTips) {
        const ModelSettings& m = modelSettings[division];
        Operand op;
        op.tiP = CurrentTiProbs(through, division, chain);
        if constexpr (!TipsGiveValues<Family>()) {
            if (useTips && IsSimpleTip(q, m)) {
                op.tipState = TipStatesOf(q, m);
                Family::PrepareTip(op, slot);
            }
        }
        (void)m;
        (void)slot;
        (void)useTips;
        op.cl = NeighbourCondLikes(q, division, chain);
        return op;
    }

    template <class Shape>
    static long NodeSize(const Shape& s) {
        if constexpr (requires { Family::NodeSize(s); })
            return Family::NodeSize(s);
        else
            return static_cast<long>(s.numChars) * s.numCats * s.numStates;
    }

    // p's scalers of its other copy when they are in the tree scalers, else
    // null.
    static const CLFlt* OldScalersOf(TreeNode* p, int division, int chain) {
        if (DivisionBit(p->scalersSet, division) != 1) return nullptr;
        return NodeScalersOf(p, division, chain, 1 - DivisionBit(p->clSpace, division), numLocalTaxa);
    }

    // When p's scalers of its other copy are in the tree scalers, takes them
    // out.
    static void RemoveOldScalers(TreeNode* p, int division, int chain) {
        const CLFlt* old = OldScalersOf(p, division, chain);
        if (old == nullptr) return;
        Nuc4RemoveNodeScalers(TreeScalersOf(division, chain), old, modelSettings[division].numChars);
        ClearDivisionBit(p->scalersSet, division);
    }

    // For a scaler node of a family that rescales in the down pass, after the
    // flip to the spare copy: the down pass is to take the old scalers (those
    // of the other copy, when they are in the tree scalers) out of the tree
    // scalers, make the node scalers of the current copy and add them to the
    // tree scalers, in one pass. Null scalers for any other node.
    struct DownPassScalers {
        CLFlt* node = nullptr;
        CLFlt* tree = nullptr;
        const CLFlt* old = nullptr;
    };
    static DownPassScalers ScalersOfDownPass(TreeNode* p, int division, int chain) {
        if (!ScalesInDownPass<Family>() || p->scalerNode != 1) return {};
        const CLFlt* old = OldScalersOf(p, division, chain);
        SetDivisionBit(p->scalersSet, division);
        return {NodeScalersOf(p, division, chain, DivisionBit(p->clSpace, division), numLocalTaxa),
                TreeScalersOf(division, chain), old};
    }

    // Conditional likelihoods of interior node p from its two children, into
    // p's spare copy, which becomes current.
    static int CondLikeDown(TreeNode* p, int division, int chain) {
        const ModelSettings& m = modelSettings[division];
        CLFlt* out = FlipToSpare(p, division, chain);
        const Operand a = OperandOf(p->left, p->left, division, chain, 0, true);
        const Operand b = OperandOf(p->right, p->right, division, chain, 1, true);
        if constexpr (ScalesInDownPass<Family>())
            if (const DownPassScalers sc = ScalersOfDownPass(p, division, chain); sc.node != nullptr) {
                Family::DownScaled(a, b, Family::ShapeOf(m), out, sc.node, sc.tree, sc.old);
                return NO_ERROR;
            }
        Family::Down(a, b, Family::ShapeOf(m), out);
        return NO_ERROR;
    }

    // The same for the top node, with the root tip as third neighbour.
    static int CondLikeRoot(TreeNode* p, int division, int chain) {
        const ModelSettings& m = modelSettings[division];
        CLFlt* out = FlipToSpare(p, division, chain);
        const bool useTips = !Family::kTipsNeedSimpleRootTip || IsSimpleTip(p->anc, m);
        const Operand a = OperandOf(p->left, p->left, division, chain, 0, useTips);
        const Operand b = OperandOf(p->right, p->right, division, chain, 1, useTips);
        const Operand root = OperandOf(p->anc, p, division, chain, 2, useTips);
        if constexpr (ScalesInDownPass<Family>())
            if (const DownPassScalers sc = ScalersOfDownPass(p, division, chain); sc.node != nullptr) {
                Family::RootScaled(a, b, root, Family::ShapeOf(m), out, sc.node, sc.tree, sc.old);
                return NO_ERROR;
            }
        Family::Root(a, b, root, Family::ShapeOf(m), out);
        return NO_ERROR;
    }

    // Takes p's previous scalers out of the tree scalers and, when p is a
    // scaler node, rescales p's new conditional likelihoods; for a family
    // that rescales in the down pass that pass has done both for a scaler
    // node.
    static int CondLikeScaler(TreeNode* p, int division, int chain) {
        if (ScalesInDownPass<Family>() && p->scalerNode == 1) return NO_ERROR;
        RemoveOldScalers(p, division, chain);
        if constexpr (!ScalesInDownPass<Family>()) {
            if (p->scalerNode == 1) {
                const ModelSettings& m = modelSettings[division];
                const int b = DivisionBit(p->clSpace, division);
                Family::Scale(CondLikesOf(p, division, chain, b), Family::ShapeOf(m),
                              NodeScalersOf(p, division, chain, b, numLocalTaxa), TreeScalersOf(division, chain));
                SetDivisionBit(p->scalersSet, division);
            }
        }
        return NO_ERROR;
    }

    // The division's log likelihood from the values of all data at p, with
    // the character weights of row whichSitePats (see DivisionLnL).
    static int Likelihood(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
        const ModelSettings& m = modelSettings[division];
        const NodeShape s = Family::ShapeOf(m);
        std::vector<QvlFlt> freqs;
        SiteLikeArgs args;
        args.cl = CurrentCondLikes(p, division, chain);
        args.numChars = m.numChars;
        args.numCats = s.numCats;
        args.numStates = s.numStates;
        args.freqs = Family::RootFreqs(m, chain, &freqs);
        if (m.pInvar != nullptr) {
            args.pInvar = GetParamVals(m.pInvar, chain, state[chain])[0];
            args.invCondLikes = m.invCondLikes;
        }
        args.treeScaler = TreeScalersOf(division, chain);
        args.weights = numSitesOfPat + static_cast<long>(whichSitePats) * numCompressedChars + m.compCharStart;
        if constexpr (requires { Family::CatWeights(m, chain); }) args.catWeights = Family::CatWeights(m, chain);
        SiteLikeResult result;
        const int status = Family::SiteLikelihood(args, &result);
        return DivisionLnL(status, result, division, lnL);
    }

    // Conditional likelihoods of p given all data, into p's spare copy,
    // from the spare copy of p's ancestor (which must be done first). The
    // copy bits are not changed.
    static int CondLikeUp(TreeNode* p, int division, int chain) {
        const ModelSettings& m = modelSettings[division];
        const auto s = Family::ShapeOf(m);
        const int b = DivisionBit(p->clSpace, division);
        const CLFlt* cur = CondLikesOf(p, division, chain, b);
        CLFlt* up = CondLikesOf(p, division, chain, 1 - b);
        if (p->anc->anc == nullptr) {
            // The top node already holds the values given all data.
            const long size = NodeSize(s);
            for (long i = 0; i < size; i++) up[i] = cur[i];
            return NO_ERROR;
        }
        const CLFlt* anc = CondLikesOf(p->anc, division, chain, 1 - DivisionBit(p->anc->clSpace, division));
        const CLFlt* tiP = CurrentTiProbs(p, division, chain);
        if constexpr (requires { Family::Up(cur, anc, tiP, s, up); })
            Family::Up(cur, anc, tiP, s, up);
        else
            UpPassBlocks<Family::kUpStates>(cur, anc, tiP, s, up);
        return NO_ERROR;
    }
};

}  // namespace qv

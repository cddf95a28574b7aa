// Fitch lengths of the divisions under the parsimony model.
#include "likelihood/pars_like.h"

#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "likelihood/kernels/fitch_step.h"
#include "likelihood/loglike.h"
#include "likelihood/storage/like_storage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

bool IsTopOfUnrooted(const Tree* t, const TreeNode* p) {
    return t->isRooted == 0 && p->anc != nullptr && p->anc->anc == nullptr;
}

const CLFlt* DivisionWeights(const ModelSettings& m, int whichSitePats) {
    return numSitesOfPat + static_cast<long>(whichSitePats) * numCompressedChars + m.compCharStart;
}

CLFlt* NodeLengthOf(const ModelSettings& m, const TreeNode* p, int chain, int copy) {
    return &parsNodeLen[chain][m.parsNodeLenStart + copy * parsNodeLenRowSize + p->index];
}

// Continuous characters take two binary words each, both with the
// character's weight; the vector step needs one weight per word, so they
// take this plain loop.
float FitchDownPairs(const SafeLong* L, const SafeLong* R, SafeLong* N, const CLFlt* w, int numChars,
                     const SafeLong* old = nullptr, SafeLong* changed = nullptr) {
    float len = 0.0f;
    SafeLong ch = 0;
    for (int j = 0; j < 2 * numChars; j++) {
        SafeLong x = L[j] & R[j];
        if (x == 0) {
            x = L[j] | R[j];
            len += w[j / 2];
        }
        N[j] = x;
        if (old != nullptr) ch |= x ^ old[j];
    }
    if (changed != nullptr) *changed = ch;
    return len;
}

float FitchTopPairs(const SafeLong* L, const SafeLong* R, const SafeLong* A, SafeLong* N, const CLFlt* w,
                    int numChars) {
    float len = 0.0f;
    for (int j = 0; j < 2 * numChars; j++) {
        SafeLong x = L[j] & R[j];
        if (x == 0) {
            x = L[j] | R[j];
            len += w[j / 2];
        }
        N[j] = x;
        if ((x & A[j]) == 0) len += w[j / 2];
    }
    return len;
}

// Marks the nodes of the single updated path: from the top down, a node
// whose sets are recomputed, whose ancestor is marked and which has a child
// that is not recomputed. Above a marked node whose sets stay the same,
// nothing else can change.
void MarkUpdatedPath(Tree* t) {
    t->root->marked = 1;
    for (int i = t->nIntNodes - 1; i >= 0; i--) {
        TreeNode* p = t->intDownPass[i];
        p->marked = p->upDateCl == 1 && p->anc != nullptr && p->anc->marked == 1 &&
                            (p->left->upDateCl == 0 || p->right->upDateCl == 0)
                        ? 1
                        : 0;
    }
}

// True when p's ancestors, up to the top node, have the neighbours (children,
// and the root tip at the top) they had in the tree before the proposal.
// Each of them is marked, so its other child was not recomputed and keeps
// its sets; with the same children, and p's sets unchanged, none of them
// can change. A proposal that gives one of them a new child (a regraft, or
// a pruned subtree whose sibling takes its place) leaves its sets stale
// although p's stay the same, so the pass must go on there.
bool NeighboursKeptAbove(const Tree* before, const TreeNode* p) {
    if (before == nullptr) return false;
    auto same = [](const TreeNode* now, const TreeNode* then) {
        return now == nullptr ? then == nullptr : then != nullptr && then->index == now->index;
    };
    for (const TreeNode* a = p->anc; a != nullptr && a->anc != nullptr; a = a->anc) {
        const TreeNode* old = &before->nodes[a->memoryIndex];
        if (old->index != a->index || !same(a->anc, old->anc)) return false;
        const bool straight = same(a->left, old->left) && same(a->right, old->right);
        const bool swapped = same(a->left, old->right) && same(a->right, old->left);
        if (!straight && !swapped) return false;
    }
    return true;
}

// Scratch of the per-character lengths of multistate standard divisions,
// kept from call to call and grown to the largest division seen.
std::vector<CLFlt>& StdScratch() {
    static std::vector<CLFlt> lengths;
    return lengths;
}

// True when every interior node of the tree is marked for update: the pass
// then scores the whole tree and builds the length from nothing, whatever
// the lengths the chain kept before (as the first evaluation of a chain and
// the recomputation of the likelihood check do).
bool WholeTreeUpdated(const Tree* t) {
    for (int i = 0; i < t->nIntNodes; i++)
        if (t->intDownPass[i]->upDateCl != 1) return false;
    return true;
}

// The log likelihood of a one-word-per-character division of Fitch length
// `length` under the weights w.
QvlFlt ParsLnL(const ModelSettings& m, const CLFlt* w, float length) {
    const bool pairs = m.dataType == CONTINUOUS;
    float weights = 0.0f;
    for (int j = 0; j < m.numChars; j++) weights += pairs ? 2.0f * w[j] : w[j];
    const int k = pairs ? 2 : m.numStates;
    return -static_cast<QvlFlt>(weights + length) * std::log(static_cast<QvlFlt>(k));
}

// One Fitch step of a multistate standard division at an interior node: N
// from the children's sets L and R, each character's weighted changes added
// to len, and at the top node of an unrooted tree the changes to the root
// tip's set A (null elsewhere).
void StdFitchStep(const SafeLong* L, const SafeLong* R, const SafeLong* A, SafeLong* N, const CLFlt* w, int numChars,
                  std::vector<CLFlt>& len) {
    for (int j = 0; j < numChars; j++) {
        SafeLong x = L[j] & R[j];
        if (x == 0) {
            x = L[j] | R[j];
            len[static_cast<std::size_t>(j)] += w[j];
        }
        N[j] = x;
        if (A != nullptr && (x & A[j]) == 0) len[static_cast<std::size_t>(j)] += w[j];
    }
}

// The log likelihood of a multistate standard division from its characters'
// weighted lengths; the total length goes to *length.
QvlFlt ParsStdLnL(const ModelSettings& m, const CLFlt* w, const std::vector<CLFlt>& len, float* length) {
    QvlFlt sum = 0.0;
    float total = 0.0f;
    for (int j = 0; j < m.numChars; j++) {
        const CLFlt lw = len[static_cast<std::size_t>(j)] + w[j];
        sum += static_cast<QvlFlt>(lw) * std::log(static_cast<QvlFlt>(m.stateSize[j]));
        total += len[static_cast<std::size_t>(j)];
    }
    *length = total;
    return -sum;
}

}  // namespace

SafeLong* ParsSetsOf(const TreeNode* p, int division, int chain, int copy) {
    return parsPtr[chain][p->index] + modelSettings[division].parsMatrixStart +
           static_cast<long>(copy) * parsMatrixRowSize;
}

SafeLong* CurrentParsSets(const TreeNode* p, int division, int chain) {
    return ParsSetsOf(p, division, chain, DivisionBit(p->clSpace, division));
}

int Likelihood_Pars(TreeNode*, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    ModelSettings& m = modelSettings[division];
    Tree* t = DivisionTree(division, chain);
    const int copy = 2 * chain + state[chain];
    const int numChars = m.numChars;
    const bool pairs = m.dataType == CONTINUOUS;
    const int numWords = pairs ? 2 * numChars : numChars;
    const CLFlt* w = DivisionWeights(m, whichSitePats);
    const bool whole = WholeTreeUpdated(t);
    float length = whole ? 0.0f : static_cast<float>(m.parsLength[copy]);

    // The chain's other slot holds the tree as it was before the proposal.
    const Tree* before = mcmcTree != nullptr && m.brlens != nullptr
                             ? GetTreeFromIndex(m.brlens->treeIndex, chain, state[chain] ^ 1)
                             : nullptr;
    MarkUpdatedPath(t);
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode* p = t->intDownPass[i];
        if (p->upDateCl != 1) continue;
        const SafeLong* L = CurrentParsSets(p->left, division, chain);
        const SafeLong* R = CurrentParsSets(p->right, division, chain);
        const SafeLong* O = CurrentParsSets(p, division, chain);
        const float oldLength = *NodeLengthOf(m, p, chain, DivisionBit(p->clSpace, division));
        FlipDivisionBit(p->clSpace, division);
        const int b = DivisionBit(p->clSpace, division);
        SafeLong* N = ParsSetsOf(p, division, chain, b);
        float len = 0.0f;
        SafeLong changed = 0;
        const bool top = IsTopOfUnrooted(t, p);
        if (top) {
            const SafeLong* A = CurrentParsSets(p->anc, division, chain);
            len = pairs ? FitchTopPairs(L, R, A, N, w, numChars) : FitchTop(L, R, A, N, w, numWords);
        } else {
            len = pairs ? FitchDownPairs(L, R, N, w, numChars, O, &changed)
                        : FitchDown(L, R, N, w, numWords, O, &changed);
        }
        *NodeLengthOf(m, p, chain, b) = len;
        length = whole ? length + len : length - oldLength + len;
        if (!whole && !top && p->marked == 1 && changed == 0 && NeighboursKeptAbove(before, p)) break;
    }

    *lnL = ParsLnL(m, w, length);
    m.parsLength[copy] = length;
    return NO_ERROR;
}

int Likelihood_ParsStd(TreeNode*, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    ModelSettings& m = modelSettings[division];
    Tree* t = DivisionTree(division, chain);
    const int numChars = m.numChars;
    const CLFlt* w = DivisionWeights(m, whichSitePats);
    std::vector<CLFlt>& len = StdScratch();
    len.assign(static_cast<std::size_t>(numChars), 0.0f);

    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode* p = t->intDownPass[i];
        const SafeLong* L = CurrentParsSets(p->left, division, chain);
        const SafeLong* R = CurrentParsSets(p->right, division, chain);
        FlipDivisionBit(p->clSpace, division);
        SafeLong* N = CurrentParsSets(p, division, chain);
        const SafeLong* A = IsTopOfUnrooted(t, p) ? CurrentParsSets(p->anc, division, chain) : nullptr;
        StdFitchStep(L, R, A, N, w, numChars, len);
    }

    float length = 0.0f;
    *lnL = ParsStdLnL(m, w, len, &length);
    m.parsLength[2 * chain + state[chain]] = length;
    return NO_ERROR;
}

QvlFlt ParsLnLOfKeptSets(int division, int chain, int whichSitePats, bool keep) {
    ModelSettings& m = modelSettings[division];
    const Tree* t = DivisionTree(division, chain);
    const int copy = 2 * chain + state[chain];
    const CLFlt* w = DivisionWeights(m, whichSitePats);
    const bool pairs = m.dataType == CONTINUOUS;
    const int numWords = pairs ? 2 * m.numChars : m.numChars;
    // A node's sets are rebuilt here only to score it; the kept ones stay.
    static std::vector<SafeLong> scratch;
    scratch.resize(static_cast<std::size_t>(std::max(numWords, 1)));
    SafeLong* N = scratch.data();
    const bool multistate = m.Likelihood == Likelihood_ParsStd;
    std::vector<CLFlt>& perChar = StdScratch();
    if (multistate) perChar.assign(static_cast<std::size_t>(m.numChars), 0.0f);

    float length = 0.0f;
    for (int i = 0; i < t->nIntNodes; i++) {
        const TreeNode* p = t->intDownPass[i];
        const SafeLong* L = CurrentParsSets(p->left, division, chain);
        const SafeLong* R = CurrentParsSets(p->right, division, chain);
        const SafeLong* A = IsTopOfUnrooted(t, p) ? CurrentParsSets(p->anc, division, chain) : nullptr;
        if (multistate) {
            StdFitchStep(L, R, A, N, w, m.numChars, perChar);
            continue;
        }
        float len = 0.0f;
        if (A != nullptr)
            len = pairs ? FitchTopPairs(L, R, A, N, w, m.numChars) : FitchTop(L, R, A, N, w, numWords);
        else
            len = pairs ? FitchDownPairs(L, R, N, w, m.numChars) : FitchDown(L, R, N, w, numWords);
        if (keep) *NodeLengthOf(m, p, chain, DivisionBit(p->clSpace, division)) = len;
        length += len;
    }
    const QvlFlt lnL = multistate ? ParsStdLnL(m, w, perChar, &length) : ParsLnL(m, w, length);
    if (keep) m.parsLength[copy] = length;
    return lnL;
}

int Likelihood_ParsCodon(TreeNode*, int, int, QvlFlt* lnL, int) {
    *lnL = 0.0;
    QuorvelPrint("%s   Parsimony calculator for codons not yet implemented\n", spacer);
    return ERROR;
}

}  // namespace qv

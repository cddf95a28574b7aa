// The biased SPR: one branch is multiplied, the tree is cut at one end of
// it, and the cut-off piece is regrafted onto a branch of the other piece
// drawn with weights that favour short parsimony trees.
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"
#include "moves/pars_tools.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>
#include <vector>

namespace qv {

namespace {

// The branches of the tree as an undirected graph, by node memoryIndex:
// the two pieces are cut, joined and re-oriented on it.
class TreeGraph {
public:
    explicit TreeGraph(Tree* t) : adj_(static_cast<std::size_t>(TreeNodeCapacity(t))) {
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->anc != nullptr) Join(p, p->anc, p->length);
        }
    }
    void Join(TreeNode* a, TreeNode* b, QvlFlt length) {
        Of(a).push_back({b, length});
        Of(b).push_back({a, length});
    }
    void Cut(TreeNode* a, TreeNode* b) {
        Erase(a, b);
        Erase(b, a);
    }
    QvlFlt LengthOf(TreeNode* a, TreeNode* b) {
        for (const Edge& e : Of(a))
            if (e.to == b) return e.length;
        return 0.0;
    }
    // Hangs the piece that holds root from it: the root's one neighbour is
    // its left child, every other node's neighbours other than its ancestor
    // its children, and each node's length is the branch to its ancestor.
    void Orient(TreeNode* root) {
        root->anc = nullptr;
        root->length = 0.0;
        Hang(root, nullptr);
    }

private:
    struct Edge {
        TreeNode* to;
        QvlFlt length;
    };
    std::vector<Edge>& Of(const TreeNode* p) { return adj_[static_cast<std::size_t>(p->memoryIndex)]; }
    void Erase(TreeNode* a, TreeNode* b) {
        std::vector<Edge>& edges = Of(a);
        for (std::size_t i = 0; i < edges.size(); i++)
            if (edges[i].to == b) {
                edges.erase(edges.begin() + static_cast<long>(i));
                return;
            }
    }
    void Hang(TreeNode* p, TreeNode* from) {
        TreeNode* children[2] = {nullptr, nullptr};
        int n = 0;
        for (const Edge& e : Of(p)) {
            if (e.to == from) continue;
            if (n < 2) children[n] = e.to;
            n++;
            e.to->anc = p;
            e.to->length = e.length;
        }
        p->left = children[0];
        p->right = children[1];
        for (TreeNode* c : children)
            if (c != nullptr) Hang(c, p);
    }
    std::vector<std::vector<Edge>> adj_;
};

}  // namespace

void GetTempDownPassSeq(TreeNode* node, int* i, TreeNode** list) {
    if (node == nullptr) return;
    GetTempDownPassSeq(node->left, i, list);
    GetTempDownPassSeq(node->right, i, list);
    list[(*i)++] = node;
}

namespace {

// The two pieces of the cut tree: the moving piece hangs from movingRoot,
// which has one child; merged holds the two ends of the branch the cut
// merged, of length oldLength.
struct CutPieces {
    TreeNode* movingRoot;
    TreeNode* stayingRoot;
    TreeNode* merged[2];
    QvlFlt oldLength;
};

// v's subtree moves, carried by its ancestor a; a's other child takes a's
// place under a's ancestor, and the staying piece keeps its root.
CutPieces CutBelow(Tree* t, TreeNode* v) {
    TreeNode* a = v->anc;
    TreeNode* s = SiblingOf(v);
    const QvlFlt oldLength = s->length + a->length;
    TreeNode* g = Prune(a, s);
    s->length = oldLength;
    a->left = v;
    a->right = nullptr;
    a->anc = nullptr;
    a->length = 0.0;
    return {a, t->root, {s, g}, oldLength};
}

// The ancestor side moves, hanging from v; v's two children join.
CutPieces CutAbove(Tree* t, TreeNode* v) {
    TreeGraph graph(t);
    TreeNode* c1 = v->left;
    TreeNode* c2 = v->right;
    const QvlFlt oldLength = c1->length + c2->length;
    graph.Cut(v, c1);
    graph.Cut(v, c2);
    graph.Join(c1, c2, oldLength);
    TreeNode* stayingRoot = c1;
    while (stayingRoot->left != nullptr) stayingRoot = stayingRoot->left;
    graph.Orient(v);
    graph.Orient(stayingRoot);
    return {v, stayingRoot, {c1, c2}, oldLength};
}

// The nodes of a piece in down-pass order, its root last; returns how many.
int ListPiece(TreeNode* root, TreeNode** list) {
    int n = 0;
    GetTempDownPassSeq(root->left, &n, list);
    GetTempDownPassSeq(root->right, &n, list);
    list[n++] = root;
    return n;
}

// The weights of the branches of the staying piece (its root's none), from
// their parsimony lengths warped by the power `warp`, normalised; returns
// the weight of the merged branch.
QvlFlt BranchWeights(TreeNode* const* stayList, int n1, const QvlFlt* pLengths, QvlFlt warp, const CutPieces& cut,
                     QvlFlt* weights) {
    QvlFlt most = -1000000.0, total = 0.0;
    for (int j = 0; j < n1; j++)
        if (stayList[j]->anc != nullptr && pLengths[j] > most) most = pLengths[j];
    for (int j = 0; j < n1; j++) {
        weights[j] = 0.0;
        if (stayList[j]->anc == nullptr) continue;
        weights[j] = std::pow(most - pLengths[j] + 1.0, warp);
        total += weights[j];
    }
    QvlFlt mergedWeight = 0.0;
    const TreeNode* mergedLower = cut.merged[0]->anc == cut.merged[1] ? cut.merged[0] : cut.merged[1];
    for (int j = 0; j < n1; j++) {
        weights[j] /= total;
        if (stayList[j] == mergedLower) mergedWeight = weights[j];
    }
    return mergedWeight;
}

// The target branch by its weight; null when the staying piece has none.
TreeNode* DrawTarget(TreeNode* const* stayList, int n1, const QvlFlt* weights, int* seed, QvlFlt* pWeight) {
    const QvlFlt u = RandomNumber(seed);
    TreeNode* p = nullptr;
    QvlFlt running = 0.0;
    for (int j = 0; j < n1; j++) {
        if (stayList[j]->anc == nullptr) continue;
        p = stayList[j];
        *pWeight = weights[j];
        running += weights[j];
        if (running > u) break;
    }
    return p;
}

// The moving piece joins the target branch p at a uniform point; the
// staying piece's root becomes the tree's. Returns p's old length.
QvlFlt RegraftPiece(Tree* t, const CutPieces& cut, TreeNode* p, int* seed) {
    TreeNode* moving = cut.movingRoot;
    Regraft(moving, p, moving->left, true);
    const QvlFlt pOld = p->length;
    moving->length = RandomNumber(seed) * pOld;
    p->length = pOld - moving->length;
    t->root = cut.stayingRoot;
    return pOld;
}

}  // namespace

int Move_BiasedSpr(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const std::size_t scratch = 4 * static_cast<std::size_t>(numLocalTaxa > 0 ? numLocalTaxa : 1);
    std::vector<TreeNode*> subTree1DP(scratch, nullptr);
    std::vector<QvlFlt> pLengths(scratch, 0.0);
    *lnPriorRatio = *lnProposalRatio = 0.0;
    Tree* t = CurrentTree(param, chain);
    const BrlensPrior prior =
        TopologyBrlensPrior(param->nSubParams > 0 ? param->subParams[0] : nullptr, FirstDivisionModel(param));
    for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->marked = t->allDownPass[i]->upDateCl = 0;
    if (prior.exponential) *lnPriorRatio -= LnBrlensPrior(t, prior);

    TreeNode* v;
    do {
        v = t->allDownPass[RandomIndex(t->nNodes, seed)];
    } while (v->anc == nullptr);
    const QvlFlt x = v->length;
    v->length = Multiplier(x, RandomNumber(seed), mvp[0], SINGLE_1E_6, prior.max);
    *lnProposalRatio += std::log(v->length / x);

    const bool moveBelow = v->left == nullptr || (v->anc->anc != nullptr && RandomNumber(seed) < 0.5);
    const CutPieces cut = moveBelow ? CutBelow(t, v) : CutAbove(t, v);
    TreeNode** stayList = subTree1DP.data();
    TreeNode** moveList = subTree1DP.data() + 2 * numLocalTaxa;
    const int n1 = ListPiece(cut.stayingRoot, stayList);
    const int n2 = ListPiece(cut.movingRoot, moveList);
    GetSprParsimonyLengths(chain, n1, n2, stayList, moveList, cut.movingRoot, pLengths.data());

    QvlFlt* weights = pLengths.data() + 2 * numLocalTaxa;
    const QvlFlt mergedWeight = BranchWeights(stayList, n1, pLengths.data(), mvp[1], cut, weights);
    QvlFlt pWeight = 0.0;
    TreeNode* p = DrawTarget(stayList, n1, weights, seed, &pWeight);
    if (p == nullptr) {
        QuorvelPrint("%s   ERROR: In BiasedSpr\n", spacer);
        return ERROR;
    }
    const QvlFlt pOld = RegraftPiece(t, cut, p, seed);
    *lnProposalRatio += std::log(pOld) - std::log(cut.oldLength) + std::log(mergedWeight) - std::log(pWeight);

    GetDownPass(t);
    TouchAllTreeNodes(t);
    if (prior.exponential) *lnPriorRatio += LnBrlensPrior(t, prior);
    return NO_ERROR;
}

}  // namespace qv

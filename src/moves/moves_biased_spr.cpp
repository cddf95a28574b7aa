// The biased SPR: one branch is multiplied, the tree is cut at one end of
// it, and the cut-off piece is regrafted onto a branch of the other piece
// drawn with weights that favour short parsimony trees.
#include "moves/proposals.h"

#include "base/print.h"
#include "base/settings.h"
#include "moves/pars_tools.h"
#include "moves/proposal_utils.h"
#include "numerics/random.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"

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

int Move_BiasedSpr(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                   QvlFlt* mvp) {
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
    TreeNode* a = v->anc;
    const QvlFlt x = v->length;
    v->length = Multiplier(x, RandomNumber(seed), mvp[0], SINGLE_1E_6, prior.max);
    *lnProposalRatio += std::log(v->length / x);

    TreeNode* movingRoot;
    TreeNode* stayingRoot;
    TreeNode* merged[2];  // the two ends of the branch the cut merges
    QvlFlt oldLength;
    const bool moveBelow = v->left == nullptr || (a->anc != nullptr && RandomNumber(seed) < 0.5);
    if (moveBelow) {
        // v's subtree moves, carried by a; a's other child takes a's place
        // under a's ancestor, and the staying piece keeps its root.
        TreeNode* s = a->left == v ? a->right : a->left;
        TreeNode* g = a->anc;
        oldLength = s->length + a->length;
        ReplaceChild(g, a, s);
        s->anc = g;
        s->length = oldLength;
        a->left = v;
        a->right = nullptr;
        a->anc = nullptr;
        a->length = 0.0;
        merged[0] = s;
        merged[1] = g;
        movingRoot = a;
        stayingRoot = t->root;
    } else {
        // The ancestor side moves, hanging from v; v's two children join.
        TreeGraph graph(t);
        TreeNode* c1 = v->left;
        TreeNode* c2 = v->right;
        oldLength = c1->length + c2->length;
        graph.Cut(v, c1);
        graph.Cut(v, c2);
        graph.Join(c1, c2, oldLength);
        merged[0] = c1;
        merged[1] = c2;
        movingRoot = v;
        stayingRoot = c1;
        while (stayingRoot->left != nullptr) stayingRoot = stayingRoot->left;
        graph.Orient(movingRoot);
        graph.Orient(stayingRoot);
    }

    int n1 = 0;
    TreeNode** stayList = subTree1DP.data();
    GetTempDownPassSeq(stayingRoot->left, &n1, stayList);
    GetTempDownPassSeq(stayingRoot->right, &n1, stayList);
    stayList[n1++] = stayingRoot;
    int n2 = 0;
    TreeNode** moveList = subTree1DP.data() + 2 * numLocalTaxa;
    GetTempDownPassSeq(movingRoot->left, &n2, moveList);
    GetTempDownPassSeq(movingRoot->right, &n2, moveList);
    moveList[n2++] = movingRoot;
    GetSprParsimonyLengths(chain, n1, n2, stayList, moveList, movingRoot, pLengths.data());

    QvlFlt* weights = pLengths.data() + 2 * numLocalTaxa;
    QvlFlt most = -1000000.0, total = 0.0;
    for (int j = 0; j < n1; j++)
        if (stayList[j]->anc != nullptr && pLengths[static_cast<std::size_t>(j)] > most)
            most = pLengths[static_cast<std::size_t>(j)];
    for (int j = 0; j < n1; j++) {
        weights[j] = 0.0;
        if (stayList[j]->anc == nullptr) continue;
        weights[j] = std::pow(most - pLengths[static_cast<std::size_t>(j)] + 1.0, mvp[1]);
        total += weights[j];
    }
    QvlFlt mergedWeight = 0.0;
    const TreeNode* mergedLower = merged[0]->anc == merged[1] ? merged[0] : merged[1];
    for (int j = 0; j < n1; j++) {
        weights[j] /= total;
        if (stayList[j] == mergedLower) mergedWeight = weights[j];
    }

    const QvlFlt u = RandomNumber(seed);
    TreeNode* p = nullptr;
    QvlFlt pWeight = 0.0, running = 0.0;
    for (int j = 0; j < n1; j++) {
        if (stayList[j]->anc == nullptr) continue;
        p = stayList[j];
        pWeight = weights[j];
        running += weights[j];
        if (running > u) break;
    }
    if (p == nullptr) {
        QuorvelPrint("%s   ERROR: In BiasedSPR\n", spacer);
        return ERROR;
    }
    TreeNode* carried = movingRoot->left;
    TreeNode* g = p->anc;
    ReplaceChild(g, p, movingRoot);
    movingRoot->anc = g;
    movingRoot->left = p;
    movingRoot->right = carried;
    p->anc = movingRoot;
    const QvlFlt pOld = p->length;
    movingRoot->length = RandomNumber(seed) * pOld;
    p->length = pOld - movingRoot->length;
    t->root = stayingRoot;

    *lnProposalRatio += std::log(pOld) - std::log(oldLength) + std::log(mergedWeight) - std::log(pWeight);

    GetDownPass(t);
    TouchAllTreeNodes(t);
    if (prior.exponential) *lnPriorRatio += LnBrlensPrior(t, prior);
    return NO_ERROR;
}

}  // namespace qv

// Rooting, derooting and re-rooting of trees.
//
// An unrooted tree is held with a tip as its root (the root tip), whose only
// link is its left child. Re-rooting at a tip walks from the old root to that
// tip and reverses every branch on the way, so that the tip becomes the root
// tip; the branch length of a node always stays its branch to its ancestor.
#include "tree/tree_rooting.h"

#include "base/print.h"
#include "base/settings.h"
#include "tree/tree_utils.h"

#include <cstdlib>
#include <utility>

namespace qv {

namespace {

inline bool HasNoChildren(const TreeNode* p) { return p->left == nullptr && p->right == nullptr; }

// 1 when some tip of the tree (or, unrooted, the root tip) carries index.
bool HasTipWithIndex(const Tree* tree, int index) {
    if (index < 0) return false;
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        if (p == nullptr || p->index != index) continue;
        if (HasNoChildren(p)) return true;
        if (tree->isRooted == 0 && p == tree->root) return true;
    }
    return false;
}

// marked = 1 on every node whose subtree holds the tip with index outgroup.
void MarkPathToTip(Tree* tree, int outgroup) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p == nullptr) continue;
        if (HasNoChildren(p))
            p->marked = p->index == outgroup ? 1 : 0;
        else
            p->marked = ((p->left != nullptr && p->left->marked == 1) || (p->right != nullptr && p->right->marked == 1))
                            ? 1
                            : 0;
    }
}

// Walks from p (reached from q) along the marked path to the marked tip,
// reversing every branch, and makes that tip the root tip.
void RerootWalk(Tree* tree, TreeNode* p, TreeNode* q) {
    while (p->left != nullptr && p->right != nullptr) {
        TreeNode* c = p->left->marked == 1 ? p->left : p->right;
        if (c == p->left)
            p->left = q;
        else
            p->right = q;
        p->anc = c;
        p->length = c->length;
        q = p;
        p = c;
    }
    p->left = p->anc;
    p->right = nullptr;
    p->anc = nullptr;
    p->length = 0.0;
    tree->root = p;
    GetDownPass(tree);
}

inline void SwapPointer(TreeNode*& ptr, TreeNode* a, TreeNode* b) {
    if (ptr == a)
        ptr = b;
    else if (ptr == b)
        ptr = a;
}

// Exchanges the places of nodes i and j in the node array; every link,
// down-pass entry and the root follow the moved nodes, and memoryIndex stays
// equal to the position.
void SwapNodePositions(Tree* tree, int i, int j) {
    if (i == j) return;
    TreeNode* a = &tree->nodes[i];
    TreeNode* b = &tree->nodes[j];
    std::swap(*a, *b);
    a->memoryIndex = i;
    b->memoryIndex = j;
    for (int k = 0; k < tree->nNodes; k++) {
        TreeNode* p = &tree->nodes[k];
        SwapPointer(p->left, a, b);
        SwapPointer(p->right, a, b);
        SwapPointer(p->anc, a, b);
    }
    for (int k = 0; k < tree->nNodes; k++) SwapPointer(tree->allDownPass[k], a, b);
    for (int k = 0; k < tree->nIntNodes; k++) SwapPointer(tree->intDownPass[k], a, b);
    SwapPointer(tree->root, a, b);
}

// Moves the tree into new storage with room for nNodes nodes (and half as
// many interior nodes); links and the root follow. false when memory is out.
bool GrowTreeStorage(Tree* tree, int nNodes) {
    const std::size_t nNodesNew = static_cast<std::size_t>(nNodes);
    const std::size_t nPtrs = nNodesNew + nNodesNew / 2;
    TreeNode* nodes = static_cast<TreeNode*>(std::calloc(nNodesNew, sizeof(TreeNode)));
    TreeNode** ptrs = static_cast<TreeNode**>(std::calloc(nPtrs, sizeof(TreeNode*)));
    if (nodes == nullptr || ptrs == nullptr) {
        std::free(nodes);
        std::free(ptrs);
        return false;
    }
    TreeNode* old = tree->nodes;
    auto move = [&](TreeNode* p) { return p == nullptr ? nullptr : nodes + (p - old); };
    for (int k = 0; k < tree->nNodes; k++) {
        nodes[k] = old[k];
        nodes[k].left = move(old[k].left);
        nodes[k].right = move(old[k].right);
        nodes[k].anc = move(old[k].anc);
    }
    for (std::size_t k = static_cast<std::size_t>(tree->nNodes); k < nNodesNew; k++)
        nodes[k].memoryIndex = static_cast<int>(k);
    for (int k = 0; k < tree->nNodes; k++) ptrs[k] = move(tree->allDownPass[k]);
    TreeNode** intPass = ptrs + nNodesNew;
    for (int k = 0; k < tree->nIntNodes; k++) intPass[k] = move(tree->intDownPass[k]);
    tree->root = move(tree->root);
    std::free(tree->nodes);
    std::free(tree->allDownPass);
    tree->nodes = nodes;
    tree->allDownPass = ptrs;
    tree->intDownPass = intPass;
    return true;
}

// After the top node and the root node have left the tree, node numbers
// must still lie below nNodes: a node that holds a number at or above it
// takes a number that the removed nodes freed. Trees numbered in post-order
// (the root node last, the top node just before it) need no change.
void KeepNumbersInRange(Tree* tree, int freedA, int freedB) {
    int freed[2] = {freedA, freedB};
    int nFreed = 0;
    for (int f : freed)
        if (f >= 0 && f < tree->nNodes) freed[nFreed++] = f;
    for (int k = 0; k < tree->nNodes && nFreed > 0; k++) {
        TreeNode* p = &tree->nodes[k];
        if (p->index >= tree->nNodes) p->index = freed[--nFreed];
    }
}

}  // namespace

int MoveCalculationRoot(Tree* tree, int outgroup) {
    if (tree->isRooted == 1 || tree->root == nullptr || tree->root->left == nullptr ||
        !HasTipWithIndex(tree, outgroup)) {
        QuorvelPrint("%s   Problem moving calculation root\n", spacer);
        return ERROR;
    }
    if (tree->root->index == outgroup) return NO_ERROR;

    MarkPathToTip(tree, outgroup);
    TreeNode* r = tree->root;
    TreeNode* p = r->left;
    r->anc = p;
    r->left = r->right = nullptr;
    r->length = p->length;
    RerootWalk(tree, p, r);
    return NO_ERROR;
}

int DerootTree(Tree* tree, int outgroup) {
    TreeNode* z = tree->root;
    TreeNode* top = z != nullptr ? z->left : nullptr;
    if (tree->isRooted == 0 || top == nullptr || top->left == nullptr || top->right == nullptr ||
        !HasTipWithIndex(tree, outgroup)) {
        QuorvelPrint("%s   Problem derooting tree\n", spacer);
        return ERROR;
    }

    MarkPathToTip(tree, outgroup);

    // The top node and the root node go to the last two places, so that the
    // nodes left in use fill the front of the array.
    SwapNodePositions(tree, top->memoryIndex, tree->nNodes - 2);
    SwapNodePositions(tree, tree->root->memoryIndex, tree->nNodes - 1);
    top = tree->root->left;
    z = tree->root;

    TreeNode* a = top->left;
    TreeNode* b = top->right;
    a->anc = b;
    b->anc = a;
    a->length = b->length = a->length + b->length;

    top->left = top->right = top->anc = nullptr;
    z->left = z->right = z->anc = nullptr;
    tree->isRooted = 0;
    tree->nNodes -= 2;
    tree->nIntNodes -= 1;
    KeepNumbersInRange(tree, top->index, z->index);

    if (a->marked == 1)
        RerootWalk(tree, a, b);
    else
        RerootWalk(tree, b, a);
    return NO_ERROR;
}

int RootTree(Tree* tree) {
    TreeNode* r = tree->root;
    if (tree->isRooted == 1 || r == nullptr || r->left == nullptr) {
        QuorvelPrint("%s   Problem rooting tree\n", spacer);
        return ERROR;
    }
    const int nNodes = tree->nNodes + 2;
    if (TreeNodeCapacity(tree) < nNodes && !GrowTreeStorage(tree, nNodes)) {
        QuorvelPrint("%s   Problem rooting tree\n", spacer);
        return ERROR;
    }
    r = tree->root;

    const int nTips = tree->nNodes - tree->nIntNodes;
    TreeNode* a = &tree->nodes[nNodes - 2];
    TreeNode* b = &tree->nodes[nNodes - 1];
    InitTreeNode(a);
    InitTreeNode(b);
    a->memoryIndex = nNodes - 2;
    b->memoryIndex = nNodes - 1;
    a->index = nTips + tree->nIntNodes;
    b->index = a->index + 1;

    TreeNode* p = r->left;
    r->left = r->right = nullptr;
    r->anc = a;
    a->left = r;
    a->right = p;
    p->anc = a;
    const QvlFlt half = p->length / 2.0;
    r->length = half;
    p->length -= half;

    b->left = a;
    b->right = b->anc = nullptr;
    b->length = 0.0;
    a->anc = b;

    tree->root = b;
    tree->nNodes = nNodes;
    tree->nIntNodes += 1;
    tree->isRooted = 1;
    GetDownPass(tree);
    return NO_ERROR;
}

}  // namespace qv

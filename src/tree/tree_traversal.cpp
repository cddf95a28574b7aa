// Down passes and the small node utilities of a tree.
#include "tree/tree_utils.h"

namespace qv {

namespace {

// Shapes of the nodes in use (see include/tree.h).
inline bool IsInteriorNode(const TreeNode* p) { return p->left != nullptr && p->right != nullptr && p->anc != nullptr; }
inline bool IsTipNode(const TreeNode* p) { return p->left == nullptr && p->right == nullptr && p->anc != nullptr; }
// The root node of a rooted tree and the root tip of an unrooted tree.
inline bool IsRootShape(const TreeNode* p) { return p->left != nullptr && p->right == nullptr && p->anc == nullptr; }

// Places one node by its shape; nodes of any other shape are left out.
void PlaceNode(Tree* tree, TreeNode* p, int* nInt, int* nAll) {
    if (IsInteriorNode(p)) {
        tree->intDownPass[(*nInt)++] = p;
        tree->allDownPass[(*nAll)++] = p;
    } else if (IsTipNode(p) || IsRootShape(p)) {
        tree->allDownPass[(*nAll)++] = p;
    }
}

}  // namespace

void GetNodeDownPass(Tree* tree, TreeNode* node, int* nInt, int* nAll) {
    if (node == nullptr) return;
    GetNodeDownPass(tree, node->left, nInt, nAll);
    GetNodeDownPass(tree, node->right, nInt, nAll);
    PlaceNode(tree, node, nInt, nAll);
}

void GetDownPass(Tree* tree) {
    if (tree->root == nullptr) return;
    int nInt = 0;
    int nAll = 0;
    GetNodeDownPass(tree, tree->root->left, &nInt, &nAll);
    GetNodeDownPass(tree, tree->root->right, &nInt, &nAll);
    PlaceNode(tree, tree->root, &nInt, &nAll);
    // A tree that uses fewer nodes than its counts say (a user tree of fewer
    // taxa) ends its lists with null entries, never with stale nodes.
    for (int k = nAll; k < tree->nNodes; k++) tree->allDownPass[k] = nullptr;
    for (int k = nInt; k < tree->nIntNodes; k++) tree->intDownPass[k] = nullptr;
}

void MarkClsBelow(TreeNode* node) {
    for (TreeNode* p = node->anc; p != nullptr && p->anc != nullptr; p = p->anc) p->upDateCl = 1;
}

void TouchAllTreeNodes(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        p->upDateCl = 1;
        p->upDateTi = 1;
    }
}

void NodeToNodeDistances(Tree* tree, TreeNode* node) {
    for (int i = 0; i < tree->nNodes; i++) {
        tree->allDownPass[i]->x = 0;
        tree->allDownPass[i]->distance = 0.0;
    }

    // Up from the given node: x = 1 marks its path to the top, and distance
    // holds the length of that path so far.
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p == node) {
            p->x = 1;
        } else if (p->left != nullptr && p->right != nullptr && p->anc != nullptr) {
            if (p->left->x == 1) {
                p->x = 1;
                p->distance = p->left->distance + p->left->length;
            } else if (p->right->x == 1) {
                p->x = 1;
                p->distance = p->right->distance + p->right->length;
            }
        }
    }

    // Down from the top: every node off that path is one branch further
    // from the given node than its ancestor.
    for (int i = tree->nNodes - 1; i >= 0; i--) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr) {
            if (p == node)
                p->distance = 0.0;
            else if (p->left != nullptr)
                p->distance = p->left->distance + p->left->length;
        } else if (p->x == 0) {
            p->distance = p->anc->distance + p->length;
        }
    }
}

QvlFlt MaximumValue(QvlFlt a, QvlFlt b) { return a > b ? a : b; }

QvlFlt MinimumValue(QvlFlt a, QvlFlt b) { return a < b ? a : b; }

}  // namespace qv

// Pruning deleted taxa from a tree of all taxa.
#include "tree/prune_tree.h"

#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "tree/tree_utils.h"

#include <vector>

namespace qv {

namespace {

// Marks of the prune (in the node's x): a node whose whole subtree goes.
constexpr int kCut = 2;
// A node that keeps one child and is spliced out.
constexpr int kSpliced = 1;

inline bool HasNoChildren(const TreeNode* p) { return p->left == nullptr && p->right == nullptr; }

// A tip of the tree, or the root tip of an unrooted tree: a node that
// stands for a taxon.
inline bool StandsForTaxon(const Tree* tree, const TreeNode* p) {
    return HasNoChildren(p) || (tree->isRooted == 0 && p->anc == nullptr && p->right == nullptr);
}

// Rebuilds the down passes and tells whether they hold exactly the tree's
// counts, with every taxon of the matrix on one tip.
bool HoldsEveryTaxonOnce(Tree* tree) {
    if (tree->root == nullptr) return false;
    const int nTips = tree->nNodes - tree->nIntNodes - (tree->isRooted == 1 ? 1 : 0);
    if (nTips != numTaxa || TreeNodeCapacity(tree) < tree->nNodes) return false;
    int nInt = 0;
    int nAll = 0;
    GetNodeDownPass(tree, tree->root->left, &nInt, &nAll);
    GetNodeDownPass(tree, tree->root->right, &nInt, &nAll);
    if (nAll >= tree->nNodes) return false;
    tree->allDownPass[nAll++] = tree->root;
    if (nAll != tree->nNodes || nInt != tree->nIntNodes) return false;

    std::vector<int> seen(static_cast<std::size_t>(numTaxa), 0);
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        if (p->memoryIndex != p - tree->nodes) return false;
        if (!StandsForTaxon(tree, p)) continue;
        if (p->index < 0 || p->index >= numTaxa || seen[static_cast<std::size_t>(p->index)]++ != 0) return false;
    }
    return true;
}

// Cuts the subtrees of deleted taxa and splices out the nodes left with one
// child; the remaining child takes over the spliced node's branch as well.
void CutDeletedTaxa(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (HasNoChildren(p) && p->anc != nullptr)
            p->x = taxaInfo[p->index].isDeleted != 0 ? kCut : 0;
        else
            p->x = (p->left != nullptr && p->left->x == kCut ? 1 : 0) +
                   (p->right != nullptr && p->right->x == kCut ? 1 : 0);
    }
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        TreeNode* a = p->anc;
        if (a == nullptr) continue;
        if (p->x == kCut) {
            if (a->left == p) a->left = nullptr;
            if (a->right == p) a->right = nullptr;
        } else if (p->x == kSpliced) {
            TreeNode* c = p->left != nullptr ? p->left : p->right;
            if (a->left == p)
                a->left = c;
            else
                a->right = c;
            c->anc = a;
            c->length += p->length;
        }
    }
}

// Moves the nodes still in the tree (x = 0) to the front of the node array
// in their order, with their links; the places behind them are cleared.
// Returns the number of nodes kept.
int CompactNodes(Tree* tree) {
    const int nOld = tree->nNodes;
    std::vector<int> keep(static_cast<std::size_t>(nOld), 0);
    for (int i = 0; i < nOld; i++)
        if (tree->allDownPass[i]->x == 0) keep[static_cast<std::size_t>(tree->allDownPass[i]->memoryIndex)] = 1;
    std::vector<int> newPos(static_cast<std::size_t>(nOld), -1);
    int m = 0;
    for (int j = 0; j < nOld; j++)
        if (keep[static_cast<std::size_t>(j)] == 1) newPos[static_cast<std::size_t>(j)] = m++;

    TreeNode* nodes = tree->nodes;
    auto moved = [&](const TreeNode* p) {
        return p == nullptr ? nullptr : &nodes[newPos[static_cast<std::size_t>(p->memoryIndex)]];
    };
    std::vector<TreeNode> kept;
    kept.reserve(static_cast<std::size_t>(m));
    for (int j = 0; j < nOld; j++) {
        if (keep[static_cast<std::size_t>(j)] == 0) continue;
        TreeNode q = nodes[j];
        q.left = moved(q.left);
        q.right = moved(q.right);
        q.anc = moved(q.anc);
        q.memoryIndex = static_cast<int>(kept.size());
        kept.push_back(q);
    }
    for (int j = 0; j < nOld; j++) {
        if (j < m) {
            nodes[j] = kept[static_cast<std::size_t>(j)];
        } else {
            nodes[j].left = nodes[j].right = nodes[j].anc = nullptr;
            InitTreeNode(&nodes[j]);
            nodes[j].memoryIndex = j;
        }
    }
    tree->root = nullptr;
    for (int j = 0; j < m && tree->root == nullptr; j++)
        if (nodes[j].anc == nullptr) tree->root = &nodes[j];
    return m;
}

// Taxa numbered among the non-deleted ones, then every other node from the
// tip count upwards in node-array order.
void NumberPrunedTree(Tree* tree, int nTips) {
    std::vector<int> local(static_cast<std::size_t>(numTaxa), -1);
    for (int t = 0, next = 0; t < numTaxa; t++)
        if (taxaInfo[t].isDeleted == 0) local[static_cast<std::size_t>(t)] = next++;
    for (int j = 0; j < tree->nNodes; j++) {
        TreeNode* p = &tree->nodes[j];
        if (StandsForTaxon(tree, p)) p->index = local[static_cast<std::size_t>(p->index)];
    }
    GetDownPass(tree);
    int next = nTips;
    for (int j = 0; j < tree->nNodes; j++) {
        TreeNode* p = &tree->nodes[j];
        if (!StandsForTaxon(tree, p)) p->index = next++;
    }
}

}  // namespace

int PruneTree(Tree* tree) {
    if (!HoldsEveryTaxonOnce(tree)) {
        QuorvelPrint("%s   Tree to be pruned does not include all taxa\n", spacer);
        return ERROR;
    }
    if (tree->isRooted == 0 && taxaInfo[tree->root->index].isDeleted != 0) {
        QuorvelPrint("%s   Root cannot be pruned away\n", spacer);
        return ERROR;
    }
    int k = 0;
    for (int t = 0; t < numTaxa; t++)
        if (taxaInfo[t].isDeleted != 0) k++;
    if (k == 0) return NO_ERROR;
    if (numTaxa - k <= 2) {
        QuorvelPrint("%s   Pruned tree has less than three taxa in it\n", spacer);
        return ERROR;
    }

    CutDeletedTaxa(tree);
    tree->nNodes = CompactNodes(tree);  // 2k fewer: each deleted tip takes one other node along
    tree->nIntNodes -= k;
    NumberPrunedTree(tree, numTaxa - k);
    return NO_ERROR;
}

}  // namespace qv

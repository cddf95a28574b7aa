// Allocation and release of single trees.
#include "tree/tree_utils.h"

#include <climits>
#include <cstdlib>

namespace qv {

Tree* AllocateTree(int numTips, int isRooted) {
    // Rooted trees need at least one tip (a root node above it), unrooted trees
    // at least two (a root tip and its neighbour); 2n must fit an int.
    const int minTips = isRooted ? 1 : 2;
    if (numTips < minTips || numTips > INT_MAX / 2) return nullptr;

    const int nNodes = isRooted ? 2 * numTips : 2 * numTips - 2;
    const int nIntNodes = isRooted ? numTips - 1 : numTips - 2;

    Tree* tree = static_cast<Tree*>(std::calloc(1, sizeof(Tree)));
    if (tree == nullptr) return nullptr;

    tree->nodes = static_cast<TreeNode*>(std::calloc(static_cast<std::size_t>(nNodes), sizeof(TreeNode)));
    if (tree->nodes == nullptr) {
        std::free(tree);
        return nullptr;
    }

    const std::size_t nPtrs = static_cast<std::size_t>(nNodes) + static_cast<std::size_t>(nIntNodes);
    tree->allDownPass = static_cast<TreeNode**>(std::calloc(nPtrs, sizeof(TreeNode*)));
    if (tree->allDownPass == nullptr) {
        std::free(tree->nodes);
        std::free(tree);
        return nullptr;
    }
    tree->intDownPass = tree->allDownPass + nNodes;

    tree->nNodes = nNodes;
    tree->nIntNodes = nIntNodes;
    tree->isRooted = isRooted ? 1 : 0;
    for (int i = 0; i < nNodes; i++) tree->nodes[i].memoryIndex = i;

    return tree;
}

int TreeNodeCapacity(const Tree* tree) {
    if (tree == nullptr || tree->allDownPass == nullptr || tree->intDownPass == nullptr) return 0;
    return static_cast<int>(tree->intDownPass - tree->allDownPass);
}

void FreeTree(Tree* tree) {
    if (tree == nullptr) return;
    std::free(tree->nodes);
    std::free(tree->allDownPass);  // intDownPass lies inside this block
    std::free(tree);
}

}  // namespace qv

// Starting trees: a random tree built by random addition of nodes, a random
// resolution of the tree of the topology constraints, or the user tree.
#include "tree/starting_tree.h"

#include "base/alloc.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "run/chain_params.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "tree/clock_brlens.h"
#include "tree/constraint_tree.h"
#include "tree/tree_utils.h"
#include "tree/user_start_tree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Depth step of the nodes of a rooted constraint tree.
constexpr QvlFlt kConstraintDepthStep = 0.1;
// Height of a rooted random tree per level of its top node.
constexpr float kHeightPerLevel = 0.01f;
// Shortest branches of rooted random trees (calibrated or not) and of
// calibrated constraint trees; the depth step of the others is longer.
// Every clock move can then act on a starting tree: the tree-height
// multiplier, for one, refuses every state with a branch below 0.000001.
constexpr QvlFlt kRandomMinLength = 0.001;
constexpr QvlFlt kConstraintCalibratedMinLength = 0.01;

void ResetStartNodes(Tree* tree, int count) {
    for (int i = 0; i < count; i++) {
        TreeNode* p = &tree->nodes[i];
        p->left = p->right = p->anc = nullptr;
        InitTreeNode(p);
        p->memoryIndex = i;
        p->upDateCl = p->upDateTi = 1;
        std::strcpy(p->label, "no name");
        p->length = MIN_BRLEN;
    }
}

int SetTaxonLabel(TreeNode* p) {
    if (GetLocalTaxonLabel(p->index, p->label) == ERROR) {
        QuorvelPrint("%s   Error getting taxon names \n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

inline bool IsInterior(const TreeNode* p) { return p->left != nullptr && p->right != nullptr && p->anc != nullptr; }

// Random addition: the root node above a cherry, then every further tip on a
// branch drawn at random, each at a random point of that branch.
void AddRandomNodes(Tree* tree, int* seed) {
    TreeNode* nodes = tree->nodes;
    TreeNode* root = &nodes[0];
    root->length = 0.0;
    root->nodeDepth = 1.0;
    const QvlFlt u = RandomNumber(seed);
    TreeNode* top = &nodes[1];
    root->left = top;
    top->anc = root;
    top->length = u;
    top->nodeDepth = 1.0 - u;
    for (int i = 2; i <= 3; i++) {
        nodes[i].anc = top;
        nodes[i].length = 1.0 - u;
        nodes[i].nodeDepth = 0.0;
    }
    top->left = &nodes[2];
    top->right = &nodes[3];

    for (int k = 4; k < tree->nNodes; k += 2) {
        TreeNode* p = nullptr;
        do {
            p = &nodes[RandomIndex(k, seed)];
        } while (p->anc == nullptr);
        TreeNode* a = p->anc;
        TreeNode* tip = &nodes[k];
        TreeNode* q = &nodes[k + 1];
        if (a->left == p) {
            a->left = q;
            q->left = p;
            q->right = tip;
        } else {
            a->right = q;
            q->left = tip;
            q->right = p;
        }
        q->anc = a;
        p->anc = q;
        tip->anc = q;

        const QvlFlt m = p->length;
        const QvlFlt v = RandomNumber(seed);
        q->length = v * m;
        q->nodeDepth = a->nodeDepth - v * m;
        p->length = m - v * m;
        tip->length = q->nodeDepth;
        tip->nodeDepth = 0.0;
    }
    tree->root = root;
    GetDownPass(tree);
}

// Node numbers: interior numbers from n in down-pass order, the outgroup on
// the root tip of an unrooted tree, and the taxa of the tips drawn at random
// without replacement.
int NumberRandomTree(Tree* tree, int* seed) {
    const int n = numLocalTaxa;
    ScratchBlock<int> taxa(static_cast<std::size_t>(n));
    if (!taxa) {
        QuorvelPrint("%s   Problem allocating tempNums (%d)\n", spacer, 4 * (n - 1));
        return ERROR;
    }
    int left = 0;
    for (int i = 0; i < n; i++)
        if (tree->isRooted == 1 || i != localOutGroup) taxa.get()[left++] = i;

    int next = n;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->left != nullptr) {
            if (tree->isRooted == 0 && p->right == nullptr && p->anc == nullptr)
                p->index = localOutGroup;
            else
                p->index = next++;
        } else if (p->right != nullptr || p->anc == nullptr) {
            p->index = next++;
        } else {
            const int pos = RandomIndex(left, seed);
            p->index = taxa.get()[pos];
            taxa.get()[pos] = taxa.get()[--left];
        }
    }
    return NO_ERROR;
}

int LabelTaxa(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        const bool named = tree->isRooted == 1 ? (p->left == nullptr && p->right == nullptr) : !IsInterior(p);
        if (named && SetTaxonLabel(p) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

// Levels (a tip 0, an interior node one more than its higher child), by
// memoryIndex.
std::vector<int> NodeLevels(const Tree* tree) {
    std::vector<int> level(static_cast<std::size_t>(tree->nNodes), 0);
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        if (p->left != nullptr && p->right != nullptr)
            level[p->memoryIndex] = std::max(level[p->left->memoryIndex], level[p->right->memoryIndex]) + 1;
    }
    return level;
}

// Rooted random tree: depths scaled so that the top node stands 0.01 per
// level above the tips; every branch below the top spans the depths it joins
// (random addition leaves some of them far shorter than the others).
void SetRandomClockLengths(Tree* tree) {
    TreeNode* root = tree->root;
    TreeNode* top = root->left;
    const QvlFlt scale = 1.0 - top->length;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p == root || p == top) continue;
        p->length /= scale;
        p->nodeDepth /= scale;
    }
    top->length = 0.0;
    top->nodeDepth = 1.0;
    root->length = root->nodeDepth = 0.0;

    const std::vector<int> level = NodeLevels(tree);
    const QvlFlt height = static_cast<QvlFlt>(static_cast<float>(level[top->memoryIndex]) * kHeightPerLevel);
    const QvlFlt factor = height / top->nodeDepth;
    top->nodeDepth = height;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p != top) p->nodeDepth *= factor;
    }
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc != nullptr && p->anc->anc != nullptr) p->length = p->anc->nodeDepth - p->nodeDepth;
    }
}

void SetUnrootedLengths(Tree* tree, bool everyNode) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (everyNode || p->anc != nullptr) p->length = START_BRLEN;
    }
}

// Rooted constraint tree: every interior node 0.1 above its higher child.
void SetConstraintClockLengths(Tree* tree) {
    TreeNode* root = tree->root;
    TreeNode* top = root->left;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p == root) continue;
        if (p->left == nullptr || p->right == nullptr)
            p->nodeDepth = 0.0;
        else
            p->nodeDepth = std::max(p->left->nodeDepth, p->right->nodeDepth) + kConstraintDepthStep;
    }
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p != root && p != top) p->length = p->anc->nodeDepth - p->nodeDepth;
    }
}

int CalibratedLengths(Tree* tree, QvlFlt minLength) {
    if (InitCalibratedBrlens(tree, minLength) == ERROR) {
        QuorvelPrint("%s   Failed to build calibrated starting tree\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace

int BuildRandomTree(Tree* tree, int* seed) {
    AddRandomNodes(tree, seed);
    if (NumberRandomTree(tree, seed) == ERROR) return ERROR;
    if (LabelTaxa(tree) == ERROR) return ERROR;
    DateCalibratedTips(tree);
    if (tree->isRooted == 0) {
        SetUnrootedLengths(tree, false);
        return NO_ERROR;
    }
    SetRandomClockLengths(tree);
    if (tree->isCalibrated == 1) return CalibratedLengths(tree, kRandomMinLength);
    KeepClockBranchesAtLeast(tree, kRandomMinLength);
    return NO_ERROR;
}

int BuildRandomConstraintTree(Tree* tree, int* seed) {
    const int n = numLocalTaxa;
    const int nLongs = BitSetWords(n);
    const std::size_t nPoly = 2 * static_cast<std::size_t>(n);

    ScratchBlock<int> sets(nPoly * static_cast<std::size_t>(nLongs));
    if (!sets) {
        QuorvelPrint("%s   Problem allocating space for bitsets in BuildStartTree", spacer);
        return ERROR;
    }
    ScratchBlock<PolyNode> polyNodes(nPoly);
    ScratchBlock<PolyNode*> polyPtrs(nPoly + static_cast<std::size_t>(n));
    if (!polyNodes || !polyPtrs) {
        QuorvelPrint("%s   Problem allocating space for constraint tree in BuildStartTree", spacer);
        return ERROR;
    }
    PolyTree polyTree{};
    polyTree.nodes = polyNodes.get();
    polyTree.allDownPass = polyPtrs.get();
    polyTree.intDownPass = polyPtrs.get() + nPoly;
    for (std::size_t i = 0; i < nPoly; i++) {
        PolyNode* p = &polyTree.nodes[i];
        p->memoryIndex = p->index = static_cast<int>(i);
        p->partition = sets.get() + i * static_cast<std::size_t>(nLongs);
    }

    if (BuildConstraintTree(tree, &polyTree) == ERROR) return ERROR;
    if (RandResolve(tree, &polyTree, seed) == ERROR) return ERROR;
    if (CopyToTreeFromPolyTree(tree, &polyTree) != 0) return ERROR;

    if (tree->isRooted == 0) {
        SetUnrootedLengths(tree, true);
        return NO_ERROR;
    }
    DateCalibratedTips(tree);
    if (tree->isCalibrated == 1) return CalibratedLengths(tree, kConstraintCalibratedMinLength);
    SetConstraintClockLengths(tree);
    return NO_ERROR;
}

int BuildStartTree(Tree* tree, int* seed) {
    const int n = numLocalTaxa;
    const int nNodes = tree->isRooted == 1 ? 2 * n : 2 * n - 2;
    if (n < (tree->isRooted == 1 ? 2 : 3) || tree->nNodes != nNodes || TreeNodeCapacity(tree) < nNodes) {
        QuorvelPrint("%s   Cannot build a starting tree of %d taxa\n", spacer, n);
        return ERROR;
    }
    ResetStartNodes(tree, std::min(2 * n, TreeNodeCapacity(tree)));

    const bool random = chainParams.startingTree == "Random";
    int status = ERROR;
    if (random && tree->checkConstraints == 1) {
        status = BuildRandomConstraintTree(tree, seed);
    } else if (random) {
        status = BuildRandomTree(tree, seed);
    } else {
        status = BuildUserStartTree(tree, DefinedUserTree(), chainParams.nPerts, seed);
    }
    if (status == ERROR) return ERROR;

    if (tree->checkConstraints == 1 && CheckConstraints(tree) != 0) {
        QuorvelPrint("%s   Something wrong with constraints (a bug)\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

// Storage of the trees of a run.
#include "tree/run_trees.h"

#include "include/mem_allocs.h"
#include "include/param_ids.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"

#include <cstdlib>

namespace qv {

// Keeps the trees of a run in shared blocks and hands out pointers into them, with two slots for
// each tree and chain; state[chain] tells which slot is current. AllocateMcmcTrees must succeed
// before a tree is looked up, and FreeMcmcTrees must run before the next allocation.
// SetRunTreeShape and SetRunTreeConstraints then write the same settings to both slots of every
// chain. Lookups go through GetTreeFromIndex, which defines the order of the records.
int AllocateMcmcTrees(int nTrees) {
    // Going on would overwrite the pointers to blocks still in use and leak them.
    if (memAllocs[ALLOC_MCMCTREES] == 1) {
        QuorvelPrint("%s   Space for MCMC trees not free in FillTreeParams\n", spacer);
        return ERROR;
    }
    const int n = numLocalTaxa;
    // Two trees in four chains need 16 records. The product is used only after the counts have
    // passed the test below.
    const std::size_t nRecords = static_cast<std::size_t>(nTrees) * static_cast<std::size_t>(numLocalChains) * 2;
    if (nTrees < 1 || numLocalChains < 1 || n < 2) {
        QuorvelPrint("%s   Problem allocating MCMC trees\n", spacer);
        return ERROR;
    }
    Tree* trees = static_cast<Tree*>(std::calloc(nRecords, sizeof(Tree)));
    TreeNode* nodes = static_cast<TreeNode*>(std::calloc(nRecords * 2 * n, sizeof(TreeNode)));
    TreeNode** ptrs = static_cast<TreeNode**>(std::calloc(nRecords * 3 * n, sizeof(TreeNode*)));
    Param** subs = static_cast<Param**>(std::calloc(static_cast<std::size_t>(nTrees), sizeof(Param*)));
    // One test covers all four blocks, since freeing a null pointer does nothing. The globals are
    // still untouched at this point.
    if (trees == nullptr || nodes == nullptr || ptrs == nullptr || subs == nullptr) {
        QuorvelPrint("%s   Problem allocating MCMC trees\n", spacer);
        std::free(trees);
        std::free(nodes);
        std::free(ptrs);
        std::free(subs);
        return ERROR;
    }

    // GetTreeFromIndex uses this count as its stride, so it must match the block just allocated.
    numTrees = nTrees;
    mcmcTree = trees;
    mcmcNodes = nodes;
    mcmcNodePtrs = ptrs;
    subParamPtrs = subs;
    memAllocs[ALLOC_MCMCTREES] = 1;

    for (std::size_t r = 0; r < nRecords; r++) {
        Tree* t = &mcmcTree[r];
        t->nodes = mcmcNodes + r * 2 * n;
        t->allDownPass = mcmcNodePtrs + r * 3 * n;
        // The pointer slice holds 2n places for all nodes, then n for the interior ones; with 5
        // taxa the second list starts at place 10.
        t->intDownPass = t->allDownPass + 2 * n;
        // Unrooted counts are the starting point, and SetRunTreeShape replaces them for a rooted
        // tree.
        t->nNodes = 2 * n - 2;
        t->nIntNodes = n - 2;
        // All 2n nodes are numbered, beyond the current nNodes, because a rooted tree uses every
        // one.
        for (int i = 0; i < 2 * n; i++) t->nodes[i].memoryIndex = i;
    }
    return NO_ERROR;
}

void FreeMcmcTrees() {
    // Nodes and down passes are slices of the shared blocks, so no tree is freed singly. Clearing
    // the pointers makes a second call harmless.
    std::free(mcmcTree);
    std::free(mcmcNodes);
    std::free(mcmcNodePtrs);
    std::free(subParamPtrs);
    mcmcTree = nullptr;
    mcmcNodes = nullptr;
    mcmcNodePtrs = nullptr;
    subParamPtrs = nullptr;
    memAllocs[ALLOC_MCMCTREES] = 0;
}

Tree* GetTreeFromIndex(int treeIndex, int chain, int slot) {
    // With 3 trees, tree 1 of chain 2 in slot 1 is record 1 + 5 * 3 = 16. The indices are not
    // checked.
    return &mcmcTree[treeIndex + (2 * chain + slot) * numTrees];
}

Tree* GetTree(const Param* param, int chain, int slot) { return GetTreeFromIndex(param->treeIndex, chain, slot); }

int SetRunTreeShape(int treeIndex, int paramId, int nRelParts, int* relParts) {
    int isRooted = 0;
    int isCalibrated = 0;
    switch (paramId) {
        case BRLENS_CLOCK_UNIFORM:
        case BRLENS_CLOCK_COALESCENCE:
        case BRLENS_CLOCK_BIRTHDEATH: isRooted = 1; break;
        case BRLENS_CALIBRATED_UNIFORM:
        case BRLENS_CALIBRATED_COALESCENCE:
        case BRLENS_CALIBRATED_BIRTHDEATH:
            isRooted = 1;
            isCalibrated = 1;
            break;
        case BRLENS_UNIFORM:
        case BRLENS_EXPONENTIAL:
        case BRLENS_PARSIMONY:
        case TOPOLOGY_PARSIMONY_UNIFORM:
        case TOPOLOGY_PARSIMONY_CONSTRAINED: break;
        // An unknown id leaves before any record is changed.
        default: return ERROR;
    }
    const int n = numLocalTaxa;
    for (int c = 0; c < numLocalChains; c++) {
        for (int s = 0; s < 2; s++) {
            Tree* t = GetTreeFromIndex(treeIndex, c, s);
            t->isRooted = isRooted;
            t->isCalibrated = isCalibrated;
            // Five taxa give 10 nodes with 4 interior when rooted, the root below the top node
            // included, and 8 with 3 when unrooted, where the root is itself a tip.
            t->nNodes = isRooted ? 2 * n : 2 * n - 2;
            t->nIntNodes = isRooted ? n - 1 : n - 2;
            t->nRelParts = nRelParts;
            // Every record shares this one array, so it must outlive the trees' use of it.
            t->relParts = relParts;
        }
    }
    return NO_ERROR;
}

void SetRunTreeConstraints(int treeIndex, ModelParams* mp) {
    for (int c = 0; c < numLocalChains; c++) {
        for (int s = 0; s < 2; s++) {
            Tree* t = GetTreeFromIndex(treeIndex, c, s);
            t->checkConstraints = 1;
            // The trees refer to the constraints in mp, but the count is copied; a changed count
            // needs another call.
            t->constraints = mp->activeConstraints;
            t->nLocks = t->nConstraints = mp->numActiveConstraints;
        }
    }
}

void CopyTrees(int chain) {
    // The exclusive or turns slot 0 into 1 and 1 into 0, so the current trees overwrite those in
    // the other slot.
    const int from = state[chain];
    for (int t = 0; t < numTrees; t++)
        CopyToTreeFromTree(GetTreeFromIndex(t, chain, from ^ 1), GetTreeFromIndex(t, chain, from));
}

void TouchAllTrees(int chain) {
    // Only the current slot is marked; the other keeps its flags.
    for (int t = 0; t < numTrees; t++) TouchAllTreeNodes(GetTreeFromIndex(t, chain, state[chain]));
}

void TouchAllPartitions() {
    // The second bound keeps the loop inside MAX_NUM_DIVS even if the division count is larger.
    for (int d = 0; d < numCurrentDivisions && d < MAX_NUM_DIVS; d++) modelSettings[d].touched = 1;
}

}  // namespace qv

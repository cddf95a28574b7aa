// The tree files of a run: the NEXUS header with the translate block, one
// "tree rep.N = ..." line per sample in Newick form with taxon numbers, and
// the same for the calibrated trees with node ages.
#include "include/records.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "run/chain_params.h"
#include "run/run_output.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"
#include "mcmc/output_files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

int Add(const std::string& text) { return AddToPrintString(text.c_str()); }

// True for the top node, the child of the root node. The root itself has no ancestor and gives
// false.
bool IsBelowRoot(const TreeNode* p) { return p->anc != nullptr && p->anc->anc == nullptr; }

// "#NEXUS", the run stamp, "begin trees;" and the translate block of the
// taxa that take part, numbered from 1 in matrix order.
int AddTreeFileHeader() {
    if (Add("#NEXUS\n") == ERROR || Add(FormatString("[ID: %s]\n", stamp.c_str())) == ERROR ||
        Add("begin trees;\n") == ERROR || Add("   translate\n") == ERROR)
        return ERROR;
    std::string name;
    // Counts only the taxa kept: with the second of four deleted, matrix taxa 1, 3 and 4 are
    // numbered 1, 2 and 3. The name is still looked up by matrix position.
    int k = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (taxaInfo[i].isDeleted == 1) continue;
        k++;
        if (GetNameFromString(taxaNames, &name, i + 1) == ERROR) {
            QuorvelPrint("%s   Could not find taxon %d\n", spacer, i + 1);
            return ERROR;
        }
        // The last entry ends the translate command with a semicolon, which depends on
        // numLocalTaxa being the number of taxa not deleted.
        const char* format = k == numLocalTaxa ? "      %2d %s;\n" : "      %2d %s,\n";
        if (Add(FormatString(format, k, name.c_str())) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

}  // namespace

void OrderTaxa(Tree* tree) {
    // Holds the smallest taxon of each subtree, indexed by memoryIndex. Tips are filled in first;
    // the down pass then reaches children before their parents.
    std::vector<int> key(static_cast<std::size_t>(TreeNodeCapacity(tree)), 0);
    auto keyOf = [&key](const TreeNode* p) -> int& { return key[static_cast<std::size_t>(p->memoryIndex)]; };
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        // Taxon indices start at 0, so -1 puts the outgroup ahead of every other tip.
        if (p->left == nullptr && p->right == nullptr) keyOf(p) = p->index == localOutGroup ? -1 : p->index;
    }
    for (int i = 0; i < tree->nIntNodes; i++) {
        TreeNode* p = tree->intDownPass[i];
        // If the left subtree has key 3 and the right one key 1, they change places and p gets key
        // 1. After this step the left key is the minimum of both.
        if (keyOf(p->right) < keyOf(p->left)) std::swap(p->left, p->right);
        keyOf(p) = keyOf(p->left);
    }
    // The swaps change the traversal order, so the stored node sequences have to be rebuilt.
    GetDownPass(tree);
}

int WriteTreeToFile(TreeNode* p, int showBrlens, int isRooted) {
    if (p == nullptr) return NO_ERROR;
    if (p->left == nullptr && p->right == nullptr) {
        return Add(showBrlens == 1 ? FormatString("%d:%lf", p->index + 1, p->length)
                                   : FormatString("%d", p->index + 1));
    }
    const bool belowRoot = IsBelowRoot(p);
    if (p->anc != nullptr && Add("(") == ERROR) return ERROR;
    if (WriteTreeToFile(p->left, showBrlens, isRooted) == ERROR || Add(",") == ERROR ||
        WriteTreeToFile(p->right, showBrlens, isRooted) == ERROR)
        return ERROR;
    // The root of an unrooted tree is itself a tip and is written as a third member of the top
    // group. With root index 0, tips 1 and 2 below and no lengths, the text is "(2,3,1)".
    if (belowRoot && isRooted == 0) {
        const int rootTip = p->anc->index + 1;
        if (Add(showBrlens == 1 ? FormatString(",%d:%lf", rootTip, p->length) : FormatString(",%d", rootTip)) == ERROR)
            return ERROR;
    }
    // The top node gets no length of its own: in an unrooted tree its branch was already written
    // with the root tip, and in a rooted tree it is left out.
    if (showBrlens == 1 && !belowRoot) return Add(FormatString("):%lf", p->length));
    return Add(")");
}

int WriteCalTreeToFile(TreeNode* p, QvlFlt clockRate) {
    if (p == nullptr) return NO_ERROR;
    // Dividing by the clock rate turns depth into time: depth 0.2 at rate 0.01 is written as
    // 20.000000. The rate must not be zero.
    if (p->left == nullptr && p->right == nullptr)
        return Add(FormatString("%d:%lf", p->index + 1, p->nodeDepth / clockRate));
    if (Add("(") == ERROR || WriteCalTreeToFile(p->left, clockRate) == ERROR || Add(",") == ERROR ||
        WriteCalTreeToFile(p->right, clockRate) == ERROR)
        return ERROR;
    if (!IsBelowRoot(p)) return Add(FormatString("):%lf", p->nodeDepth / clockRate));
    return Add(")");
}

int PrintTree(int curGen, Tree* tree) {
    printString.clear();
    // Reorders the chain's tree itself, not a copy, and has to precede the writing of the text.
    if (chainParams.orderTaxa == 1) OrderTaxa(tree);
    if (curGen == 1 && AddTreeFileHeader() == ERROR) return ERROR;
    if (Add(FormatString("   tree rep.%d = ", curGen)) == ERROR ||
        WriteTreeToFile(tree->root->left, chainParams.saveBrlens, tree->isRooted) == ERROR)
        return ERROR;
    return Add(";\n");
}

// Does no ordering of its own; PrintStatesToFiles calls PrintTree on the same tree first, so both
// files show the same child order.
int PrintCalTree(int curGen, Tree* tree) {
    printString.clear();
    if (curGen == 1 && AddTreeFileHeader() == ERROR) return ERROR;
    if (Add(FormatString("   tree rep.%d = ", curGen)) == ERROR ||
        WriteCalTreeToFile(tree->root->left, tree->clockRate) == ERROR)
        return ERROR;
    return Add(";\n");
}

}  // namespace qv

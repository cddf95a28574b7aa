// The user tree as the starting tree of a chain.
#include "tree/user_start_tree.h"

#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "tree/clock_brlens.h"
#include "tree/constraint_tree.h"
#include "tree/prune_tree.h"
#include "tree/starting_tree.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"
#include "tree/user_tree.h"

#include <algorithm>
#include <memory>

namespace qv {

namespace {

struct TreeDeleter {
    void operator()(Tree* t) const { FreeTree(t); }
};
using ScratchTree = std::unique_ptr<Tree, TreeDeleter>;

// Branches around the node of an interchange: its two children, its
// sibling, its own and its ancestor's.
constexpr int kBranchesAround = 5;
// Tolerance of the clock test of user lengths, and the shortest branch of a
// rooted starting tree, with lengths of the user or by level or age (so that
// every clock move can act on it).
constexpr QvlFlt kClockTolerance = 0.0001;
constexpr QvlFlt kRootedMinLength = 0.001;

// A scratch copy of the user tree, re-rooted at the outgroup for an unrooted
// analysis and pruned of the deleted taxa, copied into the run record.
int CopyPrunedUserTree(Tree* tree, Tree* user) {
    ScratchTree scratch(AllocateTree(numTaxa, user->isRooted));
    if (scratch == nullptr || CopyToTreeFromTree(scratch.get(), user) != 0) {
        QuorvelPrint("%s   Could not copy the user tree\n", spacer);
        return ERROR;
    }

    if (tree->isRooted == 0) {
        // Either refusal only prints: a tree that lacks the outgroup lacks a
        // taxon, and the pruning refuses it.
        if (scratch->isRooted == 1) DerootTree(scratch.get(), outGroupNum);
        MoveCalculationRoot(scratch.get(), outGroupNum);
    }

    if (PruneTree(scratch.get()) == ERROR || scratch->isRooted != tree->isRooted || scratch->nNodes != tree->nNodes ||
        scratch->nIntNodes != tree->nIntNodes) {
        QuorvelPrint("%s   Error in pruning user tree\n", spacer);
        return ERROR;
    }
    if (CopyToTreeFromTree(tree, scratch.get()) != 0) {
        QuorvelPrint("%s   Error in pruning user tree\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

inline bool IsPerturbable(const TreeNode* p) { return p->isLocked == 0 && p->anc != nullptr && p->anc->anc != nullptr; }

bool HasPerturbableNode(const Tree* tree) {
    for (int i = 0; i < tree->nIntNodes; i++)
        if (IsPerturbable(tree->intDownPass[i])) return true;
    return false;
}

// New lengths for the five branches around an interchange: a Dirichlet draw
// in the proportions of the old ones, with the same total. Lengths below the
// smallest branch length count as that length, so that no parameter of the
// draw is zero, and no new length falls below it.
void RedrawLengths(TreeNode* const (&branch)[kBranchesAround], int* seed) {
    QvlFlt total = 0.0;
    for (TreeNode* b : branch) total += b->length;
    if (total <= 0.0) {
        for (TreeNode* b : branch) b->length = MIN_BRLEN;
        return;
    }
    QvlFlt alpha[kBranchesAround];
    QvlFlt z[kBranchesAround];
    total = 0.0;
    for (int i = 0; i < kBranchesAround; i++) {
        alpha[i] = std::max(branch[i]->length, MIN_BRLEN);
        total += alpha[i];
    }
    for (QvlFlt& x : alpha) x /= total;
    DirichletRandomVariable(alpha, z, kBranchesAround, seed);
    for (int i = 0; i < kBranchesAround; i++) branch[i]->length = std::max(z[i] * total, MIN_BRLEN);
}

// The interchange around the branch of p: one child of p changes places
// with p's sibling.
void InterchangeAround(TreeNode* p, int* seed) {
    TreeNode* a = p->anc;
    TreeNode* l = p->left;
    TreeNode* r = p->right;
    TreeNode* s = a->left == p ? a->right : a->left;
    TreeNode* const branch[kBranchesAround] = {l, r, s, p, a};

    TreeNode* moved = nullptr;
    if (RandomNumber(seed) < 0.5) {
        moved = r;
        p->right = s;
    } else {
        moved = l;
        p->left = s;
    }
    s->anc = p;
    a->left = p;
    a->right = moved;
    moved->anc = a;
    RedrawLengths(branch, seed);
}

// The lengths of a rooted user tree: the user's own when they fit a clock
// (and the calibrations), with the depths derived from them; else lengths
// by level or by calibrated age. Branches shorter than the shortest of a
// rooted starting tree are lengthened to it; user lengths that can then no
// longer meet the calibrations are replaced by calibrated ones.
int SetRootedUserLengths(Tree* tree, bool userLengths) {
    if (tree->isCalibrated == 1) {
        if (userLengths && IsCalibratedClockSatisfied(tree, kClockTolerance) == 1) {
            SetCalibratedDepthsFromAges(tree);
            if (KeepCalibratedBranchesAtLeast(tree, kRootedMinLength)) return NO_ERROR;
            QuorvelPrint("%s   Branch lengths do not satisfy the calibration(s)\n", spacer);
        }
        if (InitCalibratedBrlens(tree, kRootedMinLength) == ERROR) {
            QuorvelPrint("%s   There has been an error when initializing calibrated clock branch lengths\n", spacer);
            return ERROR;
        }
        return NO_ERROR;
    }
    if (userLengths && IsClockSatisfied(tree, kClockTolerance) == 1) {
        SetClockDepthsFromLengths(tree);
    } else if (InitClockBrlens(tree) == ERROR) {
        QuorvelPrint("%s   There has been an error when initializing clock branch lengths\n", spacer);
        return ERROR;
    }
    KeepClockBranchesAtLeast(tree, kRootedMinLength);
    return NO_ERROR;
}

}  // namespace

UserStartTree DefinedUserTree() { return UserStartTree{isUserTreeDefined == 1 ? userTree : nullptr, userBrlensDef}; }

void RaiseShortUserBrlens(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr || (tree->isRooted == 1 && p->anc->anc == nullptr)) continue;
        if (p->length < MIN_BRLEN) p->length = MIN_BRLEN;
    }
}

int PerturbUserTree(Tree* tree, int nPerts, int* seed) {
    if (nPerts <= 0) return NO_ERROR;
    if (tree->nLocks >= tree->nIntNodes || !HasPerturbableNode(tree)) {
        QuorvelPrint("%s   User tree cannot be perturbed because all nodes are locked\n", spacer);
        return ERROR;
    }
    for (int done = 0; done < nPerts; done++) {
        TreeNode* p = nullptr;
        do {
            p = tree->intDownPass[RandomIndex(tree->nIntNodes, seed)];
        } while (!IsPerturbable(p));
        InterchangeAround(p, seed);
    }
    GetDownPass(tree);
    return NO_ERROR;
}

int BuildUserStartTree(Tree* tree, const UserStartTree& user, int nPerts, int* seed) {
    if (user.tree == nullptr) {
        QuorvelPrint("%s   A user tree has not been defined to start chain\n", spacer);
        return ERROR;
    }
    if (tree->isRooted == 1 && user.tree->isRooted == 0) {
        QuorvelPrint("%s   User tree is unrooted but this analysis requires a rooted starting tree\n", spacer);
        return ERROR;
    }
    if (CopyPrunedUserTree(tree, user.tree) == ERROR) return ERROR;
    DateCalibratedTips(tree);

    if (tree->checkConstraints == 1 && CheckSetConstraints(tree) != 0) {
        QuorvelPrint("%s   User tree cannot be used as starting tree because it does not fulfil constraints\n", spacer);
        return ERROR;
    }

    // Lengths too short for the moves are raised first, so that a
    // perturbation redraws only usable ones.
    if (user.brlensDef == 1) RaiseShortUserBrlens(tree);
    if (PerturbUserTree(tree, nPerts, seed) == ERROR) return ERROR;

    if (tree->isRooted == 1) return SetRootedUserLengths(tree, user.brlensDef == 1);
    if (user.brlensDef != 1) {
        for (int i = 0; i < tree->nNodes; i++) {
            TreeNode* p = tree->allDownPass[i];
            if (p->anc != nullptr) p->length = USER_TREE_DEFAULT_BRLEN;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

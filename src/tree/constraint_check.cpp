// Constraint sets over the local taxa and the checks of finished trees.
#include "base/alloc.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/run_state.h"
#include "tree/constraint_tree.h"

#include <cstring>

namespace qv {

namespace {

// The splits of every node of a tree, one bit set per allDownPass position,
// followed by room for a constraint set and the mask of all local taxa.
class TreeSplits {
public:
    // Reserves nNodes + 2 sets of nLongs_ words. With 10 nodes, sets 0 to 9 belong to the
    // allDownPass positions, set 10 is the constraint set and set 11 the mask. Test Allocated()
    // before using any of them.
    TreeSplits(Tree* tree, int n)
        : tree_(tree),
          n_(n),
          nLongs_(BitSetWords(n)),
          block_((static_cast<std::size_t>(tree->nNodes) + 2) * static_cast<std::size_t>(nLongs_)) {}

    bool Allocated() const { return static_cast<bool>(block_); }
    int NLongs() const { return nLongs_; }
    int* ConstraintSet() const { return block_.get() + static_cast<std::size_t>(tree_->nNodes) * nLongs_; }
    int* Mask() const { return ConstraintSet() + nLongs_; }

    // Tips (and the root tip) hold their own taxon, interior nodes the union
    // of their children. Points every node's partition at its set.
    void Fill() {
        for (int i = 0; i < tree_->nNodes; i++) {
            TreeNode* p = tree_->allDownPass[i];
            // The node borrows its set from block_ and owns nothing, so the partition must not be
            // freed through the node.
            p->partition = block_.get() + static_cast<std::size_t>(i) * nLongs_;
            std::memset(p->partition, 0, sizeof(int) * static_cast<std::size_t>(nLongs_));
            const bool isTip = p->left == nullptr && p->right == nullptr;
            // The root of an unrooted tree is itself a taxon but has a left child, so isTip misses
            // it. The root node of a rooted tree is no taxon and gets no bit.
            const bool isRootTip = tree_->isRooted == 0 && p->anc == nullptr && p->right == nullptr;
            if (isTip || isRootTip) SetBit(p->index, p->partition);
        }
        // intDownPass puts children before their parents, so both child sets are complete when
        // they are joined.
        for (int i = 0; i < tree_->nIntNodes; i++) {
            TreeNode* p = tree_->intDownPass[i];
            for (int w = 0; w < nLongs_; w++) p->partition[w] = p->left->partition[w] | p->right->partition[w];
        }
        FillTaxonMask(Mask(), nLongs_, n_);
    }

    // The set of constraint k as the tree reads it (complemented in an
    // unrooted tree when it holds the outgroup); returns the taxon count of
    // the constraint itself.
    int LoadConstraint(int k) {
        int* set = ConstraintSet();
        const int count = FillConstraintSet(k, set, nLongs_);
        // The outgroup sits at the root of an unrooted tree, so interior nodes describe a split by
        // the side without it. With 5 taxa and outgroup 0, the constraint {0,1} is looked up as
        // {2,3,4}, while the returned count stays 2.
        if (tree_->isRooted == 0 && IsBitSet(localOutGroup, set) == 1) FlipBits(set, nLongs_, Mask());
        return count;
    }

    // Whole words are compared, so bits beyond the last taxon must be 0 on both sides; the mask
    // passed to FlipBits serves that.
    bool Equals(const TreeNode* p) const {
        return std::memcmp(p->partition, ConstraintSet(), sizeof(int) * static_cast<std::size_t>(nLongs_)) == 0;
    }

private:
    Tree* tree_;
    int n_;
    // Must stay declared before block_, whose size is computed from it: members are initialized in
    // order of declaration.
    int nLongs_;
    ScratchBlock<int> block_;
};

}  // namespace

// Bits are positions among the taxa that are not deleted. With taxon 1 of 0 to 4 deleted, a
// constraint on taxa 2 and 4 sets bits 1 and 3 and returns 2.
int FillConstraintSet(int k, int* set, int nLongs) {
    std::memset(set, 0, sizeof(int) * static_cast<std::size_t>(nLongs));
    int local = 0;
    int count = 0;
    for (int t = 0; t < numTaxa; t++) {
        if (taxaInfo[t].isDeleted != 0) continue;
        if (taxaInfo[t].constraints[k] == 1) {
            SetBit(local, set);
            count++;
        }
        local++;
    }
    return count;
}

void FillTaxonMask(int* mask, int nLongs, int n) {
    std::memset(mask, 0, sizeof(int) * static_cast<std::size_t>(nLongs));
    for (int i = 0; i < n; i++) SetBit(i, mask);
}

// With 6 taxa, counts 0 and 6 exclude no tree. Unrooted, 1 and 5 drop out too, because one taxon
// against the rest is just that tip's own branch.
bool IsConstraintUninformative(int count, int n, int isRooted) {
    if (count <= 0 || count >= n) return true;
    return isRooted == 0 && (count == 1 || count == n - 1);
}

int CheckConstraints(Tree* tree) {
    TreeSplits splits(tree, numLocalTaxa);
    if (!splits.Allocated()) {
        QuorvelPrint("%s   Problems allocating bitsets in CheckConstraints", spacer);
        return 1;
    }
    if (tree->constraints == nullptr) return 0;
    splits.Fill();

    // Locks are numbered over the active constraints alone: with flags 1, 0, 1, constraint 0 must
    // hold lock 0 and constraint 2 lock 1.
    int lockID = 0;
    for (int k = 0; k < numDefinedConstraints; k++) {
        if (tree->constraints[k] == 0) continue;
        splits.LoadConstraint(k);
        const TreeNode* locked = nullptr;
        int nFound = 0;
        // The scan runs on after a match so that a lock number set on two nodes is noticed.
        for (int i = 0; i < tree->nNodes; i++) {
            const TreeNode* p = tree->allDownPass[i];
            if (p->isLocked == 1 && p->lockID == lockID) {
                locked = p;
                nFound++;
            }
        }
        if (nFound != 1) {
            QuorvelPrint("%s   Lock number %d is not set or set several places\n", spacer, lockID);
            return 1;
        }
        if (!splits.Equals(locked)) {
            QuorvelPrint("%s   Lock number %d is set for the wrong node\n", spacer, lockID);
            return 1;
        }
        lockID++;
    }
    return 0;
}

int CheckSetConstraints(Tree* tree) {
    TreeSplits splits(tree, numLocalTaxa);
    if (!splits.Allocated()) {
        QuorvelPrint("%s   Problems allocating bitsets in CheckSetConstraints", spacer);
        return 1;
    }
    int* active = tree->relParts != nullptr && tree->nRelParts > 0 ? modelParams[tree->relParts[0]].activeConstraints
                                                                   : tree->constraints;
    if (active == nullptr) return 0;
    splits.Fill();

    int lockID = 0;
    for (int k = 0; k < numDefinedConstraints; k++) {
        if (active[k] == 0) continue;
        const int count = splits.LoadConstraint(k);
        if (count <= 0 || count >= numLocalTaxa) {
            // No tree can break a constraint on none or all of its taxa.
            QuorvelPrint("%s   WARNING: Constraint %d is uninformative and will be disregarded\n", spacer, k);
            // Clearing the flag without advancing lockID keeps the lock numbers consecutive over
            // the constraints that remain active.
            active[k] = 0;
            continue;
        }
        TreeNode* found = nullptr;
        // The last interior node, from which all the others descend, is left out of the search.
        for (int i = 0; i < tree->nIntNodes - 1 && found == nullptr; i++)
            if (splits.Equals(tree->intDownPass[i])) found = tree->intDownPass[i];
        if (found == nullptr) {
            QuorvelPrint("%s   Tree breaks defined constraint with index %d\n", spacer, k);
            return 1;
        }
        found->isLocked = 1;
        found->lockID = lockID;
        if (tree->isCalibrated == 1) {
            found->isDated = 1;
            // The node points at the table entry rather than holding a copy, so a later change to
            // the entry shows through the tree.
            found->calibration = &constraintCalibration[k];
        }
        lockID++;
    }
    return 0;
}

}  // namespace qv

// The constraint tree: a star tree of the local taxa into which every
// enforced constraint inserts one locked node, resolved at random into a
// bifurcating tree and copied into a tree record.
#include "tree/constraint_tree.h"

#include "base/alloc.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "tree/tree_utils.h"

#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// The age that a calibration gives its node, or -1.0 for none.
QvlFlt CalibrationAge(const Calibration& cal) {
    switch (cal.prior) {
        case CAL_FIXED: return cal.age;
        case CAL_UNIFORM: return cal.min;
        case CAL_OFFSET_EXPONENTIAL: return cal.offset;
        default: return -1.0;
    }
}

bool SameSet(const int* a, const int* b, int nLongs) {
    return std::memcmp(a, b, sizeof(int) * static_cast<std::size_t>(nLongs)) == 0;
}

int LowestMember(const int* set, int n) {
    for (int i = 0; i < n; i++)
        if (IsBitSet(i, set) == 1) return i;
    // Only an empty set gets here. BuildConstraintTree drops constraints on none or all of the
    // taxa first, and a flipped set still holds n - count taxa, so its search for the tip
    // succeeds.
    return -1;
}

// The star tree of the n local taxa below node n, the outgroup last.
int BuildStarTree(PolyTree* pt, int n, int nLongs) {
    PolyNode* root = &pt->nodes[n];
    root->left = &pt->nodes[0];
    root->anc = root->sib = nullptr;
    for (int i = 0; i < n; i++) {
        PolyNode* p = &pt->nodes[i];
        p->index = i;
        p->left = nullptr;
        p->anc = root;
        p->sib = i + 1 < n ? &pt->nodes[i + 1] : nullptr;
    }
    // Swapping two indices moves the outgroup to the end of the sibling chain without relinking.
    // With n = 5 and outgroup 2, node 2 gets index 4 and node 4 gets index 2. From here on a tip's
    // position and its taxon can differ, so tips are looked up by index.
    pt->nodes[localOutGroup].index = n - 1;
    pt->nodes[n - 1].index = localOutGroup;
    pt->root = root;
    pt->nNodes = n + 1;
    pt->nIntNodes = 1;

    std::memset(root->partition, 0, sizeof(int) * static_cast<std::size_t>(nLongs));
    for (int i = 0; i < n; i++) {
        PolyNode* p = &pt->nodes[i];
        std::memset(p->partition, 0, sizeof(int) * static_cast<std::size_t>(nLongs));
        SetBit(p->index, p->partition);
        SetBit(i, root->partition);
        if (GetLocalTaxonLabel(p->index, p->label) == ERROR) {
            QuorvelPrint("%s   Error getting taxon names \n", spacer);
            return ERROR;
        }
    }
    return NO_ERROR;
}

// Inserts the locked node r of constraint set `set` below p: the children of
// p inside the set move under r. ERROR when a child overlaps the set without
// lying inside it (two constraints that cannot both be clades).
int InsertConstraintNode(PolyNode* p, PolyNode* r, const int* set, int nLongs) {
    // The whole list is tested before any link changes, so ERROR leaves the children of p as they
    // were. A child {1,2} against the set {2,3} is such an overlap.
    for (PolyNode* c = p->left; c != nullptr; c = c->sib)
        if (IsPartNested(c->partition, set, nLongs) == 0 && IsPartCompatible(c->partition, set, nLongs) == 0)
            return ERROR;

    PolyNode* movedLast = nullptr;
    PolyNode* stayedFirst = nullptr;
    PolyNode* stayedLast = nullptr;
    r->left = nullptr;
    // Both lists keep the original order: children A B C D with A and C in the set become r(A C) B
    // D. An outgroup at the end of the root's list therefore stays last when the set does not hold
    // it.
    for (PolyNode* c = p->left; c != nullptr;) {
        PolyNode* next = c->sib;
        c->sib = nullptr;
        if (IsPartNested(c->partition, set, nLongs) == 1) {
            c->anc = r;
            if (movedLast == nullptr)
                r->left = c;
            else
                movedLast->sib = c;
            movedLast = c;
        } else {
            if (stayedLast == nullptr)
                stayedFirst = c;
            else
                stayedLast->sib = c;
            stayedLast = c;
        }
        c = next;
    }
    r->anc = p;
    r->sib = stayedFirst;
    p->left = r;
    return NO_ERROR;
}

// Needs a current intDownPass. Tips are not visited, so their nChildren is not set here.
void CountChildren(PolyTree* pt) {
    for (int i = 0; i < pt->nIntNodes; i++) {
        PolyNode* p = pt->intDownPass[i];
        int count = 0;
        for (PolyNode* c = p->left; c != nullptr; c = c->sib) count++;
        p->nChildren = count;
    }
}

}  // namespace

// Appends the subtree in postorder. nAll and nInt are the next free positions, shared by the whole
// recursion; tips enter only allDownPass.
void GetPolyNodeDownPass(PolyTree* polyTree, PolyNode* node, int* nAll, int* nInt) {
    for (PolyNode* c = node->left; c != nullptr; c = c->sib) GetPolyNodeDownPass(polyTree, c, nAll, nInt);
    polyTree->allDownPass[(*nAll)++] = node;
    if (node->left != nullptr) polyTree->intDownPass[(*nInt)++] = node;
}

// Rebuilds both orders with the root last. The node counts are not touched: whoever adds a node
// must raise nNodes and nIntNodes itself.
void GetPolyDownPass(PolyTree* polyTree) {
    int nAll = 0;
    int nInt = 0;
    for (PolyNode* c = polyTree->root->left; c != nullptr; c = c->sib) GetPolyNodeDownPass(polyTree, c, &nAll, &nInt);
    polyTree->allDownPass[nAll++] = polyTree->root;
    if (polyTree->root->left != nullptr) polyTree->intDownPass[nInt++] = polyTree->root;
}

// Starts from the star tree and adds one node per usable constraint, so later constraints must fit
// the clades already there. Flags of skipped constraints are cleared in the tree, which keeps them
// in step with the lock numbers given out.
int BuildConstraintTree(Tree* tree, PolyTree* polyTree) {
    const int n = numLocalTaxa;
    const int nLongs = BitSetWords(n);
    ScratchBlock<int> scratch(2 * static_cast<std::size_t>(nLongs));
    if (!scratch) {
        QuorvelPrint("%s   Problems allocating constraintPartition in BuildConstraintTree", spacer);
        return ERROR;
    }
    int* set = scratch.get();
    int* mask = set + nLongs;
    FillTaxonMask(mask, nLongs, n);

    // All 2n slots are reset, not just the n + 1 of the star tree, because RandResolve takes
    // further ones without setting their lock and date fields.
    for (int i = 0; i < 2 * n; i++) {
        PolyNode* p = &polyTree->nodes[i];
        p->isLocked = 0;
        p->lockID = -1;
        p->isDated = 0;
        p->calibration = nullptr;
        p->age = -1.0;
    }
    if (BuildStarTree(polyTree, n, nLongs) == ERROR) return ERROR;

    int lockID = 0;
    for (int k = 0; k < numDefinedConstraints; k++) {
        if (tree->constraints[k] == 0) continue;

        const int count = FillConstraintSet(k, set, nLongs);
        if (IsConstraintUninformative(count, n, tree->isRooted)) {
            QuorvelPrint("%s   WARNING: Constraint %d is uninformative and will be disregarded\n", spacer, k);
            tree->constraints[k] = 0;
            continue;
        }
        // Leaves the outgroup outside every set of an unrooted tree, so it remains a direct child
        // of the root, where CopyToTreeFromPolyTree expects it.
        if (tree->isRooted == 0 && IsBitSet(localOutGroup, set) == 1) FlipBits(set, nLongs, mask);

        // Climb from the tip of the lowest taxon while the clade stays inside
        // the set; the set has fewer than n taxa, so the climb stops below
        // the root.
        const int lowest = LowestMember(set, n);
        PolyNode* q = nullptr;
        for (int i = 0; i < n; i++)
            if (polyTree->nodes[i].index == lowest) q = &polyTree->nodes[i];
        while (q->anc != nullptr && IsPartNested(q->anc->partition, set, nLongs) == 1) q = q->anc;
        // q is now the largest clade inside the set that holds its lowest taxon, and p the node to
        // split. In a rooted tree of 5 taxa with clade {0,1} present, the set {0,1,2} climbs from
        // tip 0 to {0,1} and stops below the root; the new node then takes {0,1} and tip 2.
        PolyNode* p = q->anc;

        // In an unrooted tree this also catches complements: with 5 taxa and outgroup 0, {0,1} and
        // {2,3,4} give the same set.
        if (SameSet(q->partition, set, nLongs)) {
            QuorvelPrint("%s   WARNING: Constraint %d is a duplicate of another constraint and will be ignored\n",
                         spacer, k + 1);
            tree->constraints[k] = 0;
            continue;
        }
        // The set must lie within the clade of p, or it overlaps the clade of
        // an earlier constraint without containing it.
        if (p == nullptr || IsPartNested(set, p->partition, nLongs) == 0 || polyTree->nNodes >= 2 * n) return ERROR;

        // Slots are used without gaps, so the node count is also the next free position; it rises
        // only once the insertion has succeeded.
        PolyNode* r = &polyTree->nodes[polyTree->nNodes];
        r->isLocked = 1;
        r->lockID = lockID;
        std::memcpy(r->partition, set, sizeof(int) * static_cast<std::size_t>(nLongs));
        Calibration* cal = &constraintCalibration[k];
        // With any other prior the node keeps the reset values: not dated, no calibration, age -1.
        if (cal->prior == CAL_FIXED || cal->prior == CAL_UNIFORM || cal->prior == CAL_OFFSET_EXPONENTIAL) {
            r->age = CalibrationAge(*cal);
            r->isDated = 1;
            r->calibration = cal;
        }
        if (InsertConstraintNode(p, r, set, nLongs) == ERROR) return ERROR;
        polyTree->nNodes++;
        polyTree->nIntNodes++;
        lockID++;
    }
    return NO_ERROR;
}

// Repeatedly joins two random children of a node that has too many until the tree is bifurcating.
// Constraint clades survive, since a join only adds a node between a parent and two of its
// children.
int RandResolve(Tree* tree, PolyTree* polyTree, int* seed) {
    const int n = numLocalTaxa;
    GetPolyDownPass(polyTree);
    CountChildren(polyTree);

    // For 5 taxa, 9 nodes when rooted (5 tips, 4 interior) and 8 when unrooted (5 tips, 3
    // interior), where the root keeps three children. The extra root node of a rooted tree is
    // added later, by the copy.
    const int target = tree->isRooted == 1 ? 2 * n - 1 : 2 * n - 2;
    while (polyTree->nNodes < target) {
        PolyNode* p = nullptr;
        for (int i = 0; i < polyTree->nIntNodes && p == nullptr; i++) {
            PolyNode* q = polyTree->intDownPass[i];
            const bool unrootedRoot = tree->isRooted == 0 && q->anc == nullptr;
            if (q->nChildren >= (unrootedRoot ? 4 : 3)) p = q;
        }
        if (p == nullptr) return ERROR;

        // The outgroup, last child of the root of an unrooted tree, stays.
        const int c = p->nChildren - ((tree->isRooted == 0 && p->anc == nullptr) ? 1 : 0);
        // Draws two different positions without a retry. With c = 4 and i1 = 1, the second draw
        // covers 0 to 2, and a 1 is replaced by 3, leaving 0, 2 and 3 as possible partners.
        const int i1 = RandomIndex(c, seed);
        int i2 = RandomIndex(c - 1, seed);
        if (i2 == i1) i2 = c - 1;
        // The list is walked once from the front, so the positions are put in ascending order and
        // the pair keeps its sibling order.
        const int first = i1 < i2 ? i1 : i2;
        const int second = i1 < i2 ? i2 : i1;

        PolyNode* r = &polyTree->nodes[polyTree->nNodes];
        PolyNode* moved[2] = {nullptr, nullptr};
        PolyNode* stayedFirst = nullptr;
        PolyNode* stayedLast = nullptr;
        int pos = 0;
        for (PolyNode* ch = p->left; ch != nullptr; pos++) {
            PolyNode* next = ch->sib;
            ch->sib = nullptr;
            if (pos == first) {
                moved[0] = ch;
            } else if (pos == second) {
                moved[1] = ch;
            } else {
                if (stayedLast == nullptr)
                    stayedFirst = ch;
                else
                    stayedLast->sib = ch;
                stayedLast = ch;
            }
            ch = next;
        }
        r->left = moved[0];
        moved[0]->sib = moved[1];
        moved[0]->anc = moved[1]->anc = r;
        r->anc = p;
        r->nChildren = 2;
        r->sib = stayedFirst;
        // The new node goes to the front, so the outgroup stays last and the exclusion by count
        // above still holds in the next round.
        p->left = r;
        // Two children left and one arrived.
        p->nChildren--;
        polyTree->nNodes++;
        polyTree->nIntNodes++;
        // The next round searches intDownPass up to the raised nIntNodes, so the order has to
        // include the new node by then.
        GetPolyDownPass(polyTree);
    }
    return NO_ERROR;
}

int CopyToTreeFromPolyTree(Tree* tree, PolyTree* polyTree) {
    // Links are translated through memoryIndex while node i is copied to node i, so each poly
    // node's memoryIndex must equal its position in the array.
    auto map = [tree](const PolyNode* p) { return p == nullptr ? nullptr : &tree->nodes[p->memoryIndex]; };
    const int m = polyTree->nNodes;
    for (int i = 0; i < m; i++) {
        const PolyNode* pp = &polyTree->nodes[i];
        TreeNode* p = &tree->nodes[i];
        p->anc = map(pp->anc);
        p->left = map(pp->left);
        // Only the first two children survive the copy, so the poly tree must be resolved first.
        // The third child of an unrooted root is handled below.
        p->right = pp->left != nullptr ? map(pp->left->sib) : nullptr;
        p->memoryIndex = pp->memoryIndex;
        p->index = pp->index;
        p->isLocked = pp->isLocked;
        p->lockID = pp->lockID;
        p->isDated = pp->isDated;
        p->calibration = pp->calibration;
        p->age = pp->age;
        std::memcpy(p->label, pp->label, sizeof p->label);
    }

    TreeNode* top = map(polyTree->root);
    if (tree->isRooted == 1) {
        // The first slot after the copied nodes becomes the root above the top node. For 5 taxa
        // this is node 9, whose index does not collide with the interior indices 5 to 8 given at
        // the end.
        TreeNode* r = &tree->nodes[m];
        r->left = top;
        r->right = r->anc = nullptr;
        r->memoryIndex = r->index = m;
        r->isLocked = 0;
        r->lockID = -1;
        r->isDated = 0;
        r->age = -1.0;
        top->anc = r;
        tree->root = r;
        tree->nNodes = m + 1;
    } else {
        // The third child of the poly root, the outgroup, becomes the root tip.
        const PolyNode* first = polyTree->root->left;
        const PolyNode* third = first != nullptr && first->sib != nullptr ? first->sib->sib : nullptr;
        if (third == nullptr) return 1;
        TreeNode* r = map(third);
        r->anc = nullptr;
        // The former tip now has the top node as its left child and no ancestor; the top node
        // keeps its first two children as left and right.
        r->left = top;
        r->right = nullptr;
        top->anc = r;
        tree->root = r;
        tree->nNodes = m;
    }
    // The added root of a rooted tree is not counted as interior, nor is the root tip of an
    // unrooted one.
    tree->nIntNodes = polyTree->nIntNodes;
    GetDownPass(tree);
    // Needs the fresh intDownPass. Tips keep their taxon as index and interior nodes follow from
    // numLocalTaxa in that order, so an interior node's index can differ from its memoryIndex.
    for (int i = 0; i < tree->nIntNodes; i++) tree->intDownPass[i]->index = numLocalTaxa + i;
    return 0;
}

}  // namespace qv

// Reshaping a tree read from a tree file: rooting and unrooting it at the
// outgroup, numbering its inner nodes, checking its taxa and pruning the
// deleted ones. Every step keeps the branch lengths of the unrooted tree:
// the root only moves within it.
#include "include/records.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "summary/splits.h"
#include "summary/tree_file_reader.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace qv {

namespace {

bool IsTip(const SumtNode* p) { return p->left == nullptr && p->right == nullptr; }

void Unlink(SumtNode* p) { p->left = p->right = p->anc = nullptr; }

void MakeChildren(SumtNode* parent, SumtNode* left, SumtNode* right) {
    parent->left = left;
    parent->right = right;
    left->anc = parent;
    right->anc = parent;
}

// The numbers of the three messages of a lost walk: the left side, the
// right side, and a base whose children are both or neither on the path.
struct LostMessages {
    int left;
    int right;
    int path;
};

const LostMessages kRootingLost = {4, 5, 6};
const LostMessages kDerootingLost = {1, 2, 3};

int Lost(int number) {
    QuorvelPrint("%s   Rooting routine is lost (%d)\n", spacer, number);
    return ERROR;
}

// The marked child of p (the one on the path to the outgroup) and the other.
void SplitChildren(SumtNode* p, SumtNode** marked, SumtNode** other) {
    if (p->left->isExtraRoot == 1) {
        *marked = p->left;
        *other = p->right;
    } else {
        *marked = p->right;
        *other = p->left;
    }
}

// Marks the path from the outgroup tip (or, when the outgroup is not in the
// tree, the lowest-numbered taxon present) to the root; *og receives the tip.
int MarkOutgroupPath(int outgroup, SumtNode** og) {
    SumtDownPass pass;
    if (TakeSumtDownPass(&pass) == ERROR) return ERROR;
    SumtNode* lowest = nullptr;
    *og = nullptr;
    for (int k = 0; k < pass.count; k++) {
        SumtNode* p = pass.nodes[k];
        p->isExtraRoot = 0;
        if (!IsTip(p)) continue;
        if (p->index == outgroup) *og = p;
        if (lowest == nullptr || p->index < lowest->index) lowest = p;
    }
    if (*og == nullptr) *og = lowest;
    if (*og == nullptr) {
        QuorvelPrint("%s   Could not find outgroup taxon\n", spacer);
        return ERROR;
    }
    (*og)->isExtraRoot = 1;
    for (int k = 0; k < pass.count; k++) {
        SumtNode* p = pass.nodes[k];
        if ((p->left != nullptr && p->left->isExtraRoot == 1) || (p->right != nullptr && p->right->isExtraRoot == 1))
            p->isExtraRoot = 1;
    }
    return NO_ERROR;
}

// Moves the root of a rooted tree (root node with the base as its only
// child) along the marked path until the outgroup tip is a child of the
// base, and makes it the base's right child.
int MoveRootToOutgroup(int outgroup, const LostMessages& lost) {
    SumtNode* og = nullptr;
    if (MarkOutgroupPath(outgroup, &og) == ERROR) return ERROR;
    SumtNode* w = sumtRoot->left;
    for (;;) {
        if (w == nullptr || w->left == nullptr || w->right == nullptr) return Lost(lost.path);
        SumtNode* e = w->left;
        SumtNode* f = w->right;
        if (e == og || f == og) break;
        if (e->isExtraRoot == 1 && f->isExtraRoot == 0) {
            if (e->left == nullptr || e->right == nullptr) return Lost(lost.left);
            SumtNode *i = nullptr, *o = nullptr;
            SplitChildren(e, &i, &o);
            MakeChildren(w, i, e);
            MakeChildren(e, o, f);
            e->isExtraRoot = 0;
            f->length += e->length;
            const double half = i->length / 2.0;
            i->length = e->length = half;
        } else if (f->isExtraRoot == 1 && e->isExtraRoot == 0) {
            if (f->left == nullptr || f->right == nullptr) return Lost(lost.right);
            SumtNode *j = nullptr, *h = nullptr;
            SplitChildren(f, &j, &h);
            MakeChildren(w, f, j);
            MakeChildren(f, e, h);
            f->isExtraRoot = 0;
            e->length += f->length;
            const double half = j->length / 2.0;
            j->length = f->length = half;
        } else {
            return Lost(lost.path);
        }
    }
    if (w->left == og) std::swap(w->left, w->right);
    return NO_ERROR;
}

// The two lowest pool slots that the current tree does not use.
int FindFreeSlots(SumtNode** a, SumtNode** b) {
    SumtDownPass pass;
    if (TakeSumtDownPass(&pass) == ERROR) return ERROR;
    const int poolSize = SumtPoolSize();
    int* used = static_cast<int*>(std::calloc(static_cast<std::size_t>(poolSize), sizeof(int)));
    if (used == nullptr) {
        QuorvelPrint("%s   Could not allocate usedMemIndex\n", spacer);
        return ERROR;
    }
    for (int k = 0; k < pass.count; k++) used[pass.nodes[k]->memoryIndex] = 1;
    *a = *b = nullptr;
    for (int i = 0; i < poolSize && *b == nullptr; i++) {
        if (used[i] == 1) continue;
        if (*a == nullptr)
            *a = &sumtNodes[i];
        else
            *b = &sumtNodes[i];
    }
    std::free(used);
    if (*b == nullptr) {
        QuorvelPrint("%s   Too many nodes on sumt tree\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// A pool slot made an inner node of the tree.
void ClearNode(SumtNode* p) {
    Unlink(p);
    p->index = 0;
    p->isExtraRoot = 0;
    p->isTip = 0;
    p->label[0] = '\0';
    p->length = 0.0;
}

// Removes tip u and its parent; the sibling takes the parent's place.
int RemoveTip(SumtNode* u) {
    SumtNode* v = u->anc;
    SumtNode* g = v != nullptr ? v->anc : nullptr;
    if (g == nullptr) {
        QuorvelPrint("%s   Could not find root of tree\n", spacer);
        return ERROR;
    }
    SumtNode* s = v->left == u ? v->right : v->left;
    if (s != nullptr) {
        if (g->left == v)
            g->left = s;
        else
            g->right = s;
        s->anc = g;
        s->length += v->length;
    } else if (g->left == v) {
        g->left = nullptr;
    } else {
        g->right = nullptr;
    }
    Unlink(u);
    Unlink(v);
    numSumtTaxa--;
    return NO_ERROR;
}

// The first tip of a deleted taxon in down-pass order, or null.
int FindDeletedTip(SumtNode** found) {
    SumtDownPass pass;
    if (TakeSumtDownPass(&pass) == ERROR) return ERROR;
    *found = nullptr;
    for (int k = 0; k < pass.count && *found == nullptr; k++) {
        SumtNode* p = pass.nodes[k];
        if (!IsTip(p)) continue;
        // A tip's index is the taxon its label was looked up as.
        if (p->index < 0 || p->index >= numTaxa) {
            QuorvelPrint("%s   Could not find taxon %s in original list of taxa\n", spacer, p->label);
            return ERROR;
        }
        if (taxaInfo[p->index].isDeleted == 1) *found = p;
    }
    return NO_ERROR;
}

}  // namespace

void FinishSumtTree(SumtNode* p, int* next, int isRooted) {
    if (p == nullptr) return;
    FinishSumtTree(p->left, next, isRooted);
    FinishSumtTree(p->right, next, isRooted);
    p->isExtraRoot = 0;
    const bool tip = IsTip(p) && p->anc != nullptr;
    const bool rootTip = isRooted == 0 && p->left != nullptr && p->right == nullptr && p->anc == nullptr;
    if (!tip && !rootTip) p->index = (*next)++;
}

int RootSumtTree(SumtNode* root, int nTaxa, int outgroup) {
    (void)nTaxa;
    if (isSumtTreeRooted == 1) {
        QuorvelPrint("%s   Tree is already rooted\n", spacer);
        return ERROR;
    }
    if (root == nullptr || root->left == nullptr || root->right != nullptr || root->anc != nullptr)
        return Lost(kRootingLost.path);
    SumtNode *a = nullptr, *b = nullptr;
    if (FindFreeSlots(&a, &b) == ERROR) return ERROR;
    ClearNode(a);
    ClearNode(b);
    SumtNode* l = root->left;
    root->left = nullptr;
    MakeChildren(a, l, root);
    b->left = a;
    a->anc = b;
    if (l->length > 0.0)
        l->length = root->length = l->length / 2.0;
    else
        l->length = root->length = 0.0;
    sumtRoot = b;
    isSumtTreeRooted = 1;
    if (MoveRootToOutgroup(outgroup, kRootingLost) == ERROR) return ERROR;
    int next = numTaxa;
    FinishSumtTree(sumtRoot, &next, 1);
    return NO_ERROR;
}

int DerootSumtTree(SumtNode* root, int nTaxa, int outgroup) {
    (void)nTaxa;
    if (isSumtTreeRooted == 0) {
        QuorvelPrint("%s   Tree is already unrooted\n", spacer);
        return ERROR;
    }
    if (root == nullptr || root->left == nullptr) return Lost(kDerootingLost.path);
    if (MoveRootToOutgroup(outgroup, kDerootingLost) == ERROR) return ERROR;
    SumtNode* w = sumtRoot->left;
    SumtNode* g = w->left;
    SumtNode* o = w->right;
    o->left = g;
    o->right = nullptr;
    o->anc = nullptr;
    g->anc = o;
    if (o->length >= 0.0) g->length += o->length;
    o->length = 0.0;
    Unlink(w);
    Unlink(sumtRoot);
    sumtRoot = o;
    isSumtTreeRooted = 0;
    int next = numTaxa;
    FinishSumtTree(sumtRoot, &next, 0);
    return NO_ERROR;
}

int CheckSumtSpecies() {
    SumtDownPass pass;
    if (TakeSumtDownPass(&pass) == ERROR) return ERROR;
    std::vector<char> inThisTree(static_cast<std::size_t>(numTaxa), 0);
    for (int k = 0; k < pass.count; k++) {
        const SumtNode* p = pass.nodes[k];
        const bool unrootedRoot = !IsTip(p) && p->anc == nullptr && isSumtTreeRooted == 0;
        if (!IsTip(p) && !unrootedRoot) continue;
        int index = 0;
        if (CheckString(p->label, taxaNames, &index) == ERROR || index < 1 || index > numTaxa) {
            QuorvelPrint("%s   Could not find taxon %s in original list of taxa\n", spacer, p->label);
            return ERROR;
        }
        sumTaxaFound[index - 1] = 1;
        inThisTree[static_cast<std::size_t>(index - 1)] = 1;
    }
    // Files compared with each other each have their own absent taxa; the
    // files of sumt share theirs.
    const bool ownFile = comparingFiles == 1;
    for (int i = 0; i < numTaxa; i++)
        if ((ownFile ? inThisTree[static_cast<std::size_t>(i)] : sumTaxaFound[i]) == 0) absentTaxa[i] = 1;
    return NO_ERROR;
}

int PruneSumt() {
    const bool rootedHere = isSumtTreeRooted == 0;
    if (rootedHere && RootSumtTree(sumtRoot, numSumtTaxa, outGroupNum) == ERROR) return ERROR;
    for (;;) {
        SumtNode* tip = nullptr;
        if (FindDeletedTip(&tip) == ERROR) return ERROR;
        if (tip == nullptr) break;
        prunedTaxa[tip->index] = 1;
        if (RemoveTip(tip) == ERROR) return ERROR;
    }
    if (rootedHere && DerootSumtTree(sumtRoot, numSumtTaxa, outGroupNum) == ERROR) return ERROR;
    return NO_ERROR;
}

void ShowSumtNodes(const SumtNode* p, int indent, int isRooted) {
    if (p == nullptr) return;
    QuorvelPrint("%*cN %d (l=%d r=%d a=%d) ", indent, ' ', p->index, SumtDex(p->left), SumtDex(p->right),
                 SumtDex(p->anc));
    if (p->anc == nullptr)
        QuorvelPrint("X.XXXXXX ");
    else
        QuorvelPrint("%lf ", p->length);
    if (IsTip(p) || (p->anc == nullptr && isRooted == 0))
        QuorvelPrint("(%s)\n", p->label);
    else
        QuorvelPrint("\n");
    ShowSumtNodes(p->left, indent + 2, isRooted);
    ShowSumtNodes(p->right, indent + 2, isRooted);
}

}  // namespace qv

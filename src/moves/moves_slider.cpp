// The unrooted branch slider: one branch is multiplied, and the subtree
// beyond it slides its attachment point along a random path through the
// current attachment point, by a distance from an exponential distribution
// truncated to the path.
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "run/random_index.h"
#include "tree/tree_utils.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>

namespace qv {

namespace {

TreeNode* PickBranch(Tree* t, int* seed) {
    TreeNode* v;
    do {
        v = t->allDownPass[RandomIndex(t->nNodes, seed)];
    } while (v->anc == nullptr);
    return v;
}

void Enter(TreeNode* p, int walk) {
    p->marked = 1;
    p->x = walk;
}

// A walk toward the tips from p to a tip, through unmarked children.
int WalkUp(TreeNode* p, int walk, int* seed) {
    while (p->left != nullptr) {
        const bool leftFree = p->left->marked == 0, rightFree = p->right->marked == 0;
        TreeNode* next;
        if (leftFree && rightFree)
            next = RandomNumber(seed) < 0.5 ? p->left : p->right;
        else if (leftFree || rightFree)
            next = leftFree ? p->left : p->right;
        else {
            QuorvelPrint("%s   ERROR: All nodes above are marked\n", spacer);
            return ERROR;
        }
        Enter(next, walk);
        p = next;
    }
    return NO_ERROR;
}

// A walk toward the root tip that turns up at a node with probability 1/2.
int WalkDown(TreeNode* p, int walk, int* seed) {
    for (;;) {
        p = p->anc;
        Enter(p, walk);
        if (p->anc == nullptr) return NO_ERROR;
        if (RandomNumber(seed) < 0.5) return WalkUp(p, walk, seed);
    }
}

struct Target {
    TreeNode* p = nullptr;  // the branch below p (to its ancestor)
    bool up = false;        // entered from p's ancestor's end
    QvlFlt r = 0.0;         // distance from the end where the slide entered
    bool first = false;     // the first branch of the slide
};

// The next node of the slide from cur along side `side`.
int NextOnSide(TreeNode* cur, int side, TreeNode** next) {
    TreeNode* found = nullptr;
    int count = 0;
    for (TreeNode* q : {cur->left, cur->right, cur->anc})
        if (q != nullptr && q->x == side) {
            found = q;
            count++;
        }
    if (count == 0) {
        QuorvelPrint("%s   ERROR: Could not find an appropriately marked node\n", spacer);
        return ERROR;
    }
    if (count > 1) {
        QuorvelPrint("%s   ERROR: At least two inappropriately marked nodes\n", spacer);
        return ERROR;
    }
    *next = found;
    return NO_ERROR;
}

int Slide(TreeNode* start, int side, QvlFlt d, Target* target) {
    TreeNode* cur = start;
    QvlFlt sum = 0.0;
    for (bool first = true;; first = false) {
        TreeNode* next = nullptr;
        if (NextOnSide(cur, side, &next) == ERROR) return ERROR;
        cur->x = 0;
        const bool up = next->anc == cur;
        TreeNode* branch = up ? next : cur;
        const QvlFlt len = (up || cur->y != 1) ? branch->length : 0.0;
        bool more = false;
        for (TreeNode* q : {next->left, next->right, next->anc})
            if (q != nullptr && q != cur && q->x == side) more = true;
        if (sum + len > d || !more) {
            target->p = branch;
            target->up = up;
            target->r = d - sum < len ? d - sum : len;
            if (target->r < 0.0) target->r = 0.0;
            target->first = first;
            return NO_ERROR;
        }
        sum += len;
        cur = next;
    }
}

int NegativeLength(const char* which) {
    QuorvelPrint("%s   ERROR: Negative branch length on %s\n", spacer, which);
    return ERROR;
}

// The root tip slides: v moves along the marked path from itself to the
// target, one node at a time.
int SlideRootAttachment(Tree* t, TreeNode* v, const Target& target) {
    ClearMarks(t);
    for (TreeNode* q = target.p; q != v && q != nullptr; q = q->anc) q->marked = 1;
    for (;;) {
        if (v->left == nullptr || v->right == nullptr) {
            QuorvelPrint("%s   ERROR: v->left or v->right is null\n", spacer);
            return ERROR;
        }
        if (v->left->marked == 1 && v->right->marked == 1) {
            QuorvelPrint("%s   ERROR: v->left and v->right are marked\n", spacer);
            return ERROR;
        }
        if (v->left->marked == 0 && v->right->marked == 0) {
            QuorvelPrint("%s   ERROR: v->left and v->right are not marked\n", spacer);
            return ERROR;
        }
        TreeNode* c = v->left->marked == 1 ? v->left : v->right;
        TreeNode* b = c == v->left ? v->right : v->left;
        if (c->left == nullptr || c->right == nullptr) {
            QuorvelPrint("%s   ERROR: a's descendents should not be null\n", spacer);
            return ERROR;
        }
        if (c->left->marked == 0 && c->right->marked == 0) {
            QuorvelPrint("%s   ERROR: one of a's descendents should be marked\n", spacer);
            return ERROR;
        }
        TreeNode* c1 = c->left->marked == 1 ? c->left : c->right;
        TreeNode* e = c1 == c->left ? c->right : c->left;
        const QvlFlt old = c1->length;
        v->left = c1;
        v->right = c;
        c1->anc = c->anc = v;
        c->left = e;
        c->right = b;
        e->anc = b->anc = c;
        c->marked = 0;
        b->length += c->length;
        b->upDateTi = c1->upDateTi = c->upDateTi = 1;
        c->upDateCl = v->upDateCl = 1;
        if (c1 == target.p) {
            c->length = target.r;
            c1->length = old - target.r;
            if (c1->length < 0.0) return NegativeLength("p");
            break;
        }
        c->length = c1->length = 0.5 * old;
    }
    return NO_ERROR;
}

// The subtree of v slides: w leaves its place and is inserted on the target
// branch.
int MoveAttachment(TreeNode* v, TreeNode* w, const Target& target) {
    TreeNode* a = SiblingOf(v);
    TreeNode* p = target.p;
    Prune(w, a);
    a->length += w->length;
    if (p->anc == nullptr) {
        QuorvelPrint("%s   ERROR: This isn't right!\n", spacer);
        return ERROR;
    }
    Regraft(w, p, v, p->anc->left == p);
    const QvlFlt old = p->length;
    if (target.up) {
        w->length = target.r;
        p->length = old - target.r;
    } else {
        p->length = target.r;
        w->length = old - target.r;
    }
    if (p->length < 0.0) return NegativeLength("p");
    if (w->length < 0.0) return NegativeLength("w");
    a->upDateTi = p->upDateTi = w->upDateTi = 1;
    MarkPathBelow(a->anc);
    MarkPathBelow(w);
    return NO_ERROR;
}

// The path of the slide through w (through v when w is the root tip): two
// walks from there, marked 1 and 2 in x; y = 1 on a node whose branch is not
// on the path. Gives the length of the path on each side.
int MarkSlidePath(Tree* t, TreeNode* v, bool rootCase, int* seed, QvlFlt sideLength[3]) {
    TreeNode* w = v->anc;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        p->marked = p->x = p->y = 0;
    }
    v->marked = w->marked = 1;
    int status;
    if (rootCase) {
        status = WalkUp(v, 1, seed);
        if (status == NO_ERROR) status = WalkUp(v, 2, seed);
    } else {
        status = WalkDown(w, 1, seed);
        if (status == NO_ERROR) status = WalkUp(w, 2, seed);
    }
    if (status == ERROR) return ERROR;

    if (rootCase) {
        v->marked = w->marked = 0;
        v->x = w->x = 0;
    } else {
        v->marked = 0;
        v->x = 0;
        w->x = w->anc->x;
    }
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        if (p == v || p == w || p->left == nullptr || p->right == nullptr || p->x == 0) continue;
        if (p->left->x == p->x && p->right->x == p->x) {
            p->marked = 0;
            p->y = 1;
        }
    }
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* p = t->allDownPass[i];
        if (p->marked != 1 || p->y != 0 || p->anc == nullptr) continue;
        if (p->x != 1 && p->x != 2) {
            QuorvelPrint("%s   ERROR: Marked node should have x=1 or x=2\n", spacer);
            return ERROR;
        }
        sideLength[p->x] += p->length;
    }
    return NO_ERROR;
}

// The slide ends on the first branch beside the subtree: the attachment
// point moves within the two branches on either side of it.
int ShiftAttachment(TreeNode* v, bool rootCase, const Target& target) {
    TreeNode* w = v->anc;
    if (rootCase) {
        TreeNode* c = target.p;
        TreeNode* other = v->left == c ? v->right : v->left;
        c->length -= target.r;
        other->length += target.r;
        if (c->length < 0.0) return NegativeLength("p");
        c->upDateTi = other->upDateTi = 1;
        v->upDateCl = 1;
        return NO_ERROR;
    }
    TreeNode* a = SiblingOf(v);
    if (target.p == w) {
        w->length -= target.r;
        a->length += target.r;
    } else {
        a->length -= target.r;
        w->length += target.r;
    }
    if (w->length < 0.0) {
        QuorvelPrint("%s   ERROR: Negative branch length on w (2)\n", spacer);
        return ERROR;
    }
    if (a->length < 0.0) return NegativeLength("a");
    w->upDateTi = a->upDateTi = 1;
    MarkPathBelow(w);
    return NO_ERROR;
}

}  // namespace

int Move_UnrootedSlider(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                        QvlFlt* mvp) {
    *lnPriorRatio = *lnProposalRatio = 0.0;
    Tree* t = CurrentTree(param, chain);
    const BrlensPrior prior =
        TopologyBrlensPrior(param->nSubParams > 0 ? param->subParams[0] : nullptr, FirstDivisionModel(param));
    if (prior.exponential) *lnPriorRatio -= LnBrlensPrior(t, prior);

    TreeNode* v = PickBranch(t, seed);
    TreeNode* w = v->anc;
    const bool rootCase = w->anc == nullptr;
    QvlFlt sideLength[3] = {0.0, 0.0, 0.0};
    if (MarkSlidePath(t, v, rootCase, seed, sideLength) == ERROR) return ERROR;

    // The branch to the subtree is multiplied, reflected into the bounds.
    const QvlFlt x = v->length;
    const QvlFlt xNew = Multiplier(x, RandomNumber(seed), mvp[0], SINGLE_1E_6, prior.max);
    v->length = xNew;
    v->upDateTi = 1;
    MarkPathBelow(w);
    if (rootCase && v->left != nullptr) v->upDateCl = 1;
    *lnProposalRatio += std::log(xNew) - std::log(x);

    const int side = RandomNumber(seed) < 0.5 ? 2 : 1;
    const QvlFlt L = sideLength[side], lOther = sideLength[3 - side];
    const QvlFlt lambda = mvp[1];
    const QvlFlt d = -std::log(1.0 - RandomNumber(seed) * (1.0 - std::exp(-lambda * L))) / lambda;

    Target target;
    if (Slide(rootCase ? v : w, side, d, &target) == ERROR) return ERROR;
    // Within the branches beside the subtree the topology stays.
    const bool stays = target.first && (rootCase || target.p == w || target.p == SiblingOf(v));
    int status;
    if (stays)
        status = ShiftAttachment(v, rootCase, target);
    else if (rootCase)
        status = SlideRootAttachment(t, v, target);
    else
        status = MoveAttachment(v, w, target);
    if (status == ERROR) return ERROR;

    *lnProposalRatio += std::log(1.0 - std::exp(-lambda * L)) - std::log(1.0 - std::exp(-lambda * (lOther + d)));
    if (!stays) GetDownPass(t);
    if (prior.exponential) *lnPriorRatio += LnBrlensPrior(t, prior);
    return NO_ERROR;
}

}  // namespace qv

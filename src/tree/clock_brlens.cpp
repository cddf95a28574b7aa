// Branch lengths of clock and calibrated starting trees.
#include "tree/clock_brlens.h"

#include "include/records.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/special_functions.h"
#include "run/run_state.h"

#include <algorithm>

namespace qv {

namespace {

// The smallest tip-to-top length of a clock tree: 0.000001 in single precision.
constexpr QvlFlt kMinClockHeight = static_cast<QvlFlt>(0.000001f);
// Shortfalls of ages below their minimum smaller than this are rounding.
constexpr QvlFlt kShortfallTolerance = 1e-8;

bool IsTip(const TreeNode* p) { return p->left == nullptr && p->right == nullptr; }

bool IsUsable(const Calibration* cal) { return cal != nullptr && cal->prior != CAL_UNCONSTRAINED; }

// The calibration of a node: a tip's is that of its local taxon (when the
// run has the table), any node's the one it carries when dated.
const Calibration* CalibrationOf(const TreeNode* p) {
    if (IsTip(p) && localTaxonCalibration != nullptr) return localTaxonCalibration[p->index];
    return p->isDated == 1 ? p->calibration : nullptr;
}

// The age a calibration places its node at first: the fixed age, the
// minimum, or the offset.
QvlFlt StartAge(const Calibration& cal) {
    switch (cal.prior) {
        case CAL_FIXED: return cal.age;
        case CAL_UNIFORM: return cal.min;
        default: return cal.offset;
    }
}

// Every branch below the top node spans the depths it joins; the top
// node's own length stays.
void SpanDepthsBelowTop(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc != nullptr && p->anc->anc != nullptr) p->length = p->anc->nodeDepth - p->nodeDepth;
    }
}

// As SpanDepthsBelowTop, with the top node's length 0.
void LengthsFromDepths(Tree* tree) {
    SpanDepthsBelowTop(tree);
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc != nullptr && p->anc->anc == nullptr) p->length = 0.0;
    }
}

int Inconsistent() {
    QuorvelPrint("%s   Calibration inconsistency (check calibrated nodes)\n", spacer);
    return ERROR;
}

int Unrooted() {
    QuorvelPrint("%s   Tree is unrooted\n", spacer);
    return ERROR;
}

// The raw depths of step one: ages where calibrations give them, else the
// depth of the older child.
int RawCalibratedDepths(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr) continue;
        if (IsTip(p)) {
            const Calibration* cal = CalibrationOf(p);
            if (IsUsable(cal)) {
                p->nodeDepth = p->age = StartAge(*cal);
            } else {
                p->nodeDepth = 0.0;
                p->age = -1.0;
            }
            continue;
        }
        const QvlFlt d = std::max(p->left->nodeDepth, p->right->nodeDepth);
        p->nodeDepth = d;
        const Calibration* cal = p->isDated == 1 ? p->calibration : nullptr;
        if (!IsUsable(cal)) {
            p->age = -1.0;
            continue;
        }
        if ((cal->prior == CAL_FIXED && cal->age <= d) || (cal->prior == CAL_UNIFORM && cal->max <= d))
            return Inconsistent();
        if (cal->prior == CAL_FIXED) {
            p->nodeDepth = p->age = cal->age;
        } else {
            const QvlFlt t = cal->prior == CAL_UNIFORM ? cal->min : cal->offset;
            if (t < d)
                p->age = d;
            else
                p->nodeDepth = p->age = t;
        }
    }
    return NO_ERROR;
}

// Lifts a node to minLength above a child (to the child's depth plus
// minLength where it stands lower); a dated node's age follows. false when
// its calibration cannot take the new age.
bool KeepAbove(TreeNode* p, const TreeNode* child, QvlFlt minLength, QvlFlt clockRate, bool* changed) {
    if (p->nodeDepth >= child->nodeDepth + minLength) return true;
    p->nodeDepth = child->nodeDepth + minLength;
    *changed = true;
    if (p->age <= 0.0) return true;
    const QvlFlt age = p->nodeDepth / clockRate;
    const Calibration* cal = p->isDated == 1 ? p->calibration : nullptr;
    if (cal != nullptr && cal->prior == CAL_FIXED) return false;
    if (cal != nullptr && cal->prior == CAL_UNIFORM && cal->max <= age) return false;
    p->age = age;
    return true;
}

// Every interior node, children first, at least minLength above each child.
bool LiftAboveChildren(Tree* tree, QvlFlt minLength, bool* changed) {
    for (int i = 0; i < tree->nIntNodes; i++) {
        TreeNode* p = tree->intDownPass[i];
        if (!KeepAbove(p, p->left, minLength, tree->clockRate, changed)) return false;
        if (!KeepAbove(p, p->right, minLength, tree->clockRate, changed)) return false;
    }
    return true;
}

// The smallest and largest age a node may have; -1 for no bound.
struct AgeBounds {
    QvlFlt min;
    QvlFlt max;
};

AgeBounds BoundsOf(const TreeNode* p) {
    const Calibration* cal = p->isDated == 1 ? p->calibration : nullptr;
    if (!IsUsable(cal)) return IsTip(p) ? AgeBounds{0.0, 0.0} : AgeBounds{-1.0, -1.0};
    switch (cal->prior) {
        case CAL_FIXED: return {cal->age, cal->age};
        case CAL_UNIFORM: return {cal->min, cal->max};
        default: return {cal->offset, -1.0};
    }
}

int Unsatisfied() {
    QuorvelPrint("%s   Branch lengths do not satisfy the calibration(s)\n", spacer);
    return 0;
}

}  // namespace

int InitClockBrlens(Tree* tree) {
    if (tree->isRooted == 0) return Unrooted();
    QuorvelPrint("%s   Initializing branch lengths of clock-constrained tree\n", spacer);
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr) continue;
        if (IsTip(p)) {
            p->x = 0;
        } else {
            const int l = p->left != nullptr ? p->left->x : 0;
            const int r = p->right != nullptr ? p->right->x : 0;
            p->x = std::max(l, r) + 1;
        }
    }
    const TreeNode* top = tree->root->left;
    const QvlFlt levels = static_cast<QvlFlt>(top->x);
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        p->nodeDepth = p->anc == nullptr ? 0.0 : static_cast<QvlFlt>(p->x) / levels;
    }
    LengthsFromDepths(tree);
    return NO_ERROR;
}

int InitCalibratedBrlens(Tree* tree, QvlFlt minLength) {
    if (tree->isRooted == 0) return Unrooted();
    if (RawCalibratedDepths(tree) == ERROR) return ERROR;

    // A tree whose calibrations all sit at age 0 has no scale of its own;
    // its depths then stay in age units.
    const QvlFlt height = tree->root->left->nodeDepth;
    const QvlFlt scale = height > 0.0 ? height : 1.0;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        p->nodeDepth = p->anc == nullptr ? 0.0 : p->nodeDepth / scale;
    }
    tree->clockRate = 1.0 / scale;

    bool changed = false;
    if (!LiftAboveChildren(tree, minLength, &changed)) return Inconsistent();
    LengthsFromDepths(tree);
    return NO_ERROR;
}

void KeepClockBranchesAtLeast(Tree* tree, QvlFlt minLength) {
    bool changed = false;
    // Ancestors first: no interior node less than minLength below its
    // ancestor.
    for (int i = tree->nNodes - 1; i >= 0; i--) {
        TreeNode* p = tree->allDownPass[i];
        if (IsTip(p) || p->anc == nullptr || p->anc->anc == nullptr) continue;
        const QvlFlt highest = p->anc->nodeDepth - minLength;
        if (p->nodeDepth > highest) {
            p->nodeDepth = highest;
            changed = true;
        }
    }
    // Children first: none less than minLength above a child. The tree has
    // no calibrations, so no lift can fail.
    LiftAboveChildren(tree, minLength, &changed);
    if (changed) SpanDepthsBelowTop(tree);
}

bool KeepCalibratedBranchesAtLeast(Tree* tree, QvlFlt minLength) {
    bool changed = false;
    if (!LiftAboveChildren(tree, minLength, &changed)) return false;
    if (changed) SpanDepthsBelowTop(tree);
    return true;
}

int IsClockSatisfied(Tree* tree, QvlFlt tolerance) {
    if (tree->isRooted == 0 || tree->root == nullptr || tree->root->left == nullptr) return 0;
    const TreeNode* top = tree->root->left;
    bool first = true;
    QvlFlt firstSum = 0.0;
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        if (!IsTip(p) || p->anc == nullptr) continue;
        QvlFlt sum = 0.0;
        for (const TreeNode* q = p; q != top && q != nullptr; q = q->anc) sum += q->length;
        if (first) {
            firstSum = sum;
            first = false;
        } else if (AreDoublesEqual(firstSum, sum, tolerance) == 0) {
            return 0;
        }
    }
    return !first && firstSum >= kMinClockHeight ? 1 : 0;
}

int IsCalibratedClockSatisfied(Tree* tree, QvlFlt tolerance) {
    if (tree->isRooted == 0) return 0;
    const std::size_t n = static_cast<std::size_t>(tree->nNodes);
    ScratchBlock<QvlFlt> minAge(n), maxAge(n);
    if (!minAge || !maxAge) {
        QuorvelPrint("%s   Out of memory in IsCalibratedClockSatisfied\n", spacer);
        return 0;
    }
    QvlFlt* lo = minAge.get();
    QvlFlt* hi = maxAge.get();
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        p->age = p->nodeDepth = -1.0;
        const AgeBounds b = BoundsOf(p);
        lo[p->index] = b.min;
        hi[p->index] = b.max;
    }

    // Distances below the top node, ancestors first, then heights above the
    // deepest tip.
    TreeNode* top = tree->root->left;
    for (int i = tree->nNodes - 1; i >= 0; i--) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr) continue;
        p->nodeDepth = p == top ? 0.0 : p->anc->nodeDepth + p->length;
    }
    QvlFlt deepest = 0.0;
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        if (p->anc != nullptr && IsTip(p)) deepest = std::max(deepest, p->nodeDepth);
    }
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc != nullptr) p->nodeDepth = deepest - p->nodeDepth;
    }

    // Every pair of bounded nodes bounds the rate (height difference per age
    // difference) from above or below.
    bool haveLower = false, haveUpper = false;
    QvlFlt lower = 0.0, upper = 0.0;
    const auto bounded = [&](const TreeNode* p) { return lo[p->index] >= 0.0 || hi[p->index] >= 0.0; };
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* a = tree->allDownPass[i];
        if (a->anc == nullptr || !bounded(a)) continue;
        for (int j = i + 1; j < tree->nNodes; j++) {
            const TreeNode* b = tree->allDownPass[j];
            if (b->anc == nullptr || !bounded(b)) continue;
            const int ia = a->index, ib = b->index;
            if (AreDoublesEqual(a->nodeDepth, b->nodeDepth, tolerance) == 1) {
                if (hi[ib] >= 0.0 && AreDoublesEqual(lo[ia], hi[ib], tolerance) == 0 && lo[ia] > hi[ib])
                    return Unsatisfied();
                if (hi[ia] >= 0.0 && AreDoublesEqual(lo[ib], hi[ia], tolerance) == 0 && lo[ib] > hi[ia])
                    return Unsatisfied();
                continue;
            }
            const bool aOlder = a->nodeDepth > b->nodeDepth;
            const int o = aOlder ? ia : ib, y = aOlder ? ib : ia;
            const QvlFlt dh = aOlder ? a->nodeDepth - b->nodeDepth : b->nodeDepth - a->nodeDepth;
            if (lo[o] >= 0.0 && hi[y] >= 0.0) {
                // An age difference that may be 0 bounds the rate by nothing.
                const QvlFlt divisor = lo[o] - hi[y];
                if (divisor != 0.0) {
                    const QvlFlt r = dh / divisor;
                    if (r <= 0.0) return Unsatisfied();
                    upper = haveUpper ? std::min(upper, r) : r;
                    haveUpper = true;
                }
            }
            if (hi[o] >= 0.0 && lo[y] >= 0.0) {
                // A height difference over an age difference that must be 0
                // needs an infinite rate.
                const QvlFlt divisor = hi[o] - lo[y];
                if (divisor == 0.0) return Unsatisfied();
                const QvlFlt r = dh / divisor;
                if (r <= 0.0) return Unsatisfied();
                lower = haveLower ? std::max(lower, r) : r;
                haveLower = true;
            }
        }
    }

    QvlFlt rate = 1.0;
    if (haveLower) {
        if (haveUpper && lower > upper + tolerance) return Unsatisfied();
        rate = lower;
    } else if (haveUpper) {
        rate = upper / 2.0;
    }
    tree->clockRate = rate;

    QvlFlt shortfall = 0.0;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr) continue;
        p->age = p->nodeDepth / rate;
        if (lo[p->index] > 0.0) shortfall = std::max(shortfall, lo[p->index] - p->age);
    }
    if (AreDoublesEqual(shortfall, 0.0, kShortfallTolerance) == 0)
        for (int i = 0; i < tree->nNodes; i++)
            if (tree->allDownPass[i]->anc != nullptr) tree->allDownPass[i]->age += shortfall;
    return 1;
}

void DateCalibratedTips(Tree* tree) {
    if (tree->isCalibrated != 1 || localTaxonCalibration == nullptr) return;
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (!IsTip(p) || p->anc == nullptr) continue;
        Calibration* cal = localTaxonCalibration[p->index];
        if (!IsUsable(cal)) continue;
        p->isDated = 1;
        p->calibration = cal;
        p->age = StartAge(*cal);
    }
}

void SetClockDepthsFromLengths(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        if (IsTip(p)) p->nodeDepth = 0.0;
    }
    for (int i = 0; i < tree->nIntNodes; i++) {
        TreeNode* p = tree->intDownPass[i];
        p->nodeDepth = ((p->left->nodeDepth + p->left->length) + (p->right->nodeDepth + p->right->length)) / 2.0;
        p->left->length = p->nodeDepth - p->left->nodeDepth;
        p->right->length = p->nodeDepth - p->right->nodeDepth;
    }
    tree->root->nodeDepth = 0.0;
}

void SetCalibratedDepthsFromAges(Tree* tree) {
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = tree->allDownPass[i];
        p->nodeDepth = p->anc == nullptr ? 0.0 : p->age * tree->clockRate;
    }
}

}  // namespace qv

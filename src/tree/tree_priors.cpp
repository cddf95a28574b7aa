// The coalescent and birth-death priors of clock trees.
#include "tree/tree_priors.h"

#include "include/qv_types.h"
#include "base/alloc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// Computes log prior densities from the node depths of a clock tree and from three ratios. Each
// tree prior walks intDownPass, copies nodeDepth values into a scratch array and adds up one term
// per copied depth, leaving the tree unchanged. The down pass and the depths must therefore be
// current before either call.
constexpr QvlFlt kGrowthZero = 0.000001;  // growth rates this close to 0 mean constant size
constexpr QvlFlt kRatesEqual = 1e-30;     // speciation and extinction rates this close are equal

}  // namespace

int LnCoalescencePriorPr(Tree* tree, QvlFlt* result, QvlFlt theta, QvlFlt growth) {
    const int nInt = tree->nIntNodes;
    ScratchBlock<QvlFlt> ct(static_cast<std::size_t>(nInt));
    if (!ct) {
        std::fputs("\n   ERROR: Problem allocating ct\n", stdout);
        return ERROR;
    }
    QvlFlt* t = ct.get();
    int count = 0;
    for (int i = 0; i < nInt; i++) {
        const TreeNode* p = tree->intDownPass[i];
        if (p->anc != nullptr) t[count++] = p->nodeDepth;
    }
    // The loop below takes differences between neighbouring depths, so they must ascend from the
    // tips.
    std::sort(t, t + count);

    // n lineages above the tips, one fewer after every coalescence.
    const int n = count + 1;
    QvlFlt sum = 0.0;
    QvlFlt previous = 0.0;
    const bool constantSize = std::fabs(growth) < kGrowthZero;
    for (int j = 0; j < count; j++) {
        // Twice the number of lineage pairs. Depths 0.1 and 0.3 give n = 3 and factors 6, then 2;
        // with theta 1 and constant size the sum is -0.6 - 0.4 = -1.
        const QvlFlt pairs = static_cast<QvlFlt>(n - j) * static_cast<QvlFlt>(n - j - 1);
        if (constantSize)
            sum += -(t[j] - previous) * pairs / theta;
        else
            sum += growth * t[j] + pairs / (growth * theta) * (std::exp(growth * previous) - std::exp(growth * t[j]));
        previous = t[j];
    }
    *result = sum + (n - 1) * std::log(1.0 / theta);
    return NO_ERROR;
}

// At t = 0 the fraction reduces to r, so the result is log r.
QvlFlt LnP1(QvlFlt t, QvlFlt l, QvlFlt m, QvlFlt r) {
    const QvlFlt e = std::exp((m - l) * t);
    return (m - l) * t + 2.0 * std::log(r * (l - m) / (l * r + (l * (1.0 - r) - m) * e)) + std::log(1.0 / r);
}

QvlFlt LnVt(QvlFlt t, QvlFlt l, QvlFlt m, QvlFlt r) {
    const QvlFlt e = std::exp((m - l) * t);
    return std::log(1.0 - (1.0 / r) * r * (l - m) * e / (l * r + (l * (1.0 - r) - m) * e));
}

int LnBirthDeathPriorPr(Tree* tree, QvlFlt* result, QvlFlt sR, QvlFlt eR, QvlFlt sF) {
    const int nInt = tree->nIntNodes;
    ScratchBlock<QvlFlt> nt(static_cast<std::size_t>(nInt));
    if (!nt) {
        std::fputs("\n   ERROR: Problem allocating nt\n", stdout);
        return ERROR;
    }

    // The top node gives the height; the other interior nodes their depths
    // relative to it.
    QvlFlt height = 0.0;
    for (int i = 0; i < nInt; i++) {
        const TreeNode* p = tree->intDownPass[i];
        if (p->anc == tree->root) height = p->nodeDepth;
    }
    QvlFlt* x = nt.get();
    int count = 0;
    for (int i = 0; i < nInt; i++) {
        const TreeNode* p = tree->intDownPass[i];
        // The top node is left out because its scaled depth is 1 by construction.
        if (p->anc != tree->root) x[count++] = p->nodeDepth / height;
    }

    QvlFlt sum = 0.0;
    // With equal rates the general formula becomes 0/0, so its limit is used.
    if (std::fabs(sR - eR) < kRatesEqual) {
        for (int i = 0; i < count; i++) sum += std::log(1.0 + eR * sF) - 2.0 * std::log(1.0 + eR * sF * x[i]);
    } else {
        // Scaled height is 1, so one normalising term serves every depth.
        const QvlFlt lnVt1 = LnVt(1.0, sR, eR, sF);
        for (int i = 0; i < count; i++) sum += LnP1(x[i], sR, eR, sF) - lnVt1;
        sum += count * std::log(sR);
    }
    *result = sum;
    return NO_ERROR;
}

// The factor 36 makes the density integrate to 1 over non-negative values in one fixed order.
QvlFlt LogOmegaPrior(QvlFlt w1, QvlFlt w2, QvlFlt w3) { return std::log(36.0) - 4.0 * std::log(1.0 + w1 + w2 + w3); }

}  // namespace qv

// The terms of the log prior, one per parameter id. Terms that are the same
// for every chain (normalising constants) are left out where they cancel in
// the comparison of two chains.
#include "tree/prior_terms.h"

#include "include/param_ids.h"
#include "include/records.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/special_functions.h"
#include "tree/omega_prior_terms.h"
#include "tree/starting_tree.h"
#include "tree/tree_priors.h"

#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Computes the log prior one parameter at a time: LnPriorTerm picks a formula by parameter id,
// feeds it the settings in mp with the current values, and writes the result through term. Plain
// densities come from small helpers that return a value, while the clock tree priors return a
// status because the coalescent and birth-death calculations can fail. A clock tree passes through
// LnClockTreePrior, which takes the prior of the tree first and then adds the densities of its
// calibrated ages. No running total is kept here; each call sets its own term.
inline QvlFlt LnUniform(const QvlFlt (&bounds)[2]) { return -std::log(bounds[1] - bounds[0]); }

// Needs lambda above 0 and does not check the sign of x. With lambda 2 and x 0.5 the result is ln
// 2 - 1, about -0.307.
inline QvlFlt LnExponential(QvlFlt lambda, QvlFlt x) { return std::log(lambda) - lambda * x; }

// Beta prior on p = x / (1 + x) of a ratio x.
inline QvlFlt LnBetaOfRatio(QvlFlt x, const QvlFlt (&beta)[2]) {
    // A ratio of 3 becomes p = 0.75 and 1 - p = 0.25. The ratio must be above 0, since the
    // logarithm of p is taken below.
    const QvlFlt p = x / (1.0 + x);
    return (beta[0] - 1.0) * std::log(p) + (beta[1] - 1.0) * std::log(1.0 - p);
}

// Dirichlet prior on rates made relative to their sum.
QvlFlt LnRelativeRatesDirichlet(const QvlFlt* v, int n, const QvlFlt* alpha) {
    // Only proportions count: rates 1, 1, 2 become 0.25, 0.25, 0.5, so multiplying every rate by
    // the same factor leaves the term unchanged.
    QvlFlt sum = 0.0;
    for (int i = 0; i < n; i++) sum += v[i];
    QvlFlt term = 0.0;
    for (int i = 0; i < n; i++) term += (alpha[i] - 1.0) * std::log(v[i] / sum);
    return term;
}

// Dirichlet log density of frequencies s under parameters alpha.
QvlFlt LnDirichletDensity(const QvlFlt* alpha, const QvlFlt* s, int n) {
    // The gamma functions are kept here, unlike in LnRelativeRatesDirichlet, because LnPriorTerm
    // passes the parameter's own values as alpha. They can differ between chains, so the constant
    // would not cancel.
    QvlFlt alphaSum = 0.0;
    QvlFlt term = 0.0;
    for (int i = 0; i < n; i++) {
        alphaSum += alpha[i];
        term += (alpha[i] - 1.0) * std::log(s[i]) - LnGamma(alpha[i]);
    }
    // With alpha 1, 1, 1 the loop adds nothing and the result is LnGamma(3) = ln 2, whatever the
    // frequencies.
    return term + LnGamma(alphaSum);
}

QvlFlt LnUnrootedBrlens(const Tree* tree, int paramId, const ModelParams* mp) {
    QvlFlt term = 0.0;
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        // The node without an ancestor has no branch above it, so a tree of 6 nodes gives 5 terms.
        if (p->anc == nullptr) continue;
        // The uniform range starts at MIN_BRLEN, not at brlensUni[0]. Each branch adds the same
        // amount, and its length is not checked against the range.
        if (paramId == BRLENS_UNIFORM)
            term += -std::log(mp->brlensUni[1] - MIN_BRLEN);
        else
            term += LnExponential(mp->brlensExp, p->length);
    }
    return term;
}

// The tree prior proper: the tree-height prior, the coalescent or the
// birth-death prior with the tree-height prior.
int LnTreePriorOfShape(int paramId, const ModelParams* mp, Tree* tree, const ClockPriorValues* clock, QvlFlt* term) {
    // Calibrated ids share the cases of their clock counterparts; what the calibrations add comes
    // later, in LnClockTreePrior.
    switch (paramId) {
        case BRLENS_CLOCK_UNIFORM:
        case BRLENS_CALIBRATED_UNIFORM: *term = LnTreeHeightPrior(tree, mp); return NO_ERROR;
        case BRLENS_CLOCK_COALESCENCE:
        case BRLENS_CALIBRATED_COALESCENCE: {
            // A fixed growth rate is read from the settings, and clock->growth is then ignored.
            const QvlFlt growth = std::strcmp(mp->growthPr, "Fixed") == 0 ? mp->growthFix : clock->growth;
            if (LnCoalescencePriorPr(tree, term, clock->theta, growth) == ERROR) {
                QuorvelPrint("%s   Problem calculating prior for coalescence process\n", spacer);
                return ERROR;
            }
            return NO_ERROR;
        }
        // Takes whatever id is left, which is right only because LnPriorTerm sends no ids here but
        // the six clock ones.
        default: {  // BRLENS_CLOCK_BIRTHDEATH, BRLENS_CALIBRATED_BIRTHDEATH
            QvlFlt lnPrior = 0.0;
            if (LnBirthDeathPriorPr(tree, &lnPrior, clock->speciation, clock->extinction, mp->sampleProb) == ERROR) {
                QuorvelPrint("%s   Problem calculating prior for birth-death process\n", spacer);
                return ERROR;
            }
            *term = lnPrior + LnTreeHeightPrior(tree, mp);
            return NO_ERROR;
        }
    }
}

// The ages of dated nodes with an offset-exponential calibration: each
// lambda exp(-lambda (age - offset)), age = depth / clockRate. The node
// slider's prior ratio carries the same terms.
QvlFlt LnOffsetExponentialAges(const Tree* tree) {
    // Ages need a positive clock rate to divide by. The negated test also turns away a NaN rate.
    if (tree->isCalibrated != 1 || !(tree->clockRate > 0.0)) return 0.0;
    QvlFlt term = 0.0;
    for (int i = 0; i < tree->nNodes; i++) {
        const TreeNode* p = tree->allDownPass[i];
        if (p->anc == nullptr || p->isDated != 1 || p->calibration == nullptr ||
            p->calibration->prior != CAL_OFFSET_EXPONENTIAL)
            continue;
        // Depth 0.6 at clock rate 0.02 is age 30; with offset 25 and lambda 0.1 the node adds ln
        // 0.1 - 0.5, about -2.80.
        term += LnExponential(p->calibration->lambda, p->nodeDepth / tree->clockRate - p->calibration->offset);
    }
    return term;
}

int LnClockTreePrior(int paramId, const ModelParams* mp, Tree* tree, const ClockPriorValues* clock, QvlFlt* term) {
    // This must run first: it assigns term, so ages added earlier would be overwritten.
    if (LnTreePriorOfShape(paramId, mp, tree, clock, term) == ERROR) return ERROR;
    *term += LnOffsetExponentialAges(tree);
    return NO_ERROR;
}

}  // namespace

QvlFlt LnTreeHeightPrior(const Tree* tree, const ModelParams* mp) {
    // The height of a clock tree is the depth of its top node; the root node
    // below it stands at depth 0.
    const QvlFlt d = tree->root->left != nullptr ? tree->root->left->nodeDepth : tree->root->nodeDepth;
    // Any setting other than "Exponential" falls through to the gamma density below.
    if (std::strcmp(mp->treeHeightPr, "Exponential") == 0) return LnExponential(mp->treeHeightExp, d);
    // The first number is the rate and the second the shape. With shape 1 the formula reduces to
    // ln a - a d, the same as LnExponential.
    const QvlFlt a = mp->treeHeightGamma[0];
    const QvlFlt b = mp->treeHeightGamma[1];
    return b * std::log(a) - LnGamma(b) + (b - 1.0) * std::log(d) - a * d;
}

int LnPriorTerm(int paramId, const ModelParams* mp, const QvlFlt* v, int nValues, const QvlFlt* s, int nSubValues,
                Tree* tree, const ClockPriorValues* clock, QvlFlt* term) {
    // Single-value cases read x, so an empty row gives 0 instead of a read past its end.
    const QvlFlt x = nValues > 0 ? v[0] : 0.0;
    *term = 0.0;
    switch (paramId) {
        case TRATIO_BETA: *term = LnBetaOfRatio(x, mp->tratioBeta); break;
        // The chosen alpha array must hold at least nValues entries.
        case REVMAT_DIRICHLET:
            *term = LnRelativeRatesDirichlet(v, nValues, mp->dataType == PROTEIN ? mp->aaRevmatDir : mp->revmatDir);
            break;
        case OMEGA_DIRICHLET: *term = LnBetaOfRatio(x, mp->omegaDir); break;
        // Here the values v are the Dirichlet parameters and the sub-values s the frequencies, so
        // v needs at least nSubValues entries.
        case PI_DIRICHLET: *term = LnDirichletDensity(v, s, nSubValues); break;
        // A uniform term depends on the bounds alone: 0 to 50 gives -ln 50, about -3.91. Whether x
        // lies inside them is not tested here.
        case SHAPE_UNIFORM: *term = LnUniform(mp->shapeUni); break;
        case SHAPE_EXPONENTIAL: *term = LnExponential(mp->shapeExp, x); break;
        case PINVAR_UNIFORM:
        case PINVAR_FIXED: *term = LnUniform(mp->pinvarUni); break;
        case CORREL_UNIFORM:
        case CORREL_FIXED: *term = LnUniform(mp->ratecorrUni); break;
        case SWITCH_UNIFORM: *term = LnUniform(mp->covswitchUni); break;
        case SWITCH_EXPONENTIAL: *term = LnExponential(mp->covswitchExp, x); break;
        case BRLENS_UNIFORM:
        case BRLENS_EXPONENTIAL:
            // These priors are for unrooted trees only; on a refusal term stays 0.
            if (tree == nullptr || tree->isRooted == 1) return ERROR;
            *term = LnUnrootedBrlens(tree, paramId, mp);
            break;
        case BRLENS_CLOCK_UNIFORM:
        case BRLENS_CLOCK_COALESCENCE:
        case BRLENS_CLOCK_BIRTHDEATH:
        case BRLENS_CALIBRATED_UNIFORM:
        case BRLENS_CALIBRATED_COALESCENCE:
        case BRLENS_CALIBRATED_BIRTHDEATH:
            // The clock values are required even for the uniform ids, which do not read them, so
            // the other two priors can use them without a test.
            if (tree == nullptr || tree->isRooted == 0 || tree->root == nullptr || clock == nullptr) return ERROR;
            return LnClockTreePrior(paramId, mp, tree, clock, term);
        case SPECIATION_UNIFORM: *term = LnUniform(mp->speciationUni); break;
        case EXTINCTION_UNIFORM: *term = LnUniform(mp->extinctionUni); break;
        case THETA_UNIFORM: *term = LnUniform(mp->thetaUni); break;
        case GROWTH_UNIFORM: *term = LnUniform(mp->growthUni); break;
        case SPECIATION_EXPONENTIAL: *term = LnExponential(mp->speciationExp, x); break;
        case EXTINCTION_EXPONENTIAL: *term = LnExponential(mp->extinctionExp, x); break;
        case THETA_EXPONENTIAL: *term = LnExponential(mp->thetaExp, x); break;
        case GROWTH_EXPONENTIAL: *term = LnExponential(mp->growthExp, x); break;
        case AAMODEL_FIXED:
        case AAMODEL_MIXED: {
            // The value is an index into the sub-values: 3.0 picks s[3] and needs at least four of
            // them. The entry is used as it stands, with no logarithm taken here.
            const int model = static_cast<int>(x);
            if (model < 0 || model >= nSubValues) return ERROR;
            *term = s[model];
            break;
        }
        default:
            // An id that matches nothing here either keeps the 0 set at the start and still counts
            // as success.
            if (IsOmegaClassId(paramId)) *term = LnOmegaClassPrior(paramId, mp, v, nValues, s, nSubValues);
            break;
    }
    return NO_ERROR;
}

}  // namespace qv

// The tree-prior and tree-height rules shared by the clock-tree proposals.
#include "moves/clock_prior.h"

#include "include/model_settings.h"
#include "include/param_ids.h"
#include "base/print.h"
#include "base/settings.h"
#include "model/model.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/tree_priors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// The first value of a partner parameter in the chain's current slot; 0
// when the division has none.
QvlFlt CurrentFirstValue(const Param* p, int chain) {
    // The zero stands in for a partner that the tree prior in use does not have, so
    // CurrentClockPriorArgs can fill every field without asking which prior applies.
    if (p == nullptr || p->nValues < 1 || p->values == nullptr) return 0.0;
    return GetParamVals(p, chain, state[chain])[0];
}

}  // namespace

ClockTreePrior ClockTreePriorOf(int brlensParamId) {
    switch (brlensParamId) {
        case BRLENS_CLOCK_UNIFORM:
        case BRLENS_CALIBRATED_UNIFORM: return ClockTreePrior::Uniform;
        case BRLENS_CLOCK_COALESCENCE:
        case BRLENS_CALIBRATED_COALESCENCE: return ClockTreePrior::Coalescent;
        // Any id not listed above counts as birth-death, so a new clock id with another prior
        // needs its own case here.
        default: return ClockTreePrior::BirthDeath;
    }
}

bool IsCoalescentClock(int brlensParamId) { return ClockTreePriorOf(brlensParamId) == ClockTreePrior::Coalescent; }

bool HasTreeHeightTerm(int brlensParamId) { return !IsCoalescentClock(brlensParamId); }

ClockPriorArgs CurrentClockPriorArgs(const Param* brlens, int chain) {
    // Needs at least one division in relParts; the model record and the partner parameters are all
    // taken from the first.
    const int d = brlens->relParts[0];
    const ModelParams& mp = modelParams[d];
    const ModelSettings& m = modelSettings[d];
    ClockPriorArgs args{};
    args.theta = CurrentFirstValue(m.theta, chain);
    // A fixed growth comes from the model record; otherwise the chain's current value is used.
    args.growth = std::strcmp(mp.growthPr, "Fixed") == 0 ? mp.growthFix : CurrentFirstValue(m.growthRate, chain);
    args.speciation = CurrentFirstValue(m.speciationRates, chain);
    args.extinction = CurrentFirstValue(m.extinctionRates, chain);
    args.sampleProb = mp.sampleProb;
    return args;
}

int LnClockTreePriorWith(int brlensParamId, Tree* tree, const ClockPriorArgs& args, QvlFlt* lnPrior) {
    switch (ClockTreePriorOf(brlensParamId)) {
        // A constant log prior cancels in the ratio before and after a move, so the uniform case
        // adds nothing to it.
        case ClockTreePrior::Uniform: *lnPrior = 0.0; return NO_ERROR;
        case ClockTreePrior::Coalescent:
            if (LnCoalescencePriorPr(tree, lnPrior, args.theta, args.growth) == ERROR) {
                QuorvelPrint("%s   Problem calculating prior for coalescence process\n", spacer);
                return ERROR;
            }
            return NO_ERROR;
        case ClockTreePrior::BirthDeath:
            if (LnBirthDeathPriorPr(tree, lnPrior, args.speciation, args.extinction, args.sampleProb) == ERROR) {
                QuorvelPrint("%s   Problem calculating prior for birth-death process\n", spacer);
                return ERROR;
            }
            return NO_ERROR;
    }
    return ERROR;
}

int LnCurrentClockTreePrior(const Param* brlens, int chain, Tree* tree, QvlFlt* lnPrior) {
    // The arguments are read afresh on each call, so both calls around a move must see the same
    // partner values for the difference to reflect the tree alone.
    return LnClockTreePriorWith(brlens->paramId, tree, CurrentClockPriorArgs(brlens, chain), lnPrior);
}

QvlFlt TreeHeightPriorRatio(const ModelParams& mp, QvlFlt h, QvlFlt hNew) {
    // Normalizing constants cancel in the ratio. With rate 2, a height going from 1 to 1.5 gives 2
    // x (1 - 1.5) = -1.
    if (std::strcmp(mp.treeHeightPr, "Exponential") == 0) return mp.treeHeightExp * (h - hNew);
    const QvlFlt rate = mp.treeHeightGamma[0];
    const QvlFlt shape = mp.treeHeightGamma[1];
    // Serves every prior other than Exponential and needs both heights above 0 for the logarithms.
    // With shape 3 and rate 2, going from 1 to 2 gives 2 x ln 2 - 2, about -0.61.
    return (shape - 1.0) * (std::log(hNew) - std::log(h)) - rate * (hNew - h);
}

TreeNode* CrownNode(const Tree* tree) { return tree->root->left; }

QvlFlt TreeHeight(const Tree* tree) { return CrownNode(tree)->nodeDepth; }

// Bounds are only tightened, never widened, so lo can end up above hi and the caller has to check
// for that. With ages 2 to 5 and a clock rate of 0.1, the bounds 0.1 and 0.4 become 0.2 and 0.4.
void ApplyCalibrationBounds(const TreeNode* p, QvlFlt clockRate, QvlFlt* lo, QvlFlt* hi) {
    if (p->isDated != 1 || p->calibration == nullptr) return;
    const Calibration& cal = *p->calibration;
    if (cal.prior == CAL_UNIFORM) {
        *hi = std::min(*hi, cal.max * clockRate);
        *lo = std::max(*lo, cal.min * clockRate);
    } else {
        *lo = std::max(*lo, cal.offset * clockRate);
    }
}

// ApplyCalibrationBounds gives a fixed age no upper bound, so this separate test is what
// identifies a node that must stay in place.
bool HasFixedAge(const TreeNode* p) {
    return p->isDated == 1 && p->calibration != nullptr && p->calibration->prior == CAL_FIXED;
}

}  // namespace qv

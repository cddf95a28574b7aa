// Proposals on the parameters of the tree prior of a clock tree: the
// speciation and extinction rates of the birth-death prior, theta and the
// growth rate of the coalescent. The likelihood does not change; the prior
// ratio is the tree prior after the change minus before, plus the
// parameter's own prior term.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "numerics/random.h"
#include "model/model.h"
#include "run/model_info.h"
#include "moves/clock_prior.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr QvlFlt MAX_SPECIATION = 1000.0;
constexpr QvlFlt MIN_THETA = 1.0e-4;
constexpr QvlFlt MAX_THETA = 1.0e7;
constexpr QvlFlt MAX_GROWTH = 1.0e6;

enum class TreePriorParam { Speciation, Extinction, Theta, Growth };
enum class PriorForm { Uniform, Exponential, Normal };

// The window of the proposal, the form of the parameter's prior and, for
// the exponential form, its rate.
struct Support {
    QvlFlt lo;
    QvlFlt hi;
    PriorForm form;
    QvlFlt rate;
};

PriorForm FormOf(int paramId) {
    switch (paramId) {
        case SPECIATION_EXPONENTIAL:
        case EXTINCTION_EXPONENTIAL:
        case THETA_EXPONENTIAL:
        case GROWTH_EXPONENTIAL: return PriorForm::Exponential;
        case GROWTH_NORMAL: return PriorForm::Normal;
        default: return PriorForm::Uniform;
    }
}

// The support of the birth-death rates is extinction <= speciation under
// every prior form, so each rate's window stops at the other's value.
Support SupportOf(TreePriorParam which, int paramId, const ModelParams& mp, const ClockPriorArgs& args) {
    const PriorForm form = FormOf(paramId);
    const bool uniform = form == PriorForm::Uniform;
    switch (which) {
        case TreePriorParam::Speciation:
            if (uniform) return {std::max(mp.speciationUni[0], args.extinction), mp.speciationUni[1], form, 0.0};
            return {args.extinction, MAX_SPECIATION, form, mp.speciationExp};
        case TreePriorParam::Extinction:
            if (uniform) return {mp.extinctionUni[0], std::min(mp.extinctionUni[1], args.speciation), form, 0.0};
            return {0.0, args.speciation, form, mp.extinctionExp};
        case TreePriorParam::Theta:
            if (uniform) return {mp.thetaUni[0], mp.thetaUni[1], form, 0.0};
            return {MIN_THETA, MAX_THETA, form, mp.thetaExp};
        case TreePriorParam::Growth:
            if (uniform) return {mp.growthUni[0], mp.growthUni[1], form, 0.0};
            if (form == PriorForm::Normal) return {-MAX_GROWTH, MAX_GROWTH, form, 0.0};
            return {0.0, MAX_GROWTH, form, mp.growthExp};
    }
    return {0.0, 0.0, form, 0.0};
}

// The tree-prior arguments with the proposed parameter at value x, and the
// prior family (a branch-length id of that family) they are evaluated under.
ClockPriorArgs WithValue(ClockPriorArgs args, TreePriorParam which, QvlFlt x) {
    switch (which) {
        case TreePriorParam::Speciation: args.speciation = x; break;
        case TreePriorParam::Extinction: args.extinction = x; break;
        case TreePriorParam::Theta: args.theta = x; break;
        case TreePriorParam::Growth: args.growth = x; break;
    }
    return args;
}

int FamilyOf(TreePriorParam which) {
    return which == TreePriorParam::Speciation || which == TreePriorParam::Extinction ? BRLENS_CLOCK_BIRTHDEATH
                                                                                      : BRLENS_CLOCK_COALESCENCE;
}

QvlFlt StoredValue(TreePriorParam which, const ClockPriorArgs& args) {
    switch (which) {
        case TreePriorParam::Speciation: return args.speciation;
        case TreePriorParam::Extinction: return args.extinction;
        case TreePriorParam::Theta: return args.theta;
        case TreePriorParam::Growth: return args.growth;
    }
    return 0.0;
}

int MoveTreePriorParam(TreePriorParam which, bool multiplier, Param* param, int chain, int* seed, QvlFlt* lnPriorRatio,
                       QvlFlt* lnProposalRatio, QvlFlt tuning) {
    const int d = param->relParts[0];
    const ModelParams& mp = modelParams[d];
    const Param* brlens = modelSettings[d].brlens;
    Tree* t = CurrentTree(brlens, chain);
    QvlFlt* v = CurrentValues(param, chain);

    // The partners come from the current slot; the proposed parameter itself
    // is read from its own row (a fixed growth prior has no such row).
    ClockPriorArgs args = CurrentClockPriorArgs(brlens, chain);
    args = WithValue(args, which, v[0]);
    const Support s = SupportOf(which, param->paramId, mp, args);
    if (s.lo > s.hi) {
        abortMove = 1;
        return NO_ERROR;
    }
    QvlFlt x = StoredValue(which, args);
    if (which == TreePriorParam::Growth) x = std::max(s.lo, x);

    const QvlFlt u = RandomNumber(seed);
    const QvlFlt y = multiplier ? Multiplier(x, u, tuning, s.lo, s.hi) : SlidingWindow(x, u, tuning, s.lo, s.hi);
    *lnProposalRatio = multiplier ? std::log(y / x) : 0.0;

    QvlFlt oldPrior = 0.0, newPrior = 0.0;
    const int family = FamilyOf(which);
    if (LnClockTreePriorWith(family, t, WithValue(args, which, x), &oldPrior) == ERROR) return ERROR;
    if (LnClockTreePriorWith(family, t, WithValue(args, which, y), &newPrior) == ERROR) return ERROR;
    *lnPriorRatio = newPrior - oldPrior;
    if (s.form == PriorForm::Exponential) {
        *lnPriorRatio -= s.rate * (y - x);
    } else if (s.form == PriorForm::Normal) {
        const QvlFlt mean = mp.growthNorm[0];
        const QvlFlt sd = mp.growthNorm[1];
        const QvlFlt zNew = (y - mean) / sd;
        const QvlFlt zOld = (x - mean) / sd;
        *lnPriorRatio += -0.5 * zNew * zNew + 0.5 * zOld * zOld;
    }
    v[0] = y;
    return NO_ERROR;
}

}  // namespace

int Move_Speciation(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveTreePriorParam(TreePriorParam::Speciation, false, param, chain, seed, lnPriorRatio, lnProposalRatio,
                              mvp[0]);
}

int Move_Speciation_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveTreePriorParam(TreePriorParam::Speciation, true, param, chain, seed, lnPriorRatio, lnProposalRatio,
                              mvp[0]);
}

int Move_Extinction(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveTreePriorParam(TreePriorParam::Extinction, false, param, chain, seed, lnPriorRatio, lnProposalRatio,
                              mvp[0]);
}

int Move_Extinction_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveTreePriorParam(TreePriorParam::Extinction, true, param, chain, seed, lnPriorRatio, lnProposalRatio,
                              mvp[0]);
}

int Move_Theta(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveTreePriorParam(TreePriorParam::Theta, false, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0]);
}

int Move_Growth(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveTreePriorParam(TreePriorParam::Growth, false, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0]);
}

}  // namespace qv

// Sliding-window and multiplier proposals on substitution-model parameters:
// the adgamma correlation, the symmetric Dirichlet hyperparameter of standard
// data, the gamma shape, the single omega, the proportion of invariable sites
// and the covarion switching rates.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "numerics/random.h"
#include "numerics/rate_categories.h"
#include "numerics/special_functions.h"
#include "run/model_info.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>
#include <cstring>

namespace qv {

namespace {

constexpr QvlFlt MAX_SHAPE = 200.0;
constexpr QvlFlt MAX_SYMDIR_HYPER = 100.0;
constexpr QvlFlt MAX_OMEGA = 1000.0;
constexpr QvlFlt MIN_SWITCH_EXP = 0.01;
constexpr QvlFlt MAX_SWITCH_EXP = 1000.0;

// The Beta kernel of the prior on p = w / (1 + w) of an omega value w.
QvlFlt LnOmegaKernel(QvlFlt w, const QvlFlt (&beta)[2]) {
    const QvlFlt p = w / (1.0 + w);
    return (beta[0] - 1.0) * std::log(p) + (beta[1] - 1.0) * std::log(1.0 - p);
}

// The log density of a symmetric Dirichlet(alpha) at frequencies f[0 .. n-1],
// given the sum of their logarithms.
QvlFlt LnSymmetricDirichlet(QvlFlt alpha, int n, QvlFlt sumLnF) {
    return LnGamma(n * alpha) - n * LnGamma(alpha) + (alpha - 1.0) * sumLnF;
}

// True when some division of a standard-data frequency parameter has binary
// characters, whose beta-category pairs then open the sub-value row.
bool HasBetaCategories(const Param* param) {
    for (int i = 0; i < param->nRelParts; i++)
        if (modelSettings[param->relParts[i]].isTiNeeded[0] != 0) return true;
    return false;
}

// Window (or multiplier) on one switching rate chosen by a first draw.
int MoveSwitchRate(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt tuning,
                   bool multiplier) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    const int i = RandomNumber(seed) < 0.5 ? 0 : 1;
    const bool uniform = param->paramId == SWITCH_UNIFORM;
    const QvlFlt lo = uniform ? mp.covswitchUni[0] : MIN_SWITCH_EXP;
    const QvlFlt hi = uniform ? mp.covswitchUni[1] : MAX_SWITCH_EXP;
    const QvlFlt x = v[i];
    const QvlFlt u = RandomNumber(seed);
    const QvlFlt y = multiplier ? Multiplier(x, u, tuning, lo, hi) : SlidingWindow(x, u, tuning, lo, hi);
    *lnProposalRatio = multiplier ? std::log(y / x) : 0.0;
    *lnPriorRatio = uniform ? 0.0 : mp.covswitchExp * (x - y);
    v[i] = y;
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

// Window (or multiplier) on the single omega.
int MoveOmega(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt tuning,
              bool multiplier) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    const QvlFlt x = v[0];
    const QvlFlt u = RandomNumber(seed);
    const QvlFlt y = multiplier ? Multiplier(x, u, tuning, SINGLE_0_01, MAX_OMEGA)
                                : SlidingWindow(x, u, tuning, SINGLE_0_01, MAX_OMEGA);
    *lnProposalRatio = multiplier ? std::log(y / x) : 0.0;
    *lnPriorRatio = LnOmegaKernel(y, mp.omegaDir) - LnOmegaKernel(x, mp.omegaDir);
    v[0] = y;
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

}  // namespace

int Move_Adgamma(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    const QvlFlt y = SlidingWindow(v[0], RandomNumber(seed), mvp[0], mp.ratecorrUni[0], mp.ratecorrUni[1]);
    *lnProposalRatio = 0.0;
    *lnPriorRatio = 0.0;
    v[0] = y;
    AutodGamma(CurrentSubValues(param, chain), y, mp.numGammaCats);
    // The correlation changes no branch and no rate matrix: the conditional
    // likelihoods stay, and only the forward recursion of the divisions
    // runs again (their marking as touched is enough).
    return NO_ERROR;
}

int Move_Beta(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    QvlFlt* sub = CurrentSubValues(param, chain);
    const bool uniform = std::strcmp(mp.symdirihyperPr, "Uniform") == 0;
    const QvlFlt lo = uniform ? mp.symdirihyperUni[0] : SINGLE_1E_6;
    const QvlFlt hi = uniform ? mp.symdirihyperUni[1] : MAX_SYMDIR_HYPER;
    const QvlFlt x = v[0];
    const QvlFlt y = Multiplier(x, RandomNumber(seed), mvp[0], lo, hi);
    *lnProposalRatio = std::log(y / x);
    *lnPriorRatio = uniform ? 0.0 : mp.symdirihyperExp * (x - y);
    v[0] = y;

    // The beta categories of binary characters open the row when there are
    // any: b_k and 1 - b_k in turn. A value whose categories cannot be
    // computed is rejected.
    const int nBeta = mp.numBetaCats;
    if (HasBetaCategories(param) && nBeta > 0 && 2 * nBeta <= param->nSubValues) {
        if (BetaBreaks(y, y, sub, nBeta) != 0) {
            abortMove = 1;
            return NO_ERROR;
        }
        for (int k = nBeta - 1; k >= 0; k--) {
            sub[2 * k] = sub[k];
            sub[2 * k + 1] = 1.0 - sub[k];
        }
    }

    // The multistate frequencies stay; their symmetric Dirichlet density changes.
    for (int k = 0; k < param->nSympi; k++) {
        const int n = param->sympinStates[k];
        const QvlFlt* f = sub + param->sympiBsIndex[k];
        QvlFlt sumLnF = 0.0;
        for (int j = 0; j < n; j++) sumLnF += std::log(f[j]);
        *lnPriorRatio += LnSymmetricDirichlet(y, n, sumLnF) - LnSymmetricDirichlet(x, n, sumLnF);
    }
    FinishModelMove(param, chain, EigenUpdate::Split);
    return NO_ERROR;
}

int Move_GammaShape_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    const bool uniform = param->paramId == SHAPE_UNIFORM;
    QvlFlt lo = SINGLE_1E_4, hi = MAX_SHAPE;
    if (uniform) {
        if (mp.shapeUni[0] > lo) lo = mp.shapeUni[0];
        if (mp.shapeUni[1] < hi) hi = mp.shapeUni[1];
    }
    const QvlFlt x = v[0];
    const QvlFlt y = Multiplier(x, RandomNumber(seed), mvp[0], lo, hi);
    *lnProposalRatio = std::log(y / x);
    *lnPriorRatio = uniform ? 0.0 : mp.shapeExp * (x - y);
    v[0] = y;
    if (DiscreteGamma(CurrentSubValues(param, chain), y, y, mp.numGammaCats, 0) != NO_ERROR) return ERROR;
    FinishModelMove(param, chain, EigenUpdate::Split);
    return NO_ERROR;
}

int Move_Omega(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], false);
}

int Move_Omega_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], true);
}

int Move_Pinvar(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    v[0] = SlidingWindow(v[0], RandomNumber(seed), mvp[0], mp.pinvarUni[0], mp.pinvarUni[1]);
    *lnProposalRatio = 0.0;
    *lnPriorRatio = 0.0;
    FinishModelMove(param, chain, EigenUpdate::None);
    return NO_ERROR;
}

int Move_SwitchRate(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveSwitchRate(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], false);
}

int Move_SwitchRate_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return MoveSwitchRate(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], true);
}

}  // namespace qv

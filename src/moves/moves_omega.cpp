// The proposals on the omega parameter of the codon models with several
// omega classes: a sliding window on each of the three class omegas of the
// Ny98 and M3 models, a sliding window on the ratios of the class
// frequencies, and multipliers on the parameters of the beta and gamma
// parts of the M10 model.
//
// Rows of the omega parameter (current slot): values v = the class omegas;
// sub-values s = the class probabilities the likelihood reads, then (Ny98,
// M3) s[3 .. 5] the Dirichlet parameters of the class frequencies, or (M10,
// k = nB + nG categories) s[k], s[k + 1] the beta and gamma class
// frequencies, s[k + 2], s[k + 3] their Dirichlet parameters, s[k + 4],
// s[k + 5] the beta parameters p, q and s[k + 6], s[k + 7] the gamma shape
// and rate.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "numerics/random.h"
#include "numerics/rate_categories.h"
#include "numerics/special_functions.h"
#include "run/model_info.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

constexpr QvlFlt MAX_CLASS_OMEGA = 1000.0;
constexpr QvlFlt MAX_FREQ_RATIO = 100.0;
constexpr QvlFlt MIN_M10_PARAM = 0.05;
constexpr QvlFlt MAX_M10_PARAM = 100.0;
// The M10 gamma part keeps its 0.95 quantile at most this.
constexpr QvlFlt MAX_GAMMA_QUANTILE = 100.0;

bool IsM3(const Param* param) { return param->paramId >= OMEGA_M3 && param->paramId < OMEGA_M3 + NUM_OMEGA_M3_IDS; }

bool IsM10(const ModelParams& mp) { return std::strcmp(mp.omegaVar, "M10") == 0; }

// The prior of the Ny98 positive-selection omega, from the id's offset.
enum class PositivePrior { Uniform, Exponential, Fixed };
PositivePrior Ny98PositivePrior(const Param* param) {
    const int code = ((param->paramId - OMEGA_NY98) % 6) / 2;
    return code == 0 ? PositivePrior::Uniform : code == 1 ? PositivePrior::Exponential : PositivePrior::Fixed;
}

// ln of the M3 prior density 36 (1 + w1 + w2 + w3)^-4 of ordered omegas.
QvlFlt LnM3Prior(const QvlFlt* w) { return std::log(36.0) - 4.0 * std::log(1.0 + w[0] + w[1] + w[2]); }

// The M3 log prior ratio when omega i moves from x to y.
QvlFlt M3PriorRatio(QvlFlt* v, int i, QvlFlt x, QvlFlt y) {
    v[i] = x;
    const QvlFlt before = LnM3Prior(v);
    v[i] = y;
    return LnM3Prior(v) - before;
}

// (a - 1) ln(y / x): one factor of a Beta or Dirichlet density ratio, 0 for
// a = 1 whatever x and y are.
QvlFlt PowerRatio(QvlFlt a, QvlFlt y, QvlFlt x) { return a == 1.0 ? 0.0 : (a - 1.0) * (std::log(y) - std::log(x)); }

// Sliding window on class omega i within [lo, hi], with the prior ratio
// that `prior` gives for the move from x to y.
template <class Prior>
int SlideOmega(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt window, int i,
               QvlFlt lo, QvlFlt hi, Prior prior) {
    QvlFlt* v = CurrentValues(param, chain);
    const QvlFlt x = v[i];
    const QvlFlt y = SlidingWindow(x, RandomNumber(seed), window, lo, hi);
    *lnProposalRatio = 0.0;
    *lnPriorRatio = prior(v, x, y);
    v[i] = y;
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

// Bounds of an M10 beta or gamma parameter: [0.05, 100], within the
// prior's interval under the Uniform prior.
void M10Bounds(const char* prior, const QvlFlt (&uni)[2], QvlFlt* lo, QvlFlt* hi) {
    *lo = MIN_M10_PARAM;
    *hi = MAX_M10_PARAM;
    if (std::strcmp(prior, "Uniform") == 0) {
        *lo = std::max(*lo, uni[0]);
        *hi = std::min(*hi, uni[1]);
    }
}

}  // namespace

int Move_OmegaPur(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    const QvlFlt* v = CurrentValues(param, chain);
    if (IsM3(param))
        return SlideOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], 0, 0.0, v[1],
                          [](QvlFlt* w, QvlFlt x, QvlFlt y) { return M3PriorRatio(w, 0, x, y); });
    // Ny98: the Beta(a, b) prior of the purifying omega.
    const QvlFlt a = mp.ny98omega1Beta[0], b = mp.ny98omega1Beta[1];
    return SlideOmega(
        param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], 0, 0.0, v[1],
        [a, b](QvlFlt*, QvlFlt x, QvlFlt y) { return PowerRatio(a, y, x) + PowerRatio(b, 1.0 - y, 1.0 - x); });
}

int Move_OmegaNeu(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt* v = CurrentValues(param, chain);
    return SlideOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], 1, v[0], v[2],
                      [](QvlFlt* w, QvlFlt x, QvlFlt y) { return M3PriorRatio(w, 1, x, y); });
}

int Move_OmegaPos(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    const QvlFlt* v = CurrentValues(param, chain);
    if (IsM3(param))
        return SlideOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], 2, v[1], MAX_CLASS_OMEGA,
                          [](QvlFlt* w, QvlFlt x, QvlFlt y) { return M3PriorRatio(w, 2, x, y); });
    if (Ny98PositivePrior(param) == PositivePrior::Uniform) {
        const QvlFlt lo = std::max(v[1], mp.ny98omega3Uni[0]);
        const QvlFlt hi = std::min(mp.ny98omega3Uni[1], MAX_CLASS_OMEGA);
        return SlideOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], 2, lo, hi,
                          [](QvlFlt*, QvlFlt, QvlFlt) { return 0.0; });
    }
    const QvlFlt rate = mp.ny98omega3Exp;
    return SlideOmega(param, chain, seed, lnPriorRatio, lnProposalRatio, mvp[0], 2, v[1], MAX_CLASS_OMEGA,
                      [rate](QvlFlt*, QvlFlt x, QvlFlt y) { return rate * (x - y); });
}

// The window acts on the ratios r_i = f_i / f_0 of the class frequencies
// (r_0 = 1), reflected into [0, 100]; frequencies with a ratio above 100 are
// outside the proposal's reach. The Dirichlet prior is a density on the
// frequencies f = r / sum(r), so the proposal ratio carries the Jacobian of
// that map, (sum r)^-K: K ln(sum r / sum r').
int Move_OmegaCat(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    const bool m10 = IsM10(mp);
    const int nB = mp.numM10BetaCats, nG = mp.numM10GammaCats;
    const int K = m10 ? 2 : 3;
    const int first = m10 ? nB + nG : 0;
    QvlFlt* s = CurrentSubValues(param, chain);
    const QvlFlt* old = PreviousSubValues(param, chain) + first;
    const QvlFlt* alpha = s + first + K;

    QvlFlt r[3];
    QvlFlt oldSum = 0.0;
    for (int j = 0; j < K; j++) {
        r[j] = old[j] / old[0];
        oldSum += r[j];
    }
    const int i = static_cast<int>(RandomNumber(seed) * (K - 1)) + 1;
    r[i] = SlidingWindow(r[i], RandomNumber(seed), mvp[0], 0.0, MAX_FREQ_RATIO);
    QvlFlt newSum = 0.0;
    for (int j = 0; j < K; j++) newSum += r[j];

    QvlFlt* f = s + first;
    *lnPriorRatio = 0.0;
    for (int j = 0; j < K; j++) {
        f[j] = r[j] / newSum;
        *lnPriorRatio += PowerRatio(alpha[j], f[j], old[j]);
    }
    *lnProposalRatio = K * (std::log(oldSum) - std::log(newSum));
    if (m10) {
        for (int c = 0; c < nB; c++) s[c] = f[0] / nB;
        for (int c = nB; c < nB + nG; c++) s[c] = f[1] / nG;
    }
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

int Move_OmegaBeta_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    const int nB = mp.numM10BetaCats, k = nB + mp.numM10GammaCats;
    QvlFlt* v = CurrentValues(param, chain);
    QvlFlt* s = CurrentSubValues(param, chain);
    const int j = RandomNumber(seed) < 0.5 ? 0 : 1;
    QvlFlt lo = 0.0, hi = 0.0;
    M10Bounds(mp.m10betaPr, mp.m10betaUni, &lo, &hi);
    const QvlFlt x = s[k + 4 + j];
    const QvlFlt y = Multiplier(x, RandomNumber(seed), mvp[0], lo, hi);
    *lnProposalRatio = std::log(y / x);
    *lnPriorRatio = std::strcmp(mp.m10betaPr, "Exponential") == 0 ? mp.m10betaExp * (x - y) : 0.0;
    s[k + 4 + j] = y;
    if (BetaBreaks(s[k + 4], s[k + 5], v, nB) != 0) {
        abortMove = 1;  // no categories for these parameters: rejected
        return NO_ERROR;
    }
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

// One draw of the multiplier; a gamma part whose 0.95 quantile would exceed
// 100 is outside the model, and the proposal is rejected.
int Move_OmegaGamma_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    const int nB = mp.numM10BetaCats, nG = mp.numM10GammaCats, k = nB + nG;
    QvlFlt* v = CurrentValues(param, chain);
    QvlFlt* s = CurrentSubValues(param, chain);
    const int j = RandomNumber(seed) < 0.5 ? 0 : 1;
    QvlFlt lo = 0.0, hi = 0.0;
    M10Bounds(mp.m10gammaPr, mp.m10gammaUni, &lo, &hi);
    const QvlFlt x = s[k + 6 + j];
    const QvlFlt y = Multiplier(x, RandomNumber(seed), mvp[0], lo, hi);
    const QvlFlt shape = j == 0 ? y : s[k + 6], rate = j == 1 ? y : s[k + 7];
    *lnProposalRatio = std::log(y / x);
    *lnPriorRatio = std::strcmp(mp.m10gammaPr, "Exponential") == 0 ? mp.m10gammaExp * (x - y) : 0.0;
    const QvlFlt quantile = QuantileGamma(0.95, shape, rate);
    if (!(quantile >= 0.0 && quantile <= MAX_GAMMA_QUANTILE)) {
        abortMove = 1;
        return NO_ERROR;
    }
    s[k + 6 + j] = y;
    if (DiscreteGamma(v + nB, shape, rate, nG, 0) != NO_ERROR) return ERROR;
    for (int c = nB; c < k; c++) v[c] += 1.0;
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

}  // namespace qv

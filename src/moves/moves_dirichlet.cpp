// Dirichlet proposals on proportions (division rate multipliers,
// exchangeabilities, state frequencies, multistate frequencies of standard
// data, the transition/transversion ratio as a two-part proportion) and the
// switch between the fixed amino-acid models.
#include "include/model_settings.h"
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/aa_mixture.h"
#include "run/model_info.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>
#include <vector>

namespace qv {

namespace {

// Lowest value a state frequency may take in a draw before the vector is renormalised; it keeps
// the logarithms of the frequencies finite.
constexpr QvlFlt STATE_FREQ_FLOOR = 0.0001;
constexpr QvlFlt PROPORTION_FLOOR = SINGLE_1E_6;
constexpr QvlFlt AA_REVMAT_CONCENTRATION = 1000.0;
constexpr int NUM_AA_MODEL_CHOICES = 10;  // Poisson and the nine fixed models

// ln Dir(x | b) over n parts.
QvlFlt LnDirichlet(const QvlFlt* x, const QvlFlt* b, int n) {
    // Every x[i] and b[i] must be positive, since both ln x[i] and LnGamma(b[i]) are taken.
    QvlFlt sumB = 0.0, term = 0.0;
    for (int i = 0; i < n; i++) {
        sumB += b[i];
        term += (b[i] - 1.0) * std::log(x[i]) - LnGamma(b[i]);
    }
    return term + LnGamma(sumB);
}

// Draws y ~ Dirichlet(c o), raises every part to the floor, normalises and
// returns ln Dir(o | c y) - ln Dir(y | c o), the log proposal ratio.
QvlFlt DirichletProposal(const QvlFlt* o, QvlFlt* y, int n, QvlFlt c, QvlFlt floor, int* seed) {
    // The draw is centred on o, and a larger c keeps it closer: with c = 100 and a part of 0.2 the
    // Dirichlet parameter is 20 and the standard deviation about 0.04.
    std::vector<QvlFlt> forward(static_cast<std::size_t>(n)), backward(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) forward[static_cast<std::size_t>(i)] = c * o[i];
    DirichletRandomVariable(forward.data(), y, n, seed);
    QvlFlt sum = 0.0;
    for (int i = 0; i < n; i++) {
        // A part drawn as zero would make ln y[i] infinite and give the reverse move a zero
        // parameter.
        if (y[i] < floor) y[i] = floor;
        sum += y[i];
    }
    for (int i = 0; i < n; i++) {
        y[i] /= sum;
        // The reverse parameters come from the floored and normalised y, the vector the caller
        // stores, so they are set only after the division.
        backward[static_cast<std::size_t>(i)] = c * y[i];
    }
    return LnDirichlet(o, backward.data(), n) - LnDirichlet(y, forward.data(), n);
}

// sum (a_i - 1)(ln y_i - ln o_i): the change of the Dirichlet prior kernel.
QvlFlt LnDirichletPriorRatio(const QvlFlt* y, const QvlFlt* o, const QvlFlt* a, int n) {
    // The normalising constants cancel because the same a applies to both states; a flat prior,
    // with every a[i] = 1, gives 0.
    QvlFlt term = 0.0;
    for (int i = 0; i < n; i++) term += (a[i] - 1.0) * (std::log(y[i]) - std::log(o[i]));
    return term;
}

}  // namespace

int Move_RateMult_Dir(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const int n = param->nValues;
    QvlFlt* v = CurrentValues(param, chain);
    // The sub-values hold three consecutive blocks of n: division weights, unscaled rates, and the
    // Dirichlet prior parameters.
    QvlFlt* weights = CurrentSubValues(param, chain);
    QvlFlt* rates = weights + n;
    const QvlFlt* prior = weights + 2 * n;

    std::vector<QvlFlt> o(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    QvlFlt sumR = 0.0;
    for (int i = 0; i < n; i++) sumR += rates[i];
    // The stored rates are relative to the first division, so they are brought back to proportions
    // before the proposal and the prior are evaluated.
    for (int i = 0; i < n; i++) o[static_cast<std::size_t>(i)] = rates[i] / sumR;

    *lnProposalRatio = DirichletProposal(o.data(), y.data(), n, mvp[0], PROPORTION_FLOOR, seed);
    *lnPriorRatio = LnDirichletPriorRatio(y.data(), o.data(), prior, n);

    rates[0] = 1.0;
    // The floor in DirichletProposal keeps y[0] above zero, so this division is defined.
    for (int i = 1; i < n; i++) rates[i] = y[static_cast<std::size_t>(i)] / y[0];
    QvlFlt sumW = 0.0, sumWR = 0.0;
    for (int i = 0; i < n; i++) {
        sumW += weights[i];
        sumWR += weights[i] * rates[i];
    }
    // Scales the multipliers to a weighted mean of 1. With weights 100 and 300 and y = (0.25,
    // 0.75), the rates are 1 and 3, sumW / sumWR is 400 / 1000, and the multipliers become 0.4 and
    // 1.2.
    for (int i = 0; i < n; i++) v[i] = rates[i] * sumW / sumWR;
    FinishModelMove(param, chain, EigenUpdate::Split);
    return NO_ERROR;
}

int Move_Revmat_Dir(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    const int n = param->nValues;
    const bool protein = modelSettings[param->relParts[0]].dataType == PROTEIN;
    // For protein data the tuning value is a multiple of 1000, so mvp[0] = 2 gives a concentration
    // of 2000.
    const QvlFlt c = protein ? AA_REVMAT_CONCENTRATION * mvp[0] : mvp[0];
    const QvlFlt* prior = protein ? mp.aaRevmatDir : mp.revmatDir;
    QvlFlt* v = CurrentValues(param, chain);

    std::vector<QvlFlt> o(v, v + n), y(static_cast<std::size_t>(n));
    *lnProposalRatio = DirichletProposal(o.data(), y.data(), n, c, PROPORTION_FLOOR, seed);
    *lnPriorRatio = LnDirichletPriorRatio(y.data(), o.data(), prior, n);
    for (int i = 0; i < n; i++) v[i] = y[static_cast<std::size_t>(i)];
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

int Move_Statefreqs(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const int n = param->nSubValues;
    // Here the parameter's values are the Dirichlet prior parameters; the frequencies themselves
    // are the sub-values.
    const QvlFlt* prior = CurrentValues(param, chain);
    // The old frequencies are read from the previous slot because y writes straight into the
    // current one.
    const QvlFlt* o = PreviousSubValues(param, chain);
    QvlFlt* y = CurrentSubValues(param, chain);
    *lnProposalRatio = DirichletProposal(o, y, n, mvp[0], STATE_FREQ_FLOOR, seed);
    *lnPriorRatio = LnDirichletPriorRatio(y, o, prior, n);
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

int Move_StatefreqsSymDirMultistate(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                                    QvlFlt* mvp) {
    // This exit comes before either ratio is written; abortMove signals the refusal, while the
    // return code stays NO_ERROR.
    if (param->nSympi < 1) {
        abortMove = 1;  // no multistate character to change
        return NO_ERROR;
    }
    const int k = RandomIndex(param->nSympi, seed);
    const int n = param->sympinStates[k];
    const QvlFlt alpha = CurrentValues(param, chain)[0];
    // The frequency vectors of all characters lie end to end, and sympiBsIndex[k] is where that of
    // character k starts; only this one changes.
    const QvlFlt* o = PreviousSubValues(param, chain) + param->sympiBsIndex[k];
    QvlFlt* y = CurrentSubValues(param, chain) + param->sympiBsIndex[k];
    *lnProposalRatio = DirichletProposal(o, y, n, mvp[0], STATE_FREQ_FLOOR, seed);
    QvlFlt sumLn = 0.0;
    // With one alpha shared by all states, the prior ratio reduces to a single factor times this
    // sum.
    for (int i = 0; i < n; i++) sumLn += std::log(y[i]) - std::log(o[i]);
    *lnPriorRatio = (alpha - 1.0) * sumLn;
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

int Move_Tratio_Dir(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const ModelParams& mp = FirstDivisionModel(param);
    QvlFlt* v = CurrentValues(param, chain);
    // A ratio of 2 becomes the proportions 2/3 and 1/3. Proposal and prior both work on this
    // scale, so no Jacobian is added.
    const QvlFlt p = v[0] / (1.0 + v[0]);
    const QvlFlt o[2] = {p, 1.0 - p};
    QvlFlt y[2];
    *lnProposalRatio = DirichletProposal(o, y, 2, mvp[0], PROPORTION_FLOOR, seed);
    *lnPriorRatio = LnDirichletPriorRatio(y, o, mp.tratioBeta, 2);
    // Back to a ratio: y = (0.75, 0.25) gives 3. The floor keeps y[1] from being zero.
    v[0] = y[0] / y[1];
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

int Move_Aamodel(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    (void)mvp;
    QvlFlt* v = CurrentValues(param, chain);
    const QvlFlt* lnModelPrior = CurrentSubValues(param, chain);
    // The model index is stored as a floating-point value, hence the cast.
    const int m = static_cast<int>(v[0]);
    int next;
    do {
        // Redrawing until the model differs leaves nine equally likely targets, in either
        // direction, so the log proposal ratio is 0.
        next = RandomIndex(NUM_AA_MODEL_CHOICES, seed);
    } while (next == m);
    *lnProposalRatio = 0.0;
    *lnPriorRatio = lnModelPrior[next] - lnModelPrior[m];
    v[0] = next;

    // The state frequencies belong to the chosen model, so they are replaced along with the index,
    // before the move is finished.
    SetAaMixtureFrequencies(param, chain, state[chain], next);
    FinishModelMove(param, chain, EigenUpdate::All);
    return NO_ERROR;
}

}  // namespace qv

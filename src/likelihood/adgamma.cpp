// The likelihood of the autocorrelated discrete gamma model: the rate
// probabilities of each division and the scaled forward recursion of each
// hidden Markov model.
#include "likelihood/adgamma.h"

#include "include/model_params.h"
#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/matrices.h"
#include "numerics/rate_categories.h"
#include "interpreter/char_columns.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/hmm_forward.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/stationary_freqs.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// The rate probabilities of division d for the chain in its current slot:
// numChars x numGammaCats values, character-major.
QvlFlt* RateProbsOf(const ModelSettings& m, int chain) {
    return rateProbs[chain] + static_cast<long>(state[chain]) * rateProbRowSize + m.rateProbStart;
}

// markovTi[0] = M for K categories: the correlation's sub-values when they
// are the K x K matrix, else (a correlation shared with divisions of another
// category count) the matrix made afresh from rho.
void FillTransitionMatrix(const Param* correlation, int chain, int K) {
    const int slot = state[chain];
    const QvlFlt* sub = GetParamSubVals(correlation, chain, slot);
    std::vector<QvlFlt> own;
    if (correlation->nSubValues != K * K) {
        own.resize(static_cast<std::size_t>(K) * K);
        AutodGamma(own.data(), GetParamVals(correlation, chain, slot)[0], K);
        sub = own.data();
    }
    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++) markovTi[0][i][j] = sub[i * K + j];
}

// markovTi[k] = M^(k+1) for the distances 2 to 10 the data need, each by
// one product when the power below it is at hand.
void FillSmallPowers(int K) {
    for (int k = 1; k < MAX_SMALL_JUMP; k++) {
        if (hasMarkovTi[k] != 1 || markovTi[k] == nullptr) continue;
        if (k == 1 || (hasMarkovTi[k - 1] == 1 && markovTi[k - 1] != nullptr))
            MultiplyMatrices(K, markovTi[k - 1], markovTi[0], markovTi[k]);
        else
            MultiplyMatrixNTimes(K, markovTi[0], k + 1, markovTi[k]);
    }
}

// The matrix that joins two characters `jump` apart (1 to 99).
QvlFlt** PowerFor(int jump, int K) {
    if (jump <= MAX_SMALL_JUMP && markovTi[jump - 1] != nullptr) return markovTi[jump - 1];
    MultiplyMatrixNTimes(K, markovTi[0], jump, markovTiN);
    return markovTiN;
}

// The characters of each model, by the division that asks for its value;
// made at the first call after the run's tables are built, as the
// characters, their distances and the storage of their rate probabilities
// stay for the run.
struct HmmPlan {
    std::vector<HmmStep> steps;
    std::vector<int> jumps;  // the distances 1 to 99 the steps use
};
std::vector<HmmPlan> hmmPlans;

const HmmPlan& PlanOf(int d) {
    if (hmmPlans.size() != static_cast<std::size_t>(numCurrentDivisions))
        hmmPlans.assign(static_cast<std::size_t>(numCurrentDivisions), HmmPlan());
    HmmPlan& plan = hmmPlans[static_cast<std::size_t>(d)];
    if (!plan.steps.empty()) return plan;
    const int K = modelSettings[d].numGammaCats;
    std::vector<char> inModel(static_cast<std::size_t>(numCurrentDivisions), 0), used(BIG_JUMP, 0);
    for (int e = 0; e < numCurrentDivisions; e++) inModel[static_cast<std::size_t>(e)] = InSameHmmModel(d, e) ? 1 : 0;
    for (int c = 0; c < numChar; c++) {
        if (charInfo[c].isExcluded == 1) continue;
        const int e = PartitionId(c, partitionNum - 1) - 1;
        if (e < 0 || e >= numCurrentDivisions || inModel[static_cast<std::size_t>(e)] == 0) continue;
        const ModelSettings& me = modelSettings[e];
        HmmStep s;
        s.compChar = compCharPos[c];
        s.rateOffset = me.rateProbStart + static_cast<long>(s.compChar - me.compCharStart) * K;
        s.jump = siteJump[c];
        if (!plan.steps.empty() && s.jump > 0 && s.jump < BIG_JUMP) used[static_cast<std::size_t>(s.jump)] = 1;
        plan.steps.push_back(s);
    }
    for (int j = 1; j < BIG_JUMP; j++)
        if (used[static_cast<std::size_t>(j)] == 1) plan.jumps.push_back(j);
    return plan;
}

// r[b] = sum_i cl[i]·freqs[i] for each block b of n values (n = NC when
// NC is not 0), in double precision and in the order of the states.
template <int NC>
void FillRateProbs(const CLFlt* cl, long blocks, int numStates, const QvlFlt* freqs, QvlFlt* r) {
    const int n = NC > 0 ? NC : numStates;
    for (long b = 0; b < blocks; b++, cl += n) {
        QvlFlt like = 0.0;
#pragma GCC unroll 4
        for (int i = 0; i < n; i++) like += cl[i] * freqs[i];
        r[b] = like;
    }
}

}  // namespace

int Likelihood_Adgamma(TreeNode* p, int division, int chain, QvlFlt* lnL, int /*whichSitePats*/) {
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates;
    const std::vector<QvlFlt> freqs = StationaryFreqsOf(m, chain);
    const CLFlt* cl = CurrentCondLikes(p, division, chain);
    const long blocks = static_cast<long>(m.numChars) * m.numGammaCats;
    QvlFlt* r = RateProbsOf(m, chain);
    if (n == 4)
        FillRateProbs<4>(cl, blocks, n, freqs.data(), r);
    else if (n == 20)
        FillRateProbs<20>(cl, blocks, n, freqs.data(), r);
    else
        FillRateProbs<0>(cl, blocks, n, freqs.data(), r);
    *lnL = 0.0;
    return NO_ERROR;
}

int CalcLike_Adgamma(int division, Param* correlation, int chain, QvlFlt* lnL) {
    const int K = modelSettings[division].numGammaCats;
    FillTransitionMatrix(correlation, chain, K);
    FillSmallPowers(K);
    const HmmPlan& plan = PlanOf(division);
    // M^j for every distance j of the model, row-major at j·K·K. Kept from
    // call to call: no allocation once grown.
    thread_local std::vector<QvlFlt> powers;
    const std::size_t KK = static_cast<std::size_t>(K) * K;
    if (powers.size() < BIG_JUMP * KK) powers.resize(BIG_JUMP * KK);
    for (int j : plan.jumps) {
        QvlFlt** P = PowerFor(j, K);
        QvlFlt* to = powers.data() + j * KK;
        for (int l = 0; l < K; l++)
            for (int k = 0; k < K; k++) to[l * K + k] = P[l][k];
    }
    const int slot = state[chain];
    const CLFlt* scalers = treeScaler[chain] + static_cast<long>(slot) * numCompressedChars;
    const QvlFlt* rates = rateProbs[chain] + static_cast<long>(slot) * rateProbRowSize;
    return HmmForward(plan.steps.data(), static_cast<long>(plan.steps.size()), K, rates, scalers, powers.data(), lnL);
}

void ForgetHmmPlans() { hmmPlans.clear(); }

bool InSameHmmModel(int d, int e) {
    const ModelSettings& a = modelSettings[d];
    const ModelSettings& b = modelSettings[e];
    return a.correlation != nullptr && a.correlation == b.correlation && a.shape == b.shape;
}

void TouchHmmModels() {
    for (int d = 0; d < numCurrentDivisions; d++) {
        if (modelSettings[d].touched != 1 || modelSettings[d].correlation == nullptr) continue;
        for (int e = 0; e < numCurrentDivisions; e++)
            if (InSameHmmModel(d, e)) modelSettings[e].touched = 1;
    }
}

int AddHmmLogLikes(int chain, QvlFlt* lnL) {
    const int copy = 2 * chain + state[chain];
    for (int d = 0; d < numCurrentDivisions; d++) modelSettings[d].hmmDone = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        if (m.touched != 1 || m.correlation == nullptr || m.hmmDone == 1) continue;
        QvlFlt x = 0.0;
        const int status = CalcLike_Adgamma(d, m.correlation, chain, &x);
        for (int e = 0; e < numCurrentDivisions; e++) {
            if (!InSameHmmModel(d, e)) continue;
            modelSettings[e].hmmDone = 1;
            modelSettings[e].lnLike[copy] = 0.0;
        }
        if (status == ERROR) {
            m.lnLike[copy] = -HUGE_VAL;
            return ERROR;
        }
        m.lnLike[copy] = x;
        *lnL += x;
    }
    return NO_ERROR;
}

int CheckAdgammaDivision(int d) {
    const ModelSettings& m = modelSettings[d];
    if (m.correlation == nullptr) return NO_ERROR;
    if ((m.dataType == DNA || m.dataType == RNA) && m.nucModelId == NUCMODEL_DOUBLET) {
        QuorvelPrint("%s   Division %d: the autocorrelated gamma model is not available for doublets\n", spacer, d + 1);
        return ERROR;
    }
    const ModelParams& mp = modelParams[d];
    if (std::strcmp(mp.ratecorrPr, "Fixed") == 0) {
        if (!(mp.ratecorrFix >= -1.0 && mp.ratecorrFix <= 1.0)) {
            QuorvelPrint("%s   Division %d: the rate correlation is fixed to %1.2lf, outside [-1, 1]\n", spacer, d + 1,
                         mp.ratecorrFix);
            return ERROR;
        }
    } else if (!(mp.ratecorrUni[0] >= -1.0 && mp.ratecorrUni[1] <= 1.0 && mp.ratecorrUni[0] < mp.ratecorrUni[1])) {
        QuorvelPrint(
            "%s   Division %d: the rate correlation prior Uniform(%1.2lf,%1.2lf) is no interval within [-1, 1]\n",
            spacer, d + 1, mp.ratecorrUni[0], mp.ratecorrUni[1]);
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

// The likelihood slots of four-state nucleotide divisions: the slot layer
// (likelihood/slots/kernel_slots.h) on the four-state kernels, and the transition
// probabilities of the closed-form models.
#include "likelihood/slots/nuc4_slots.h"

#include "include/param.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/slots/kernel_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/tiprobs_nuc4.h"

namespace qv {

namespace {

const QvlFlt kEqualFreqs[4] = {0.25, 0.25, 0.25, 0.25};
const QvlFlt kSingleRate[1] = {1.0};

// The parameters of a division that the four-state functions read, for a
// chain in its current slot.
struct Nuc4Params {
    const QvlFlt* freqs = kEqualFreqs;
    QvlFlt kappa = 1.0;
    const QvlFlt* rates = kSingleRate;
    int numCats = 1;
    bool hasPInvar = false;
    QvlFlt pInvar = 0.0;
};

Nuc4Params ParamsOf(int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int slot = state[chain];
    Nuc4Params q;
    if (m.stateFreq != nullptr) q.freqs = GetParamSubVals(m.stateFreq, chain, slot);
    if (m.tRatio != nullptr) q.kappa = GetParamVals(m.tRatio, chain, slot)[0];
    if (m.shape != nullptr) {
        q.rates = GetParamSubVals(m.shape, chain, slot);
        q.numCats = m.numGammaCats;
    }
    if (m.pInvar != nullptr) {
        q.hasPInvar = true;
        q.pInvar = GetParamVals(m.pInvar, chain, slot)[0];
    }
    return q;
}

// The four-state kernels for the slot layer. A simple tip takes the tip
// product table of its operand slot; a partially ambiguous root tip makes
// every factor of the top node a full sum. Scaler nodes are rescaled in
// their down pass.
struct Nuc4Family : CharCatKernelCalls<Nuc4Operand, nuc4Kernels> {
    using Operand = Nuc4Operand;
    static constexpr bool kTipsNeedSimpleRootTip = true;
    static constexpr int kUpStates = NUC4_STATES;

    static NodeShape ShapeOf(const ModelSettings& m) {
        NodeShape s;
        s.numStates = s.numObsStates = NUC4_STATES;
        s.numChars = m.numChars;
        s.numCats = m.numGammaCats;
        return s;
    }
    static void PrepareTip(Operand& op, int slot) {
        op.tipTable = slot == 0 ? preLikeL : slot == 1 ? preLikeR : preLikeA;
    }
    static int SiteLikelihood(const SiteLikeArgs& args, SiteLikeResult* result) {
        return nuc4Kernels.likelihood(args, result);
    }
    static const QvlFlt* RootFreqs(const ModelSettings& m, int chain, std::vector<QvlFlt>*) {
        return m.stateFreq != nullptr ? GetParamSubVals(m.stateFreq, chain, state[chain]) : kEqualFreqs;
    }
};

using Nuc4Slots = KernelSlots<Nuc4Family>;

}  // namespace

QvlFlt DivisionRateMult(int division, int chain) {
    const Param* r = modelSettings[division].rateMult;
    if (r == nullptr) return 1.0;
    const QvlFlt* v = GetParamVals(r, chain, state[chain]);
    if (r->nValues == 1) return v[0];
    for (int i = 0; i < r->nRelParts; i++)
        if (r->relParts[i] == division) return v[i];
    return 0.0;
}

int CondLikeDown_NUC4(TreeNode* p, int division, int chain) { return Nuc4Slots::CondLikeDown(p, division, chain); }
int CondLikeRoot_NUC4(TreeNode* p, int division, int chain) { return Nuc4Slots::CondLikeRoot(p, division, chain); }
int CondLikeScaler_NUC4(TreeNode* p, int division, int chain) { return Nuc4Slots::CondLikeScaler(p, division, chain); }
int Likelihood_NUC4(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    return Nuc4Slots::Likelihood(p, division, chain, lnL, whichSitePats);
}
int CondLikeUp_NUC4(TreeNode* p, int division, int chain) { return Nuc4Slots::CondLikeUp(p, division, chain); }

int TiProbs_Hky(TreeNode* p, int division, int chain) {
    const Nuc4Params q = ParamsOf(division, chain);
    const QvlFlt base = Nuc4BaseTime(p->length, DivisionRateMult(division, chain), q.hasPInvar, q.pInvar);
    return FillTiProbsHky(CurrentTiProbs(p, division, chain), q.freqs, q.kappa, base, q.rates, q.numCats);
}

int TiProbs_Fels(TreeNode* p, int division, int chain) {
    const Nuc4Params q = ParamsOf(division, chain);
    const QvlFlt base = Nuc4BaseTime(p->length, DivisionRateMult(division, chain), q.hasPInvar, q.pInvar);
    return FillTiProbsFels(CurrentTiProbs(p, division, chain), q.freqs, base, q.rates, q.numCats);
}

int TiProbs_JukesCantor(TreeNode* p, int division, int chain) {
    const Nuc4Params q = ParamsOf(division, chain);
    return FillTiProbsJukesCantor(CurrentTiProbs(p, division, chain), p->length, q.rates, q.numCats);
}

}  // namespace qv

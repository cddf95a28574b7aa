// The likelihood slots of restriction-site divisions.
#include "likelihood/slots/bin_slots.h"

#include "base/print.h"
#include "base/settings.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/res_likelihood.h"
#include "likelihood/slots/kernel_slots.h"

#include <cmath>
#include <vector>

namespace qv {

namespace {

// The binary kernels for the slot layer: no tip state offsets, two states,
// the gamma categories; scaler nodes are rescaled in their down pass.
struct BinFamily : CharCatKernelCalls<BinOperand, binKernels> {
    using Operand = BinOperand;
    // Fits the binary kernels to the generic slot layer and computes the restriction-site log
    // likelihood. BinFamily supplies the shape and the tip rules, and the four CondLike functions
    // forward to KernelSlots. Likelihood_Res fills SiteLikeArgs itself and calls
    // ResSiteLikelihood, which also needs the dummy and uncompressed counts. It reads the current
    // copy and the tree scalers, so the down passes up to the top node must come first.
    static constexpr bool kTipsGiveValues = true;
    static constexpr bool kTipsNeedSimpleRootTip = false;
    static constexpr int kUpStates = BIN_STATES;

    // Model states and observed states are both 2 here, and the blocks are the gamma categories
    // alone.
    static NodeShape ShapeOf(const ModelSettings& m) {
        NodeShape s;
        s.numStates = s.numObsStates = BIN_STATES;
        s.numChars = m.numChars;
        s.numCats = m.numGammaCats;
        return s;
    }
};

using BinSlots = KernelSlots<BinFamily>;

}  // namespace

int CondLikeDown_Bin(TreeNode* p, int division, int chain) { return BinSlots::CondLikeDown(p, division, chain); }
int CondLikeRoot_Bin(TreeNode* p, int division, int chain) { return BinSlots::CondLikeRoot(p, division, chain); }
int CondLikeScaler_Bin(TreeNode* p, int division, int chain) { return BinSlots::CondLikeScaler(p, division, chain); }
int CondLikeUp_Bin(TreeNode* p, int division, int chain) { return BinSlots::CondLikeUp(p, division, chain); }

int Likelihood_Res(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    const ModelSettings& m = modelSettings[division];
    const QvlFlt* pi = GetParamSubVals(m.stateFreq, chain, state[chain]);
    SiteLikeArgs args;
    args.cl = CurrentCondLikes(p, division, chain);
    args.numChars = m.numChars;
    args.numCats = m.numGammaCats;
    args.numStates = BIN_STATES;
    args.freqs = pi;
    args.treeScaler = TreeScalersOf(division, chain);
    // The weights cover the compressed characters of the whole matrix, so the division's start is
    // added to let weights[x] match character x. With whichSitePats 2, 100 compressed characters
    // and compCharStart 30, they begin at 230.
    args.weights = numSitesOfPat + static_cast<long>(whichSitePats) * numCompressedChars + m.compCharStart;
    ResLikeResult r;
    const int status = ResSiteLikelihood(args, m.numDummyChars, m.numUncompressedChars, &r);
    *lnL = r.lnL;
    if (status == NO_ERROR) return NO_ERROR;
    // Tested first because failedChar is -1 in this case and names no character.
    if (r.pObsTooSmall)
        QuorvelPrint("%s   WARNING: p(Observed) < LIKE_EPSILON - for division %d p(Observed) = %1.30lf\n", spacer,
                     division, r.pObs);
    else
        QuorvelPrint("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n", spacer, division,
                     r.failedChar, r.failedLike);
    *lnL = -HUGE_VAL;
    return ERROR;
}

}  // namespace qv

// The likelihood slots of the general n-state models: the slot layer
// (likelihood/slots/kernel_slots.h) on the n-state kernels.
#include "likelihood/slots/gen_slots.h"

#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/slots/kernel_slots.h"
#include "likelihood/tiprobs/stationary_freqs.h"

#include <vector>

namespace qv {

namespace {

// The n-state kernels for the slot layer: a simple tip gives its state
// offsets, at the top node as well.
struct GenFamily {
    using Operand = GenOperand;
    static constexpr bool kTipsNeedSimpleRootTip = false;
    static constexpr int kUpStates = 0;

    static NodeShape ShapeOf(const ModelSettings& m) {
        NodeShape s;
        s.numStates = m.numModelStates;
        s.numObsStates = m.numStates;
        s.numChars = m.numChars;
        s.numCats = m.numGammaCats * m.numOmegaCats;
        return s;
    }
    static GenShape KernelShape(const NodeShape& s) {
        GenShape g;
        g.numStates = s.numStates;
        g.numObsStates = s.numObsStates;
        g.numChars = s.numChars;
        g.numCats = s.numCats;
        return g;
    }
    static void PrepareTip(Operand&, int) {}
    static void Down(const Operand& a, const Operand& b, const NodeShape& s, CLFlt* out) {
        genKernels.condLikeDown(a, b, KernelShape(s), out);
    }
    static void Root(const Operand& a, const Operand& b, const Operand& root, const NodeShape& s, CLFlt* out) {
        genKernels.condLikeRoot(a, b, root, KernelShape(s), out);
    }
    static void Scale(CLFlt* cl, const NodeShape& s, CLFlt* nodeScaler, CLFlt* treeScaler) {
        genKernels.condLikeScale(cl, s.numChars, s.numCats * s.numStates, nodeScaler, treeScaler);
    }
    static int SiteLikelihood(const SiteLikeArgs& args, SiteLikeResult* result) {
        return genKernels.likelihood(args, result);
    }
    static const QvlFlt* RootFreqs(const ModelSettings& m, int chain, std::vector<QvlFlt>* store) {
        *store = StationaryFreqsOf(m, chain);
        return store->data();
    }
};

using GenSlots = KernelSlots<GenFamily>;

// Codons with several omega classes: the classes take the place of the
// gamma categories, each with the probability that the first sub-values of
// the omega parameter give it.
struct Ny98Family : GenFamily {
    static const QvlFlt* CatWeights(const ModelSettings& m, int chain) {
        return GetParamSubVals(m.omega, chain, state[chain]);
    }
};

using Ny98Slots = KernelSlots<Ny98Family>;

}  // namespace

int CondLikeDown_Gen(TreeNode* p, int division, int chain) { return GenSlots::CondLikeDown(p, division, chain); }
int CondLikeRoot_Gen(TreeNode* p, int division, int chain) { return GenSlots::CondLikeRoot(p, division, chain); }
int CondLikeScaler_Gen(TreeNode* p, int division, int chain) { return GenSlots::CondLikeScaler(p, division, chain); }
int Likelihood_Gen(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    return GenSlots::Likelihood(p, division, chain, lnL, whichSitePats);
}
int CondLikeUp_Gen(TreeNode* p, int division, int chain) { return GenSlots::CondLikeUp(p, division, chain); }

int CondLikeDown_NY98(TreeNode* p, int division, int chain) { return Ny98Slots::CondLikeDown(p, division, chain); }
int CondLikeRoot_NY98(TreeNode* p, int division, int chain) { return Ny98Slots::CondLikeRoot(p, division, chain); }
int CondLikeScaler_NY98(TreeNode* p, int division, int chain) { return Ny98Slots::CondLikeScaler(p, division, chain); }
int Likelihood_NY98(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    return Ny98Slots::Likelihood(p, division, chain, lnL, whichSitePats);
}

}  // namespace qv

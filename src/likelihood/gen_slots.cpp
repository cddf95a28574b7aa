// The likelihood slots of the general n-state models, as thin wrappers
// around the array kernels.
#include "likelihood/gen_slots.h"

#include "include/param.h"
#include "base/print.h"
#include "base/settings.h"
#include "likelihood/gen_kernels.h"
#include "likelihood/like_storage.h"
#include "likelihood/nuc4_kernels.h"
#include "likelihood/slot_helpers.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"

#include <cmath>
#include <vector>

namespace qv {

namespace {

// Collects the shape, branch matrices, tip states and buffers of one division and chain, and
// passes them to the selected genKernels table. The down and root slots write a node's new values
// into its spare buffer; the scaler slot then works on that buffer, so it has to follow them. The
// likelihood slot combines the finished values with state frequencies, tree scalers and pattern
// counts. The up slot needs no table: it walks away from the top of the tree, each node reading
// what was stored for its ancestor.
GenShape ShapeOf(const ModelSettings& m) {
    GenShape s;
    s.numStates = m.numModelStates;
    s.numObsStates = m.numStates;
    s.numChars = m.numChars;
    s.numCats = m.numGammaCats * m.numOmegaCats;
    return s;
}

// Neighbour q reached through the branch below `through`; a simple tip
// gives its state offsets.
GenOperand OperandOf(const TreeNode* q, const TreeNode* through, int division, int chain, bool useTips) {
    const ModelSettings& m = modelSettings[division];
    GenOperand op;
    // The matrix belongs to the lower node of a branch, so the root slot reaches its ancestor
    // neighbour through p itself.
    op.tiP = CurrentTiProbs(through, division, chain);
    if (useTips && IsSimpleTip(q, m))
        op.tipState = TipStatesOf(q, m);
    else
        op.cl = NeighbourCondLikes(q, division, chain);
    return op;
}

// The n stationary frequencies of the division for a chain in its current
// slot (equal frequencies without a frequency parameter).
std::vector<QvlFlt> StateFreqsOf(const ModelSettings& m, int chain) {
    const int obs = m.numStates, n = m.numModelStates;
    // Sized by the observed states, not the model states: with 4 observed states each entry starts
    // at 0.25.
    std::vector<QvlFlt> pi(obs, 1.0 / obs);
    const int slot = state[chain];
    if (m.stateFreq != nullptr) {
        const QvlFlt* f = GetParamSubVals(m.stateFreq, chain, slot);
        for (int i = 0; i < obs; i++) pi[i] = f[i];
    }
    const QvlFlt* switchRates = nullptr;
    // Switch rates matter only when the model has more states than are observed; otherwise the
    // pointer stays null.
    if (m.switchRates != nullptr && n > obs) switchRates = GetParamVals(m.switchRates, chain, slot);
    std::vector<QvlFlt> out(n);
    GenStateFreqs(pi.data(), obs, n, switchRates, out.data());
    return out;
}

}  // namespace

int CondLikeDown_Gen(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    CLFlt* out = FlipToSpare(p, division, chain);
    const GenOperand a = OperandOf(p->left, p->left, division, chain, true);
    const GenOperand b = OperandOf(p->right, p->right, division, chain, true);
    genKernels.condLikeDown(a, b, ShapeOf(m), out);
    return NO_ERROR;
}

int CondLikeRoot_Gen(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    CLFlt* out = FlipToSpare(p, division, chain);
    const GenOperand a = OperandOf(p->left, p->left, division, chain, true);
    const GenOperand b = OperandOf(p->right, p->right, division, chain, true);
    const GenOperand root = OperandOf(p->anc, p, division, chain, true);
    genKernels.condLikeRoot(a, b, root, ShapeOf(m), out);
    return NO_ERROR;
}

int CondLikeScaler_Gen(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    // After the flip, side b holds the new values and side 1 - b the node scalers from before.
    const int b = DivisionBit(p->clSpace, division);
    CLFlt* treeScalers = TreeScalersOf(division, chain);
    // The bit records that this node's scalers are part of the tree scalers. They are taken out
    // before new ones go in, or the node would count twice; with the bit clear there is nothing to
    // remove.
    if (DivisionBit(p->scalersSet, division) == 1) {
        Nuc4RemoveNodeScalers(treeScalers, NodeScalersOf(p, division, chain, 1 - b, numLocalTaxa), m.numChars);
        ClearDivisionBit(p->scalersSet, division);
    }
    if (p->scalerNode == 1) {
        const GenShape s = ShapeOf(m);
        // All categories and states of a character are scaled as one group: 4 categories of 20
        // states make 80 values per character.
        genKernels.condLikeScale(CondLikesOf(p, division, chain, b), m.numChars, s.numCats * s.numStates,
                                 NodeScalersOf(p, division, chain, b, numLocalTaxa), treeScalers);
        SetDivisionBit(p->scalersSet, division);
    }
    return NO_ERROR;
}

int Likelihood_Gen(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    const ModelSettings& m = modelSettings[division];
    const std::vector<QvlFlt> freqs = StateFreqsOf(m, chain);
    const GenShape s = ShapeOf(m);
    GenSiteLikeArgs args;
    args.cl = CurrentCondLikes(p, division, chain);
    args.numChars = m.numChars;
    args.numCats = s.numCats;
    args.numStates = s.numStates;
    // Only a pointer is handed over, so the vector has to live until the kernel returns.
    args.freqs = freqs.data();
    if (m.pInvar != nullptr) {
        args.pInvar = GetParamVals(m.pInvar, chain, state[chain])[0];
        args.invCondLikes = m.invCondLikes;
    }
    args.treeScaler = TreeScalersOf(division, chain);
    // One block of numCompressedChars counts per pattern set: with 100 compressed characters, set
    // 2 and a division starting at 30, the counts begin at entry 230.
    args.weights = numSitesOfPat + static_cast<long>(whichSitePats) * numCompressedChars + m.compCharStart;
    GenLikeResult result;
    const int status = genKernels.likelihood(args, &result);
    *lnL = result.lnL;
    // On failure the kernel's sum is replaced by minus infinity, so that a caller looking only at
    // lnL still sees an impossible state.
    if (status != NO_ERROR) {
        QuorvelPrint("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n", spacer,
                     division, result.failedChar, result.failedLike);
        *lnL = -HUGE_VAL;
        return ERROR;
    }
    return NO_ERROR;
}

// Turns the values below p into values given all data, written to the side that clSpace does not
// select. The current side is only read.
int CondLikeUp_Gen(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const GenShape s = ShapeOf(m);
    const int n = s.numStates;
    const int b = DivisionBit(p->clSpace, division);
    const CLFlt* cur = CondLikesOf(p, division, chain, b);
    CLFlt* up = CondLikesOf(p, division, chain, 1 - b);
    const long size = static_cast<long>(m.numChars) * s.numCats * n;
    if (p->anc->anc == nullptr) {
        // The top node already holds the values given all data.
        for (long i = 0; i < size; i++) up[i] = cur[i];
        return NO_ERROR;
    }
    // The ancestor's result is read from its unselected side, so this slot must already have run
    // for the ancestor.
    const CLFlt* anc = CondLikesOf(p->anc, division, chain, 1 - DivisionBit(p->anc->clSpace, division));
    const CLFlt* tiP = CurrentTiProbs(p, division, chain);
    std::vector<CLFlt> t(n);
    for (int x = 0; x < m.numChars; x++) {
        for (int k = 0; k < s.numCats; k++) {
            // Each category has its own n by n matrix, with the ancestor's state as row and the
            // state of p as column.
            const CLFlt* P = tiP + static_cast<long>(n) * n * k;
            const long at = (static_cast<long>(x) * s.numCats + k) * n;
            // The ancestor's values divided by what this branch contributed.
            for (int i = 0; i < n; i++) {
                CLFlt below = 0.0f;
                for (int j = 0; j < n; j++) below += P[i * n + j] * cur[at + j];
                // A zero contribution gives 0 instead of a division by zero.
                t[i] = below > 0.0f ? anc[at + i] / below : 0.0f;
            }
            for (int j = 0; j < n; j++) {
                CLFlt sum = 0.0f;
                for (int i = 0; i < n; i++) sum += P[i * n + j] * t[i];
                // With two states, cur (1, 0), rows (0.9, 0.1) and (0.2, 0.8) and anc (0.45, 0.1),
                // below is (0.9, 0.2), t is (0.5, 0.5) and up becomes (0.55, 0), which keeps the
                // ancestor's total of 0.55.
                up[at + j] = cur[at + j] * sum;
            }
        }
    }
    return NO_ERROR;
}

}  // namespace qv

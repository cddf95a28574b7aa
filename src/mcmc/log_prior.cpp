// The log prior of a chain's state.
#include "mcmc/log_prior.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "base/print.h"
#include "base/settings.h"
#include "model/model.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/prior_terms.h"
#include "tree/run_trees.h"

namespace qv {

namespace {

// The first value of a parameter of the chain in a slot; 0 without one.
QvlFlt FirstValue(const Param* p, int chain, int slot) {
    // Every test here guards the read of element 0 below, so a division without this clock
    // parameter gives 0.0 instead of a null access.
    if (p == nullptr || p->nValues < 1 || p->values == nullptr) return 0.0;
    return GetParamVals(p, chain, slot)[0];
}

// The clock parameters of division d that the tree priors read.
ClockPriorValues ClockValuesOf(int d, int chain, int slot) {
    const ModelSettings& m = modelSettings[d];
    ClockPriorValues clock{};
    clock.theta = FirstValue(m.theta, chain, slot);
    clock.growth = FirstValue(m.growthRate, chain, slot);
    clock.speciation = FirstValue(m.speciationRates, chain, slot);
    clock.extinction = FirstValue(m.extinctionRates, chain, slot);
    return clock;
}

}  // namespace

int LogPrior(int chain, QvlFlt* lnPrior) {
    // The slot is read once, so that all terms of the sum come from the same stored state of the
    // chain.
    const int slot = state[chain];
    QvlFlt sum = 0.0;
    for (int i = 0; i < numParams; i++) {
        const Param* p = &params[i];
        // A parameter that applies to no division has no reference division to take prior settings
        // from; it adds nothing, and relParts[0] is not read.
        if (p->nRelParts < 1 || p->relParts == nullptr) continue;
        const int ref = p->relParts[0];
        const QvlFlt* v = p->values != nullptr ? GetParamVals(p, chain, slot) : nullptr;
        const QvlFlt* s = p->subValues != nullptr ? GetParamSubVals(p, chain, slot) : nullptr;
        Tree* tree = nullptr;
        ClockPriorValues clock{};
        if (p->paramType == PARAM_BRLENS) {
            // The tree stays null when the index is outside 0 to numTrees - 1 or no trees exist;
            // LnPriorTerm then gets the null and reports the failure.
            if (mcmcTree != nullptr && p->treeIndex >= 0 && p->treeIndex < numTrees) tree = GetTree(p, chain, slot);
            // Only branch-length parameters get clock values read from the chain; the others pass
            // the struct as it was initialised.
            clock = ClockValuesOf(ref, chain, slot);
        }
        QvlFlt term = 0.0;
        if (LnPriorTerm(p->paramId, &modelParams[ref], v, p->nValues, s, p->nSubValues, tree, &clock, &term) == ERROR) {
            QuorvelPrint("%s   Problem calculating the prior of chain %d\n", spacer, chain + 1);
            return ERROR;
        }
        // The terms are logarithms, so adding them multiplies the priors.
        sum += term;
    }
    *lnPrior = sum;
    return NO_ERROR;
}

}  // namespace qv

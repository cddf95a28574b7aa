// The trees of a run: how many there are, which tree records belong to which
// topology and branch-length parameter, the final topology ids, and the
// starting tree of every chain.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "base/print.h"
#include "base/settings.h"
#include "model/model.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/starting_tree.h"
#include "tree/tree_utils.h"

namespace qv {

namespace {

bool IsParsimonyTopology(const Param& p) {
    return p.paramId == TOPOLOGY_PARSIMONY_UNIFORM || p.paramId == TOPOLOGY_PARSIMONY_CONSTRAINED;
}

bool IsCalibratedBrlens(const Param& p) {
    return p.paramId == BRLENS_CALIBRATED_UNIFORM || p.paramId == BRLENS_CALIBRATED_COALESCENCE ||
           p.paramId == BRLENS_CALIBRATED_BIRTHDEATH;
}

// A parameter that owns tree records: every branch-length parameter and every
// parsimony topology (which has no branch lengths of its own).
bool CarriesTree(const Param& p) { return p.paramType == PARAM_BRLENS || IsParsimonyTopology(p); }

bool IsConstrainedTopology(int provisionalId) {
    return provisionalId == TOPOLOGY_PROVISIONAL_NONCLOCK_CONSTRAINED ||
           provisionalId == TOPOLOGY_PROVISIONAL_CLOCK_CONSTRAINED ||
           provisionalId == TOPOLOGY_PROVISIONAL_CALIBRATED_CONSTRAINED ||
           provisionalId == TOPOLOGY_PARSIMONY_CONSTRAINED;
}

// Provisional topology ids 31 ... 36 map to 37, 39, ... 47; the HETERO form,
// one more, when the topology carries two or more branch-length parameters.
// Any other id (the parsimony topologies) stays.
int FinalTopologyId(int provisionalId, int nSubParams) {
    if (provisionalId < TOPOLOGY_PROVISIONAL_NONCLOCK_UNIFORM ||
        provisionalId > TOPOLOGY_PROVISIONAL_CALIBRATED_CONSTRAINED)
        return provisionalId;
    const int base = TOPOLOGY_NONCLOCK_UNIFORM + 2 * (provisionalId - TOPOLOGY_PROVISIONAL_NONCLOCK_UNIFORM);
    return nSubParams >= 2 ? base + 1 : base;
}

void CountTrees(int* nTrees, int* nCalibrated) {
    *nTrees = *nCalibrated = 0;
    for (int i = 0; i < numParams; i++) {
        if (CarriesTree(params[i])) (*nTrees)++;
        if (params[i].paramType == PARAM_BRLENS && IsCalibratedBrlens(params[i])) (*nCalibrated)++;
    }
}

// Gives every tree-carrying parameter, in list order, the next tree number
// and shapes its records.
int NumberTrees() {
    int k = 0;
    for (int i = 0; i < numParams; i++) {
        Param& p = params[i];
        if (!CarriesTree(p)) continue;
        p.tree = &mcmcTree[k];
        p.treeIndex = k;
        if (SetRunTreeShape(k, p.paramId, p.nRelParts, p.relParts) == ERROR) {
            QuorvelPrint("%s   Unknown branch length parameter in FillTreeParams\n", spacer);
            return ERROR;
        }
        k++;
    }
    return NO_ERROR;
}

// nSubParams of every topology: one per branch-length parameter whose first
// division uses it, at least one.
void CountSubParams() {
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == PARAM_TOPOLOGY) params[i].nSubParams = 0;
    for (int i = 0; i < numParams; i++) {
        const Param& p = params[i];
        if (p.paramType != PARAM_BRLENS || p.nRelParts < 1) continue;
        Param* topology = modelSettings[p.relParts[0]].topology;
        if (topology != nullptr) topology->nSubParams++;
    }
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == PARAM_TOPOLOGY && params[i].nSubParams == 0) params[i].nSubParams = 1;
}

// The branch-length parameters of a topology that is not a parsimony
// topology: every distinct one among its divisions, in division order, each
// record taking the constraints of the division it was found in.
int FillSubParams(Param& topology, bool constrained) {
    for (int i = 0; i < topology.nRelParts; i++) {
        ModelSettings& m = modelSettings[topology.relParts[i]];
        if (m.parsModelId == 1) m.brlens = &topology;
    }
    int filled = 0;
    for (int i = 0; i < topology.nRelParts; i++) {
        const int d = topology.relParts[i];
        Param* brlens = modelSettings[d].brlens;
        if (brlens == nullptr || brlens == &topology) continue;
        bool seen = false;
        for (int j = 0; j < filled; j++)
            if (topology.subParams[j] == brlens) seen = true;
        if (seen) continue;
        if (filled == topology.nSubParams) return ERROR;
        topology.subParams[filled++] = brlens;
        if (constrained) SetRunTreeConstraints(brlens->treeIndex, &modelParams[d]);
    }
    if (filled != topology.nSubParams) return ERROR;
    topology.tree = topology.subParams[0]->tree;
    topology.treeIndex = topology.subParams[0]->treeIndex;
    return NO_ERROR;
}

// Cuts the branch-length lists of the topologies from subParamPtrs, sets the
// constraint fields of their trees and makes the topology ids final.
int SetTopologyTrees() {
    int used = 0;
    for (int i = 0; i < numParams; i++) {
        Param& p = params[i];
        if (p.paramType != PARAM_TOPOLOGY) continue;
        if (used + p.nSubParams > numTrees) return ERROR;
        p.subParams = subParamPtrs + used;
        used += p.nSubParams;
        const bool constrained = IsConstrainedTopology(p.paramId);
        if (IsParsimonyTopology(p)) {
            p.subParams[0] = &p;
            if (constrained && p.nRelParts > 0) SetRunTreeConstraints(p.treeIndex, &modelParams[p.relParts[0]]);
        } else if (FillSubParams(p, constrained) == ERROR) {
            return ERROR;
        }
        p.paramId = FinalTopologyId(p.paramId, p.nSubParams);
    }
    return NO_ERROR;
}

// The starting tree of slot 0 of every chain: built once per topology and
// copied into the trees of its further branch-length parameters.
int BuildStartTrees(int* seed) {
    for (int c = 0; c < numLocalChains; c++) {
        for (int i = 0; i < numParams; i++) {
            Param& p = params[i];
            if (p.paramType != PARAM_TOPOLOGY) continue;
            Tree* first = GetTree(p.subParams[0], c, 0);
            if (BuildStartTree(first, seed) == ERROR) return ERROR;
            for (int j = 1; j < p.nSubParams; j++) {
                if (CopyToTreeFromTree(GetTree(p.subParams[j], c, 0), first) != 0) {
                    QuorvelPrint("%s   Problem copying the starting tree of chain %d\n", spacer, c + 1);
                    return ERROR;
                }
            }
        }
    }
    return NO_ERROR;
}

}  // namespace

int FillTreeParams(int* seed) {
    int nTrees = 0;
    CountTrees(&nTrees, &numCalibratedTrees);
    if (AllocateMcmcTrees(nTrees) == ERROR) return ERROR;

    if (NumberTrees() == ERROR) return ERROR;
    CountSubParams();
    if (SetTopologyTrees() == ERROR) {
        QuorvelPrint("%s   Branch lengths do not match their topology in FillTreeParams\n", spacer);
        return ERROR;
    }
    return BuildStartTrees(seed);
}

}  // namespace qv

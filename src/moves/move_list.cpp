// The move list of a run and the draw of a move.
#include "moves/move_list.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "run/chain_params.h"
#include "run/model_info.h"
#include "run/run_params.h"

#include <cstdlib>
#include <vector>

namespace qv {

namespace {

// One qualifying pair of a parameter and a move type.
struct MovePair {
    Param* param;
    const MoveType* type;
    QvlFlt rate;
};

bool AppliesTo(const MoveType& mt, int paramId) {
    for (int k = 0; k < mt.nApplicable; k++)
        if (mt.applicableTo[k] == paramId) return true;
    return false;
}

// The qualifying pairs in list order: parameters in params order, move types
// in table order. A type applies to a parameter at most once (its ids are
// distinct), so the pair is counted once per type.
std::vector<MovePair> QualifyingPairs() {
    std::vector<MovePair> pairs;
    for (int i = 0; i < numParams; i++) {
        Param* p = &params[i];
        for (const MoveType& mt : moveTypes) {
            if (!AppliesTo(mt, p->paramId)) continue;
            const QvlFlt rate = p->relProbMult * mt.relProposalProb;
            if (rate > MIN_MOVE_RATE) pairs.push_back({p, &mt, rate});
        }
    }
    return pairs;
}

// Refuses a list that the run cannot use: a move without a proposal
// function, or no move at all. A topology that no move changes stays as it
// starts (a fixed user tree, say).
int CheckPairs(const std::vector<MovePair>& pairs) {
    for (const MovePair& m : pairs) {
        if (m.type->moveFxn == nullptr) {
            QuorvelPrint("%s   The move \"%s\" of parameter %d is not available yet\n", spacer, m.type->name,
                         m.param->index + 1);
            return ERROR;
        }
    }
    if (pairs.empty()) {
        QuorvelPrint("%s   No move has a proposal rate above zero, so the run cannot sample\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

void PrintMoves() {
    QuorvelPrint("%s   The MCMC sampler will use the following moves:\n", spacer);
    QuorvelPrint("%s      With prob.  Chain will change\n", spacer);
    for (int i = 0; i < numMoves; i++)
        QuorvelPrint("%s       %6.2f %%   param. %d %s\n", spacer, 100.0 * moves[i].relProposalProb,
                     moves[i].parm->index + 1, moves[i].name);
}

}  // namespace

int SetMoves() {
    for (int i = 0; i < numParams; i++) params[i].relProbMult = 1.0;
    const std::vector<MovePair> pairs = QualifyingPairs();

    if (memAllocs[ALLOC_MOVES] == 1) {
        QuorvelPrint("%s   Space for moves is not free in SetMoves\n", spacer);
        return ERROR;
    }
    if (CheckPairs(pairs) == ERROR) return ERROR;

    const int n = static_cast<int>(pairs.size());
    const std::size_t nChainPos = static_cast<std::size_t>(chainParams.nRuns) * chainParams.nChains;
    Move* list = static_cast<Move*>(SafeMalloc(static_cast<std::size_t>(n) * sizeof(Move)));
    int* counters = static_cast<int*>(SafeMalloc(2 * nChainPos * static_cast<std::size_t>(n) * sizeof(int)));
    if (list == nullptr || counters == nullptr) {
        std::free(list);
        std::free(counters);
        QuorvelPrint("%s   Problem allocating moves\n", spacer);
        return ERROR;
    }
    moves = list;
    numMoves = n;
    memAllocs[ALLOC_MOVES] = 1;

    QvlFlt sum = 0.0;
    for (int k = 0; k < n; k++) {
        const MovePair& pr = pairs[static_cast<std::size_t>(k)];
        Move& mv = moves[k];
        mv.name = pr.type->name;
        mv.shortName = pr.type->shortName;
        mv.moveFxn = pr.type->moveFxn;
        mv.parm = pr.param;
        mv.relProposalProb = pr.rate;
        sum += pr.rate;
        mv.cumProposalProb = sum;
        mv.nAccepted = counters + 2 * static_cast<std::size_t>(k) * nChainPos;
        mv.nTried = mv.nAccepted + nChainPos;
        for (int t = 0; t < MAX_TUNING_PARAMS; t++) mv.tuningParam[t] = pr.type->tuningParam[t];
        if (pr.type->parsimonyBased == 1)
            for (int d = 0; d < pr.param->nRelParts; d++) modelSettings[pr.param->relParts[d]].usesParsimonyMove = 1;
    }
    for (int k = 0; k < n; k++) {
        moves[k].relProposalProb /= sum;
        moves[k].cumProposalProb /= sum;
    }

    PrintMoves();
    return NO_ERROR;
}

int PickProposal(int* seed) {
    const QvlFlt u = RandomNumber(seed);
    for (int i = 0; i < numMoves; i++)
        if (u < moves[i].cumProposalProb) return i;
    return numMoves - 1;
}

void FreeMoves() {
    if (moves != nullptr && numMoves > 0) std::free(moves[0].nAccepted);
    std::free(moves);
    moves = nullptr;
    numMoves = 0;
    memAllocs[ALLOC_MOVES] = 0;
}

}  // namespace qv

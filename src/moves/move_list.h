// The move list of a run: one Move for every pair of a run parameter and a
// move type that can change it with a rate above the threshold, with its
// normalised and cumulative proposal probability and its counters.
//
// The proposal contract (what every MoveFxn does): it edits only the chain's
// current slot (state[chain]) of its parameter's values and trees, recomputes
// the derived values in that slot, raises upDateTi on every node whose branch
// transition probabilities change and upDateCl on every node whose
// conditional likelihoods change (a model-parameter move touches every node
// of the trees of its divisions), sets upDateCijk where an eigen system
// depends on the change, rebuilds the down passes after a change of
// topology, and writes the unheated log prior ratio and the log proposal
// ratio (Jacobian included). It never restores anything: the chain loop
// rejects by flipping back to the other slot. Setting abortMove rejects the
// proposal without a likelihood.
#pragma once

#include "include/param.h"
#include "moves/move_types.h"
#include "moves/state.h"

namespace qv {

struct Move {
    const char* name;                       // the move type's name
    const char* shortName;                  // the move type's short name
    MoveFxn moveFxn;                        // the proposal function
    Param* parm;                            // the parameter the move changes
    QvlFlt relProposalProb;                 // proposal probability; all moves sum to 1
    QvlFlt cumProposalProb;                 // sum up to and including this move; 1 for the last
    int* nAccepted;                         // acceptances per chain position (chainId)
    int* nTried;                            // proposals per chain position
    QvlFlt tuningParam[MAX_TUNING_PARAMS];  // tuning values passed to moveFxn
};

// Threshold of the product relProbMult x relProposalProb that makes a move.
inline constexpr QvlFlt MIN_MOVE_RATE = 1.0e-5;

extern Move* moves;  // numMoves moves of the run (memAllocs slot ALLOC_MOVES)

// Builds and prints the move list of the run from params and the move-type
// table. NO_ERROR, or ERROR after a message: the list is still held, memory
// is out, a move with a positive rate has no proposal function, a topology
// parameter gets no move, or no move qualifies at all.
int SetMoves();
// The index of the first move whose cumulative probability exceeds a fresh
// uniform draw.
int PickProposal(int* seed);
// Frees the counter block and the list and clears ALLOC_MOVES.
void FreeMoves();

}  // namespace qv

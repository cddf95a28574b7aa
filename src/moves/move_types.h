// The move-type table: the catalogue of every proposal mechanism the sampler
// knows, with the parameter ids each can change, display names, default
// relative proposal rate and up to two tuning values with their bounds.
#pragma once

#include "include/qv_types.h"
#include "moves/state.h"

namespace qv {

struct Param;  // one parameter of a run (MCMC engine)

// A proposal function: changes the parameter (or tree) of the chain's current
// state slot, writes the log prior ratio and the log proposal ratio, and gets
// the move's two tuning values in mvp. Returns NO_ERROR or ERROR.
using MoveFxn = int (*)(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio,
                        QvlFlt* lnProposalRatio, QvlFlt* mvp);

inline constexpr int NUM_MOVE_TYPE_SLOTS = 100;  // slots of moveTypes
inline constexpr int NUM_BUILTIN_MOVE_TYPES = 51;  // rows filled by SetUpMoveTypes
inline constexpr int MAX_APPLICABLE_IDS = 40;    // capacity of applicableTo
inline constexpr int MAX_TUNING_PARAMS = 2;

struct MoveType {
    MoveFxn moveFxn;                       // the proposal function; null in empty slots
    int nApplicable;                       // used entries of applicableTo
    int applicableTo[MAX_APPLICABLE_IDS];  // parameter ids the move can change
    const char* name;                      // display name, e.g. "(omega) with multiplier"
    const char* tuningName[MAX_TUNING_PARAMS];  // names of the tuning values
    const char* shortName;                 // column label in the diagnostics file
    QvlFlt relProposalProb;                // relative proposal rate; 0: not used
    int numTuningParams;                   // tuning values in use, 0 to 2
    QvlFlt tuningParam[MAX_TUNING_PARAMS]; // default tuning values
    QvlFlt minimum[MAX_TUNING_PARAMS];     // smallest tuning value accepted
    QvlFlt maximum[MAX_TUNING_PARAMS];     // largest tuning value accepted
    int parsimonyBased;                    // 1: needs parsimony state sets
    int level;                             // STANDARD_USER or DEVELOPER
};

extern MoveType moveTypes[NUM_MOVE_TYPE_SLOTS];

// Gives all slots their defaults, fills the built-in rows 0 .. 50 and sets
// numMoveTypes to 51. Cannot fail; every reset calls it, so edits made with
// props last until the next reset.
void SetUpMoveTypes();

}  // namespace qv

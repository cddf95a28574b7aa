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
// the move's two tuning values in mvp. Returns NO_ERROR or ERROR. Every move
// is declared as a MoveFn in moves/proposals.h.
using MoveFn = int(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
using MoveFxn = MoveFn*;

// The built-in rows of the move-type table, numbered by their order here.
enum MoveRow : int {
    ROW_AAMODEL,
    ROW_ADGAMMA,
    ROW_BETA,
    ROW_BIASED_SPR,
    ROW_BRLEN,
    ROW_EXTINCTION,
    ROW_EXTINCTION_M,
    ROW_EXT_SPR1,
    ROW_EXT_SPR2,
    ROW_EXT_SPR_CLOCK,
    ROW_EXT_SS,
    ROW_EXT_TBR,
    ROW_EXT_TBR1,
    ROW_EXT_TBR2,
    ROW_EXT_TBR3,
    ROW_EXT_TBR4,
    ROW_GAMMA_SHAPE_M,
    ROW_GROWTH,
    ROW_LOCAL,
    ROW_LOCAL_CLOCK,
    ROW_NNI,
    ROW_NNI_HETERO,
    ROW_NODE_SLIDER,
    ROW_NODE_SLIDER_CLOCK,
    ROW_OMEGA,
    ROW_OMEGA_M,
    ROW_OMEGA_BETA_M,
    ROW_OMEGA_CAT,
    ROW_OMEGA_GAMMA_M,
    ROW_OMEGA_NEU,
    ROW_OMEGA_POS,
    ROW_OMEGA_PUR,
    ROW_PARS_ERASER1,
    ROW_PINVAR,
    ROW_RAN_SPR1,
    ROW_RAN_SPR2,
    ROW_RAN_SPR3,
    ROW_RAN_SPR4,
    ROW_RATE_MULT_DIR,
    ROW_REVMAT_DIR,
    ROW_SPECIATION,
    ROW_SPECIATION_M,
    ROW_SPR_CLOCK,
    ROW_STATEFREQS,
    ROW_STATEFREQS_SYMDIR_MULTISTATE,
    ROW_SWITCH_RATE,
    ROW_SWITCH_RATE_M,
    ROW_THETA,
    ROW_TRATIO_DIR,
    ROW_TREE_HEIGHT,
    ROW_UNROOTED_SLIDER,
    NUM_BUILTIN_MOVE_TYPES  // rows filled by SetUpMoveTypes
};

inline constexpr int NUM_MOVE_TYPE_SLOTS = 100;  // slots of moveTypes
inline constexpr int MAX_APPLICABLE_IDS = 40;    // capacity of applicableTo
inline constexpr int MAX_TUNING_PARAMS = 2;

struct MoveType {
    MoveFxn moveFxn;                            // the proposal function; null in empty slots
    int nApplicable;                            // used entries of applicableTo
    int applicableTo[MAX_APPLICABLE_IDS];       // parameter ids the move can change
    const char* name;                           // display name, e.g. "(omega) with multiplier"
    const char* tuningName[MAX_TUNING_PARAMS];  // names of the tuning values
    const char* shortName;                      // column label in the diagnostics file
    QvlFlt relProposalProb;                     // relative proposal rate; 0: not used
    int numTuningParams;                        // tuning values in use, 0 to 2
    QvlFlt tuningParam[MAX_TUNING_PARAMS];      // default tuning values
    QvlFlt minimum[MAX_TUNING_PARAMS];          // smallest tuning value accepted
    QvlFlt maximum[MAX_TUNING_PARAMS];          // largest tuning value accepted
    int parsimonyBased;                         // 1: needs parsimony state sets
    int level;                                  // STANDARD_USER or DEVELOPER
};

extern MoveType moveTypes[NUM_MOVE_TYPE_SLOTS];

// Gives all slots their defaults, fills the built-in rows (MoveRow) and sets
// numMoveTypes to NUM_BUILTIN_MOVE_TYPES. Cannot fail; every reset calls it, so edits made with
// props last until the next reset.
void SetUpMoveTypes();

}  // namespace qv

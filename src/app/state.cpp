// The reset of every layer's state.
#include "app/state.h"

#include "base/state.h"
#include "numerics/state.h"
#include "interpreter/state.h"
#include "model/state.h"
#include "run/state.h"
#include "tree/state.h"
#include "likelihood/state.h"
#include "moves/state.h"
#include "summary/state.h"
#include "mcmc/state.h"

namespace qv {

// Puts the program's state back by calling ten layer resets in turn, none of which reports a
// result; a layer missing from this list would keep its old values.
void ResetAllState() {
    ResetBaseState();
    ResetNumericsState();
    ResetInterpreterState();
    ResetModelState();
    ResetRunState();
    ResetTreeState();
    ResetLikelihoodState();
    ResetMovesState();
    ResetSummaryState();
    ResetMcmcState();
}

}  // namespace qv

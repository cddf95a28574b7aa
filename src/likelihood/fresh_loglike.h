// The log likelihood of a chain computed from nothing, beside the
// incremental value the chain loop keeps, for the likelihood self-check.
#pragma once

#include "include/qv_types.h"

namespace qv {

// The log likelihood of chain `chain`'s current state, with nothing taken
// from earlier evaluations: every eigen system, every transition
// probability, every conditional likelihood and node scaler of every tree
// and the tree scalers (from zero) are rebuilt, and every division is
// evaluated. The work is done in the chain's spare slot, as a proposal
// would do it: the current trees, values and scalers are copied there, the
// spare slot is made current, and the chain is put back on its own slot at
// the end. The current slot keeps its values, trees, storage copies, cached
// log likelihoods and eigen-system copies; only the update flags of its
// nodes are cleared, as the next proposal's copy clears them anyway.
// Consumes no random numbers. 0.0 when the run ignores the data; minus
// infinity when the state is impossible (as LogLike).
QvlFlt RecomputedLogLike(int chain);

}  // namespace qv

// The log prior of a chain's state: the sum of one term per parameter of the
// run, each with the prior settings of the parameter's reference division
// (the first it applies to).
#pragma once

#include "include/qv_types.h"

namespace qv {

// The log prior of local chain `chain` in its current state slot, written to
// *lnPrior (0 with no parameters). NO_ERROR, or ERROR after a message when a
// term cannot be computed (a tree prior that fails, a branch-length
// parameter without its tree); *lnPrior is then not written, so that the
// caller never goes on with a partial sum.
int LogPrior(int chain, QvlFlt* lnPrior);

}  // namespace qv

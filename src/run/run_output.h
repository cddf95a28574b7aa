// The output of a run: the run stamp that identifies every file of a run.
#pragma once

#include "run/state.h"

#include <string>

namespace qv {

// Draws a new stamp from runIDSeed and prints "MCMC stamp = ...".
void GetStamp();

}  // namespace qv

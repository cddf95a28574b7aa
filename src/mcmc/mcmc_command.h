// The mcmc and mcmcp commands: the state of their parameter handler and the
// steps they share. The handlers themselves are in interpreter/handlers.h.
#pragma once

#include "mcmc/state.h"

namespace qv {

// Smallest and largest seed: the generator returns 1.0 for ever from 0 and
// from 2147483647.
inline constexpr int MIN_SEED = 1;
inline constexpr int MAX_SEED = 2147483646;

// Runs and chains per run that mcmcp and mcmc accept.
inline constexpr int MAX_RUNS = 120;
inline constexpr int MAX_CHAINS_PER_RUN = 256;

// NO_ERROR, or ERROR after a message when user heats were given and the
// first is not 1.0.
int CheckTemperature();

// Copies the number of runs to sumt and sump and, after a change of
// Filename or Nruns, derives the default file names of sumt, sump, plot and
// comparetree from the output stem (with a message).
void SetSummaryFileNames();

}  // namespace qv

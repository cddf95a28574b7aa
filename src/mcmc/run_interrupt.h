// Interrupting a run with the interrupt key.
#pragma once

#include "mcmc/state.h"

#include <csignal>

namespace qv {

// The SIGINT handler of a run: raises confirmAbortRun, nothing else.
void CatchInterrupt(int sig);

}  // namespace qv

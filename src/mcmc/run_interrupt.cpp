// The interrupt handler of a run.
#include "mcmc/run_interrupt.h"

#include <csignal>

namespace qv {

void CatchInterrupt(int sig) {
    if (sig == SIGINT) confirmAbortRun = 1;
}

}  // namespace qv

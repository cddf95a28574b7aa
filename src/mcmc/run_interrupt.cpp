// The interrupt handler of a run.
#include "mcmc/run_interrupt.h"

#include <csignal>

namespace qv {

volatile std::sig_atomic_t confirmAbortRun = 0;

void CatchInterrupt(int sig) {
    if (sig == SIGINT) confirmAbortRun = 1;
}

}  // namespace qv

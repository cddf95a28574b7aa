// Interrupting a run with the interrupt key.
#pragma once

#include <csignal>

namespace qv {

// 1 after an interrupt arrived during a run; the chain loop then asks
// whether to stop.
extern volatile std::sig_atomic_t confirmAbortRun;

// The SIGINT handler of a run: raises confirmAbortRun, nothing else.
void CatchInterrupt(int sig);

}  // namespace qv

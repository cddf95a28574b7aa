// Termination signals (SIGTERM, SIGHUP) during a run. The handler only
// records the signal; the chain loop sees it at the start of a generation
// and stops the run as after a confirmed interrupt, so the sample files are
// closed whole, and the command loop then ends the program with status 1.
// Outside a run the signals keep the action they had before it.
#pragma once

#include "base/state.h"

#include <csignal>

namespace qv {

// The handler of SIGTERM and SIGHUP during a run: records the signal.
void CatchTermination(int sig);

// Installs CatchTermination for SIGTERM and SIGHUP and keeps the actions it
// replaces; a second call keeps the first kept actions.
void InstallTerminationHandlers();
// Puts the kept actions back; nothing when none are kept.
void RestoreTerminationHandlers();

inline bool TerminationRequested() { return terminationSignal != 0; }
// "SIGTERM" or "SIGHUP" after one of them arrived, else "".
const char* TerminationSignalName();

// The signal set of the termination signals (for waits that must end when
// one arrives).
void TerminationSignals(sigset_t* set);

}  // namespace qv

// The questions a run asks on the console: whether to stop after the
// interrupt key, and whether to go on when the generations are used up;
// and the interrupt handler that leads to the first.
#pragma once

namespace qv {

// Installs CatchInterrupt as the SIGINT handler and keeps the handler it
// replaces. While one is kept (after an aborted or failed run the run's
// handler stays installed), a second call keeps the first: the handler of
// before the runs.
void InstallInterruptHandler();
// Puts the kept handler back (after a completed run); nothing when none is
// kept.
void RestoreInterruptHandler();

// "Control C detected": asks whether to stop the run. 1 stop, 0 continue
// (then confirmAbortRun is cleared and the handler installed again).
int RequestAbortRun();
// "Continue with analysis?": the number of generations to add, 0 for none.
int ExtendChainQuery();

}  // namespace qv

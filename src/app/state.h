// The program's state as a whole: every layer keeps its mutable globals in
// its own state file (src/<layer>/state.h) with a reset beside them.
#pragma once

namespace qv {

// Every layer's globals back at their initial values, lowest layer first:
// the state of a program that has just started, before its start-up
// (SetUpParms, the seeds, InitializeQuorvel). Blocks the globals hold must
// have been released first (the test reset does so through the program's
// own release functions).
void ResetAllState();

}  // namespace qv

// Release of everything a run built.
#pragma once

namespace qv {

// Frees, in a fixed order, every block of a run whose slot in memAllocs is
// set, and clears the slots. Safe at any stage of a partial build and any
// number of times.
void FreeChainMemory();

}  // namespace qv

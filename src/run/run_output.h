// The output of a run: the run stamp that identifies every file of a run.
#pragma once

#include <string>

namespace qv {

// Ten decimal digits drawn at the start of every mcmc; empty before the
// first run.
extern std::string stamp;

// Draws a new stamp from runIDSeed and prints "MCMC stamp = ...".
void GetStamp();

}  // namespace qv

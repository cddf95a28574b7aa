// The run records of the divisions (one ModelSettings per division of the
// current partition) and the functions that derive them.
#pragma once

#include "include/model_settings.h"
#include "include/param.h"
#include "run/state.h"

#include <string>

namespace qv {

// Resets every record (update flags, parsimony lengths, parameter pointers,
// function slots, report flags), sets the state slot of every local chain to
// 0 and derives the model fields of each division from its model record.
// The ranges set by the compression steps are kept. NO_ERROR, or ERROR
// after "Uncertain amino acid model" for an unknown fixed model.
int SetModelInfo();

// The suffix that names the divisions of a parameter in its column names:
// empty with one division, "{all}" when it applies to all divisions, else
// the list of its divisions from 1, as "{1,3}". Returns 1 when the suffix is
// not empty, 0 when it is.
int FillRelPartsString(const Param* param, std::string& suffix);

// E(k) = k (k^2 + 2): the reals of one eigen system of k states.
int EigenSystemSize(int k);

// 1 when the standard division's state frequencies are fixed as equal (the
// symmetric Dirichlet hyperparameter fixed at infinity).
bool HasEqualStdFreqs(int division);

}  // namespace qv

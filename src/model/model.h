// Model specification: the model record of every division, the link tables
// that say which divisions may share a parameter of each kind, and the
// tables that record the divisions chosen by a command and the parameters
// each division uses.
#pragma once

#include "include/model_params.h"
#include "include/qv_types.h"
#include "model/state.h"

#include <type_traits>

namespace qv {

static_assert(std::is_trivially_copyable_v<ModelParams>, "model records are copied by value");

// Writes the defaults into all records: dataType -1, every lset, prset and
// report setting at its default and the codon tables of the universal code.
// nStates is left as it is.
void SetModelDefaults();

// Number of model states of a division (0-based) from its dataType,
// nucModel and geneticCode; -1 for a division without a state model, a
// codon model of an unknown code, or an index outside the records.
int NumStates(int division);

// Number of divisions among the first numCurrentDivisions whose flag in
// activeParts is 1.
int NumActiveParts();

// Puts every division into the default group of every kind (all linked)
// and restarts the group numbers. Always NO_ERROR.
int InitializeLinks();

}  // namespace qv

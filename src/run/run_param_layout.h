// The part of a run parameter that follows from its kind and the prior
// settings of its reference division: the parameter id, the numbers of
// values and sub-values, whether it is printed and its column names.
#pragma once

#include "include/model_params.h"
#include "include/param.h"

#include <string>

namespace qv {

// The id of a parameter of a kind whose id follows from the reference
// division's priors alone (every kind except the topology, the branch
// lengths and the state frequencies of standard data); 0 for a prior form
// outside the known ones.
int SimpleParamId(const Param& param, const ModelParams& ref);

// Fills nValues, nSubValues, printParam and paramName of a parameter whose
// kind and id are set. suffix is appended to every column name (not to the
// rate multipliers). The state frequencies of standard data get their value
// count, name and printParam here; their sub-values are laid out apart.
void FillParamLayout(Param& param, const ModelParams& ref, const std::string& suffix);

// Appends a column name to a parameter's list (tab-separated).
void AddColumnName(Param& param, const std::string& name);

}  // namespace qv

// The second and third sections of the model summary, read from
// activeParams and the model records.
#pragma once

namespace qv {

// One row per parameter kind in use, one column per division.
void PrintActiveParamsTable();

// One entry per parameter: its kind, its prior and the divisions sharing it.
void PrintParameterList();

}  // namespace qv

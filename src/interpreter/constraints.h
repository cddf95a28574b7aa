// Topology constraints (named groups of taxa that must form a clade) and
// age calibrations of taxa and of constrained nodes.
#pragma once

#include "include/records.h"
#include "interpreter/state.h"

#include <string>

namespace qv {

// Lower and upper bounds (exclusive) of the rate of an offset-exponential
// calibration; the lower bound is 1e-6 as a single-precision value.
inline constexpr double CALIBRATION_MIN_LAMBDA = static_cast<double>(1e-6f);
inline constexpr double CALIBRATION_MAX_LAMBDA = 100000.0;

}  // namespace qv

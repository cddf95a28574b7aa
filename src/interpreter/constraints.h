// Topology constraints (named groups of taxa that must form a clade) and
// age calibrations of taxa and of constrained nodes.
#pragma once

#include "include/records.h"

#include <string>

namespace qv {

// State of the constraint command being read: foundExp is 1 inside the
// "Exp(...)" of the probability; a "-" there sets isNegative (matrix_read.h,
// the flag the matrix reader uses for the sign of a continuous value).
extern int foundExp;

// State of the calibrate command being read.
extern Calibration* calibrationPtr;  // the record being set
extern std::string nodeName;         // the taxon or constraint, for the messages
extern int isTaxon;                  // 1 when a taxon is calibrated, 0 for a constraint node

// Lower and upper bounds (exclusive) of the rate of an offset-exponential
// calibration; the lower bound is 1e-6 as a single-precision value.
inline constexpr double CALIBRATION_MIN_LAMBDA = static_cast<double>(1e-6f);
inline constexpr double CALIBRATION_MAX_LAMBDA = 100000.0;

}  // namespace qv

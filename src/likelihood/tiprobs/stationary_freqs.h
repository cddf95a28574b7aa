// The stationary frequencies of a division's model for one chain in its
// current slot: the frequencies of the root likelihood, and the equilibrium
// of every rate matrix built for the division.
#pragma once

#include "include/model_settings.h"
#include "include/qv_types.h"

#include <vector>

namespace qv {

// The numModelStates frequencies of the division: its state frequencies
// (equal ones without a frequency parameter), split over the "on" and "off"
// classes by the switching rates under the covarion model (GenStateFreqs).
std::vector<QvlFlt> StationaryFreqsOf(const ModelSettings& m, int chain);

}  // namespace qv

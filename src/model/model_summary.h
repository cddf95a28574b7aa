// The model summary of the current partition: the settings of each division,
// the table of active parameters and the list of parameters.
#pragma once

namespace qv {

// Decides which parameters exist (SetUpModel) and prints the summary.
// Returns NO_ERROR, or ERROR when the parameters could not be set up.
int CheckModel();

// Prints the settings block of one division (0-based).
void PrintDivisionSettings(int division);

}  // namespace qv

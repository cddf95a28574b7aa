// The frequencies that the amino-acid model parameter of a mixed model
// brings to the divisions it applies to.
#pragma once

#include "include/param.h"

namespace qv {

// Writes the equilibrium frequencies of model m of the mixture into the row
// of (chain, slot) of the state-frequency parameter of every division of the
// amino-acid model parameter. Divisions that share the model need not share
// their frequencies (unlinked state frequencies): each parameter of them gets
// the frequencies.
void SetAaMixtureFrequencies(const Param* aaModel, int chain, int slot, int m);

}  // namespace qv

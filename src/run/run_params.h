// The parameters of a run: the list built from the table of active
// parameters, and the rows of their values.
#pragma once

#include "include/param.h"
#include "run/state.h"

#include <vector>

namespace qv {

// Builds params and relevantParts from activeParams (after SetModelInfo, which
// it runs first), with ids, value counts and column names, and points every
// division's ModelSettings at its parameters. NO_ERROR or ERROR after a
// message.
int SetChainParams();

// The values and sub-values of a parameter for a chain in a state slot.
QvlFlt* GetParamVals(const Param* param, int chain, int slot);
QvlFlt* GetParamSubVals(const Param* param, int chain, int slot);

// The sizes of the blocks of equal frequencies of a standard-data parameter
// with equal state frequencies: unordered sizes 2 ... 10, then ordered sizes
// 3 ... 6, each when some division of the parameter needs it.
std::vector<int> EqualFreqBlocks(const Param* param);

}  // namespace qv

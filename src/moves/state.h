// Moves state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetMovesState() puts them all back.
#pragma once

#include "include/param.h"
#include "include/qv_types.h"
#include "include/tree.h"

#include <cstdint>

namespace qv {

// move_list
extern int numMoves;
// Set by a proposal to have the chain loop reject it without a likelihood;
// the chain loop clears it before every proposal.
extern int abortMove;

// move_types
extern int numMoveTypes;

// pars_tools
extern SafeLong* sprParsMatrix;
extern SafeLong* sprParsSets;
extern SafeLong** sprParsPtrSpace;
extern SafeLong*** sprParsPtr;
extern int sprParsMatrixRowSize;

// Every global above back at its initial value.
void ResetMovesState();

}  // namespace qv

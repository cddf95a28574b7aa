// Model state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetModelState() puts them all back.
#pragma once

#include "include/model_params.h"
#include "include/qv_types.h"

#include <type_traits>

namespace qv {

// model
// One record per division of the current partition; record 0 is the
// division that messages call partition 1.
extern ModelParams modelParams[MAX_NUM_DIVS];
// Link group of each parameter kind (row) and division (column). 0 is the
// default group; other values are handed out by link and unlink. Two
// divisions may share a parameter of kind k only if their cells in row k
// are equal.
extern int linkTable[NUM_LINKED][MAX_NUM_DIVS];
// The last link group number handed out; 0 after a reset, then only grows.
extern int linkNum;
// Marks of the link or unlink command being parsed: 1 when the command
// listed the division for the kind.
extern int tempLinkUnlink[NUM_LINKED][MAX_NUM_DIVS];
// The division list of the link or unlink clause being parsed.
extern int tempLinkUnlinkVec[MAX_NUM_DIVS];
// The number (from 1) of the parameter each division uses for each kind,
// or -1 when the kind does not apply to the division.
extern int activeParams[NUM_LINKED][MAX_NUM_DIVS];
// Divisions chosen by Applyto of lset, prset and report: 1 for a chosen
// division; all 0 means every division.
extern int activeParts[MAX_NUM_DIVS];

// Every global above back at its initial value.
void ResetModelState();

}  // namespace qv

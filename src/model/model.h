// Model specification: the model record of every division, the link tables
// that say which divisions may share a parameter of each kind, and the
// tables that record the divisions chosen by a command and the parameters
// each division uses.
#pragma once

#include "include/model_params.h"
#include "include/qv_types.h"

#include <type_traits>

namespace qv {

static_assert(std::is_trivially_copyable_v<ModelParams>,
              "model records are copied by value");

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

// Writes the defaults into all records: dataType -1, every lset, prset and
// report setting at its default and the codon tables of the universal code.
// nStates is left as it is.
void SetModelDefaults();

// Number of model states of a division (0-based) from its dataType,
// nucModel and geneticCode; -1 for a division without a state model, a
// codon model of an unknown code, or an index outside the records.
int NumStates(int division);

// Number of divisions among the first numCurrentDivisions whose flag in
// activeParts is 1.
int NumActiveParts();

// Puts every division into the default group of every kind (all linked)
// and restarts the group numbers. Always NO_ERROR.
int InitializeLinks();

}  // namespace qv

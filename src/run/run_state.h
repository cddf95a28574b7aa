// Globals of the run being built: the taxa that take part (the local taxa)
// and the chains with their current state slots.
#pragma once

#include "include/qv_types.h"
#include "include/records.h"

namespace qv {

// Number of taxa that are not deleted; local taxon i (from 0) is the i-th of
// them in matrix order.
extern int numLocalTaxa;
// Names of the local taxa as a name list: local taxon i is name i + 1.
extern char* localTaxonNames;
// Local taxon i points at the calibration record of its taxon.
extern Calibration** localTaxonCalibration;
// Index of the outgroup among the local taxa (0 when it is deleted).
extern int localOutGroup;

// Copies the name of local taxon `taxon` (from 0) into a node label of
// TREE_LABEL_LENGTH bytes, cut to fit. ERROR when the list has no such name.
int GetLocalTaxonLabel(int taxon, char* label);

// Runs x chains of the run.
extern int numLocalChains;
// Current state slot (0 or 1) of each chain; the other slot is its spare copy.
extern int state[MAX_CHAINS];

}  // namespace qv

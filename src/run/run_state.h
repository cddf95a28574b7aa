// Globals of the run being built: the taxa that take part (the local taxa)
// and the chains with their current state slots.
#pragma once

#include "include/qv_types.h"
#include "include/records.h"
#include "run/state.h"

namespace qv {

// Copies the name of local taxon `taxon` (from 0) into a node label of
// TREE_LABEL_LENGTH bytes, cut to fit. ERROR when the list has no such name.
int GetLocalTaxonLabel(int taxon, char* label);

}  // namespace qv

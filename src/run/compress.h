// The data of a run: the taxa and characters that take part, and the
// compressed matrix in which the identical site patterns of each division are
// merged into one compressed character with a weight.
//
// Layout: the columns of a division are contiguous and the divisions follow
// each other in order; a compressed character takes nCharsPerSite columns (1,
// 2 for doublets, 3 for codons). Row i of compMatrix belongs to local taxon i.
#pragma once

#include "include/qv_types.h"
#include "run/state.h"

namespace qv {

// The division (from 0) of character c in the current partition, or -1.
int DivisionOfChar(int c);

// Counts the taxa that are not deleted and fills localTaxonNames,
// localTaxonCalibration and localOutGroup. Returns the count, or 0 after a
// failure (with a message).
int NumNonExcludedTaxa();
// The number of characters that are not excluded.
int NumNonExcludedChar();
// Builds the compressed matrix, its weights and the maps between characters
// and columns, and the division ranges of modelSettings. NO_ERROR or ERROR
// after a message.
int CompressData();

}  // namespace qv

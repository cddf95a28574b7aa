// Reading the matrix of a data block: taxon names and states, token by
// token, into the storage of interpreter/data.h. The handlers DoMatrix and
// DoMatrixParm are declared in interpreter/handlers.h.
#pragma once

#include "interpreter/matrix_state.h"  // taxonCount

namespace qv {

// State of the matrix being read (besides isFirstMatrixRead of the parser,
// foundNewLine of the file reader and matrixHasPoly, isInAmbig, isInPoly of
// the data state).
extern int isFirstInterleavedBlock;  // 1 in the first block: names are added
extern int isNegative;               // a "-" came before a continuous value
extern unsigned int theAmbigChar;    // the states of the open "(" or "{" set

// Longest taxon name the matrix accepts: longer names could not be found
// again in the name list (CheckString), neither by a later block of an
// interleaved matrix nor by the commands that name taxa.
inline constexpr int MAX_TAXON_NAME_LENGTH = 97;

}  // namespace qv

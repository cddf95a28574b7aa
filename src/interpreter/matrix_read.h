// Reading the matrix of a data block: taxon names and states, token by
// token, into the storage of interpreter/data.h. The handlers DoMatrix and
// DoMatrixParm are declared in interpreter/handlers.h.
#pragma once

#include "interpreter/matrix_state.h"  // taxonCount
#include "interpreter/state.h"

namespace qv {

// Longest taxon name the matrix accepts: longer names could not be found
// again in the name list (CheckString), neither by a later block of an
// interleaved matrix nor by the commands that name taxa.
inline constexpr int MAX_TAXON_NAME_LENGTH = 97;

}  // namespace qv

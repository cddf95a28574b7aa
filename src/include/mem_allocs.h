// Slots of the allocation-flag table memAllocs: one fixed slot per kind of
// long-lived block. A slot is 1 exactly while its block is held.
#pragma once

#include "include/qv_types.h"

namespace qv {

extern int memAllocs[NUM_ALLOCS];

// Data arrays of the interpreter.
inline constexpr int ALLOC_MATRIX = 0;
inline constexpr int ALLOC_CHARINFO = 2;
inline constexpr int ALLOC_CHARSETNAMES = 3;
inline constexpr int ALLOC_TAXANAMES = 4;
inline constexpr int ALLOC_TMPSET = 5;
inline constexpr int ALLOC_PARTITIONNAMES = 6;
inline constexpr int ALLOC_TAXAINFO = 7;
inline constexpr int ALLOC_TAXASETNAMES = 8;
inline constexpr int ALLOC_CONSTRAINTNAMES = 9;
inline constexpr int ALLOC_USERTREE = 10;
inline constexpr int ALLOC_TRANSFROM = 23;
inline constexpr int ALLOC_TRANSTO = 24;

// Other subsystems add their slots here, under the numbers their records use.

}  // namespace qv

// The data of the system: the matrix, the per-taxon and per-character
// records, the name lists, the scratch set and the counters that tell what
// has been defined.
#pragma once

#include "include/qv_types.h"
#include "include/records.h"
#include "interpreter/char_columns.h"
#include "interpreter/state.h"

namespace qv {

inline constexpr int TAXON_NAME_ROOM = 100;
inline constexpr int CHARSET_NAMES_SIZE = 15000;
inline constexpr int SMALL_NAMES_SIZE = 3000;

int AllocMatrix();
int FreeMatrix();
int AddToSet(int i, int j, int k, int id);
void PrintYesNo(int yn, char* s);

}  // namespace qv

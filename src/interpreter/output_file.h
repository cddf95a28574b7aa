// Opening an output file that may already exist.
#pragma once

#include <cstdio>

namespace qv {

// Opens name for writing. A new file is created silently; an existing one is
// overwritten or appended to, as the nowarnings and autooverwrite settings
// say or, with warnings on, as the user answers. Returns nullptr after the
// opener's "Could not open file" message.
FILE* OpenNewQVPrintFile(const char* name);

}  // namespace qv

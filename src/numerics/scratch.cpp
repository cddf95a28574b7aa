// The fatal exit of the numerical routines.
#include "numerics/scratch.h"

#include "base/print.h"
#include "base/settings.h"

#include <cstdlib>

namespace qv {

void EndProgramAfterMessage(const char* text) {
    QuorvelPrint("%s   %s", spacer, text);
    std::exit(1);
}

}  // namespace qv

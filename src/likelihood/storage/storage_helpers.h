// Small helpers of the functions that build the likelihood storage of a run.
#pragma once

#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"

namespace qv {

// The four lines that report a failed allocation of a chain's storage;
// `what` names it ("conditional likelihoods", ...).
inline void PrintChainOutOfMemory(const char* what) {
    QuorvelPrint("%s   The program ran out of memory while trying to allocate\n", spacer);
    QuorvelPrint("%s   the %s for the chain. Please try\n", spacer, what);
    QuorvelPrint("%s   allocating more memory to the program, or running the\n", spacer);
    QuorvelPrint("%s   data on a computer with more memory.\n", spacer);
}

}  // namespace qv

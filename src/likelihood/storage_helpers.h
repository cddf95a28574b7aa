// Small helpers of the functions that build the likelihood storage of a run.
#pragma once

#include "base/print.h"
#include "base/settings.h"

#include <cstdlib>

namespace qv {

// A zero-filled block of count elements (at least one, so that an empty
// block is not mistaken for a failed allocation); null when memory is out.
template <typename T>
T* ZeroedBlock(std::size_t count) {
    return static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
}

// The four lines that report a failed allocation of a chain's storage;
// `what` names it ("conditional likelihoods", ...).
inline void PrintChainOutOfMemory(const char* what) {
    QuorvelPrint("%s   The program ran out of memory while trying to allocate\n", spacer);
    QuorvelPrint("%s   the %s for the chain. Please try\n", spacer, what);
    QuorvelPrint("%s   allocating more memory to the program, or running the\n", spacer);
    QuorvelPrint("%s   data on a computer with more memory.\n", spacer);
}

}  // namespace qv

// qv-bench kernel, the n-state part: conditional-likelihood updates per
// second of the general kernels (amino acids, codons, ...) of every
// instruction set this processor supports.
#pragma once

#include <vector>

namespace bench {

// Prints one table row per kernel variant, state count, category count and
// data size; each cell is timed for about `seconds`. Returns the exit status.
int RunGenKernelMode(const std::vector<int>& stateCounts, double seconds);

}  // namespace bench

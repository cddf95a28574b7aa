// qv-bench kernel, the binary part: conditional-likelihood updates per
// second of the restriction-site kernels of every instruction set this
// processor supports.
#pragma once

namespace bench {

// Prints one table row per kernel variant, category count and data size, in
// the layout of the n-state table; each cell is timed for about `seconds`.
// Returns the exit status.
int RunBinKernelMode(double seconds);

}  // namespace bench

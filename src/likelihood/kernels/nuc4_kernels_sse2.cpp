// The four-state kernels on 128-bit SSE2 vectors: one rate category of one
// character per vector. Compiled with -msse2.
#include "likelihood/kernels/nuc4_kernels_impl.h"
#include "likelihood/kernels/vector_ops_sse2.h"

namespace qv {
const Nuc4KernelTable* Nuc4KernelsSse2() { return VariantTable<Nuc4KernelTable, Nuc4Kernels, Sse2Ops>(); }
}  // namespace qv

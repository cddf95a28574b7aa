// The n-state kernels on 128-bit SSE2 vectors (four states per vector),
// part of every x86-64 processor. Compiled with -msse2.
#include "likelihood/kernels/gen_kernels_impl.h"
#include "likelihood/kernels/vector_ops_sse2.h"

namespace qv {
const GenKernelTable* GenKernelsSse2() { return VariantTable<GenKernelTable, GenKernels, Sse2Ops>(); }
}  // namespace qv

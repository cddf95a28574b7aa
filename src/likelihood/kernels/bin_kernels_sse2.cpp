// The binary kernels on 128-bit SSE2 vectors (two pairs of states per
// vector), part of every x86-64 processor. Compiled with -msse2.
#include "likelihood/kernels/bin_kernels_impl.h"
#include "likelihood/kernels/vector_ops_sse2.h"

namespace qv {
const BinKernelTable* BinKernelsSse2() { return VariantTable<BinKernelTable, BinVectorKernels, Sse2Ops>(); }
}  // namespace qv

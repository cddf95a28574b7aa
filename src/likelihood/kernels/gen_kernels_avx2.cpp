// The n-state kernels on 256-bit AVX2 vectors with fused multiply-add
// (eight states per vector). Compiled with -mavx2 -mfma; reached only after
// the kernel registry has asked the processor (kernel_dispatch.cpp).
#include "likelihood/kernels/gen_kernels_impl.h"
#include "likelihood/kernels/vector_ops_avx2.h"

namespace qv {
const GenKernelTable* GenKernelsAvx2() { return VariantTable<GenKernelTable, GenKernels, Avx2Ops>(); }
}  // namespace qv

// The binary kernels on 256-bit AVX2 vectors with fused multiply-add (four
// pairs of states per vector). Compiled with -mavx2 -mfma; reached only
// after the kernel registry has asked the processor (kernel_dispatch.cpp).
#include "likelihood/kernels/bin_kernels_impl.h"
#include "likelihood/kernels/vector_ops_avx2.h"

namespace qv {
const BinKernelTable* BinKernelsAvx2() { return VariantTable<BinKernelTable, BinVectorKernels, Avx2Ops>(); }
}  // namespace qv

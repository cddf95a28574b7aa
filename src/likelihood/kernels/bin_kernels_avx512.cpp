// The binary kernels on 512-bit AVX-512 vectors with fused multiply-add
// (eight pairs of states per vector). Compiled with -mavx512f -mavx512vl
// -mfma; reached only after the kernel registry has asked the processor
// (kernel_dispatch.cpp).
#include "likelihood/kernels/bin_kernels_impl.h"
#include "likelihood/kernels/vector_ops_avx512.h"

namespace qv {
const BinKernelTable* BinKernelsAvx512() { return VariantTable<BinKernelTable, BinVectorKernels, Avx512Ops>(); }
}  // namespace qv

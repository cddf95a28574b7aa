// The n-state kernels with AVX-512: 512-bit vectors (sixteen states per
// vector) for larger state counts, and for up to 24 states 256-bit vectors
// with the 32 registers of AVX-512VL (vector_ops_avx512.h). Compiled with
// -mavx512f -mavx512vl -mfma; reached only after the kernel registry has
// asked the processor (kernel_dispatch.cpp); nothing in it runs at start-up.
#include "likelihood/kernels/gen_kernels_impl.h"
#include "likelihood/kernels/vector_ops_avx512.h"

namespace qv {
const GenKernelTable* GenKernelsAvx512() { return VariantTable<GenKernelTable, GenKernels, Avx512Ops>(); }
}  // namespace qv

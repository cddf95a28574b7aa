// The four-state kernels on 256-bit AVX2 vectors with fused multiply-add:
// two groups of four states per vector. Compiled with -mavx2 -mfma.
#include "likelihood/kernels/nuc4_kernels_impl.h"
#include "likelihood/kernels/vector_ops_avx2.h"

namespace qv {
const Nuc4KernelTable* Nuc4KernelsAvx2() { return VariantTable<Nuc4KernelTable, Nuc4Kernels, Avx2Ops>(); }
}  // namespace qv

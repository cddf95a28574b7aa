// The four-state kernels on 512-bit AVX-512 vectors: four groups of four
// states per vector, so one character with four rate categories fills one
// vector. Compiled with -mavx512f -mavx512vl -mfma (as every AVX-512 file).
#include "likelihood/kernels/nuc4_kernels_impl.h"
#include "likelihood/kernels/vector_ops_avx512.h"

namespace qv {
const Nuc4KernelTable* Nuc4KernelsAvx512() { return VariantTable<Nuc4KernelTable, Nuc4Kernels, Avx512Ops>(); }
}  // namespace qv

// The portable binary kernels: the explicit two-term products of each state,
// pair by pair, for any processor. They are also the reference the vector
// kernels are checked against.
#include "likelihood/kernels/bin_kernels_impl.h"
#include "likelihood/kernels/vector_ops_generic.h"

namespace qv {
const BinKernelTable* BinKernelsGeneric() { return VariantTable<BinKernelTable, BinPlainKernels, GenericOps>(); }
}  // namespace qv

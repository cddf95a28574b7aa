// The portable four-state kernels: plain C++ on groups of four floats, for
// any processor. They are also the reference the vector kernels are checked
// against.
#include "likelihood/nuc4_kernels_impl.h"
#include "likelihood/vector_ops_generic.h"

namespace qv {

const Nuc4KernelTable* Nuc4KernelsGeneric() { return VariantTable<Nuc4KernelTable, Nuc4Kernels, GenericOps>(); }

void Nuc4RemoveNodeScalers(CLFlt* treeScaler, const CLFlt* oldScaler, int numChars) {
    for (int x = 0; x < numChars; ++x) treeScaler[x] -= oldScaler[x];
}

void Nuc4AddNodeScalers(CLFlt* treeScaler, const CLFlt* nodeScaler, int numChars) {
    for (int x = 0; x < numChars; ++x) treeScaler[x] += nodeScaler[x];
}

}  // namespace qv

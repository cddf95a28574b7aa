// The portable four-state kernels: plain C++ on groups of four floats, for
// any processor. They are also the reference the vector kernels are checked
// against.
#include "likelihood/kernels/nuc4_kernels_impl.h"
#include "likelihood/kernels/vector_ops_generic.h"

#include <cstring>

namespace qv {

const Nuc4KernelTable* Nuc4KernelsGeneric() { return VariantTable<Nuc4KernelTable, Nuc4Kernels, GenericOps>(); }

// Four at a time in the compiler's vectors; each difference is that of
// one float subtraction.
void Nuc4RemoveNodeScalers(CLFlt* treeScaler, const CLFlt* oldScaler, int numChars) {
    using F = FloatLanes<4>::F;
    int x = 0;
    for (; x + 4 <= numChars; x += 4) {
        F t, o;
        std::memcpy(&t, treeScaler + x, sizeof t);
        std::memcpy(&o, oldScaler + x, sizeof o);
        t -= o;
        std::memcpy(treeScaler + x, &t, sizeof t);
    }
    for (; x < numChars; ++x) treeScaler[x] -= oldScaler[x];
}

}  // namespace qv

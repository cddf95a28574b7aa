// The tables of the four-state, n-state and binary kernels by instruction-set
// variant, and the choice of the kernels in use (likelihood/state.h) through
// the kernel registry (base/kernel_registry.h).
#include "base/kernel_registry.h"
#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/nuc4_kernels.h"

namespace qv {

namespace {

// Each family lists functions that return a variant's table, not the tables themselves, from the
// portable variant to the widest; a function returns null when the build left its variant out. The
// wrappers below pass a request to their family, and the selecting ones also hand it the global
// table that callers go through.
constexpr KernelFamily<Nuc4KernelTable> kNuc4Family({Nuc4KernelsGeneric, Nuc4KernelsSse2, Nuc4KernelsAvx2,
                                                     Nuc4KernelsAvx512});
constexpr KernelFamily<GenKernelTable> kGenFamily({GenKernelsGeneric, GenKernelsSse2, GenKernelsAvx2,
                                                   GenKernelsAvx512});
constexpr KernelFamily<BinKernelTable> kBinFamily({BinKernelsGeneric, BinKernelsSse2, BinKernelsAvx2,
                                                   BinKernelsAvx512});

}  // namespace

// Returns the table by value and touches no global, so the result can initialise nuc4Kernels
// itself.
Nuc4KernelTable StartUpNuc4Kernels() { return kNuc4Family.StartUp(); }
const Nuc4KernelTable* FindNuc4Kernels(const char* name) { return kNuc4Family.Find(name); }
// Switches this family alone: running everything on "sse2" takes the Select call of all three
// families.
int SelectNuc4Kernels(const char* name) { return kNuc4Family.Select(name, &nuc4Kernels); }
int SelectNuc4KernelsFromEnvironment() { return kNuc4Family.SelectFromEnvironment(&nuc4Kernels); }

GenKernelTable StartUpGenKernels() { return kGenFamily.StartUp(); }
// A pure lookup: genKernels is not passed, so the kernels in use stay as they are.
const GenKernelTable* FindGenKernels(const char* name) { return kGenFamily.Find(name); }
int SelectGenKernels(const char* name) { return kGenFamily.Select(name, &genKernels); }
int SelectGenKernelsFromEnvironment() { return kGenFamily.SelectFromEnvironment(&genKernels); }

BinKernelTable StartUpBinKernels() { return kBinFamily.StartUp(); }
const BinKernelTable* FindBinKernels(const char* name) { return kBinFamily.Find(name); }
int SelectBinKernels(const char* name) { return kBinFamily.Select(name, &binKernels); }
// Changing QV_KERNEL after start-up has no effect on binKernels until this call.
int SelectBinKernelsFromEnvironment() { return kBinFamily.SelectFromEnvironment(&binKernels); }

}  // namespace qv

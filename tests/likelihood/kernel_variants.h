// The four-state, binary and n-state kernels of one instruction-set variant
// at a time, for tests of code that calls all three (the standard
// characters): each variant the processor runs, each family at its widest
// variant no wider than it, as QV_KERNEL chooses at start-up.
#pragma once

#include "base/kernel_registry.h"
#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/nuc4_kernels.h"

#include "support/kernel_choice.h"

namespace kernel_test {

// The kernels chosen as under QV_KERNEL=name while the object lives; the
// start-up choice after.
class ScopedKernels {
public:
    explicit ScopedKernels(const char* name) : env_(name) { SelectAll(); }
    ~ScopedKernels() {
        ScopedQvKernel::Set(nullptr);
        SelectAll();
    }
    ScopedKernels(const ScopedKernels&) = delete;
    ScopedKernels& operator=(const ScopedKernels&) = delete;

private:
    static void SelectAll() {
        qv::SelectNuc4KernelsFromEnvironment();
        qv::SelectBinKernelsFromEnvironment();
        qv::SelectGenKernelsFromEnvironment();
    }
    ScopedQvKernel env_;
};

// f(name) under the kernels of every variant this processor runs.
template <class F>
void ForEachKernelVariant(F f) {
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; v++) {
        if ((qv::ProbeCpu() & qv::KernelVariantBit(v)) == 0) continue;
        const char* name = qv::KernelVariantName(v);
        const ScopedKernels kernels(name);
        f(name);
    }
}

}  // namespace kernel_test

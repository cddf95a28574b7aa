// Choice of the n-state kernels. The variants carry the names of the
// four-state ones, and a variant is usable exactly when the four-state
// variant of the same name is: the processor check is made once, there.
#include "likelihood/gen_kernels.h"

#include "likelihood/nuc4_kernels.h"

#include <cstdlib>
#include <strings.h>

namespace qv {

namespace {

struct Variant {
    const char* name;
    const GenKernelTable* (*table)();
};

// From the plainest to the widest.
constexpr Variant kVariants[] = {
    {"generic", GenKernelsGeneric},
    {"sse2", GenKernelsSse2},
    {"avx2", GenKernelsAvx2},
    {"avx512", GenKernelsAvx512},
};
constexpr int kNumVariants = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);

// The processor is asked before the table is touched: the table of an
// instruction set lives in code compiled for it.
const GenKernelTable* Usable(const Variant& v) {
    if (FindNuc4Kernels(v.name) == nullptr) return nullptr;
    return v.table();
}

const GenKernelTable* Best() {
    for (int i = kNumVariants - 1; i > 0; --i)
        if (const GenKernelTable* t = Usable(kVariants[i])) return t;
    return GenKernelsGeneric();
}

const GenKernelTable* FromEnvironment(bool* forcedUsable) {
    const char* forced = std::getenv("QV_KERNEL");
    const bool given = forced != nullptr && forced[0] != '\0';
    const GenKernelTable* t = given ? FindGenKernels(forced) : nullptr;
    *forcedUsable = t != nullptr || !given;
    return t != nullptr ? t : Best();
}

GenKernelTable StartUpKernels() {
    bool forcedUsable = true;
    return *FromEnvironment(&forcedUsable);
}

}  // namespace

GenKernelTable genKernels = StartUpKernels();

const GenKernelTable* FindGenKernels(const char* name) {
    if (name == nullptr) return nullptr;
    for (const Variant& v : kVariants)
        if (strcasecmp(v.name, name) == 0) return Usable(v);
    return nullptr;
}

int SelectGenKernels(const char* name) {
    const GenKernelTable* t = name == nullptr || name[0] == '\0' ? Best() : FindGenKernels(name);
    if (t == nullptr) return ERROR;
    genKernels = *t;
    return NO_ERROR;
}

int SelectGenKernelsFromEnvironment() {
    bool forcedUsable = true;
    genKernels = *FromEnvironment(&forcedUsable);
    return forcedUsable ? NO_ERROR : ERROR;
}

int NumGenKernelVariants() { return kNumVariants; }

const char* GenKernelVariantName(int i) { return i >= 0 && i < kNumVariants ? kVariants[i].name : nullptr; }

}  // namespace qv

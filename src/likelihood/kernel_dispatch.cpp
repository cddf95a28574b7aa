// Choice of the four-state kernels: the widest instruction set that both the
// build and the processor support, made once at start-up, unless the
// environment variable QV_KERNEL names another one.
#include "likelihood/nuc4_kernels.h"

#include <cctype>
#include <cstdlib>

namespace qv {

namespace {

bool Always() { return true; }

#if defined(__x86_64__) || defined(__i386__)
bool CpuHasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
bool CpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
}
#else
bool CpuHasSse2() { return false; }
bool CpuHasAvx2() { return false; }
bool CpuHasAvx512() { return false; }
#endif

struct Variant {
    const char* name;
    const Nuc4KernelTable* (*table)();
    bool (*cpuSupports)();
};

// From the plainest to the widest.
constexpr Variant kVariants[] = {
    {"generic", Nuc4KernelsGeneric, Always},
    {"sse2", Nuc4KernelsSse2, CpuHasSse2},
    {"avx2", Nuc4KernelsAvx2, CpuHasAvx2},
    {"avx512", Nuc4KernelsAvx512, CpuHasAvx512},
};
constexpr int kNumVariants = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);

bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The processor is asked before the table is touched: the table of an
// instruction set lives in code compiled for it.
const Nuc4KernelTable* Usable(const Variant& v) { return v.cpuSupports() ? v.table() : nullptr; }

const Nuc4KernelTable* Best() {
    for (int i = kNumVariants - 1; i > 0; --i)
        if (const Nuc4KernelTable* t = Usable(kVariants[i])) return t;
    return Nuc4KernelsGeneric();
}

// The kernels named by QV_KERNEL when this processor can run them, else
// the best; *forcedUsable tells whether a name given was honoured.
const Nuc4KernelTable* FromEnvironment(bool* forcedUsable) {
    const char* forced = std::getenv("QV_KERNEL");
    const Nuc4KernelTable* t = forced != nullptr && forced[0] != '\0' ? FindNuc4Kernels(forced) : nullptr;
    *forcedUsable = t != nullptr || forced == nullptr || forced[0] == '\0';
    return t != nullptr ? t : Best();
}

Nuc4KernelTable StartUpKernels() {
    bool forcedUsable = true;
    return *FromEnvironment(&forcedUsable);
}

}  // namespace

Nuc4KernelTable nuc4Kernels = StartUpKernels();

const Nuc4KernelTable* FindNuc4Kernels(const char* name) {
    if (name == nullptr) return nullptr;
    for (const Variant& v : kVariants)
        if (SameName(v.name, name)) return Usable(v);
    return nullptr;
}

int SelectNuc4Kernels(const char* name) {
    const Nuc4KernelTable* t = name == nullptr || name[0] == '\0' ? Best() : FindNuc4Kernels(name);
    if (t == nullptr) return ERROR;
    nuc4Kernels = *t;
    return NO_ERROR;
}

int SelectNuc4KernelsFromEnvironment() {
    bool forcedUsable = true;
    nuc4Kernels = *FromEnvironment(&forcedUsable);
    return forcedUsable ? NO_ERROR : ERROR;
}

int NumNuc4KernelVariants() { return kNumVariants; }

const char* Nuc4KernelVariantName(int i) { return i >= 0 && i < kNumVariants ? kVariants[i].name : nullptr; }

}  // namespace qv

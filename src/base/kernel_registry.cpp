// The variants of the kernels, the processor probe, QV_KERNEL and the choice
// of a family's variant.
#include "base/kernel_registry.h"

#include <cctype>
#include <cstdlib>

namespace qv {

namespace {

constexpr const char* kNames[NUM_KERNEL_VARIANTS] = {"generic", "sse2", "avx2", "avx512"};

bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Each variant needs what its files are compiled for (src/CMakeLists.txt).
KernelVariantMask AskProcessor() {
    KernelVariantMask m = KernelVariantBit(KERNEL_GENERIC);
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool fma = __builtin_cpu_supports("fma");
    if (__builtin_cpu_supports("sse2")) m |= KernelVariantBit(KERNEL_SSE2);
    if (__builtin_cpu_supports("avx2") && fma) m |= KernelVariantBit(KERNEL_AVX2);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
        fma)
        m |= KernelVariantBit(KERNEL_AVX512);
#endif
    return m;
}

// The widest variant of the set (generic for an empty one).
int Widest(KernelVariantMask m) {
    for (int v = NUM_KERNEL_VARIANTS - 1; v > 0; --v)
        if ((m & KernelVariantBit(v)) != 0) return v;
    return KERNEL_GENERIC;
}

}  // namespace

const char* KernelVariantName(int v) { return v >= 0 && v < NUM_KERNEL_VARIANTS ? kNames[v] : nullptr; }

int KernelVariantByName(const char* name) {
    if (name == nullptr) return -1;
    for (int v = 0; v < NUM_KERNEL_VARIANTS; ++v)
        if (SameName(kNames[v], name)) return v;
    return -1;
}

KernelVariantMask ProbeCpu() {
    static const KernelVariantMask cpu = AskProcessor();
    return cpu;
}

KernelOverride ReadKernelOverride() {
    KernelOverride o;
    const char* text = std::getenv("QV_KERNEL");
    o.given = text != nullptr && text[0] != '\0';
    o.variant = o.given ? KernelVariantByName(text) : -1;
    return o;
}

const KernelOverride& StartUpKernelOverride() {
    static const KernelOverride o = ReadKernelOverride();
    return o;
}

int ChooseKernelVariant(KernelVariantMask family, KernelVariantMask cpu, const KernelOverride& o, bool* honoured) {
    const KernelVariantMask runs = family & cpu;
    const bool usable = o.given && o.variant >= 0 && (cpu & KernelVariantBit(o.variant)) != 0;
    if (honoured != nullptr) *honoured = !o.given || usable;
    if (!usable) return Widest(runs);
    // The variants no wider than the named one.
    return Widest(runs & (KernelVariantBit(o.variant + 1) - 1u));
}

}  // namespace qv

// The instruction-set variants of the numerical kernels and the one choice
// among them that every kernel family makes: the four-state, n-state and
// binary likelihood kernels and the c_ijk sums of the transition
// probabilities.
//
// Each family compiles some of the variants (a file named *_sse2.cpp,
// *_avx2.cpp or *_avx512.cpp is compiled for its instruction set) and keeps
// one table of functions per variant. The program runs the widest variant
// that the processor supports, unless the environment variable QV_KERNEL
// (generic, sse2, avx2, avx512; a test hook, read once at start-up) names
// one: then each family runs the widest variant it has that is no wider than
// the named one. A variant's table lives in code compiled for its
// instruction set, so the processor is asked before a table is touched.
#pragma once

#include "include/qv_types.h"

#include <array>
#include <cstddef>

namespace qv {

// From the plainest to the widest; a variant's number indexes the tables.
enum KernelVariant : int {
    KERNEL_GENERIC = 0,  // portable C++
    KERNEL_SSE2 = 1,     // 128-bit SSE2
    KERNEL_AVX2 = 2,     // 256-bit AVX2 with fused multiply-add
    KERNEL_AVX512 = 3,   // AVX-512 (F and VL) with fused multiply-add
};
inline constexpr int NUM_KERNEL_VARIANTS = 4;

// A set of variants: bit v for variant v.
using KernelVariantMask = unsigned;
constexpr KernelVariantMask KernelVariantBit(int v) { return 1u << v; }
inline constexpr KernelVariantMask ALL_KERNEL_VARIANTS = (1u << NUM_KERNEL_VARIANTS) - 1u;

// "generic", "sse2", "avx2", "avx512"; null for a number out of range.
const char* KernelVariantName(int v);
// The variant of a name, compared without regard to case; -1 for a null or
// unknown name.
int KernelVariantByName(const char* name);

// The variants this processor and this build can run (generic always), asked
// once.
KernelVariantMask ProbeCpu();

// What QV_KERNEL asks for: nothing (unset or empty), or a name, known
// (variant >= 0) or not (variant -1).
struct KernelOverride {
    bool given = false;
    int variant = -1;
};
// QV_KERNEL as it is now.
KernelOverride ReadKernelOverride();
// QV_KERNEL as it was at the first call: the choice made at start-up.
const KernelOverride& StartUpKernelOverride();

// The variant that a family with the variants `family` (generic among them)
// runs on a processor that runs `cpu`: the widest of the family the
// processor runs, no wider than the variant the override names when the
// processor runs that one. *honoured (when given) is false when the override
// names a variant that is unknown or that the processor cannot run; the
// override is then ignored.
int ChooseKernelVariant(KernelVariantMask family, KernelVariantMask cpu, const KernelOverride& o,
                        bool* honoured = nullptr);

// One family of kernels: for each variant a function that returns its table
// (null where the family has no such variant or the build did not compile
// it). Table is the family's struct of function pointers.
template <class Table>
class KernelFamily {
public:
    using Accessor = const Table* (*)();
    using Accessors = std::array<Accessor, NUM_KERNEL_VARIANTS>;

    constexpr explicit KernelFamily(const Accessors& tables) : tables_(tables) {}

    // The table of variant v when the family has it and the processor runs
    // it, else null.
    const Table* Variant(int v) const {
        if (v < 0 || v >= NUM_KERNEL_VARIANTS || (ProbeCpu() & KernelVariantBit(v)) == 0) return nullptr;
        return tables_[static_cast<std::size_t>(v)] != nullptr ? tables_[static_cast<std::size_t>(v)]() : nullptr;
    }
    // The named table ("generic", "sse2", "avx2", "avx512", any case) when
    // the family has it and the processor runs it, else null.
    const Table* Find(const char* name) const { return Variant(KernelVariantByName(name)); }
    // The variants of the family that this processor runs.
    KernelVariantMask Usable() const {
        KernelVariantMask m = 0;
        for (int v = 0; v < NUM_KERNEL_VARIANTS; ++v)
            if (Variant(v) != nullptr) m |= KernelVariantBit(v);
        return m;
    }
    // The table chosen under override o (see ChooseKernelVariant).
    const Table* Choose(const KernelOverride& o, bool* honoured = nullptr) const {
        return Variant(ChooseKernelVariant(Usable(), ProbeCpu(), o, honoured));
    }
    // The table of the start-up choice.
    Table StartUp() const { return *Choose(StartUpKernelOverride()); }
    // *inUse = the named table, or the widest for a null or empty name.
    // ERROR, leaving *inUse as it is, when the name is unknown or the family
    // cannot run it here.
    int Select(const char* name, Table* inUse) const {
        const Table* t = name == nullptr || name[0] == '\0' ? Choose(KernelOverride{}) : Find(name);
        if (t == nullptr) return ERROR;
        *inUse = *t;
        return NO_ERROR;
    }
    // *inUse = the choice under QV_KERNEL as it is now; ERROR when QV_KERNEL
    // names a variant that cannot be used here (the widest is chosen).
    int SelectFromEnvironment(Table* inUse) const {
        bool honoured = true;
        *inUse = *Choose(ReadKernelOverride(), &honoured);
        return honoured ? NO_ERROR : ERROR;
    }

private:
    Accessors tables_;
};

}  // namespace qv

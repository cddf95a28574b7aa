// The kernel registry: variant names, QV_KERNEL, the choice of a family's
// variant for any processor, and a family of tables chosen through it.
#include "base/kernel_registry.h"

#include "support/kernel_choice.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using qv::KERNEL_AVX2;
using qv::KERNEL_AVX512;
using qv::KERNEL_GENERIC;
using qv::KERNEL_SSE2;
using qv::KernelOverride;
using qv::KernelVariantMask;

// Checks how a kernel variant is named, requested and chosen, first on plain masks and then
// through a small family of tables. Bits builds a mask with one bit per variant, so that the
// choice can be tested for processors other than the one running the test. The request read from
// QV_KERNEL becomes a KernelOverride, which ChooseKernelVariant weighs against the family's mask
// and the processor's. The family at the end goes through the same choice, with familyInUse as the
// table that its selections replace.
constexpr KernelVariantMask Bits(std::initializer_list<int> variants) {
    KernelVariantMask m = 0;
    for (int v : variants) m |= qv::KernelVariantBit(v);
    return m;
}

TEST(KernelRegistry, NamesAndNumbers) {
    const char* const names[] = {"generic", "sse2", "avx2", "avx512"};
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; v++) {
        EXPECT_STREQ(qv::KernelVariantName(v), names[v]);
        EXPECT_EQ(qv::KernelVariantByName(names[v]), v);
        // Lookup ignores case, so "AVX2" finds the same number as "avx2".
        EXPECT_EQ(qv::KernelVariantByName(kernel_test::Upper(names[v]).c_str()), v);
    }
    // The valid numbers run from 0 to NUM_KERNEL_VARIANTS - 1; the values just outside give null
    // instead of a name.
    EXPECT_EQ(qv::KernelVariantName(-1), nullptr);
    EXPECT_EQ(qv::KernelVariantName(qv::NUM_KERNEL_VARIANTS), nullptr);
    // Only a whole name matches: a prefix ("avx"), a longer text ("avx5120") and a trailing blank
    // are all refused.
    for (const char* bad : {"", "avx", "avx5120", "generic ", "neon"})
        EXPECT_EQ(qv::KernelVariantByName(bad), -1) << bad;
    EXPECT_EQ(qv::KernelVariantByName(nullptr), -1);
}

TEST(KernelRegistry, TheProcessorRunsTheGenericVariant) {
    const KernelVariantMask cpu = qv::ProbeCpu();
    EXPECT_NE(cpu & qv::KernelVariantBit(KERNEL_GENERIC), 0u);
    EXPECT_EQ(cpu & ~qv::ALL_KERNEL_VARIANTS, 0u);
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so every such processor must report it.
    EXPECT_NE(cpu & qv::KernelVariantBit(KERNEL_SSE2), 0u);
#endif
    // Every wider variant needs what the narrower ones need.
    if ((cpu & qv::KernelVariantBit(KERNEL_AVX512)) != 0) {
        EXPECT_NE(cpu & qv::KernelVariantBit(KERNEL_AVX2), 0u);
    }
}

TEST(KernelRegistry, ReadsQvKernel) {
    struct Case {
        const char* value;
        bool given;
        int variant;
    };
    // An empty value counts as unset. An unknown name is still given, but with variant -1, so that
    // the choice can report it as not honoured.
    const Case cases[] = {{nullptr, false, -1},
                          {"", false, -1},
                          {"AVX2", true, KERNEL_AVX2},
                          {"generic", true, KERNEL_GENERIC},
                          {"neon", true, -1}};
    for (const Case& c : cases) {
        kernel_test::ScopedQvKernel env(c.value);
        const KernelOverride o = qv::ReadKernelOverride();
        EXPECT_EQ(o.given, c.given) << (c.value ? c.value : "unset");
        EXPECT_EQ(o.variant, c.variant) << (c.value ? c.value : "unset");
    }
}

// Forced variants, the fallback when the processor lacks the forced one,
// and families that lack some variants.
TEST(KernelRegistry, ChoosesTheVariantOfAFamily) {
    const KernelVariantMask all = qv::ALL_KERNEL_VARIANTS;
    const KernelVariantMask upToAvx2 = Bits({KERNEL_GENERIC, KERNEL_SSE2, KERNEL_AVX2});
    const KernelVariantMask upToSse2 = Bits({KERNEL_GENERIC, KERNEL_SSE2});
    const KernelVariantMask genericAndAvx2 = Bits({KERNEL_GENERIC, KERNEL_AVX2});
    // The unknown override has the form that ReadKernelOverride returns for a name such as "neon".
    const KernelOverride unset{}, unknown{true, -1};
    auto forced = [](int v) { return KernelOverride{true, v}; };
    struct Case {
        const char* what;
        KernelVariantMask family, cpu;
        KernelOverride o;
        int want;
        bool honoured;
    };
    // Honoured depends on the name and the processor, not on the family. Forcing avx2 on an sse2
    // processor falls back to the widest variant that both masks share, here generic, and gives
    // false. Forcing sse2 on a processor that runs it, in a family with only generic and avx2,
    // steps down to generic and still gives true.
    const Case cases[] = {
        {"unset: the widest", all, all, unset, KERNEL_AVX512, true},
        {"unset: the widest the processor runs", all, upToAvx2, unset, KERNEL_AVX2, true},
        {"forced generic", all, all, forced(KERNEL_GENERIC), KERNEL_GENERIC, true},
        {"forced sse2", all, all, forced(KERNEL_SSE2), KERNEL_SSE2, true},
        {"forced avx2", all, all, forced(KERNEL_AVX2), KERNEL_AVX2, true},
        {"forced avx512", all, all, forced(KERNEL_AVX512), KERNEL_AVX512, true},
        {"forced but not run: the widest", all, upToSse2, forced(KERNEL_AVX512), KERNEL_SSE2, false},
        {"forced but not run, family without it", genericAndAvx2, upToSse2, forced(KERNEL_AVX2), KERNEL_GENERIC, false},
        {"unknown name: the widest", all, all, unknown, KERNEL_AVX512, false},
        {"family without the forced one: the next narrower", genericAndAvx2, all, forced(KERNEL_SSE2), KERNEL_GENERIC,
         true},
        {"family narrower than the forced one", genericAndAvx2, all, forced(KERNEL_AVX512), KERNEL_AVX2, true},
        {"family without any variant the processor runs but generic", genericAndAvx2, upToSse2, unset, KERNEL_GENERIC,
         true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if the call leaves it
        // unwritten.
        bool honoured = !c.honoured;
        EXPECT_EQ(qv::ChooseKernelVariant(c.family, c.cpu, c.o, &honoured), c.want) << c.what;
        EXPECT_EQ(honoured, c.honoured) << c.what;
    }
}

// A family of stand-in tables with the variants generic and avx2: no
// accessor of a variant the processor does not run is called, and the
// choice follows QV_KERNEL.
struct Table {
    const char* name;
};
// Has a constant initial value, so it is already zero when the start-up of familyInUse runs, and
// calls counted there are not lost.
int accessorsCalledTooEarly = 0;
template <int V>
const Table* Accessor() {
    // The table is built on the first call and lives until the program ends, so the returned
    // pointer stays valid.
    static const Table t{qv::KernelVariantName(V)};
    if ((qv::ProbeCpu() & qv::KernelVariantBit(V)) == 0) accessorsCalledTooEarly++;
    return &t;
}
// The position is the variant number: generic, sse2, avx2, avx512. A null entry marks a variant
// that the family lacks.
constexpr qv::KernelFamily<Table> kFamily({Accessor<KERNEL_GENERIC>, nullptr, Accessor<KERNEL_AVX2>, nullptr});
// Runs before main; kFamily is constexpr and therefore ready by then.
Table familyInUse = kFamily.StartUp();
const Table* FindInFamily(const char* name) { return kFamily.Find(name); }
int SelectFromEnvironmentInFamily() { return kFamily.SelectFromEnvironment(&familyInUse); }

TEST(KernelFamily, FindsSelectsAndChoosesThroughTheRegistry) {
    const kernel_test::FamilyCalls calls =
        kernel_test::CallsOf(FindInFamily, SelectFromEnvironmentInFamily, []() -> const Table& { return familyInUse; });
    kernel_test::ExpectChoosesThroughTheRegistry(calls);
    EXPECT_EQ(kFamily.Find("sse2"), nullptr);
    EXPECT_EQ(kFamily.Find("avx512"), nullptr);

    // Select: a name, the widest for none, and a refusal that keeps the
    // table in use.
    ASSERT_EQ(kFamily.Select("generic", &familyInUse), qv::NO_ERROR);
    EXPECT_STREQ(familyInUse.name, "generic");
    // The family has no sse2 table, so the call returns ERROR and the generic table chosen just
    // before must remain.
    EXPECT_EQ(kFamily.Select("sse2", &familyInUse), qv::ERROR);
    EXPECT_STREQ(familyInUse.name, "generic");
    ASSERT_EQ(kFamily.Select("", &familyInUse), qv::NO_ERROR);
    EXPECT_EQ(familyInUse.name, kernel_test::WidestFound(calls, qv::NUM_KERNEL_VARIANTS - 1));
    // Checked last, so that it covers the accessor calls of start-up as well as those of the
    // selections above.
    EXPECT_EQ(accessorsCalledTooEarly, 0);
}

}  // namespace

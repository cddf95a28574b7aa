// The binary kernels of every instruction set against a double-precision
// computation of the same node updates and against the portable variant,
// and the kernel choice.
#include "likelihood/kernels/bin_kernels.h"

#include "nuc4_test_support.h"
#include "support/kernel_choice.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;

class BinKernels : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        kernels_ = qv::FindBinKernels(GetParam().c_str());
        if (kernels_ == nullptr) GTEST_SKIP() << GetParam() << " kernels are not available here";
    }
    const qv::BinKernelTable& K() const { return *kernels_; }
    const qv::BinKernelTable* kernels_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Variants, BinKernels, ::testing::ValuesIn(nuc4_test::KernelNames()),
                         [](const ::testing::TestParamInfo<std::string>& test) { return test.param; });

struct Shape {
    int cats, chars;
};

// Category counts that fill vectors of every width, that leave a period of
// several vectors (3, 5, 6, 20) and that exceed the vector path (33);
// character counts that leave partial vectors at every width.
const Shape kShapes[] = {
    {1, 1},  {1, 37},  {1, 1000}, {2, 7},  {2, 131}, {3, 5},  {3, 77}, {4, 1},
    {4, 33}, {4, 513}, {5, 19},   {6, 23}, {8, 9},   {20, 7}, {33, 3},
};

// Random inputs of one node update with three neighbours; a tip operand
// has the values of a tip, 1 for each possible state (absence, presence or
// either), the same in every category.
struct NodeInputs {
    Shape s;
    std::vector<CLFlt> tiP[3], cl[3], tip[3];

    NodeInputs(const Shape& shape, unsigned seed) : s(shape) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.01f, 1.0f);
        std::uniform_int_distribution<int> code(1, 3);
        const std::size_t size = static_cast<std::size_t>(s.chars) * static_cast<std::size_t>(s.cats) * 2;
        for (int o = 0; o < 3; o++) {
            tiP[o].resize(static_cast<std::size_t>(s.cats) * 4);
            for (std::size_t r = 0; r < tiP[o].size(); r += 2) {
                tiP[o][r] = u(rng);
                tiP[o][r + 1] = 1.0f - tiP[o][r];
            }
            cl[o].resize(size);
            for (CLFlt& x : cl[o]) x = u(rng);
            tip[o].resize(size);
            for (int x = 0; x < s.chars; x++) {
                const int c = code(rng);
                for (int k = 0; k < s.cats; k++) {
                    const std::size_t at = (static_cast<std::size_t>(x) * s.cats + k) * 2;
                    tip[o][at] = (c & 1) != 0 ? 1.0f : 0.0f;
                    tip[o][at + 1] = (c & 2) != 0 ? 1.0f : 0.0f;
                }
            }
        }
    }

    qv::BinOperand Operand(int o, bool isTip) const {
        qv::BinOperand op;
        op.tiP = tiP[o].data();
        op.cl = isTip ? tip[o].data() : cl[o].data();
        return op;
    }

    double Factor(int o, bool isTip, int x, int k, int i) const {
        const CLFlt* p = tiP[o].data() + 4 * k + 2 * i;
        const CLFlt* c = (isTip ? tip[o] : cl[o]).data() + (static_cast<std::size_t>(x) * s.cats + k) * 2;
        return static_cast<double>(p[0]) * c[0] + static_cast<double>(p[1]) * c[1];
    }
};

std::vector<CLFlt> Update(const qv::BinKernelTable& t, const NodeInputs& in, int numOps, int tipMask,
                          std::size_t slack) {
    const std::size_t size = static_cast<std::size_t>(in.s.chars) * static_cast<std::size_t>(in.s.cats) * 2;
    std::vector<CLFlt> out(size + slack, -5.0f);
    const qv::BinOperand a = in.Operand(0, (tipMask & 1) != 0), b = in.Operand(1, (tipMask & 2) != 0),
                         c = in.Operand(2, (tipMask & 4) != 0);
    if (numOps == 2)
        t.condLikeDown(a, b, in.s.chars, in.s.cats, out.data());
    else
        t.condLikeRoot(a, b, c, in.s.chars, in.s.cats, out.data());
    return out;
}

std::string Name(const Shape& s, int numOps, int tipMask) {
    return "cats " + std::to_string(s.cats) + " chars " + std::to_string(s.chars) + " ops " + std::to_string(numOps) +
           " tips " + std::to_string(tipMask);
}

// Every combination of tips and interior neighbours, for the down pass and
// for the top node: each value within float rounding of the exact products
// and of the portable kernels, and nothing written beyond the node's row.
TEST_P(BinKernels, NodeUpdatesMatchTheReferenceAndThePortableKernels) {
    const qv::BinKernelTable* plain = qv::FindBinKernels("generic");
    ASSERT_NE(plain, nullptr);
    unsigned seed = 1;
    for (const Shape& s : kShapes) {
        const NodeInputs in(s, seed++);
        const std::size_t size = static_cast<std::size_t>(s.chars) * static_cast<std::size_t>(s.cats) * 2;
        for (int numOps = 2; numOps <= 3; numOps++)
            for (int mask = 0; mask < (1 << numOps); mask++) {
                const std::string what = Name(s, numOps, mask);
                const std::vector<CLFlt> got = Update(K(), in, numOps, mask, 64);
                const std::vector<CLFlt> ref = Update(*plain, in, numOps, mask, 0);
                for (int x = 0; x < s.chars; x++)
                    for (int k = 0; k < s.cats; k++)
                        for (int i = 0; i < 2; i++) {
                            double want = 1.0;
                            for (int o = 0; o < numOps; o++) want *= in.Factor(o, (mask >> o & 1) != 0, x, k, i);
                            const std::size_t at = (static_cast<std::size_t>(x) * s.cats + k) * 2 + i;
                            ASSERT_NEAR(got[at], want, 1e-6 * want)
                                << what << " char " << x << " cat " << k << " state " << i;
                            ASSERT_NEAR(got[at], ref[at], 1e-6 * want)
                                << what << " char " << x << " cat " << k << " state " << i;
                        }
                for (std::size_t e = size; e < got.size(); e++) ASSERT_EQ(got[e], -5.0f) << what << " overran";
            }
    }
}

// A state that no neighbour allows gets exactly 0, and a branch of length 0
// (the identity) passes the neighbour's values through.
TEST_P(BinKernels, ZerosAndIdentityMatricesAreExact) {
    const int cats = 4, chars = 21;
    const std::size_t size = static_cast<std::size_t>(cats) * chars * 2;
    std::vector<CLFlt> identity, absent(size), present(size), values(size), out(size);
    for (int k = 0; k < cats; k++) identity.insert(identity.end(), {1.0f, 0.0f, 0.0f, 1.0f});
    for (std::size_t i = 0; i < size; i++) {
        absent[i] = i % 2 == 0 ? 1.0f : 0.0f;
        present[i] = 1.0f - absent[i];
        values[i] = 0.25f + static_cast<float>(i % 7) * 0.125f;
    }
    K().condLikeDown({absent.data(), identity.data()}, {present.data(), identity.data()}, chars, cats, out.data());
    for (std::size_t i = 0; i < size; i++) ASSERT_EQ(out[i], 0.0f) << i;
    K().condLikeRoot({values.data(), identity.data()}, {absent.data(), identity.data()},
                     {values.data(), identity.data()}, chars, cats, out.data());
    for (std::size_t i = 0; i < size; i++) ASSERT_EQ(out[i], i % 2 == 0 ? values[i] * values[i] : 0.0f) << i;
}

// The values of cl after character 0 is made to underflow (all 0) and
// the last character subnormal, as below a deep node.
void WithTinyCharacters(const Shape& s, std::vector<CLFlt>& cl) {
    const std::size_t size = static_cast<std::size_t>(s.cats) * 2;
    for (std::size_t i = 0; i < size; i++) {
        cl[i] = 0.0f;
        cl[(static_cast<std::size_t>(s.chars) - 1) * size + i] *= 1e-39f;
    }
}

// Each character is divided by its largest value, whose logarithm (logf,
// or within one unit in the last place of it where the variant takes the
// vector logarithm) is its node scaler and is added to its tree scaler; an
// underflowed character stays 0 with scaler 0. The rescaled values and the
// largest values do not depend on the variant.
TEST_P(BinKernels, RescalingByTheLargestValue) {
    const qv::BinKernelTable* plain = qv::FindBinKernels("generic");
    ASSERT_NE(plain, nullptr);
    unsigned seed = 60;
    for (const Shape& s : kShapes) {
        NodeInputs in(s, seed++);
        std::vector<CLFlt> cl = in.cl[0];
        WithTinyCharacters(s, cl);
        const std::vector<CLFlt> before = cl;
        std::vector<CLFlt> portable = cl;
        const std::size_t chars = static_cast<std::size_t>(s.chars), size = static_cast<std::size_t>(s.cats) * 2;
        std::vector<CLFlt> node(chars, 9.0f), tree(chars), plainNode(chars), plainTree(chars);
        for (std::size_t x = 0; x < chars; x++) tree[x] = plainTree[x] = -0.25f * static_cast<float>(x);
        const std::vector<CLFlt> treeBefore = tree;
        K().condLikeScale(cl.data(), s.chars, s.cats, node.data(), tree.data());
        plain->condLikeScale(portable.data(), s.chars, s.cats, plainNode.data(), plainTree.data());
        const std::string what = Name(s, 1, 0);
        nuc4_test::ExpectAsGeneric(portable, cl, 0, "rescaled " + what);
        nuc4_test::ExpectAsGeneric(plainNode, node, K().name == std::string("generic") ? 0 : 1, "scalers " + what);
        for (std::size_t x = 0; x < chars; x++) {
            float big = 0.0f;
            for (std::size_t i = 0; i < size; i++) big = std::max(big, before[x * size + i]);
            EXPECT_NEAR(node[x], big > 0.0f ? std::log(big) : 0.0f, 1e-5f) << what << " char " << x;
            EXPECT_EQ(tree[x], treeBefore[x] + node[x]) << what << " char " << x;
            for (std::size_t i = 0; i < size; i++)
                ASSERT_EQ(cl[x * size + i], big > 0.0f ? before[x * size + i] / big : 0.0f) << what << " char " << x;
        }
        EXPECT_EQ(node[0], 0.0f) << what;
    }
}

// Rescaling in the down pass gives the bits of the node update followed by
// the separate pass, for every shape (vectors of whole characters,
// characters over several vectors, periods of several vectors, partial
// vectors at the end, the pair loop) and every mix of tips, tree scalers
// included; the node's previous scalers, given to the down pass, leave the
// tree scalers with the bits of Nuc4RemoveNodeScalers before it.
TEST_P(BinKernels, RescalingInTheDownPassGivesTheBitsOfTheSeparatePass) {
    unsigned seed = 80;
    for (const Shape& s : kShapes) {
        NodeInputs in(s, seed++);
        for (int o = 0; o < 3; o++) WithTinyCharacters(s, in.cl[o]);
        const std::size_t chars = static_cast<std::size_t>(s.chars);
        for (int numOps = 2; numOps <= 3; numOps++)
            for (int mask = 0; mask < (1 << numOps); mask++) {
                const std::string what = Name(s, numOps, mask);
                std::vector<CLFlt> want = Update(K(), in, numOps, mask, 0);
                // Previous scalers of the node for every second mix of tips.
                std::vector<CLFlt> old(chars);
                for (std::size_t x = 0; x < chars; ++x) old[x] = 0.29f * static_cast<float>(x % 7) - 0.8f;
                const CLFlt* oldScaler = mask % 2 == 1 ? old.data() : nullptr;
                std::vector<CLFlt> wantNode(chars), wantTree(chars, 1.5f);
                if (oldScaler != nullptr) qv::Nuc4RemoveNodeScalers(wantTree.data(), oldScaler, s.chars);
                K().condLikeScale(want.data(), s.chars, s.cats, wantNode.data(), wantTree.data());
                std::vector<CLFlt> got(want.size(), -5.0f), gotNode(chars, 9.0f), gotTree(chars, 1.5f);
                const qv::BinOperand a = in.Operand(0, (mask & 1) != 0), b = in.Operand(1, (mask & 2) != 0),
                                     c = in.Operand(2, (mask & 4) != 0);
                if (numOps == 2)
                    K().condLikeDownScaled(a, b, s.chars, s.cats, got.data(), gotNode.data(), gotTree.data(),
                                           oldScaler);
                else
                    K().condLikeRootScaled(a, b, c, s.chars, s.cats, got.data(), gotNode.data(), gotTree.data(),
                                           oldScaler);
                nuc4_test::ExpectAsGeneric(want, got, 0, "values " + what);
                nuc4_test::ExpectAsGeneric(wantNode, gotNode, 0, "node scalers " + what);
                nuc4_test::ExpectAsGeneric(wantTree, gotTree, 0, "tree scalers " + what);
            }
    }
}

TEST_P(BinKernels, NoCharactersWriteNothing) {
    const CLFlt p[4] = {0.9f, 0.1f, 0.2f, 0.8f}, cl[2] = {1.0f, 1.0f};
    CLFlt out[2] = {-5.0f, -5.0f};
    CLFlt scaler[1] = {-5.0f};
    K().condLikeDown({cl, p}, {cl, p}, 0, 4, out);
    K().condLikeRoot({cl, p}, {cl, p}, {cl, p}, 0, 1, out);
    K().condLikeDownScaled({cl, p}, {cl, p}, 0, 4, out, scaler, scaler, scaler);
    K().condLikeRootScaled({cl, p}, {cl, p}, {cl, p}, 0, 1, out, scaler, scaler, scaler);
    K().condLikeScale(out, 0, 1, scaler, scaler);
    EXPECT_EQ(out[0], -5.0f);
    EXPECT_EQ(out[1], -5.0f);
    EXPECT_EQ(scaler[0], -5.0f);
}

// The binary kernels are found and chosen through the kernel registry.
TEST(BinKernelChoice, ChoosesThroughTheRegistry) {
    const qv::BinKernelTable saved = qv::binKernels;
    kernel_test::ExpectChoosesThroughTheRegistry(kernel_test::CallsOf(
        qv::FindBinKernels, qv::SelectBinKernelsFromEnvironment, []() -> const auto& { return qv::binKernels; }));
    qv::binKernels = saved;
}

TEST(BinKernelChoice, UnknownNamesLeaveTheChoice) {
    const qv::BinKernelTable before = qv::binKernels;
    EXPECT_EQ(qv::FindBinKernels("neon"), nullptr);
    EXPECT_EQ(qv::SelectBinKernels("neon"), qv::ERROR);
    EXPECT_EQ(qv::binKernels.condLikeDown, before.condLikeDown);
    ASSERT_EQ(qv::SelectBinKernels("generic"), qv::NO_ERROR);
    EXPECT_STREQ(qv::binKernels.name, "generic");
    qv::binKernels = before;
}

}  // namespace

// The n-state kernels of every instruction set against a plainly written
// double-precision computation of the same node updates and against the
// portable variant, the rescaling, the site likelihood and the kernel
// choice.
#include "likelihood/kernels/gen_kernels.h"

#include "gen_test_support.h"
#include "support/kernel_choice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using gen_test::PerGenKernel;
using qv::CLFlt;
using qv::QvlFlt;

class GenKernels : public PerGenKernel {};

INSTANTIATE_TEST_SUITE_P(Variants, GenKernels, ::testing::ValuesIn(nuc4_test::KernelNames()),
                         [](const ::testing::TestParamInfo<std::string>& test) { return test.param; });

struct Shape {
    int n, m, cats, chars;
};

// State counts of every model family, and odd ones that leave partial
// vectors at every width.
const Shape kShapes[] = {
    {4, 4, 1, 37},
    {8, 4, 4, 29},
    {16, 16, 4, 13},
    {20, 20, 4, 33},
    {20, 20, 1, 9},
    {40, 20, 2, 11},
    {61, 61, 4, 10},
    {3, 3, 3, 5},
    {33, 33, 2, 17},
    {64, 64, 1, 6},
    // More characters than one block of the kernels, the last block partial.
    {20, 20, 4, 150},
    {61, 61, 2, 70},
    // Rows of one vector (the state counts of standard characters): blocks
    // in groups and alone, the last ones stored through a mask, one block
    // alone, a category count that does not divide the group.
    {3, 3, 4, 170},
    {3, 3, 1, 1},
    {3, 3, 1, 6},
    {5, 5, 1, 7},
    {5, 5, 4, 23},
    {6, 6, 3, 11},
    {7, 7, 2, 9},
    {8, 8, 1, 5},
    {2, 2, 5, 13},
    {9, 9, 4, 3},
};

// Random inputs of one node update with three neighbours.
struct NodeInputs {
    Shape s;
    std::vector<CLFlt> tiP[3], cl[3];
    std::vector<int> tipState[3];

    NodeInputs(const Shape& shape, unsigned seed) : s(shape) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.01f, 1.0f);
        std::uniform_int_distribution<int> code(0, s.m);
        for (int o = 0; o < 3; o++) {
            tiP[o].resize(static_cast<std::size_t>(s.cats * s.n * s.n));
            for (CLFlt& x : tiP[o]) x = u(rng) * 2.0f / static_cast<float>(s.n);
            cl[o].resize(static_cast<std::size_t>(s.chars * s.cats * s.n));
            for (CLFlt& x : cl[o]) x = u(rng);
            tipState[o].resize(static_cast<std::size_t>(s.chars));
            for (int& t : tipState[o]) t = code(rng) * s.n;
        }
    }

    qv::GenOperand Operand(int o, bool tip) const {
        qv::GenOperand op;
        op.tiP = tiP[o].data();
        if (tip)
            op.tipState = tipState[o].data();
        else
            op.cl = cl[o].data();
        return op;
    }

    // The factor of operand o for state i of block (x, k), in double.
    double Factor(int o, bool tip, int x, int k, int i) const {
        const CLFlt* p = tiP[o].data() + (k * s.n + i) * s.n;
        if (tip) {
            const int j = tipState[o][static_cast<std::size_t>(x)] / s.n;
            if (j == s.m) return 1.0;
            double f = 0.0;
            for (int c = j; c < s.n; c += s.m) f += p[c];
            return f;
        }
        const CLFlt* c = cl[o].data() + (x * s.cats + k) * s.n;
        double f = 0.0;
        for (int j = 0; j < s.n; j++) f += static_cast<double>(p[j]) * c[j];
        return f;
    }
};

std::string Name(const Shape& s, int numOps, int tipMask) {
    return "n " + std::to_string(s.n) + " m " + std::to_string(s.m) + " cats " + std::to_string(s.cats) + " ops " +
           std::to_string(numOps) + " tips " + std::to_string(tipMask);
}

// Every combination of simple tips and other neighbours, for the down pass
// and for the top node; nothing is written beyond the node's row.
TEST_P(GenKernels, NodeUpdatesMatchTheReference) {
    unsigned seed = 1;
    for (const Shape& s : kShapes) {
        const NodeInputs in(s, seed++);
        const std::size_t size = static_cast<std::size_t>(s.chars * s.cats * s.n);
        for (int numOps = 2; numOps <= 3; numOps++)
            for (int mask = 0; mask < (1 << numOps); mask++) {
                std::vector<CLFlt> out(size + 64, -5.0f);
                const qv::GenShape shape{s.n, s.m, s.chars, s.cats};
                const qv::GenOperand a = in.Operand(0, mask & 1), b = in.Operand(1, mask & 2),
                                     c = in.Operand(2, mask & 4);
                if (numOps == 2)
                    K().condLikeDown(a, b, shape, out.data());
                else
                    K().condLikeRoot(a, b, c, shape, out.data());
                const std::string what = Name(s, numOps, mask);
                for (int x = 0; x < s.chars; x++)
                    for (int k = 0; k < s.cats; k++)
                        for (int i = 0; i < s.n; i++) {
                            double want = 1.0;
                            for (int o = 0; o < numOps; o++) want *= in.Factor(o, mask >> o & 1, x, k, i);
                            const CLFlt got = out[static_cast<std::size_t>((x * s.cats + k) * s.n + i)];
                            ASSERT_NEAR(got, want, 2e-5 * want)
                                << what << " char " << x << " cat " << k << " state " << i;
                        }
                for (std::size_t e = size; e < out.size(); e++) ASSERT_EQ(out[e], -5.0f) << what << " overran";
            }
    }
}

// A simple tip is the same as its full row of ones and zeros: for the
// covarion model state j lights j and j + m, and a tip with all states
// (factor 1) is the row of ones when the rows of the matrices sum to 1.
TEST_P(GenKernels, SimpleTipsEqualTheirFullRows) {
    for (const Shape& s : kShapes) {
        NodeInputs in(s, 99u);
        for (int r = 0; r < s.cats * s.n; r++) {
            CLFlt* row = in.tiP[0].data() + r * s.n;
            double sum = 0.0;
            for (int j = 0; j < s.n; j++) sum += row[j];
            for (int j = 0; j < s.n; j++) row[j] = static_cast<CLFlt>(row[j] / sum);
        }
        std::vector<CLFlt> rows(static_cast<std::size_t>(s.chars * s.cats * s.n), 0.0f);
        for (int x = 0; x < s.chars; x++) {
            const int j = in.tipState[0][static_cast<std::size_t>(x)] / s.n;
            for (int k = 0; k < s.cats; k++)
                for (int i = 0; i < s.n; i++)
                    rows[static_cast<std::size_t>((x * s.cats + k) * s.n + i)] =
                        (j == s.m || i % s.m == j) ? 1.0f : 0.0f;
        }
        const qv::GenShape shape{s.n, s.m, s.chars, s.cats};
        qv::GenOperand full = in.Operand(0, false);
        full.cl = rows.data();
        std::vector<CLFlt> viaTable(rows.size()), viaRow(rows.size());
        K().condLikeDown(in.Operand(0, true), in.Operand(1, false), shape, viaTable.data());
        K().condLikeDown(full, in.Operand(1, false), shape, viaRow.data());
        for (std::size_t i = 0; i < rows.size(); i++)
            ASSERT_NEAR(viaTable[i], viaRow[i], 1e-5f * viaRow[i]) << Name(s, 2, 1) << " at " << i;
    }
}

TEST_P(GenKernels, RescalingByTheLargestValue) {
    for (const Shape& s : kShapes) {
        const int charSize = s.cats * s.n;
        NodeInputs in(s, 5u);
        std::vector<CLFlt> cl = in.cl[0];
        for (int i = 0; i < charSize; i++) {
            if (s.chars > 1) cl[static_cast<std::size_t>(charSize + i)] = 0.0f;  // underflowed character
            if (s.chars > 2) cl[static_cast<std::size_t>(2 * charSize + i)] *= 1e-30f;
        }
        const std::vector<CLFlt> before = cl;
        std::vector<CLFlt> nodeScaler(static_cast<std::size_t>(s.chars), 9.0f);
        std::vector<CLFlt> treeScaler(static_cast<std::size_t>(s.chars), 0.5f);
        K().condLikeScale(cl.data(), s.chars, charSize, nodeScaler.data(), treeScaler.data());
        for (int x = 0; x < s.chars; x++) {
            float big = 0.0f;
            for (int i = 0; i < charSize; i++) big = std::max(big, before[static_cast<std::size_t>(x * charSize + i)]);
            const float want = big > 0.0f ? std::log(big) : 0.0f;
            EXPECT_NEAR(nodeScaler[static_cast<std::size_t>(x)], want, 1e-5f) << s.n << " char " << x;
            EXPECT_NEAR(treeScaler[static_cast<std::size_t>(x)], 0.5f + want, 1e-5f) << s.n << " char " << x;
            for (int i = 0; i < charSize; i++) {
                const std::size_t at = static_cast<std::size_t>(x * charSize + i);
                EXPECT_EQ(cl[at], big > 0.0f ? before[at] / big : 0.0f) << s.n << " char " << x;
            }
        }
    }
}

// Each variant against the portable kernels on the same inputs: products
// with the same bits unless the variant fuses multiplies and adds, then
// within rounding; rescaled values and scalers with the same bits (every
// variant divides by the same largest value and takes logf of it).
TEST_P(GenKernels, AgreesWithTheGenericVariant) {
    const qv::GenKernelTable* generic = qv::FindGenKernels("generic");
    ASSERT_NE(generic, nullptr);
    const long long productUlp = nuc4_test::FusesMultiplyAdd(GetParam()) ? nuc4_test::kFusedUlp : 0;
    unsigned seed = 40;
    for (const Shape& s : kShapes) {
        const NodeInputs in(s, seed++);
        const qv::GenShape shape{s.n, s.m, s.chars, s.cats};
        const std::size_t size = static_cast<std::size_t>(s.chars * s.cats * s.n);
        for (int mask = 0; mask < 8; mask++) {
            const std::string what = Name(s, 3, mask);
            const qv::GenOperand a = in.Operand(0, mask & 1), b = in.Operand(1, mask & 2), c = in.Operand(2, mask & 4);
            std::vector<CLFlt> want(size), got(size);
            generic->condLikeDown(a, b, shape, want.data());
            K().condLikeDown(a, b, shape, got.data());
            nuc4_test::ExpectAsGeneric(want, got, productUlp, "down " + what);
            generic->condLikeRoot(a, b, c, shape, want.data());
            K().condLikeRoot(a, b, c, shape, got.data());
            nuc4_test::ExpectAsGeneric(want, got, productUlp, "root " + what);

            got = want;
            std::vector<CLFlt> wantNode(static_cast<std::size_t>(s.chars)), gotNode(wantNode.size());
            std::vector<CLFlt> wantTree(wantNode.size(), 0.5f), gotTree(wantNode.size(), 0.5f);
            generic->condLikeScale(want.data(), s.chars, s.cats * s.n, wantNode.data(), wantTree.data());
            K().condLikeScale(got.data(), s.chars, s.cats * s.n, gotNode.data(), gotTree.data());
            nuc4_test::ExpectAsGeneric(want, got, 0, "rescaled " + what);
            nuc4_test::ExpectAsGeneric(wantNode, gotNode, 0, "node scalers " + what);
            nuc4_test::ExpectAsGeneric(wantTree, gotTree, 0, "tree scalers " + what);
        }
    }
}

// ---- Site likelihood and root frequencies ----

struct SiteCase {
    int n = 3, cats = 2;
    std::vector<CLFlt> cl, scaler, weights;
    std::vector<QvlFlt> freqs, inv;
    QvlFlt pInvar = 0.0;

    qv::SiteLikeArgs Args(bool invariable) const {
        qv::SiteLikeArgs a;
        a.cl = cl.data();
        a.numChars = static_cast<int>(scaler.size());
        a.numCats = cats;
        a.numStates = n;
        a.freqs = freqs.data();
        a.pInvar = pInvar;
        a.invCondLikes = invariable ? inv.data() : nullptr;
        a.treeScaler = scaler.data();
        a.weights = weights.data();
        return a;
    }
};

TEST(GenSiteLikelihood, CategoriesScalersAndInvariableSites) {
    SiteCase c;
    c.cl = {0.2f, 0.4f, 0.1f, 0.6f, 0.3f, 0.5f,   // character 0: two categories of three states
            0.7f, 0.1f, 0.2f, 0.3f, 0.9f, 0.4f};  // character 1
    c.scaler = {-1.5f, -250.0f};
    c.weights = {2.0f, 3.0f};
    c.freqs = {0.5, 0.3, 0.2};
    c.inv = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // character 0 could be invariable in state 0
    c.pInvar = 0.25;
    auto like = [&](int x) {
        double l = 0.0;
        for (int k = 0; k < 2; k++)
            for (int i = 0; i < 3; i++)
                l += static_cast<double>(c.cl[static_cast<std::size_t>(6 * x + 3 * k + i)]) *
                     c.freqs[static_cast<std::size_t>(i)];
        return l;
    };
    qv::SiteLikeResult r;
    ASSERT_EQ(qv::GenSiteLikelihood(c.Args(false), &r), qv::NO_ERROR);
    const double plain = 2.0 * (std::log(like(0) / 2) - 1.5) + 3.0 * (std::log(like(1) / 2) - 250.0);
    EXPECT_NEAR(r.lnL, plain, 1e-9);
    EXPECT_EQ(r.failedChar, -1);

    ASSERT_EQ(qv::GenSiteLikelihood(c.Args(true), &r), qv::NO_ERROR);
    const double f = 0.75 / 2;
    const double site0 = std::log(0.25 * 0.5 / std::exp(-1.5) + f * like(0)) - 1.5;
    // Scaler below -200 and no invariable part: the variable part alone.
    const double site1 = std::log(f * like(1)) - 250.0;
    EXPECT_NEAR(r.lnL, 2.0 * site0 + 3.0 * site1, 1e-9);

    // Scaler below -200 with an invariable part: that part alone.
    c.inv = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    ASSERT_EQ(qv::GenSiteLikelihood(c.Args(true), &r), qv::NO_ERROR);
    EXPECT_NEAR(r.lnL, 2.0 * site0 + 3.0 * std::log(0.25 * 0.5), 1e-9);
}

TEST(GenSiteLikelihood, LikelihoodFloorFails) {
    SiteCase c;
    c.n = 2;
    c.cats = 1;
    c.cl = {0.5f, 0.5f, 1e-38f, 0.0f};
    c.scaler = {0.0f, 0.0f};
    c.weights = {1.0f, 1.0f};
    c.freqs = {1e-270, 1.0 - 1e-270};
    qv::SiteLikeResult r;
    EXPECT_EQ(qv::GenSiteLikelihood(c.Args(false), &r), qv::ERROR);
    EXPECT_EQ(r.failedChar, 1);
    EXPECT_LT(r.failedLike, qv::SITE_LIKE_EPSILON);
    EXPECT_TRUE(std::isinf(r.lnL) && r.lnL < 0.0);
}

TEST(GenStateFreqs, CovarionWeightsTheHiddenClasses) {
    const QvlFlt pi[4] = {0.1, 0.2, 0.3, 0.4}, sw[2] = {1.0, 3.0};
    QvlFlt out[8];
    qv::GenStateFreqs(pi, 4, 8, sw, out);
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(out[i], pi[i] / 4.0);
        EXPECT_DOUBLE_EQ(out[4 + i], pi[i] * 3.0 / 4.0);
    }
    qv::GenStateFreqs(pi, 4, 4, nullptr, out);
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[i], pi[i]);
}

// The n-state kernels are found and chosen through the kernel registry.
TEST(GenKernelChoice, ChoosesThroughTheRegistry) {
    const qv::GenKernelTable saved = qv::genKernels;
    kernel_test::ExpectChoosesThroughTheRegistry(kernel_test::CallsOf(
        qv::FindGenKernels, qv::SelectGenKernelsFromEnvironment, []() -> const auto& { return qv::genKernels; }));
    qv::genKernels = saved;
}

TEST(GenKernelChoice, NamesAndFallback) {
    EXPECT_NE(qv::FindGenKernels("generic"), nullptr);
    EXPECT_EQ(qv::FindGenKernels("GENERIC"), qv::FindGenKernels("generic"));
    EXPECT_EQ(qv::FindGenKernels("neon"), nullptr);
    EXPECT_EQ(qv::FindGenKernels(nullptr), nullptr);
    const qv::GenKernelTable before = qv::genKernels;
    EXPECT_EQ(qv::SelectGenKernels("neon"), qv::ERROR);
    EXPECT_EQ(qv::genKernels.condLikeDown, before.condLikeDown);
    ASSERT_EQ(qv::SelectGenKernels("generic"), qv::NO_ERROR);
    EXPECT_STREQ(qv::genKernels.name, "generic");
    ASSERT_EQ(qv::SelectGenKernels(""), qv::NO_ERROR);
    // The best is the widest variant this processor runs.
    const char* widest = "generic";
    for (int i = 0; i < qv::NUM_KERNEL_VARIANTS; i++)
        if (qv::FindGenKernels(qv::KernelVariantName(i)) != nullptr) widest = qv::KernelVariantName(i);
    EXPECT_STREQ(qv::genKernels.name, widest);
    EXPECT_EQ(qv::KernelVariantName(qv::NUM_KERNEL_VARIANTS), nullptr);
    qv::genKernels = before;
}

}  // namespace

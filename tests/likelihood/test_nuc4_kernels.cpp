// The four-state kernels of one node, for every compiled variant, against
// plainly written double-precision formulas and against the portable
// variant, and the choice of the kernels in use.
#include "likelihood/kernels/nuc4_kernels.h"

#include "nuc4_test_support.h"
#include "support/kernel_choice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using nuc4_test::PerKernel;
using qv::CLFlt;
using qv::Nuc4Operand;
using qv::QvlFlt;

class Nuc4NodeKernels : public PerKernel {};

// Random inputs of one node update with up to three neighbours.
struct NodeInputs {
    int numChars, numCats;
    std::vector<CLFlt> cl[3], tiP[3], table[3];
    std::vector<int> tipState[3];

    NodeInputs(int chars, int cats, unsigned seed) : numChars(chars), numCats(cats) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> state(0, 4), scale(0, 30);
        const std::size_t size = static_cast<std::size_t>(chars) * static_cast<std::size_t>(qv::Nuc4CharSize(cats));
        for (int o = 0; o < 3; ++o) {
            cl[o].resize(size);
            // Each character has its own magnitude, as below a deep node.
            for (int x = 0; x < chars; ++x) {
                const float m = std::ldexp(1.0f, -scale(rng));
                for (int g = 0; g < qv::Nuc4CharSize(cats); ++g)
                    cl[o][static_cast<std::size_t>(x * qv::Nuc4CharSize(cats) + g)] = m * unit(rng);
            }
            tiP[o].resize(static_cast<std::size_t>(16 * cats));
            for (CLFlt& v : tiP[o]) v = 0.01f + 0.5f * unit(rng);
            table[o].assign(static_cast<std::size_t>(qv::Nuc4TipTableSize(cats)), -1.0f);
            tipState[o].resize(static_cast<std::size_t>(chars));
            for (int& t : tipState[o]) t = 4 * state(rng);
        }
    }

    Nuc4Operand Op(int o, bool tip) {
        Nuc4Operand op;
        op.tiP = tiP[o].data();
        if (tip) {
            op.tipState = tipState[o].data();
            op.tipTable = table[o].data();
        } else {
            op.cl = cl[o].data();
        }
        return op;
    }

    // The factor of neighbour o for character x, category k, state i.
    QvlFlt Factor(int o, bool tip, int x, int k, int i) const {
        const CLFlt* p = tiP[o].data() + 16 * k;
        if (tip) {
            const int t = tipState[o][static_cast<std::size_t>(x)];
            return t == qv::NUC4_ALL_STATES_OFFSET ? 1.0 : static_cast<QvlFlt>(p[4 * i + t / 4]);
        }
        QvlFlt s = 0.0;
        for (int j = 0; j < 4; ++j)
            s += static_cast<QvlFlt>(p[4 * i + j]) * cl[o][static_cast<std::size_t>((x * numCats + k) * 4 + j)];
        return s;
    }

    // Every output value against the product of the factors in double.
    void ExpectMatches(const std::vector<CLFlt>& out, int numOps, int tipMask, const std::string& what) const {
        int failures = 0;
        for (int x = 0; x < numChars && failures < 5; ++x)
            for (int k = 0; k < numCats; ++k)
                for (int i = 0; i < 4; ++i) {
                    QvlFlt ref = 1.0;
                    for (int o = 0; o < numOps; ++o) ref *= Factor(o, ((tipMask >> o) & 1) != 0, x, k, i);
                    const CLFlt got = out[static_cast<std::size_t>((x * numCats + k) * 4 + i)];
                    if (!(std::fabs(got - ref) <= 2e-6 * ref)) {
                        ADD_FAILURE() << what << " char " << x << " cat " << k << " state " << i << ": " << got
                                      << " vs " << ref;
                        ++failures;
                    }
                }
    }
};

struct Size {
    int numCats, numChars;
};

// Category counts that exercise each vector layout (a character spanning
// whole vectors, several characters per vector, patterns that straddle
// characters, and more categories than the vector path takes), with
// character counts that leave partial vectors at the end.
const Size kSizes[] = {{1, 1}, {1, 7},  {1, 33}, {2, 3}, {2, 17}, {3, 1},  {3, 11}, {4, 1},
                       {4, 9}, {5, 13}, {6, 7},  {8, 5}, {12, 3}, {20, 4}, {21, 3}};

TEST_P(Nuc4NodeKernels, CondLikeDownMatchesReference) {
    for (const Size& s : kSizes) {
        for (int mask = 0; mask < 4; ++mask) {
            NodeInputs in(s.numChars, s.numCats, 100u + static_cast<unsigned>(mask * 31 + s.numCats));
            std::vector<CLFlt> out(in.cl[0].size(), -7.0f);
            K().condLikeDown(in.Op(0, mask & 1), in.Op(1, mask & 2), s.numChars, s.numCats, out.data());
            in.ExpectMatches(out, 2, mask,
                             "cats " + std::to_string(s.numCats) + " chars " + std::to_string(s.numChars) + " tips " +
                                 std::to_string(mask));
        }
    }
}

TEST_P(Nuc4NodeKernels, CondLikeRootMatchesReference) {
    for (const Size& s : kSizes) {
        for (int mask = 0; mask < 8; ++mask) {
            NodeInputs in(s.numChars, s.numCats, 900u + static_cast<unsigned>(mask * 17 + s.numCats));
            std::vector<CLFlt> out(in.cl[0].size(), -7.0f);
            K().condLikeRoot(in.Op(0, mask & 1), in.Op(1, mask & 2), in.Op(2, mask & 4), s.numChars, s.numCats,
                             out.data());
            in.ExpectMatches(out, 3, mask,
                             "cats " + std::to_string(s.numCats) + " chars " + std::to_string(s.numChars) + " tips " +
                                 std::to_string(mask));
        }
    }
}

// Two unambiguous tips A and C: each value is the product of two matrix
// entries; a tip with a gap contributes exactly 1; a tip coded Y through
// its full row (0, 1, 0, 1) contributes P[i][C] + P[i][T].
TEST_P(Nuc4NodeKernels, TipFactorsOfACherry) {
    for (int cats : {1, 4, 5}) {
        NodeInputs in(3, cats, 7u);
        in.tipState[0] = {0, 16, 0};  // A, gap, A
        in.tipState[1] = {4, 4, 16};  // C, C, gap
        std::vector<CLFlt> out(in.cl[0].size());
        K().condLikeDown(in.Op(0, true), in.Op(1, true), 3, cats, out.data());
        for (int k = 0; k < cats; ++k)
            for (int i = 0; i < 4; ++i) {
                const CLFlt pa = in.tiP[0][static_cast<std::size_t>(16 * k + 4 * i + 0)];
                const CLFlt pb = in.tiP[1][static_cast<std::size_t>(16 * k + 4 * i + 1)];
                EXPECT_EQ(out[static_cast<std::size_t>((0 * cats + k) * 4 + i)], pa * pb);
                EXPECT_EQ(out[static_cast<std::size_t>((1 * cats + k) * 4 + i)], pb);
                EXPECT_EQ(out[static_cast<std::size_t>((2 * cats + k) * 4 + i)], pa);
            }
        // Y as a full tip row beside the A tip.
        std::vector<CLFlt> rowY(in.cl[1].size());
        for (std::size_t g = 0; g < rowY.size(); ++g) rowY[g] = (g % 4 == 1 || g % 4 == 3) ? 1.0f : 0.0f;
        Nuc4Operand y;
        y.cl = rowY.data();
        y.tiP = in.tiP[1].data();
        K().condLikeDown(in.Op(0, true), y, 1, cats, out.data());
        for (int k = 0; k < cats; ++k)
            for (int i = 0; i < 4; ++i) {
                const CLFlt* p = in.tiP[1].data() + 16 * k + 4 * i;
                const QvlFlt ref = static_cast<QvlFlt>(in.tiP[0][static_cast<std::size_t>(16 * k + 4 * i)]) *
                                   (static_cast<QvlFlt>(p[1]) + p[3]);
                EXPECT_NEAR(out[static_cast<std::size_t>(k * 4 + i)], ref, 1e-6 * ref);
            }
    }
}

// Each character is divided by its largest value, its log goes to the node
// scaler and is added to the tree scaler. A character whose values all
// underflowed to 0 keeps them, with scaler 0: nothing becomes NaN.
TEST_P(Nuc4NodeKernels, ScaleByLargestValue) {
    for (int cats : {1, 2, 3, 4, 5, 8}) {
        const int chars = 11;
        NodeInputs in(chars, cats, 55u + static_cast<unsigned>(cats));
        std::vector<CLFlt>& cl = in.cl[0];
        const int size = qv::Nuc4CharSize(cats);
        for (int g = 0; g < size; ++g) {
            cl[static_cast<std::size_t>(3 * size + g)] = 0.0f;                           // character 3 underflowed
            cl[static_cast<std::size_t>(5 * size + g)] = g == size - 1 ? 1e-40f : 0.0f;  // one subnormal value
        }
        const std::vector<CLFlt> before = cl;
        std::vector<CLFlt> nodeScaler(chars, 99.0f), treeScaler(chars);
        for (int x = 0; x < chars; ++x) treeScaler[static_cast<std::size_t>(x)] = -1.5f * static_cast<float>(x);
        const std::vector<CLFlt> treeBefore = treeScaler;
        K().condLikeScale(cl.data(), chars, cats, nodeScaler.data(), treeScaler.data());
        for (int x = 0; x < chars; ++x) {
            float m = 0.0f;
            for (int g = 0; g < size; ++g) m = std::max(m, before[static_cast<std::size_t>(x * size + g)]);
            // logf, or the vector logarithm within one unit in the last place.
            const float s = m > 0.0f ? std::log(m) : 0.0f;
            const float got = nodeScaler[static_cast<std::size_t>(x)];
            EXPECT_NEAR(got, s, std::fabs(s) * 1.2e-7f) << "cats " << cats << " char " << x;
            if (m == 0.0f) {
                EXPECT_EQ(got, 0.0f);
            }
            EXPECT_EQ(treeScaler[static_cast<std::size_t>(x)], treeBefore[static_cast<std::size_t>(x)] + got);
            for (int g = 0; g < size; ++g) {
                const std::size_t at = static_cast<std::size_t>(x * size + g);
                ASSERT_FALSE(std::isnan(cl[at]));
                EXPECT_EQ(cl[at], m > 0.0f ? before[at] / m : 0.0f);
            }
        }
        qv::Nuc4RemoveNodeScalers(treeScaler.data(), nodeScaler.data(), chars);
        for (int x = 0; x < chars; ++x)
            EXPECT_NEAR(treeScaler[static_cast<std::size_t>(x)], treeBefore[static_cast<std::size_t>(x)], 1e-5);
    }
}

// Rescaling in the down pass gives the bits of the kernel followed by the
// separate pass (values, node scalers and tree scalers), for every vector
// layout, mix of tips and partial vector at the end: character 0 underflows
// to 0 wherever a neighbour has values, and the values of the last character
// are subnormal or 0. With the node's previous scalers, those leave the tree
// scalers in the same pass with the bits of Nuc4RemoveNodeScalers before it.
TEST_P(Nuc4NodeKernels, RescalingInTheDownPassGivesTheBitsOfTheSeparatePass) {
    for (const Size& s : kSizes) {
        for (int numOps = 2; numOps <= 3; ++numOps) {
            for (int variant = 0; variant < (2 << numOps); ++variant) {
                const int mask = variant & ((1 << numOps) - 1);
                const bool withOld = variant >= (1 << numOps);
                const std::string what = "cats " + std::to_string(s.numCats) + " chars " + std::to_string(s.numChars) +
                                         " ops " + std::to_string(numOps) + " tips " + std::to_string(mask) +
                                         (withOld ? " with old scalers" : "");
                NodeInputs in(s.numChars, s.numCats, 700u + static_cast<unsigned>(mask * 7 + s.numCats));
                const int size = qv::Nuc4CharSize(s.numCats);
                for (int o = 0; o < 3; ++o)
                    for (int g = 0; g < size; ++g) {
                        in.cl[o][static_cast<std::size_t>(g)] = 0.0f;
                        in.cl[o][static_cast<std::size_t>((s.numChars - 1) * size + g)] *= 1e-38f;
                    }
                const Nuc4Operand a = in.Op(0, mask & 1), b = in.Op(1, mask & 2), c = in.Op(2, mask & 4);
                std::vector<CLFlt> want(in.cl[0].size()), got(want.size(), -7.0f);
                std::vector<CLFlt> wantNode(static_cast<std::size_t>(s.numChars)), gotNode(wantNode.size(), 99.0f);
                std::vector<CLFlt> wantTree(wantNode.size(), -2.5f), gotTree(wantNode.size(), -2.5f);
                std::vector<CLFlt> old(wantNode.size());
                for (std::size_t x = 0; x < old.size(); ++x) old[x] = 0.37f * static_cast<float>(x % 11) - 1.3f;
                const CLFlt* oldScaler = withOld ? old.data() : nullptr;
                if (numOps == 2) {
                    K().condLikeDown(a, b, s.numChars, s.numCats, want.data());
                    K().condLikeDownScaled(a, b, s.numChars, s.numCats, got.data(), gotNode.data(), gotTree.data(),
                                           oldScaler);
                } else {
                    K().condLikeRoot(a, b, c, s.numChars, s.numCats, want.data());
                    K().condLikeRootScaled(a, b, c, s.numChars, s.numCats, got.data(), gotNode.data(), gotTree.data(),
                                           oldScaler);
                }
                if (withOld) qv::Nuc4RemoveNodeScalers(wantTree.data(), old.data(), s.numChars);
                K().condLikeScale(want.data(), s.numChars, s.numCats, wantNode.data(), wantTree.data());
                nuc4_test::ExpectAsGeneric(want, got, 0, "values " + what);
                nuc4_test::ExpectAsGeneric(wantNode, gotNode, 0, "node scalers " + what);
                if (mask != (1 << numOps) - 1) {
                    EXPECT_EQ(gotNode[0], 0.0f) << what;
                }
                nuc4_test::ExpectAsGeneric(wantTree, gotTree, 0, "tree scalers " + what);
            }
        }
    }
}

// Inputs of the site likelihood: conditional likelihoods of all data at
// the top node, tree scalers and weights.
struct SiteInputs {
    int numChars, numCats;
    std::vector<CLFlt> cl, treeScaler, weights;
    std::vector<QvlFlt> inv;
    QvlFlt freqs[4] = {0.1, 0.2, 0.3, 0.4};

    SiteInputs(int chars, int cats, unsigned seed) : numChars(chars), numCats(cats) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.05f, 1.0f);
        cl.resize(static_cast<std::size_t>(chars * qv::Nuc4CharSize(cats)));
        for (CLFlt& v : cl) v = unit(rng);
        treeScaler.resize(static_cast<std::size_t>(chars));
        weights.resize(static_cast<std::size_t>(chars));
        inv.assign(static_cast<std::size_t>(4 * chars), 0.0);
        for (int x = 0; x < chars; ++x) {
            treeScaler[static_cast<std::size_t>(x)] = -30.0f * unit(rng);
            weights[static_cast<std::size_t>(x)] = static_cast<float>(1 + x % 3);
            if (x % 4 == 0) inv[static_cast<std::size_t>(4 * x + x % 16 / 4)] = 1.0;
        }
    }

    qv::SiteLikeArgs Args(bool invariable, QvlFlt pInvar) const {
        qv::SiteLikeArgs a;
        a.cl = cl.data();
        a.numChars = numChars;
        a.numCats = numCats;
        a.freqs = freqs;
        a.pInvar = pInvar;
        a.invCondLikes = invariable ? inv.data() : nullptr;
        a.treeScaler = treeScaler.data();
        a.weights = weights.data();
        return a;
    }

    QvlFlt Reference(bool invariable, QvlFlt pInvar) const {
        QvlFlt lnL = 0.0;
        for (int x = 0; x < numChars; ++x) {
            QvlFlt like = 0.0, likeI = 0.0;
            for (int k = 0; k < numCats; ++k)
                for (int i = 0; i < 4; ++i)
                    like += cl[static_cast<std::size_t>((x * numCats + k) * 4 + i)] * freqs[i] / numCats;
            for (int i = 0; i < 4; ++i) likeI += inv[static_cast<std::size_t>(4 * x + i)] * freqs[i];
            const QvlFlt sc = treeScaler[static_cast<std::size_t>(x)];
            const QvlFlt site =
                invariable ? std::log((1.0 - pInvar) * like * std::exp(sc) + pInvar * likeI) : std::log(like) + sc;
            lnL += site * weights[static_cast<std::size_t>(x)];
        }
        return lnL;
    }
};

TEST_P(Nuc4NodeKernels, LikelihoodMatchesReference) {
    for (int cats : {1, 3, 4}) {
        SiteInputs in(37, cats, 3u + static_cast<unsigned>(cats));
        for (bool invariable : {false, true}) {
            qv::SiteLikeResult r;
            ASSERT_EQ(K().likelihood(in.Args(invariable, 0.35), &r), qv::NO_ERROR);
            const QvlFlt ref = in.Reference(invariable, 0.35);
            EXPECT_NEAR(r.lnL, ref, 1e-9 * std::fabs(ref)) << "cats " << cats << " invariable " << invariable;
            EXPECT_EQ(r.failedChar, -1);
        }
    }
}

// Under a tree scaler below -200 the variable part is negligible beside a
// non-zero invariable part; with invariable part 0 the scaled variable part
// counts.
TEST_P(Nuc4NodeKernels, InvariableSitesUnderADeepScaler) {
    SiteInputs in(2, 4, 1u);
    for (QvlFlt& f : in.freqs) f = 0.25;
    in.treeScaler = {-250.0f, -250.0f};
    in.weights = {2.0f, 3.0f};
    in.inv = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // character 0: every taxon has A
    QvlFlt like1 = 0.0;
    for (int g = 0; g < 16; ++g) like1 += in.cl[static_cast<std::size_t>(16 + g)] * 0.25 / 4;
    like1 *= 0.5;
    qv::SiteLikeResult r;
    ASSERT_EQ(K().likelihood(in.Args(true, 0.5), &r), qv::NO_ERROR);
    EXPECT_NEAR(r.lnL, std::log(0.125) * 2.0 + (std::log(like1) - 250.0) * 3.0, 1e-9);
}

// A character whose likelihood falls below 1e-300 (here 0, or not a
// number) makes the state impossible: ERROR, minus infinity, and the
// character named.
TEST_P(Nuc4NodeKernels, LikelihoodFloor) {
    for (float bad : {0.0f, std::nanf("")}) {
        SiteInputs in(9, 4, 2u);
        for (int g = 0; g < 16; ++g) in.cl[static_cast<std::size_t>(6 * 16 + g)] = bad;
        qv::SiteLikeResult r;
        EXPECT_EQ(K().likelihood(in.Args(false, 0.0), &r), qv::ERROR);
        EXPECT_EQ(r.failedChar, 6);
        EXPECT_TRUE(std::isinf(r.lnL) && r.lnL < 0.0);
        EXPECT_EQ(K().likelihood(in.Args(true, 0.2), &r), qv::ERROR);
        EXPECT_TRUE(std::isinf(r.lnL) && r.lnL < 0.0);
    }
}

// The same inputs give the same bits every time.
TEST_P(Nuc4NodeKernels, RepeatsExactly) {
    NodeInputs in(29, 4, 77u);
    std::vector<CLFlt> a(in.cl[0].size()), b(in.cl[0].size());
    K().condLikeRoot(in.Op(0, false), in.Op(1, true), in.Op(2, false), 29, 4, a.data());
    K().condLikeRoot(in.Op(0, false), in.Op(1, true), in.Op(2, false), 29, 4, b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(CLFlt)), 0);
}

// Each variant against the portable kernels on the same inputs: products
// with the same bits unless the variant fuses multiplies and adds, then
// within rounding; the rescaled values with the same bits (a division by
// the same largest value) and the scalers within one unit in the last place
// (the vector logarithm); the site likelihood within double rounding.
TEST_P(Nuc4NodeKernels, AgreesWithTheGenericVariant) {
    const qv::Nuc4KernelTable* generic = qv::FindNuc4Kernels("generic");
    ASSERT_NE(generic, nullptr);
    const long long productUlp = nuc4_test::FusesMultiplyAdd(GetParam()) ? nuc4_test::kFusedUlp : 0;
    for (const Size& s : kSizes) {
        for (int mask = 0; mask < 8; ++mask) {
            const std::string what = "cats " + std::to_string(s.numCats) + " chars " + std::to_string(s.numChars) +
                                     " tips " + std::to_string(mask);
            NodeInputs in(s.numChars, s.numCats, 300u + static_cast<unsigned>(mask * 13 + s.numCats));
            std::vector<CLFlt> want(in.cl[0].size()), got(in.cl[0].size());
            generic->condLikeDown(in.Op(0, mask & 1), in.Op(1, mask & 2), s.numChars, s.numCats, want.data());
            K().condLikeDown(in.Op(0, mask & 1), in.Op(1, mask & 2), s.numChars, s.numCats, got.data());
            nuc4_test::ExpectAsGeneric(want, got, productUlp, "down " + what);
            generic->condLikeRoot(in.Op(0, mask & 1), in.Op(1, mask & 2), in.Op(2, mask & 4), s.numChars, s.numCats,
                                  want.data());
            K().condLikeRoot(in.Op(0, mask & 1), in.Op(1, mask & 2), in.Op(2, mask & 4), s.numChars, s.numCats,
                             got.data());
            nuc4_test::ExpectAsGeneric(want, got, productUlp, "root " + what);

            got = want;
            std::vector<CLFlt> wantNode(static_cast<std::size_t>(s.numChars)), gotNode(wantNode.size());
            std::vector<CLFlt> wantTree(wantNode.size(), -2.0f), gotTree(wantNode.size(), -2.0f);
            generic->condLikeScale(want.data(), s.numChars, s.numCats, wantNode.data(), wantTree.data());
            K().condLikeScale(got.data(), s.numChars, s.numCats, gotNode.data(), gotTree.data());
            nuc4_test::ExpectAsGeneric(want, got, 0, "rescaled " + what);
            nuc4_test::ExpectAsGeneric(wantNode, gotNode, 1, "node scalers " + what);

            SiteInputs site(s.numChars, s.numCats, 5u);
            site.cl = want;
            site.treeScaler = wantTree;
            for (bool invariable : {false, true}) {
                qv::SiteLikeResult a, b;
                ASSERT_EQ(generic->likelihood(site.Args(invariable, 0.25), &a), qv::NO_ERROR) << what;
                ASSERT_EQ(K().likelihood(site.Args(invariable, 0.25), &b), qv::NO_ERROR) << what;
                EXPECT_NEAR(b.lnL, a.lnL, 1e-14 * std::fabs(a.lnL)) << what << " invariable " << invariable;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Nuc4NodeKernels, ::testing::ValuesIn(nuc4_test::KernelNames()),
                         [](const ::testing::TestParamInfo<std::string>& test) { return test.param; });

// The choice of the kernels in use.
TEST(Nuc4KernelDispatch, SelectByName) {
    const qv::Nuc4KernelTable saved = qv::nuc4Kernels;
    ASSERT_NE(qv::FindNuc4Kernels("generic"), nullptr);
    EXPECT_EQ(qv::SelectNuc4Kernels("generic"), qv::NO_ERROR);
    EXPECT_STREQ(qv::nuc4Kernels.name, "generic");
    EXPECT_EQ(qv::SelectNuc4Kernels("neon"), qv::ERROR);
    EXPECT_STREQ(qv::nuc4Kernels.name, "generic");
    // No name: the widest variant this processor supports.
    EXPECT_EQ(qv::SelectNuc4Kernels(nullptr), qv::NO_ERROR);
    const char* widest = "generic";
    for (int i = 0; i < qv::NUM_KERNEL_VARIANTS; ++i)
        if (qv::FindNuc4Kernels(qv::KernelVariantName(i)) != nullptr) widest = qv::KernelVariantName(i);
    EXPECT_STREQ(qv::nuc4Kernels.name, widest);
    EXPECT_EQ(qv::FindNuc4Kernels("GENERIC"), qv::FindNuc4Kernels("generic"));
    EXPECT_EQ(qv::FindNuc4Kernels("avx"), nullptr);
    EXPECT_EQ(qv::KernelVariantName(qv::NUM_KERNEL_VARIANTS), nullptr);
    qv::nuc4Kernels = saved;
}

// The four-state kernels are found and chosen through the kernel registry.
TEST(Nuc4KernelDispatch, ChoosesThroughTheRegistry) {
    const qv::Nuc4KernelTable saved = qv::nuc4Kernels;
    kernel_test::ExpectChoosesThroughTheRegistry(kernel_test::CallsOf(
        qv::FindNuc4Kernels, qv::SelectNuc4KernelsFromEnvironment, []() -> const auto& { return qv::nuc4Kernels; }));
    qv::nuc4Kernels = saved;
}

// QV_KERNEL forces a variant; one that cannot run here leaves the best.
TEST(Nuc4KernelDispatch, EnvironmentVariable) {
    const qv::Nuc4KernelTable saved = qv::nuc4Kernels;
    const char* before = std::getenv("QV_KERNEL");
    const std::string kept = before != nullptr ? before : "";
    ASSERT_EQ(qv::SelectNuc4Kernels(nullptr), qv::NO_ERROR);
    const std::string best = qv::nuc4Kernels.name;
    setenv("QV_KERNEL", "Generic", 1);
    EXPECT_EQ(qv::SelectNuc4KernelsFromEnvironment(), qv::NO_ERROR);
    EXPECT_STREQ(qv::nuc4Kernels.name, "generic");
    setenv("QV_KERNEL", "altivec", 1);
    EXPECT_EQ(qv::SelectNuc4KernelsFromEnvironment(), qv::ERROR);
    EXPECT_EQ(qv::nuc4Kernels.name, best);
    setenv("QV_KERNEL", "", 1);
    EXPECT_EQ(qv::SelectNuc4KernelsFromEnvironment(), qv::NO_ERROR);
    EXPECT_EQ(qv::nuc4Kernels.name, best);
    if (before != nullptr)
        setenv("QV_KERNEL", kept.c_str(), 1);
    else
        unsetenv("QV_KERNEL");
    qv::nuc4Kernels = saved;
}

}  // namespace

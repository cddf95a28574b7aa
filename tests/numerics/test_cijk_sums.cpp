// The c_ijk sums of the transition probabilities: every variant, chosen
// through the kernel registry as QV_KERNEL says, gives the bits of the sums
// in their defining order.
#include "numerics/cijk_sums.h"
#include "numerics/matrix_exponential.h"

#include "support/kernel_choice.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

TEST(CijkSums, ChoosesThroughTheRegistry) {
    kernel_test::ExpectChoosesThroughTheRegistry(
        kernel_test::CallsOf(qv::FindCijkSums, qv::SelectCijkSumsFromEnvironment, qv::CijkSumsInUse));
    // The family has a portable and an AVX2 variant only.
    EXPECT_EQ(qv::FindCijkSums("sse2"), nullptr);
    EXPECT_EQ(qv::FindCijkSums("avx512"), nullptr);
    const std::string before = qv::CijkSumsInUse().name;
    EXPECT_EQ(qv::SelectCijkSums("sse2"), qv::ERROR);
    EXPECT_EQ(qv::CijkSumsInUse().name, before);
    ASSERT_EQ(qv::SelectCijkSums("generic"), qv::NO_ERROR);
    EXPECT_STREQ(qv::CijkSumsInUse().name, "generic");
    qv::SelectCijkSumsFromEnvironment();
}

// CalcTiProbsFromCijk under QV_KERNEL set to each variant's name (the sums
// of the widest variant no wider than it).
class CalcTiProbsFromCijkUnder : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        env_.emplace(qv::KernelVariantName(GetParam()));
        if (qv::SelectCijkSumsFromEnvironment() != qv::NO_ERROR)
            GTEST_SKIP() << qv::KernelVariantName(GetParam()) << " does not run here";
    }
    // The start-up choice again.
    void TearDown() override {
        env_.reset();
        qv::SelectCijkSumsFromEnvironment();
    }
    std::optional<kernel_test::ScopedQvKernel> env_;
};

INSTANTIATE_TEST_SUITE_P(Variants, CalcTiProbsFromCijkUnder, ::testing::Range(0, qv::NUM_KERNEL_VARIANTS),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::string(qv::KernelVariantName(test.param));
                         });

// The sums of CalcTiProbsFromCijk in their defining order: four partial sums
// over k mod 4 (the rest of k added to the first), joined pairwise, negative
// sums clipped to 0; DotCijk gives the sums themselves. Every processor
// variant must give these values exactly, so that runs repeat to the last
// digit on any machine. Returns the number of clipped sums.
int ExpectDefiningOrder(int n, const std::vector<QvlFlt>& c, const std::vector<QvlFlt>& lambda, QvlFlt t) {
    std::vector<QvlFlt> x(static_cast<std::size_t>(n));
    for (int k = 0; k < n; k++) x[static_cast<std::size_t>(k)] = std::exp(lambda[static_cast<std::size_t>(k)] * t);
    std::vector<qv::CLFlt> got(static_cast<std::size_t>(n * n));
    qv::CalcTiProbsFromCijk(n, c.data(), lambda.data(), t, got.data());
    int clipped = 0;
    for (int ij = 0; ij < n * n; ij++) {
        const QvlFlt* cr = c.data() + static_cast<std::size_t>(ij) * static_cast<std::size_t>(n);
        QvlFlt s[4] = {0.0, 0.0, 0.0, 0.0};
        int k = 0;
        for (; k + 3 < n; k += 4)
            for (int l = 0; l < 4; l++) s[l] += cr[k + l] * x[static_cast<std::size_t>(k + l)];
        for (; k < n; k++) s[0] += cr[k] * x[static_cast<std::size_t>(k)];
        const QvlFlt sum = (s[0] + s[1]) + (s[2] + s[3]);
        const QvlFlt dot = qv::DotCijk(n, cr, x.data());
        EXPECT_TRUE(std::isnan(sum) ? std::isnan(dot) : std::memcmp(&dot, &sum, sizeof sum) == 0) << ij;
        const qv::CLFlt want = sum < 0.0 ? 0.0f : static_cast<qv::CLFlt>(sum);
        clipped += sum < 0.0 ? 1 : 0;
        const qv::CLFlt have = got[static_cast<std::size_t>(ij)];
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(have)) << ij;
        } else {
            EXPECT_EQ(std::memcmp(&have, &want, sizeof want), 0) << ij << ": " << have << " vs " << want;
        }
    }
    return clipped;
}

// The matrices of two times in one pass have the bits of each alone (NaN
// where it is NaN).
void ExpectPairAsSingles(int n, const std::vector<QvlFlt>& c, const std::vector<QvlFlt>& lambda, QvlFlt t0, QvlFlt t1) {
    const std::size_t cells = static_cast<std::size_t>(n * n);
    std::vector<qv::CLFlt> alone0(cells), alone1(cells), pair0(cells, -1.0f), pair1(cells, -1.0f);
    qv::CalcTiProbsFromCijk(n, c.data(), lambda.data(), t0, alone0.data());
    qv::CalcTiProbsFromCijk(n, c.data(), lambda.data(), t1, alone1.data());
    qv::CalcTiProbsFromCijkPair(n, c.data(), lambda.data(), t0, t1, pair0.data(), pair1.data());
    EXPECT_EQ(std::memcmp(alone0.data(), pair0.data(), cells * sizeof(qv::CLFlt)), 0) << "first of the pair";
    EXPECT_EQ(std::memcmp(alone1.data(), pair1.data(), cells * sizeof(qv::CLFlt)), 0) << "second of the pair";
}

// Uniform numbers in [0, 1) from a fixed sequence.
struct Sequence {
    unsigned state;
    QvlFlt operator()() {
        state = state * 1103515245u + 12345u;
        return static_cast<QvlFlt>(state >> 8) / static_cast<QvlFlt>(1u << 24);
    }
};

// Random terms (some sums negative, one not a number), and large terms that
// cancel to a sum of about 0.5, so that the last bits of the float depend on
// each rounding of the double sums and a fused multiply-add or another order
// shows.
TEST_P(CalcTiProbsFromCijkUnder, EveryVariantGivesTheSameBits) {
    SCOPED_TRACE(std::string("sums ") + qv::CijkSumsInUse().name);
    for (int n : {3, 4, 5, 8, 16, 20, 40, 61}) {
        SCOPED_TRACE(n);
        const std::size_t size = static_cast<std::size_t>(n);
        std::vector<QvlFlt> c(size * size * size), lambda(size);
        Sequence next{12345u + static_cast<unsigned>(n)};
        for (QvlFlt& v : c) v = (next() - 0.45) * 0.3;
        for (QvlFlt& v : lambda) v = -3.0 * next();
        c[5] = std::numeric_limits<QvlFlt>::quiet_NaN();  // one element of P is NaN
        EXPECT_GT(ExpectDefiningOrder(n, c, lambda, 0.37), 0);
        ExpectPairAsSingles(n, c, lambda, 0.37, 1.9);

        const QvlFlt t = 0.5;
        for (std::size_t ij = 0; ij < size * size; ij++) {
            QvlFlt* cr = c.data() + ij * size;
            long double partial = 0.0L;
            for (std::size_t k = 0; k + 1 < size; k++) {
                cr[k] = (next() - 0.5) * 6.7e7;
                partial += static_cast<long double>(cr[k]) * std::exp(lambda[k] * t);
            }
            cr[size - 1] = static_cast<QvlFlt>((0.5L + 0.25L * next() - partial) / std::exp(lambda[size - 1] * t));
        }
        ExpectDefiningOrder(n, c, lambda, t);
        ExpectPairAsSingles(n, c, lambda, t, 0.02);
    }
}

}  // namespace

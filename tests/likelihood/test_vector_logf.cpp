// The vector logarithm of the node scalers against logf.
#include "likelihood/kernels/vector_logf.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Every float from the smallest subnormal to the largest finite value, in
// steps of a few thousand bit patterns: at most one unit in the last place
// from logf.
TEST(VectorLogf, WithinOneUlpOfLogf) {
    using F = qv::FloatLanes<4>::F;
    int worst = 0;
    for (std::uint32_t b = 1; b + 4 * 1021 < 0x7f800000u; b += 4 * 1021) {
        float lanes[4];
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t bits = b + static_cast<std::uint32_t>(i) * 1021u;
            std::memcpy(&lanes[i], &bits, sizeof bits);
        }
        F x;
        std::memcpy(&x, lanes, sizeof x);
        const F r = qv::VectorLogf<4>(x);
        for (int i = 0; i < 4; ++i) {
            const float ref = std::log(static_cast<float>(x[i]));
            const float got = r[i];
            std::int32_t a, c;
            std::memcpy(&a, &got, sizeof a);
            std::memcpy(&c, &ref, sizeof c);
            const int ulps = std::abs(a - c);
            if (ulps > worst) worst = ulps;
            ASSERT_LE(ulps, 1) << "x = " << x[i] << ": " << got << " vs " << ref;
        }
    }
    EXPECT_LE(worst, 1);
}

// Scalers of 0 (a character that underflowed) give 0, non-finite maxima pass
// through so that the state is refused later, and a partial block leaves the
// values after it alone.
TEST(VectorLogf, ScalerBlock) {
    float scaler[5] = {0.0f, 0.5f, INFINITY, 7.0f, 1e-40f};
    float tree[5] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    qv::LogScalersBlock<4>(scaler, tree, 3);
    EXPECT_EQ(scaler[0], 0.0f);
    EXPECT_NEAR(scaler[1], std::log(0.5f), 1e-7f);
    EXPECT_TRUE(std::isinf(scaler[2]));
    EXPECT_EQ(scaler[3], 7.0f);
    EXPECT_EQ(tree[0], 1.0f);
    EXPECT_EQ(tree[1], 2.0f + scaler[1]);
    EXPECT_EQ(tree[3], 4.0f);
    qv::LogScalersBlock<4>(scaler + 4, tree + 4, 1);
    EXPECT_NEAR(scaler[4], std::log(1e-40f), 1e-5f);
    EXPECT_EQ(tree[4], 5.0f + scaler[4]);
    // Without tree scalers only the scalers change, whole block or not.
    float alone[6] = {0.25f, 0.0f, 4.0f, 8.0f, 2.0f, 3.0f};
    qv::LogScalersBlock<4>(alone, nullptr, 4);
    qv::LogScalersBlock<4>(alone + 4, nullptr, 1);
    EXPECT_NEAR(alone[0], std::log(0.25f), 1e-7f);
    EXPECT_EQ(alone[1], 0.0f);
    EXPECT_NEAR(alone[3], std::log(8.0f), 1e-6f);
    EXPECT_NEAR(alone[4], std::log(2.0f), 1e-7f);
    EXPECT_EQ(alone[5], 3.0f);
}

}  // namespace

// The forward recursion of the autocorrelated gamma model against the
// plain scaled recursion it replaces (every character divided by its
// largest value, one logarithm per character) on random models: every
// compiled number of categories and the general one, distances of one, of
// two to ten, of eleven to 99 and data breaks, rate probabilities from
// ordinary sizes down to near the floor; and the impossible states.
#include "likelihood/kernels/hmm_forward.h"
#include "likelihood/storage/like_storage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using qv::CLFlt;
using qv::HmmStep;
using qv::QvlFlt;

// The recursion as the model defines it: f := g / max g, lnL += scaler +
// log(max g), and log(sum f / K) at the end.
int PlainForward(const std::vector<HmmStep>& steps, int K, const std::vector<QvlFlt>& rates,
                 const std::vector<CLFlt>& scalers, const std::vector<QvlFlt>& powers, QvlFlt* lnL) {
    std::vector<QvlFlt> f(static_cast<std::size_t>(K), 0.0), g(f);
    QvlFlt ell = 0.0;
    for (std::size_t i = 0; i < steps.size(); i++) {
        const QvlFlt* R = rates.data() + steps[i].rateOffset;
        const int j = steps[i].jump;
        for (int k = 0; k < K; k++) {
            QvlFlt sum = 0.0;
            if (i == 0) {
                sum = 1.0;
            } else if (j <= 0 || j >= qv::BIG_JUMP) {
                for (int l = 0; l < K; l++) sum += f[static_cast<std::size_t>(l)];
                sum /= K;
            } else {
                for (int l = 0; l < K; l++)
                    sum += f[static_cast<std::size_t>(l)] * powers[static_cast<std::size_t>((j * K + l) * K + k)];
            }
            g[static_cast<std::size_t>(k)] = R[k] * sum;
        }
        QvlFlt b = 0.0;
        for (QvlFlt v : g) b = std::max(b, v);
        if (!(b >= 1e-300 && b <= 1.7976931348623157e308)) {
            *lnL = -HUGE_VAL;
            return qv::ERROR;
        }
        for (int k = 0; k < K; k++) f[static_cast<std::size_t>(k)] = g[static_cast<std::size_t>(k)] / b;
        ell += scalers[static_cast<std::size_t>(steps[i].compChar)] + std::log(b);
    }
    QvlFlt sum = 0.0;
    for (QvlFlt v : f) sum += v;
    *lnL = ell + std::log(sum / K);
    return std::isfinite(*lnL) ? qv::NO_ERROR : qv::ERROR;
}

// A random model of K categories: a row-stochastic M and its powers 1 to
// 99, nPatterns patterns of rate probabilities (each category's value
// 10^(lift - u), u uniform in [0, depth)) with tree scalers, and nChars
// characters on them.
struct RandomModel {
    int K = 0;
    std::vector<QvlFlt> powers, rates;
    std::vector<CLFlt> scalers;
    std::vector<HmmStep> steps;

    RandomModel(int numCats, int nPatterns, int nChars, QvlFlt depth, unsigned seed, QvlFlt lift = 0.0) : K(numCats) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<QvlFlt> unit(0.0, 1.0);
        const std::size_t KK = static_cast<std::size_t>(K) * K;
        powers.assign(qv::BIG_JUMP * KK, 0.0);
        for (int l = 0; l < K; l++) {
            QvlFlt row = 0.0;
            for (int k = 0; k < K; k++) row += powers[KK + static_cast<std::size_t>(l * K + k)] = 0.05 + unit(random);
            for (int k = 0; k < K; k++) powers[KK + static_cast<std::size_t>(l * K + k)] /= row;
        }
        for (int j = 2; j < qv::BIG_JUMP; j++)
            for (int l = 0; l < K; l++)
                for (int k = 0; k < K; k++) {
                    QvlFlt s = 0.0;
                    for (int m = 0; m < K; m++)
                        s += powers[(j - 1) * KK + static_cast<std::size_t>(l * K + m)] *
                             powers[KK + static_cast<std::size_t>(m * K + k)];
                    powers[j * KK + static_cast<std::size_t>(l * K + k)] = s;
                }
        for (int x = 0; x < nPatterns; x++) {
            for (int k = 0; k < K; k++) rates.push_back(std::pow(10.0, lift - depth * unit(random)));
            scalers.push_back(static_cast<CLFlt>(-40.0 * unit(random)));
        }
        std::uniform_int_distribution<int> pattern(0, nPatterns - 1), small(2, 10), large(11, 99);
        for (int c = 0; c < nChars; c++) {
            HmmStep s;
            s.compChar = pattern(random);
            s.rateOffset = static_cast<long>(s.compChar) * K;
            const QvlFlt u = unit(random);
            s.jump = u < 0.7 ? 1 : u < 0.8 ? small(random) : u < 0.9 ? large(random) : u < 0.95 ? qv::BIG_JUMP : 0;
            steps.push_back(s);
        }
    }

    int Forward(QvlFlt* lnL) const {
        return qv::HmmForward(steps.data(), static_cast<long>(steps.size()), K, rates.data(), scalers.data(),
                              powers.data(), lnL);
    }
    int Plain(QvlFlt* lnL) const { return PlainForward(steps, K, rates, scalers, powers, lnL); }
};

TEST(HmmForward, EqualsThePlainScaledRecursion) {
    // Decades of the rate probabilities, below 10^lift: ordinary values,
    // values that make the forward vector shrink or grow fast, and values
    // from 10^-300 to 10^300.
    const struct {
        int nChars;
        QvlFlt depth, lift;
    } sizes[] = {{1, 3.0, 0.0},      {2, 3.0, 0.0},    {37, 3.0, 0.0},      {2000, 30.0, 0.0},
                 {3000, 280.0, 0.0}, {2000, 5.0, 8.0}, {2000, 600.0, 300.0}};
    unsigned seed = 1;
    for (int K : {2, 3, 4, 5, 6, 7, 8, 9, 12, 19})
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << K << " categories, " << size.nChars << " characters, depth "
                                            << size.depth << ", lift " << size.lift);
            const RandomModel model(K, 50, size.nChars, size.depth, seed++, size.lift);
            QvlFlt got = 0.0, want = 0.0;
            ASSERT_EQ(model.Plain(&want), qv::NO_ERROR);
            ASSERT_EQ(model.Forward(&got), qv::NO_ERROR);
            EXPECT_NEAR(got, want, 1e-12 * std::fabs(want));
        }
}

// A character that no category can explain, or whose values are not
// numbers, or whose likelihood given the ones before falls below the floor,
// makes the state impossible, wherever it lies; so does a model without
// characters.
TEST(HmmForward, ImpossibleStatesFailAsThePlainRecursionDoes) {
    const struct {
        const char* what;
        QvlFlt value;
    } faults[] = {{"zero", 0.0}, {"not a number", std::nan("")}, {"below the floor", 1e-305}, {"infinite", HUGE_VAL}};
    for (int K : {4, 11})
        for (const auto& fault : faults)
            for (int at : {0, 1, 25}) {
                SCOPED_TRACE(testing::Message() << K << " categories, " << fault.what << " at character " << at);
                RandomModel model(K, 40, 40, 2.0, 7u);
                // Its own pattern, so that no other character shares it.
                model.steps[static_cast<std::size_t>(at)].rateOffset = static_cast<long>(model.rates.size());
                model.steps[static_cast<std::size_t>(at)].compChar = 0;
                for (int k = 0; k < K; k++) model.rates.push_back(fault.value);
                QvlFlt got = 0.0, want = 0.0;
                EXPECT_EQ(model.Plain(&want), qv::ERROR);
                EXPECT_EQ(model.Forward(&got), qv::ERROR);
                EXPECT_EQ(got, -HUGE_VAL);
            }
    QvlFlt lnL = 0.0;
    const RandomModel empty(4, 1, 0, 1.0, 3u);
    EXPECT_EQ(empty.Forward(&lnL), qv::ERROR);
    EXPECT_EQ(lnL, -HUGE_VAL);
}

}  // namespace

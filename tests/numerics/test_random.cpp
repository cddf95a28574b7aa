// The uniform generator and the gamma and Dirichlet variates: exact
// sequences from fixed seeds, the number of uniforms each variate consumes,
// the shape caches, and the moments of the variates.
#include "numerics/random.h"

#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

// Number of single generator steps that take seed `from` to seed `to`
// (-1 when more than limit).
int StepsBetween(int from, int to, int limit = 100000) {
    for (int steps = 0; steps <= limit; steps++) {
        if (from == to) return steps;
        qv::RandomNumber(&from);
    }
    return -1;
}

// Seeds of the minimal standard generator by direct modular arithmetic
// (reference_values.py): from seed 1, and the 10000th state from seed 1.
TEST(RandomNumber, ReproducesTheMinimalStandardSequence) {
    const int expected[10] = {16807,     282475249, 1622650073, 984943658,  1144108930,
                              470211272, 101027544, 1457850878, 1458777923, 2007237709};
    int seed = 1;
    for (int k = 0; k < 10; k++) {
        const QvlFlt u = qv::RandomNumber(&seed);
        ASSERT_EQ(seed, expected[k]) << "draw " << k;
        EXPECT_EQ(u, expected[k] / 2147483647.0);
    }
    seed = 1;
    for (int k = 0; k < 10000; k++) qv::RandomNumber(&seed);
    EXPECT_EQ(seed, 1043618065);
}

TEST(RandomNumber, EdgeSeeds) {
    // -1 mod 2^31 - 1 steps to 2^31 - 1 - 16807.
    int seed = 2147483646;
    const QvlFlt u = qv::RandomNumber(&seed);
    EXPECT_EQ(seed, 2147466840);
    EXPECT_LT(u, 1.0);

    // 0 and 2^31 - 1 are fixed points that return exactly 1.0.
    for (int start : {0, 2147483647}) {
        seed = start;
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(qv::RandomNumber(&seed), 1.0);
            EXPECT_EQ(seed, 2147483647);
        }
    }
}

TEST(RandomNumber, StaysInsideTheOpenUnitInterval) {
    int seed = 987654321;
    QvlFlt smallest = 1.0, largest = 0.0;
    for (int k = 0; k < 200000; k++) {
        const QvlFlt u = qv::RandomNumber(&seed);
        smallest = std::min(smallest, u);
        largest = std::max(largest, u);
    }
    EXPECT_GT(smallest, 0.0);
    EXPECT_LT(largest, 1.0);
}

// Values and uniform counts from a port of the documented samplers to Python
// (reference_values.py, class Uniforms and rnd_gamma).
struct GammaSequence {
    QvlFlt shape;
    QvlFlt values[6];
    int finalSeed;
    int uniformsUsed;
};

TEST(RndGamma, SequencesFromAFixedSeed) {
    const GammaSequence cases[] = {
        {0.3,
         {0.00055113756944818245, 1.9105587048293919, 4.6327837462987316e-07, 0.034135525375950208,
          0.016363063458875126, 3.0877335117620186},
         319731802,
         16},
        {1.0,
         {2.3370054498367967, 0.18152831862584212, 0.053714646986416044, 3.3276144013807341, 4.4614289342700166,
          2.9728907336229442},
         109854999,
         6},
        {2.5,
         {3.8321080544905408, 3.130521428202889, 5.3402901939062906, 0.58028338221822195, 0.61725282849030005,
          4.2645715962149069},
         449112039,
         22},
        {40.0,
         {60.960500032272776, 40.882245749871139, 46.528561283706857, 30.598494125544921, 28.229030929625686,
          41.930413527105571},
         1099641175,
         29},
    };
    for (const GammaSequence& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        int seed = 12345;
        for (int k = 0; k < 6; k++) EXPECT_NEAR(qv::RndGamma(c.shape, &seed), c.values[k], 1e-12 * c.values[k]);
        EXPECT_EQ(seed, c.finalSeed);
        EXPECT_EQ(StepsBetween(12345, seed), c.uniformsUsed);
    }
}

TEST(RndGamma, UniformsPerVariate) {
    for (int start : {1, 4242, 99991, 2000000000}) {
        SCOPED_TRACE(start);
        int seed = start;
        // Shape 1: exactly one uniform, and the variate is -log(u).
        int probe = start;
        const QvlFlt u = qv::RandomNumber(&probe);
        EXPECT_EQ(qv::RndGamma(1.0, &seed), -std::log(u));
        EXPECT_EQ(seed, probe);

        // Shape above 1: at least two; shape below 1: at least two unless
        // the variate underflowed to 0 after a single uniform.
        seed = start;
        qv::RndGamma(2.0, &seed);
        EXPECT_GE(StepsBetween(start, seed), 2);
        seed = start;
        const QvlFlt x = qv::RndGamma(0.5, &seed);
        const int used = StepsBetween(start, seed);
        if (x > 0.0) {
            EXPECT_GE(used, 2);
            EXPECT_EQ(used % 2, 0);
        }
    }
}

TEST(RndGamma, NonPositiveShapePrintsAndDrawsNothing) {
    for (QvlFlt shape : {0.0, -1.5}) {
        int seed = 31337;
        qvtest::StdoutCapture capture;
        const QvlFlt x = qv::RndGamma(shape, &seed);
        const std::string out = capture.Text();
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(seed, 31337);
        EXPECT_EQ(out, "Gamma parameter less than zero\n\n");
    }
}

TEST(RndGamma, ShapeCachesRefreshOnlyBeyond1e30) {
    int seed = 5;
    // Shapes closer than 1e-30 share the prepared constants.
    qv::RndGamma(1e-31, &seed);
    EXPECT_EQ(qv::rndGamma1Cache.shape, 1e-31);
    qv::RndGamma(1.5e-31, &seed);
    EXPECT_EQ(qv::rndGamma1Cache.shape, 1e-31);
    // 0.5 + 1e-29 is 0.5 in double precision; the next double above 0.5
    // differs by about 1.1e-16 and is prepared afresh.
    qv::RndGamma(0.5, &seed);
    EXPECT_EQ(qv::rndGamma1Cache.shape, 0.5);
    qv::RndGamma(0.5 + 1e-29, &seed);
    EXPECT_EQ(qv::rndGamma1Cache.shape, 0.5);
    const QvlFlt next = std::nextafter(0.5, 1.0);
    qv::RndGamma(next, &seed);
    EXPECT_EQ(qv::rndGamma1Cache.shape, next);
    EXPECT_NEAR(qv::rndGamma1Cache.a, 1.0 - next, 1e-15);

    qv::RndGamma(3.0, &seed);
    EXPECT_EQ(qv::rndGamma2Cache.shape, 3.0);
    EXPECT_DOUBLE_EQ(qv::rndGamma2Cache.b, 2.0);
    EXPECT_DOUBLE_EQ(qv::rndGamma2Cache.h, std::sqrt(8.25));
}

TEST(RndGamma, CachesDoNotChangeTheSequence) {
    // Interleaving shapes forces a refresh before every draw; the values
    // must equal those of uninterrupted runs from the same seeds.
    for (QvlFlt shape : {0.4, 3.5}) {
        int seedA = 2024, seedB = 2024;
        std::vector<QvlFlt> straight, interleaved;
        for (int k = 0; k < 20; k++) straight.push_back(qv::RndGamma(shape, &seedA));
        for (int k = 0; k < 20; k++) {
            int other = 77;
            qv::RndGamma(shape < 1.0 ? 0.9 : 1.7, &other);
            interleaved.push_back(qv::RndGamma(shape, &seedB));
        }
        EXPECT_EQ(straight, interleaved);
        EXPECT_EQ(seedA, seedB);
    }
}

// Sample mean and variance against the gamma moments (mean = variance =
// shape), within five standard errors.
TEST(RndGamma, Moments) {
    const int draws = 200000;
    for (QvlFlt shape : {0.2, 0.5, 1.0, 1.5, 4.0, 30.0}) {
        SCOPED_TRACE(shape);
        int seed = 1234567;
        QvlFlt sum = 0.0, sumSq = 0.0;
        for (int k = 0; k < draws; k++) {
            const QvlFlt x = qv::RndGamma(shape, &seed);
            ASSERT_GE(x, 0.0);
            sum += x;
            sumSq += x * x;
        }
        const QvlFlt mean = sum / draws;
        const QvlFlt variance = sumSq / draws - mean * mean;
        EXPECT_NEAR(mean, shape, 5.0 * std::sqrt(shape / draws));
        // Var of the sample variance: (mu4 - sigma^4) / n with
        // mu4 = 3 shape^2 + 6 shape for the gamma distribution.
        EXPECT_NEAR(variance, shape, 5.0 * std::sqrt((2.0 * shape * shape + 6.0 * shape) / draws));
    }
}

TEST(GammaRandomVariable, DividesByTheRate) {
    int seedA = 999, seedB = 999;
    for (int k = 0; k < 10; k++) EXPECT_EQ(qv::GammaRandomVariable(2.5, 4.0, &seedA), qv::RndGamma(2.5, &seedB) / 4.0);
}

TEST(DirichletRandomVariable, SequenceFromAFixedSeed) {
    // reference_values.py: gamma draws in order, divided by their sum.
    QvlFlt alpha[4] = {0.5, 1.0, 2.0, 7.5};
    const QvlFlt expected[4] = {3.4711770028925691e-06, 0.16370635274993864, 0.090731528662322189, 0.74555864741073619};
    QvlFlt z[4];
    int seed = 777;
    qv::DirichletRandomVariable(alpha, z, 4, &seed);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(z[i], expected[i], 1e-12 * expected[i] + 1e-16);
    EXPECT_EQ(seed, 550572171);
    EXPECT_EQ(StepsBetween(777, seed), 10);
}

TEST(DirichletRandomVariable, SmallCases) {
    int seed = 4;
    QvlFlt one[1] = {3.0}, z1[1] = {0.0};
    qv::DirichletRandomVariable(one, z1, 1, &seed);
    EXPECT_DOUBLE_EQ(z1[0], 1.0);

    QvlFlt untouched[2] = {-7.0, -7.0};
    const int before = seed;
    qv::DirichletRandomVariable(one, untouched, 0, &seed);
    EXPECT_EQ(untouched[0], -7.0);
    EXPECT_EQ(seed, before);

    QvlFlt flat[4] = {1.0, 1.0, 1.0, 1.0}, z4[4];
    for (int k = 0; k < 100; k++) {
        qv::DirichletRandomVariable(flat, z4, 4, &seed);
        EXPECT_NEAR(z4[0] + z4[1] + z4[2] + z4[3], 1.0, 1e-14);
    }
}

TEST(DirichletRandomVariable, AllComponentsUnderflowGiveEqualProportions) {
    // With shapes this small every gamma draw underflows to 0.
    QvlFlt alpha[3] = {1e-300, 1e-300, 1e-300}, z[3];
    int seed = 8;
    qv::DirichletRandomVariable(alpha, z, 3, &seed);
    for (QvlFlt v : z) EXPECT_DOUBLE_EQ(v, 1.0 / 3.0);
}

// Means and variances of Dirichlet components:
// E = a_i / a0, Var = a_i (a0 - a_i) / (a0^2 (a0 + 1)); for n = 2 the first
// component is a beta variate.
TEST(DirichletRandomVariable, Moments) {
    const std::vector<std::vector<QvlFlt>> cases = {{1.0, 2.0, 3.0}, {0.3, 0.3}, {5.0, 1.5}, {0.8, 0.8, 0.8, 0.8}};
    const int draws = 100000;
    for (const auto& alphaValues : cases) {
        const int n = static_cast<int>(alphaValues.size());
        std::vector<QvlFlt> alpha(alphaValues), z(alphaValues.size()), sum(alphaValues.size(), 0.0),
            sumSq(alphaValues.size(), 0.0);
        QvlFlt a0 = 0.0;
        for (QvlFlt a : alpha) a0 += a;
        int seed = 55555;
        for (int k = 0; k < draws; k++) {
            qv::DirichletRandomVariable(alpha.data(), z.data(), n, &seed);
            for (int i = 0; i < n; i++) {
                sum[i] += z[i];
                sumSq[i] += z[i] * z[i];
            }
        }
        for (int i = 0; i < n; i++) {
            const QvlFlt mean = alpha[i] / a0;
            const QvlFlt var = alpha[i] * (a0 - alpha[i]) / (a0 * a0 * (a0 + 1.0));
            const QvlFlt sampleMean = sum[i] / draws;
            const QvlFlt sampleVar = sumSq[i] / draws - sampleMean * sampleMean;
            EXPECT_NEAR(sampleMean, mean, 5.0 * std::sqrt(var / draws)) << "n " << n << " component " << i;
            EXPECT_NEAR(sampleVar, var, 0.03 * var) << "n " << n << " component " << i;
        }
    }
}

}  // namespace

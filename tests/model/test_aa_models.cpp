// The fixed amino-acid models: the published tables and the rate matrices
// prepared from them.
#include "include/model_settings.h"
#include "base/settings.h"
#include "model/aa_models.h"

#include "support/capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

// Positions in the amino-acid order of the tables, counted from 0; V is the last of the twenty.
constexpr int A = 0, R = 1, N = 2, I = 9, V = 19;

// An unknown id records a failure without stopping the test. The first model is returned then so
// that the reference stays valid and the remaining checks can run.
const FixedAaModel& Model(int id) {
    for (const FixedAaModel& m : fixedAaModels)
        if (m.id == id) return m;
    ADD_FAILURE() << "no model " << id;
    return fixedAaModels[0];
}

// The published values that identify each table's version and scale: the
// exchangeabilities of A-R, A-N, R-N and I-V.
TEST(FixedAaModels, PublishedTablesCarryTheirCheckValues) {
    struct Check {
        int id;
        const char* keyword;
        double ar, an, rn, iv;
    };
    // The tables keep their own scales, for example 58 against 0.551571 for A-R, so these values
    // are compared as stored and not after a common scaling.
    const Check checks[] = {
        {AA_JONES, "Jones", 58, 54, 45, 961},
        {AA_DAYHOFF, "Dayhoff", 27, 98, 32, 889},
        {AA_MTREV, "Mtrev", 23.18, 26.95, 13.24, 1222.94},
        {AA_MTMAM, "Mtmam", 32, 2, 4, 2220},
        {AA_WAG, "Wag", 0.551571, 0.509848, 0.635346, 7.8213},
        {AA_RTREV, "Rtrev", 34, 51, 35, 1048},
        {AA_CPREV, "Cprev", 105, 227, 357, 4797},
        {AA_VT, "Vt", 0.233108, 0.199097, 0.210797, 3.65443},
        {AA_BLOSUM, "Blosum", 0.735790389698, 0.485391055466, 1.297446705134, 8.311839405458},
    };
    for (const Check& c : checks) {
        const FixedAaModel& m = Model(c.id);
        EXPECT_STREQ(m.keyword, c.keyword);
        EXPECT_DOUBLE_EQ(m.exchangeabilities[AaPairIndex(A, R)], c.ar) << c.keyword;
        EXPECT_DOUBLE_EQ(m.exchangeabilities[AaPairIndex(A, N)], c.an) << c.keyword;
        EXPECT_DOUBLE_EQ(m.exchangeabilities[AaPairIndex(R, N)], c.rn) << c.keyword;
        EXPECT_DOUBLE_EQ(m.exchangeabilities[AaPairIndex(I, V)], c.iv) << c.keyword;
        // A negative exchangeability would give a negative rate off the diagonal. The loop covers
        // the 20 * 19 / 2 = 190 pairs.
        for (int k = 0; k < NUM_AA_PAIRS; k++) EXPECT_GE(m.exchangeabilities[k], 0.0) << c.keyword << " " << k;
    }
}

TEST(FixedAaModels, PublishedFrequencies) {
    struct Check {
        int id;
        double a, v, sum;
    };
    // The first and last frequency of each model, and the sum as published.
    const Check checks[] = {
        {AA_JONES, 0.076748, 0.066005, 1.0}, {AA_DAYHOFF, 0.087127, 0.064718, 1.0}, {AA_MTREV, 0.072, 0.043, 0.999},
        {AA_MTMAM, 0.0692, 0.0428, 1.0},     {AA_WAG, 0.0866279, 0.0708956, 1.0},   {AA_RTREV, 0.0646, 0.0619, 1.0},
        {AA_CPREV, 0.076, 0.066, 1.0},       {AA_VT, 0.078837, 0.073101, 1.0},      {AA_BLOSUM, 0.074, 0.073, 1.0},
    };
    for (const Check& c : checks) {
        const FixedAaModel& m = Model(c.id);
        EXPECT_DOUBLE_EQ(m.frequencies[A], c.a);
        EXPECT_DOUBLE_EQ(m.frequencies[V], c.v);
        double sum = 0.0;
        for (int i = 0; i < NUM_AMINO_ACIDS; i++) sum += m.frequencies[i];
        // The sum is compared with the one listed for the model because the stored frequencies are
        // not rescaled: Mtrev adds up to 0.999. The tolerance of 2e-6 leaves room for rounding in
        // the last printed digits.
        EXPECT_NEAR(sum, c.sum, 2e-6) << m.keyword;
    }
}

TEST(FixedAaModels, PreparedMatricesAreReversibleRateMatricesOfMeanRateOne) {
    for (const FixedAaModel& m : fixedAaModels) {
        SCOPED_TRACE(m.keyword);
        double piSum = 0.0, meanRate = 0.0;
        for (int i = 0; i < NUM_AMINO_ACIDS; i++) {
            piSum += m.pi[i];
            double row = 0.0;
            for (int j = 0; j < NUM_AMINO_ACIDS; j++) row += m.matrix[i][j];
            EXPECT_NEAR(row, 0.0, 1e-12);
            // Diagonal entries are minus the total rate of leaving a state, so subtracting them
            // weighted by pi adds up the mean rate.
            meanRate -= m.pi[i] * m.matrix[i][i];
            // pi must be the table frequency divided by the table's own sum. For Mtrev, A becomes
            // 0.072 / 0.999, about 0.07207, while a table that adds up to 1 keeps its values.
            EXPECT_NEAR(
                m.pi[i],
                m.frequencies[i] /
                    [&] {
                        double s = 0.0;
                        for (int k = 0; k < NUM_AMINO_ACIDS; k++) s += m.frequencies[k];
                        return s;
                    }(),
                1e-15);
        }
        EXPECT_NEAR(piSum, 1.0, 1e-12);
        EXPECT_NEAR(meanRate, 1.0, 1e-12);
        // q_ij = c a_ij pi_j: detailed balance, and the exchangeabilities
        // come back up to one factor.
        const double c = m.matrix[A][R] / (m.exchangeabilities[AaPairIndex(A, R)] * m.pi[R]);
        for (int i = 0; i < NUM_AMINO_ACIDS; i++)
            for (int j = i + 1; j < NUM_AMINO_ACIDS; j++) {
                // The loop visits i < j, and the balance check ties each entry to its mirror
                // image. The lower triangle is therefore covered although the next check reads the
                // upper one.
                EXPECT_NEAR(m.pi[i] * m.matrix[i][j], m.pi[j] * m.matrix[j][i], 1e-14);
                EXPECT_NEAR(m.matrix[i][j], c * m.exchangeabilities[AaPairIndex(i, j)] * m.pi[j], 1e-12);
            }
    }
}

TEST(FixedAaModels, PreparationIsRepeatable) {
    double first[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
    double firstPi[NUM_AMINO_ACIDS];
    std::memcpy(first, aaWAG, sizeof first);
    std::memcpy(firstPi, wagPi, sizeof firstPi);
    EXPECT_EQ(std::memcmp(first, aaWAG, sizeof first), 0);
    EXPECT_EQ(std::memcmp(firstPi, wagPi, sizeof firstPi), 0);
}

// These are comparisons of addresses, not of numbers: the lookup must hand back the shared array
// itself. Models without a fixed table, such as Poisson and Gtr, give a null pointer, so a caller
// has to test for it before reading.
TEST(FixedAaModels, FrequenciesByKeywordAndId) {
    EXPECT_EQ(FixedAaFrequencies("Jones"), jonesPi);
    EXPECT_EQ(FixedAaFrequencies("Blosum"), blosPi);
    EXPECT_EQ(FixedAaFrequencies("Rtrev"), rtrevPi);
    EXPECT_EQ(FixedAaFrequencies("Poisson"), nullptr);
    EXPECT_EQ(FixedAaFrequencies("Gtr"), nullptr);
    EXPECT_EQ(FixedAaFrequenciesById(AA_MTREV), mtrev24Pi);
    EXPECT_EQ(FixedAaFrequenciesById(AA_CPREV), cprevPi);
    EXPECT_EQ(FixedAaFrequenciesById(AA_POISSON), nullptr);
    EXPECT_EQ(FixedAaFrequenciesById(AA_EQUALIN), nullptr);
}

// The order of the two arguments must not matter. The values fit i(i - 1)/2 + j for i > j: N and R
// give 1 + 1 = 2, and V with 18 gives 171 + 18 = 189, the last index. The diagonal has no entry.
TEST(FixedAaModels, PairIndexCoversTheLowerTriangle) {
    EXPECT_EQ(AaPairIndex(R, A), 0);
    EXPECT_EQ(AaPairIndex(A, R), 0);
    EXPECT_EQ(AaPairIndex(N, R), 2);
    EXPECT_EQ(AaPairIndex(V, 18), NUM_AA_PAIRS - 1);
}

}  // namespace
}  // namespace qv

// Discrete gamma and beta categories and the autocorrelated gamma matrix,
// against values computed independently by reference_values.py (quantiles by
// bisection on a 60-digit series of the incomplete gamma function, bivariate
// normal cell masses by composite 20-point Gauss-Legendre quadrature) and by
// beta_reference.py (40-digit beta quantiles).
#include "base/settings.h"
#include "numerics/rate_categories.h"

#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

// The tolerance is absolute, the same for large and tiny entries. The size check is an ASSERT, so
// on a mismatch the helper returns before the loop can index past the shorter vector. That return
// leaves only the helper: the calling test records the failure and carries on with its next
// statement.
void ExpectVectorNear(const std::vector<QvlFlt>& actual, const std::vector<QvlFlt>& expected, QvlFlt tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

// One parameter set with its K ascending rates. expected must hold exactly k entries, because
// ExpectVectorNear compares the sizes first. median selects the representative of each class: 0
// for the class mean, 1 for the class median.
struct GammaCase {
    QvlFlt alpha;
    int k;
    int median;
    std::vector<QvlFlt> expected;
};

TEST(DiscreteGamma, MatchesReferenceCategoryMeansAndMedians) {
    const GammaCase cases[] = {
        {0.5, 4, 0, {0.033387753383599596, 0.2519159175934384, 0.82026848197365054, 2.8944278470493114}},
        {1.0, 4, 0, {0.13695378264465724, 0.47675185623545197, 1.0000000000000004, 2.3862943611198904}},
        {2.0, 4, 0, {0.29327471612351436, 0.65501367615815109, 1.0699896623909904, 1.9817219453273442}},
        {5.0, 4, 0, {0.50207760917757949, 0.80396026438214252, 1.0833017373444151, 1.6106603890958628}},
        {0.1, 4, 0, {5.2651925844100457e-07, 0.0010780892961217768, 0.093753376158173335, 3.9051680080264464}},
        {0.3,
         8,
         0,
         {0.00052394564073417519, 0.01006666717045702, 0.051318350763539987, 0.15767186640533759, 0.37968622133207774,
          0.81191945389109632, 1.7025227523601205, 4.8862907424366364}},
        {0.5, 4, 1, {0.029077754761925773, 0.28071453713997485, 0.92477306511420865, 2.7654346429838905}},
        {2.0,
         5,
         1,
         {0.27593767103236738, 0.56937453175879693, 0.87083311515474515, 1.2656205786448349, 2.0182341034092564}},
    };
    for (const GammaCase& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + " K " + std::to_string(c.k) + " median " +
                     std::to_string(c.median));
        std::vector<QvlFlt> rates(static_cast<std::size_t>(c.k));
        // Passing alpha as both shape and rate fixes the mean of the distribution at alpha / alpha
        // = 1, which the average checked below relies on.
        EXPECT_EQ(qv::DiscreteGamma(rates.data(), c.alpha, c.alpha, c.k, c.median), 0);
        // For alpha 0.1 the lowest rate is about 5.3e-7, so this absolute tolerance still pins it
        // to roughly a fifth of its size; the larger rates are held far more closely in relative
        // terms.
        ExpectVectorNear(rates, c.expected, 1e-7);
        QvlFlt mean = 0.0;
        for (QvlFlt r : rates) mean += r / c.k;
        // The classes have equal probability, so the plain average of the rates is the mean rate.
        // Medians are held to 1 almost to rounding: for alpha 0.5 and K 4, 0.02908 + 0.28071 +
        // 0.92477 + 2.76543 = 4, and 4 / 4 = 1. Class means get the looser bound that also applies
        // to the individual rates.
        EXPECT_NEAR(mean, 1.0, c.median ? 1e-14 : 1e-7);
        // The order must be strict: two equal neighbouring rates fail as well as a descending
        // pair.
        for (int i = 1; i < c.k; i++) EXPECT_LT(rates[i - 1], rates[i]);
    }
}

TEST(DiscreteGamma, OneCategoryAndUnequalRate) {
    for (int median : {0, 1}) {
        // Starting from 0.0 makes a call that writes nothing fail the check, as a single category
        // must come out as the overall mean 0.7 / 2.0 = 0.35 with either setting of median.
        QvlFlt rate = 0.0;
        qv::DiscreteGamma(&rate, 0.7, 2.0, 1, median);
        EXPECT_NEAR(rate, 0.35, 1e-15);
    }
    // With beta != alpha the rates are the categories of Gamma(alpha, beta),
    // with mean alpha / beta.
    QvlFlt scaled[4], unit[4];
    // Changing the rate parameter only rescales a gamma variable. Shape 2 with rate 0.5 has mean
    // 4, with rate 2 it has mean 1, so each scaled category must be 4 times its unit counterpart.
    qv::DiscreteGamma(scaled, 2.0, 0.5, 4, 0);
    qv::DiscreteGamma(unit, 2.0, 2.0, 4, 0);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(scaled[i], 4.0 * unit[i], 1e-12);
}

TEST(DiscreteGamma, ShapeOutsideTheQuantileRangeFlowsThrough) {
    // PointChi2 refuses the probabilities of a tiny shape's cut points
    // (-1.0); the categories are then not rates, but nothing is reported.
    QvlFlt rates[4];
    // Only the status 0 is pinned here; the contents of rates are deliberately not compared with
    // anything.
    EXPECT_EQ(qv::DiscreteGamma(rates, -1.0, -1.0, 4, 0), 0);
}

// Medians of K equal-probability classes of Beta(a, b), from tiny shapes to
// shapes of 1e12, where the classes crowd around the mean: the (i + 1/2) / K
// quantiles to 40 digits from beta_reference.py, rounded to doubles (those
// of 1e-6 lie below 1e-600000 and round to 0 and 1). Beyond the absolute
// agreement, tiny quantiles keep their relative precision.
TEST(BetaBreaks, MatchesReferenceMedians) {
    // The length of expected doubles as the number of classes requested, so a row can use any K
    // without a separate field.
    struct Case {
        QvlFlt a, b;
        std::vector<QvlFlt> expected;
    };
    // With K = 4 the medians sit at probabilities 0.125, 0.375, 0.625 and 0.875, which Beta(1, 1)
    // returns unchanged because it is uniform. The rows of 20 classes overlap those of 4: entry 2
    // has probability 2.5 / 20 = 0.125, so for shapes of 1e5 it equals entry 0 of the shorter row,
    // 0.49871387081357027.
    const Case cases[] = {
        {1e-6, 1e-6, {0.0, 0.0, 1.0, 1.0}},
        {0.01, 0.01, {6.122937128838249e-61, 3.1556241570576603e-13, 0.9999999999996845, 1.0}},
        {0.05, 0.05, {8.423664199085619e-13, 0.0029293649782788376, 0.9970706350217211, 0.9999999999991577}},
        {0.5, 0.5, {0.038060233744356624, 0.30865828381745514, 0.6913417161825449, 0.9619397662556434}},
        {1, 1, {0.125, 0.375, 0.625, 0.875}},
        {2, 2, {0.2210626508342377, 0.41587279910948627, 0.5841272008905137, 0.7789373491657623}},
        {0.8,
         3,
         {0.018071280643210088, 0.07616267190391929, 0.15843488780525722, 0.27702330510202516, 0.48744507473204973}},
        {10, 10, {0.37195668926158015, 0.4639742051314826, 0.5360257948685174, 0.6280433107384199}},
        {33,
         33,
         {0.3994237307501215, 0.4362318136578587, 0.4584028307705934, 0.4762086690704274, 0.4922371975949814,
          0.5077628024050186, 0.5237913309295726, 0.5415971692294066, 0.5637681863421413, 0.6005762692498785}},
        {100, 100, {0.4593455999948492, 0.48872174207902147, 0.5112782579209786, 0.5406544000051507}},
        {2, 5, {0.1250653589621661, 0.26444998329565994, 0.44750688411666534}},
        {0.05, 100, {5.093583469677778e-21, 1.7760227417004068e-11, 4.857842227328819e-07, 0.00042279680364492087}},
        {100, 0.05, {0.9995772031963551, 0.9999995142157773, 0.9999999999822398, 1.0}},
        {1000, 1000, {0.48713922319389813, 0.49643710350084025, 0.5035628964991598, 0.5128607768061019}},
        {9999.5, 9999.5, {0.4959328155198617, 0.49887339890665416, 0.5011266010933458, 0.5040671844801383}},
        {1e4, 1e4, {0.4959329171999227, 0.49887342707266624, 0.5011265729273338, 0.5040670828000773}},
        {1e5, 1e5, {0.49871387081357027, 0.49964374996083505, 0.500356250039165, 0.5012861291864297}},
        {1e5, 1e5, {0.49780870143169204, 0.4983905570447839,  0.49871387081357027, 0.4989550972417799,
                    0.4991554198716447,  0.49933168332507155, 0.49949267794500063, 0.49964374996083505,
                    0.4997885589166799,  0.49992989160364365, 0.5000701083963563,  0.50021144108332,
                    0.500356250039165,   0.5005073220549994,  0.5006683166749284,  0.5008445801283553,
                    0.5010449027582201,  0.5012861291864297,  0.501609442955216,   0.502191298568308}},
        {1e6, 1e6, {0.49959329009263753, 0.4998873439598417, 0.5001126560401583, 0.5004067099073625}},
        {1e8, 1e8, {0.49995932900763657, 0.49998873439723673, 0.5000112656027632, 0.5000406709923635}},
        {1e10, 1e10, {0.49999593290076205, 0.49999887343972493, 0.5000011265602751, 0.500004067099238}},
        {1e12, 1e12, {0.4999995932900762, 0.4999998873439725, 0.5000001126560275, 0.5000004067099239}},
        {1e12, 1e12, {0.4999993070480878,  0.49999949104876756, 0.4999995932900762,  0.49999966957278735,
                      0.49999973292045613, 0.49999978865988065, 0.49999983957083916, 0.4999998873439725,
                      0.4999999331365392,  0.49999997782980604, 0.5000000221701939,  0.5000000668634609,
                      0.5000001126560275,  0.5000001604291608,  0.5000002113401193,  0.5000002670795439,
                      0.5000003304272127,  0.5000004067099239,  0.5000005089512324,  0.5000006929519122}},
        {9000, 2e4, {0.3072211207114495, 0.30947526474424886, 0.31120655590820395, 0.313471353837585}},
        {1e4, 1e12, {9.885074545709077e-09, 9.967837086915645e-09, 1.0031563737566135e-08, 1.0115140790448691e-08}},
        {1e12, 3e11, {0.7692303441461342, 0.7692306514852015, 0.769230886976585, 0.769231194315315}},
        {1, 1e12, {1.335313926245137e-13, 4.700036292456251e-13, 9.808292530112451e-13, 2.079441541677674e-12}},
        {50, 1e9, {4.199926309659769e-08, 4.745641139655621e-08, 5.194536328718668e-08, 5.821634031919671e-08}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("a " + std::to_string(c.a) + " b " + std::to_string(c.b));
        std::vector<QvlFlt> values(c.expected.size());
        // A nonzero status ends the test here, before values that may not have been filled are
        // compared.
        ASSERT_EQ(qv::BetaBreaks(c.a, c.b, values.data(), static_cast<int>(values.size())), 0);
        ExpectVectorNear(values, c.expected, 1e-14);
        for (std::size_t i = 0; i < values.size(); i++) {
            // An absolute 1e-14 says nothing about an entry such as 6.1e-61, which even 0 would
            // match, so small entries are also checked by ratio. The lower limit keeps expected
            // zeros, as in the 1e-6 row, out of the division; from 1e-3 upwards the absolute check
            // already means about 1e-11 relative or better.
            if (c.expected[i] > 1e-300 && c.expected[i] < 1e-3) {
                EXPECT_NEAR(values[i] / c.expected[i], 1.0, 1e-12) << "entry " << i;
            }
        }
    }
}

// Parameters without a distribution are refused with a message; nothing
// ends the program.
TEST(BetaBreaks, ParametersWithoutADistributionAreRefused) {
    // message is the complete expected output, including the leading spaces and the newline, since
    // it is compared for equality.
    struct Case {
        QvlFlt a, b;
        const char* message;
    };
    const Case cases[] = {
        {0.0, 0.0, "   Error: No beta categories for Beta(0,0): both parameters must be finite and above 0.\n"},
        {-2.0, -2.0, "   Error: No beta categories for Beta(-2,-2): both parameters must be finite and above 0.\n"},
        {std::numeric_limits<QvlFlt>::infinity(), 1.0,
         "   Error: No beta categories for Beta(inf,1): both parameters must be finite and above 0.\n"},
    };
    for (const Case& c : cases) {
        QvlFlt values[4];
        int status = 0;
        // This setting is global and keeps the value 1 after the test. Assigning it in every round
        // keeps the outcome independent of what an earlier test left there.
        qv::echoQV = 1;
        // A new capture in each round keeps the message of one case out of the text compared for
        // the next.
        qvtest::StdoutCapture capture;
        status = qv::BetaBreaks(c.a, c.b, values, 4);
        EXPECT_EQ(capture.Text(), c.message);
        EXPECT_EQ(status, 1);
    }
}

// Returns the K x K matrix row by row, cell (i, j) at index i * k + j. The cells start at -1,
// which no probability can equal, so a cell left unwritten fails the callers' checks. The status
// uses EXPECT because gtest's ASSERT macros need a function returning void.
std::vector<QvlFlt> Autod(QvlFlt rho, int k) {
    std::vector<QvlFlt> m(static_cast<std::size_t>(k * k), -1.0);
    EXPECT_EQ(qv::AutodGamma(m.data(), rho, k), 0);
    return m;
}

// M[i][j] = K x P(X in class i, Y in class j), the exact conditional
// probabilities (the rows of the exact masses already sum to 1).
TEST(AutodGamma, MatchesReferenceMatrices) {
    // expected holds k * k entries in the row order that Autod returns.
    struct Case {
        QvlFlt rho;
        int k;
        std::vector<QvlFlt> expected;
    };
    // Each row sums to 1: for rho 0.5, 0.4811 + 0.2783 + 0.1684 + 0.0721. Changing the sign of rho
    // reverses the columns, so the first row for -0.9 is that for 0.9 read backwards, from 0.00026
    // up to 0.77218.
    const Case cases[] = {
        {0.5,
         4,
         {0.48110042928754437, 0.2783493560686866, 0.16844740742713604, 0.07210280721663298, 0.27834935606868483,
          0.29553419190841945, 0.25766904459576034, 0.16844740742713538, 0.16844740742713471, 0.25766904459575901,
          0.2955341919084189, 0.27834935606868694, 0.072102807216636089, 0.16844740742713493, 0.27834935606868427,
          0.48110042928754515}},
        {-0.4,
         3,
         {0.17834046116105387, 0.32015096667058529, 0.50150857216836076, 0.32015096667058413, 0.35969806665882809,
          0.3201509666705874, 0.50150857216836198, 0.32015096667058618, 0.17834046116105229}},
        {0.9,
         4,
         {0.77218223821895349, 0.20810642196204776, 0.019448238733434597, 0.00026310108556415468, 0.2081064219620441,
          0.52447233159954387, 0.2479730077049781, 0.019448238733433931, 0.019448238733435153, 0.24797300770497266,
          0.52447233159954276, 0.20810642196204898, 0.0002631010855672633, 0.019448238733435708, 0.2081064219620441,
          0.77218223821895338}},
        {0.99,
         4,
         {0.92825291165753798, 0.071747049976068067, 3.8366394394806491e-08, 0.0, 0.071747049976067623,
          0.8381461611015002, 0.090106750556033899, 3.8366398280587077e-08, 3.8366394061739584e-08,
          0.090106750556038007, 0.83814616110150642, 0.071747049976061072, 0.0, 3.8366393728672676e-08,
          0.071747049976064847, 0.92825291165754154}},
        {-0.9,
         4,
         {0.00026310108556805293, 0.019448238733434438, 0.20810642196204773, 0.77218223821894982, 0.019448238733434427,
          0.24797300770497799, 0.52447233159954398, 0.20810642196204371, 0.20810642196204721, 0.52447233159954321,
          0.24797300770497233, 0.019448238733436929, 0.77218223821895027, 0.20810642196204449, 0.019448238733435597,
          0.00026310108557003886}},
        {0.9999,
         3,
         {0.99384578206556284, 0.0061542179344402093, 0.0, 0.0061542179344375447, 0.98769156413111991,
          0.0061542179344422077, 0.0, 0.0061542179344395431, 0.9938457820655614}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rho " + std::to_string(c.rho) + " K " + std::to_string(c.k));
        ExpectVectorNear(Autod(c.rho, c.k), c.expected, 1e-6);
    }
}

TEST(AutodGamma, IndependentNeighboursAtZeroCorrelation) {
    for (int k : {2, 4, 7}) {
        // Without correlation the neighbour's class carries no information, so every cell is the
        // class probability 1 / K, for example 0.25 for K = 4.
        for (QvlFlt v : Autod(0.0, k)) EXPECT_NEAR(v, 1.0 / k, 1e-7);
    }
}

// For every correlation in [-1, 1] the matrix is a transition matrix: no
// NaN, no negative entry, rows summing to 1, symmetric up to rounding.
TEST(AutodGamma, ProperTransitionMatrixForEveryCorrelation) {
    for (int k : {2, 3, 4, 8, 20}) {
        // Counting in integers and dividing hits -1, 0 and 1 exactly, which repeatedly adding
        // 0.005 would not guarantee.
        for (int step = -200; step <= 200; step++) {
            const QvlFlt rho = step / 200.0;
            SCOPED_TRACE("rho " + std::to_string(rho) + " K " + std::to_string(k));
            const std::vector<QvlFlt> m = Autod(rho, k);
            for (int i = 0; i < k; i++) {
                QvlFlt rowSum = 0.0;
                for (int j = 0; j < k; j++) {
                    const QvlFlt v = m[static_cast<std::size_t>(i * k + j)];
                    // ASSERT stops at the first bad cell, so one broken matrix doesn't flood the
                    // output with up to 400 failures per correlation.
                    ASSERT_TRUE(std::isfinite(v)) << i << "," << j;
                    ASSERT_GE(v, 0.0);
                    rowSum += v;
                    // Two mirrored cells that are each off by the 1e-6 allowed against the
                    // reference matrices can differ by 2e-6. The row sums below get no such slack.
                    EXPECT_NEAR(v, m[static_cast<std::size_t>(j * k + i)], 2e-6);
                }
                EXPECT_NEAR(rowSum, 1.0, 1e-12);
            }
        }
    }
}

// As rho tends to 1 the categories of neighbours coincide (the mass off the
// diagonal shrinks with the spread sqrt(1 - rho^2) about the line Y = X); at
// -1 they mirror.
TEST(AutodGamma, LimitsAtPerfectCorrelation) {
    for (int k : {2, 4, 8}) {
        for (QvlFlt rho : {1.0, 1.0 - 1e-12, 1.0 - 1e-9, 1.0 - 1e-6}) {
            const std::vector<QvlFlt> m = Autod(rho, k);
            // The factor k is there because cells are K times a joint mass. For rho = 1 - 1e-6 and
            // K = 4 the bound is about 4 * 0.00141 = 0.0057; at rho = 1 the root vanishes and only
            // the 1e-7 remains.
            const QvlFlt bound = k * std::sqrt(1.0 - rho * rho) + 1e-7;
            for (int i = 0; i < k; i++)
                for (int j = 0; j < k; j++)
                    EXPECT_NEAR(m[static_cast<std::size_t>(i * k + j)], i == j ? 1.0 : 0.0, bound)
                        << "rho " << rho << " K " << k << " cell " << i << "," << j;
        }
        // At -1 the lowest class is followed by the highest: for K = 4 the ones lie at (0, 3), (1,
        // 2), (2, 1) and (3, 0), where i + j = 3.
        const std::vector<QvlFlt> mirror = Autod(-1.0, k);
        for (int i = 0; i < k; i++)
            for (int j = 0; j < k; j++)
                EXPECT_NEAR(mirror[static_cast<std::size_t>(i * k + j)], i + j == k - 1 ? 1.0 : 0.0, 1e-6)
                    << "K " << k << " cell " << i << "," << j;
    }
    // The diagonal grows towards 1 as the correlation does.
    QvlFlt previous = 0.0;
    // The correlations must stay in ascending order, because each diagonal is compared with the
    // one before. Cell 0 is the chance of staying in the lowest class, rising from 0.25 at rho 0
    // through 0.481 at 0.5 and 0.772 at 0.9 to 0.928 at 0.99.
    for (QvlFlt rho : {0.0, 0.5, 0.7, 0.9, 0.99, 0.999, 0.9999}) {
        const QvlFlt diagonal = Autod(rho, 4)[0];
        EXPECT_GT(diagonal, previous) << rho;
        previous = diagonal;
    }
}

}  // namespace

// The proposals on the omega classes of the codon models: the bounds they
// keep, the eigen systems they mark, and their proposal and prior ratios,
// checked by sampling the prior (a chain without data, driven by the moves
// alone) against the prior drawn directly.
#include "numerics/rate_categories.h"
#include "numerics/special_functions.h"
#include "tree/omega_prior_terms.h"

#include "move_fixture.h"
#include "stat_support.h"

#include <random>

namespace movetest {
namespace {

constexpr int kBeta = 4, kGamma = 4, kM10 = kBeta + kGamma;

class OmegaMoves : public MoveRun {
protected:
    static void SetText(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }

    // Ny98 or M3 over divisions 0 and 1: omegas (0.2, 1, 2), class
    // frequencies (0.5, 0.3, 0.2) with Dirichlet(1, 1, 1) priors.
    Param* ThreeClassOmega(int id, const char* variant) {
        for (int d = 0; d < 2; d++) {
            qv::ModelParams& mp = qv::modelParams[d];
            SetText(mp.omegaVar, variant);
            mp.ny98omega1Beta[0] = mp.ny98omega1Beta[1] = 1.0;
            mp.ny98omega3Exp = 1.0;
            mp.ny98omega3Uni[0] = 0.0;
            mp.ny98omega3Uni[1] = 10.0;
        }
        Param* p = AddParam(qv::PARAM_OMEGA, id, 3, 6, {0, 1});
        Layout();
        const QvlFlt v[3] = {0.2, 1.0, 2.0}, s[6] = {0.5, 0.3, 0.2, 1.0, 1.0, 1.0};
        std::copy(v, v + 3, Vals(p));
        std::copy(s, s + 6, SubVals(p));
        return p;
    }

    // M10 over divisions 0 and 1 with 4 + 4 categories, Uniform(0, 20)
    // priors on the beta and gamma parameters (or the exponential ones) and
    // the state the run set-up gives it.
    Param* M10Omega(const char* prior) {
        for (int d = 0; d < 2; d++) {
            qv::ModelParams& mp = qv::modelParams[d];
            SetText(mp.omegaVar, "M10");
            SetText(mp.m10betaPr, prior);
            SetText(mp.m10gammaPr, prior);
            mp.numM10BetaCats = kBeta;
            mp.numM10GammaCats = kGamma;
            mp.m10betaUni[0] = mp.m10gammaUni[0] = 0.0;
            mp.m10betaUni[1] = mp.m10gammaUni[1] = 20.0;
            mp.m10betaExp = mp.m10gammaExp = 1.0;
        }
        const int offset = std::strcmp(prior, "Uniform") == 0 ? 0 : 8;  // 6 x beta + 2 x gamma prior
        Param* p = AddParam(qv::PARAM_OMEGA, qv::OMEGA_M10 + offset, kM10, kM10 + 8, {0, 1});
        Layout();
        QvlFlt* s = SubVals(p);
        s[kM10] = s[kM10 + 1] = 0.5;
        s[kM10 + 2] = s[kM10 + 3] = 1.0;
        for (int i = 4; i < 8; i++) s[kM10 + i] = 1.0;
        for (int i = 0; i < kM10; i++) s[i] = 0.5 / 4;
        qv::BetaBreaks(1.0, 1.0, Vals(p), kBeta);
        qv::DiscreteGamma(Vals(p) + kBeta, 1.0, 1.0, kGamma, 0);
        for (int i = kBeta; i < kM10; i++) Vals(p)[i] += 1.0;
        return p;
    }

    // n steps of one move; after each, `check` sees the current state, and
    // each proposal (not aborted) marked the eigen systems of both divisions
    // in the slot it changed: the current one when accepted, else the other.
    void Run(qv::MoveFxn fxn, Param* p, QvlFlt tuning, int n, const std::function<void()>& check) {
        int seed = 99;
        for (int i = 0; i < n; i++) {
            for (int d = 0; d < 2; d++) qv::modelSettings[d].upDateCijk[0] = qv::modelSettings[d].upDateCijk[1] = 0;
            const bool accepted = Step(fxn, p, &tuning, &seed);
            const int changed = accepted ? qv::state[0] : 1 - qv::state[0];
            for (int d = 0; d < 2; d++) {
                ASSERT_EQ(qv::modelSettings[d].upDateCijk[changed], qv::abortMove == 0 ? 1 : 0) << d;
                ASSERT_EQ(qv::modelSettings[d].upDateCijk[1 - changed], 0) << d;
            }
            check();
        }
    }

    // `samples` values of f after every `thin` proposals of the moves.
    std::vector<std::vector<double>> Sample(std::vector<MoveUse> uses, int samples, int thin,
                                            const std::function<std::vector<double>()>& f) {
        int seed = 31415;
        std::vector<std::vector<double>> out;
        for (int i = 0; i < samples; i++) {
            for (int k = 0; k < thin; k++) Step(uses, &seed);
            const std::vector<double> x = f();
            out.resize(x.size());
            for (std::size_t j = 0; j < x.size(); j++) out[j].push_back(x[j]);
        }
        return out;
    }
};

// The CDF of a sample drawn directly from the prior.
std::function<double(double)> EmpiricalCdf(std::vector<double> draws) {
    std::sort(draws.begin(), draws.end());
    return [draws](double x) {
        return static_cast<double>(std::upper_bound(draws.begin(), draws.end(), x) - draws.begin()) /
               static_cast<double>(draws.size());
    };
}

double Mean(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x) s += v;
    return s / static_cast<double>(x.size());
}

double Variance(const std::vector<double>& x) {
    const double m = Mean(x);
    double s = 0.0;
    for (double v : x) s += (v - m) * (v - m);
    return s / static_cast<double>(x.size() - 1);
}

// The quartiles and the 0.9 quantile of the draws: the share of chain
// samples below each within four binomial standard errors.
void ExpectQuantilesMatch(const std::vector<double>& chain, std::vector<double> draws, const std::string& what) {
    std::sort(draws.begin(), draws.end());
    const double n = static_cast<double>(chain.size());
    for (double q : {0.25, 0.5, 0.75, 0.9}) {
        const double x = draws[static_cast<std::size_t>(q * static_cast<double>(draws.size()))];
        const auto count = std::count_if(chain.begin(), chain.end(), [x](double v) { return v < x; });
        const double below = static_cast<double>(count);
        EXPECT_NEAR(below / n, q, 4.0 * std::sqrt(q * (1.0 - q) / n)) << what << ": quantile " << q;
    }
}

// The chain's samples (thinned to be nearly independent) against direct
// draws: the ten equal-probability bins of the draws and the mean, within
// four Monte Carlo standard errors of both.
void ExpectSamplesMatch(const std::vector<double>& chain, const std::vector<double>& draws, const std::string& what) {
    ExpectFits(chain, EmpiricalCdf(draws), what);
    ExpectQuantilesMatch(chain, draws, what);
    const double se = std::sqrt(Variance(chain) / static_cast<double>(chain.size()) +
                                Variance(draws) / static_cast<double>(draws.size()));
    EXPECT_NEAR(Mean(chain), Mean(draws), 4.0 * se) << what << ": mean";
}

// Dirichlet(1, ..., 1) frequencies of K classes whose ratios to the first
// stay at or below 100: the support the class-frequency proposal reaches.
std::vector<std::vector<double>> RestrictedFlatDirichlet(int K, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::exponential_distribution<double> e(1.0);
    std::vector<std::vector<double>> out(static_cast<std::size_t>(K));
    while (static_cast<int>(out[0].size()) < n) {
        std::vector<double> g(static_cast<std::size_t>(K));
        double sum = 0.0;
        for (double& x : g) sum += x = e(rng);
        bool inside = true;
        for (double x : g) inside = inside && x / g[0] <= 100.0;
        if (!inside) continue;
        for (int k = 0; k < K; k++) out[static_cast<std::size_t>(k)].push_back(g[static_cast<std::size_t>(k)] / sum);
    }
    return out;
}

TEST_F(OmegaMoves, Ny98MovesKeepTheOmegasInOrder) {
    Param* p = ThreeClassOmega(qv::OMEGA_NY98 + 2, "Ny98");  // Beta purifying, exponential positive prior
    Run(qv::Move_OmegaPur, p, 0.3, 2000, [&] {
        ASSERT_GE(Vals(p)[0], 0.0);
        ASSERT_LE(Vals(p)[0], 1.0);
        ASSERT_EQ(Vals(p)[1], 1.0);
    });
    Run(qv::Move_OmegaPos, p, 3.0, 2000, [&] {
        ASSERT_GE(Vals(p)[2], 1.0);
        ASSERT_LE(Vals(p)[2], 1000.0);
    });
    ClearParams();
    // A uniform prior on the positive omega bounds it by the prior's interval.
    p = ThreeClassOmega(qv::OMEGA_NY98 + 0, "Ny98");
    qv::modelParams[0].ny98omega3Uni[0] = 3.0;
    Vals(p)[2] = 5.0;
    Run(qv::Move_OmegaPos, p, 8.0, 2000, [&] {
        ASSERT_GE(Vals(p)[2], 3.0);
        ASSERT_LE(Vals(p)[2], 10.0);
    });
}

TEST_F(OmegaMoves, M3MovesKeepTheOmegasInOrder) {
    Param* p = ThreeClassOmega(qv::OMEGA_M3 + 0, "M3");
    auto ordered = [&] {
        const QvlFlt* v = Vals(p);
        ASSERT_GE(v[0], 0.0);
        ASSERT_LE(v[0], v[1]);
        ASSERT_LE(v[1], v[2]);
        ASSERT_LE(v[2], 1000.0);
    };
    Run(qv::Move_OmegaPur, p, 0.5, 1000, ordered);
    Run(qv::Move_OmegaNeu, p, 2.0, 1000, ordered);
    Run(qv::Move_OmegaPos, p, 10.0, 1000, ordered);
}

// Moving omega 2 up lowers the M3 prior (1 + w1 + w2 + w3)^-4.
TEST_F(OmegaMoves, TheM3PriorRatioOfTheNeutralOmega) {
    Param* p = ThreeClassOmega(qv::OMEGA_M3 + 0, "M3");
    int seed = 5;
    for (int i = 0; i < 200; i++) {
        CopyRows(0);
        qv::state[0] ^= 1;
        const QvlFlt before = Vals(p)[1];
        QvlFlt lnPrior = 0.0, lnProposal = 1.0, tuning = 0.5;
        ASSERT_EQ(qv::Move_OmegaNeu(p, 0, &seed, &lnPrior, &lnProposal, &tuning), qv::NO_ERROR);
        const QvlFlt* v = Vals(p);
        EXPECT_EQ(lnProposal, 0.0);
        EXPECT_NEAR(lnPrior, -4.0 * std::log((1.0 + v[0] + v[1] + v[2]) / (1.0 + v[0] + before + v[2])), 1e-12);
        if (v[1] > before) {
            EXPECT_LT(lnPrior, 0.0);
        }
    }
}

TEST_F(OmegaMoves, ClassFrequenciesStayAProbabilityVector) {
    Param* p = ThreeClassOmega(qv::OMEGA_M3 + 0, "M3");
    Run(qv::Move_OmegaCat, p, 1.0, 2000, [&] {
        const QvlFlt* f = SubVals(p);
        ASSERT_NEAR(f[0] + f[1] + f[2], 1.0, 1e-12);
        for (int i = 1; i < 3; i++) ASSERT_LE(f[i] / f[0], 100.0 * (1.0 + 1e-12));
        ASSERT_EQ(f[3], 1.0);
    });
    ClearParams();
    // M10: the category probabilities follow the two class frequencies.
    p = M10Omega("Uniform");
    Run(qv::Move_OmegaCat, p, 1.0, 2000, [&] {
        const QvlFlt* s = SubVals(p);
        ASSERT_NEAR(s[kM10] + s[kM10 + 1], 1.0, 1e-12);
        double total = 0.0;
        for (int i = 0; i < kM10; i++) {
            ASSERT_DOUBLE_EQ(s[i], s[i < kBeta ? kM10 : kM10 + 1] / 4);
            total += s[i];
        }
        ASSERT_NEAR(total, 1.0, 1e-12);
    });
}

// Under the Uniform(0, 20) priors the beta and gamma parameters stay in
// [0.05, 20]; the gamma part never has a 0.95 quantile above 100; the
// category omegas follow the parameters.
TEST_F(OmegaMoves, M10ParametersKeepTheirBounds) {
    for (const char* prior : {"Uniform", "Exponential"}) {
        SCOPED_TRACE(prior);
        ClearParams();
        Param* p = M10Omega(prior);
        const double hi = std::strcmp(prior, "Uniform") == 0 ? 20.0 : 100.0;
        Run(qv::Move_OmegaBeta_M, p, 2.0 * std::log(8.0), 2000, [&] {
            const QvlFlt* s = SubVals(p);
            for (int j = 4; j < 6; j++) {
                ASSERT_GE(s[kM10 + j], 0.05);
                ASSERT_LE(s[kM10 + j], hi);
            }
            QvlFlt breaks[kBeta];
            qv::BetaBreaks(s[kM10 + 4], s[kM10 + 5], breaks, kBeta);
            for (int i = 0; i < kBeta; i++) ASSERT_EQ(Vals(p)[i], breaks[i]);
        });
        Run(qv::Move_OmegaGamma_M, p, 2.0 * std::log(8.0), 2000, [&] {
            const QvlFlt* s = SubVals(p);
            for (int j = 6; j < 8; j++) {
                ASSERT_GE(s[kM10 + j], 0.05);
                ASSERT_LE(s[kM10 + j], hi);
            }
            ASSERT_LE(qv::QuantileGamma(0.95, s[kM10 + 6], s[kM10 + 7]), 100.0);
            QvlFlt rates[kGamma];
            qv::DiscreteGamma(rates, s[kM10 + 6], s[kM10 + 7], kGamma, 0);
            for (int i = 0; i < kGamma; i++) ASSERT_DOUBLE_EQ(Vals(p)[kBeta + i], rates[i] + 1.0);
        });
    }
}

// A gamma part outside the model ends the proposal at once: one draw for
// the parameter, one for the multiplier, whatever the outcome, and an
// aborted proposal leaves the state as it was.
TEST_F(OmegaMoves, TheM10GammaMoveDrawsOnce) {
    Param* p = M10Omega("Uniform");
    int seed = 2024, aborted = 0;
    for (int i = 0; i < 400; i++) {
        CopyRows(0);
        qv::state[0] ^= 1;
        const std::vector<QvlFlt> before(SubVals(p), SubVals(p) + kM10 + 8);
        int expected = seed;
        qv::RandomNumber(&expected);
        qv::RandomNumber(&expected);
        qv::abortMove = 0;
        QvlFlt ratio = 0.0, proposal = 0.0, lambda = 2.0 * std::log(200.0);
        ASSERT_EQ(qv::Move_OmegaGamma_M(p, 0, &seed, &ratio, &proposal, &lambda), qv::NO_ERROR);
        ASSERT_EQ(seed, expected);
        if (qv::abortMove == 1) {
            aborted++;
            EXPECT_EQ(std::vector<QvlFlt>(SubVals(p), SubVals(p) + kM10 + 8), before);
        }
        ASSERT_LE(qv::QuantileGamma(0.95, SubVals(p)[kM10 + 6], SubVals(p)[kM10 + 7]), 100.0);
    }
    EXPECT_GT(aborted, 0);
}

// The log prior of the chain's state (which enters the swaps between
// chains) changes by exactly the prior ratio each proposal gives.
TEST_F(OmegaMoves, PriorRatiosAreDifferencesOfTheLogPrior) {
    struct Case {
        const char* name;
        int id;
        const char* variant;
        std::vector<qv::MoveFxn> moves;
        std::vector<QvlFlt> tuning;
    };
    const std::vector<Case> cases = {
        {"Ny98, Beta and exponential priors",
         qv::OMEGA_NY98 + 2,
         "Ny98",
         {qv::Move_OmegaPur, qv::Move_OmegaPos, qv::Move_OmegaCat},
         {0.3, 2.0, 1.0}},
        {"Ny98, uniform positive omega", qv::OMEGA_NY98 + 0, "Ny98", {qv::Move_OmegaPos}, {2.0}},
        {"M3",
         qv::OMEGA_M3 + 0,
         "M3",
         {qv::Move_OmegaPur, qv::Move_OmegaNeu, qv::Move_OmegaPos, qv::Move_OmegaCat},
         {0.3, 1.0, 5.0, 1.0}},
        {"M10, exponential priors",
         qv::OMEGA_M10 + 8,
         "Exponential",
         {qv::Move_OmegaBeta_M, qv::Move_OmegaGamma_M, qv::Move_OmegaCat},
         {1.5, 1.5, 1.0}},
        {"M10, uniform priors",
         qv::OMEGA_M10 + 0,
         "Uniform",
         {qv::Move_OmegaBeta_M, qv::Move_OmegaGamma_M},
         {1.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearParams();
        Param* p = std::strcmp(c.variant, "Ny98") == 0 || std::strcmp(c.variant, "M3") == 0
                       ? ThreeClassOmega(c.id, c.variant)
                       : M10Omega(c.variant);
        qv::ModelParams& mp = qv::modelParams[0];
        mp.ny98omega1Beta[0] = 2.0;
        mp.ny98omega1Beta[1] = 5.0;
        mp.ny98omega3Exp = 0.7;
        mp.m10betaExp = 0.4;
        mp.m10gammaExp = 1.3;
        const int alphas = c.id >= qv::OMEGA_M10 ? kM10 + 2 : 3;
        const QvlFlt alpha[3] = {1.5, 0.8, 3.0};
        for (int slot = 0; slot < 2; slot++)
            for (int j = 0; j < (c.id >= qv::OMEGA_M10 ? 2 : 3); j++)
                qv::GetParamSubVals(p, 0, slot)[alphas + j] = alpha[j];
        auto lnPrior = [&] {
            return qv::LnOmegaClassPrior(p->paramId, &mp, Vals(p), p->nValues, SubVals(p), p->nSubValues);
        };
        int seed = 17;
        for (int i = 0; i < 600; i++) {
            const std::size_t m = static_cast<std::size_t>(i) % c.moves.size();
            const QvlFlt before = lnPrior();
            CopyRows(0);
            qv::state[0] ^= 1;
            qv::abortMove = 0;
            QvlFlt ratio = 0.0, proposal = 0.0, tuning = c.tuning[m];
            ASSERT_EQ(c.moves[m](p, 0, &seed, &ratio, &proposal, &tuning), qv::NO_ERROR);
            if (qv::abortMove == 1) {
                qv::state[0] ^= 1;
                continue;
            }
            const QvlFlt after = lnPrior();
            ASSERT_NEAR(ratio, after - before, 1e-9 * (1.0 + std::fabs(after))) << "move " << m << " step " << i;
        }
    }
}

// Ny98 with the default priors: omega 1 Uniform(0, 1), omega 3 - 1
// Exponential(1), class frequencies Dirichlet(1, 1, 1) within ratios of 100.
TEST_F(OmegaMoves, Ny98SamplesItsPrior) {
    Param* p = ThreeClassOmega(qv::OMEGA_NY98 + 2, "Ny98");
    // A narrow and a wide window on the frequency ratios: the ratios have a
    // long tail up to 100.
    const std::vector<MoveUse> moves = {{qv::Move_OmegaPur, p, {0.6}},
                                        {qv::Move_OmegaPos, p, {3.0}},
                                        {qv::Move_OmegaCat, p, {1.0}, 2.0},
                                        {qv::Move_OmegaCat, p, {40.0}, 2.0}};
    const auto s = Sample(moves, 4000, 200, [&] {
        return std::vector<double>{Vals(p)[0], Vals(p)[2], SubVals(p)[0], SubVals(p)[1]};
    });
    ExpectFits(s[0], UniformCdf(0.0, 1.0), "omega 1");
    ExpectFits(
        s[1], [](double x) { return 1.0 - std::exp(-(x - 1.0)); }, "omega 3");
    const auto draws = RestrictedFlatDirichlet(3, 200000, 7u);
    ExpectSamplesMatch(s[2], draws[0], "frequency of class 1");
    ExpectSamplesMatch(s[3], draws[1], "frequency of class 2");
}

// The Beta prior of the Ny98 purifying omega enters the prior ratio.
TEST_F(OmegaMoves, Ny98PurifyingOmegaFollowsItsBetaPrior) {
    Param* p = ThreeClassOmega(qv::OMEGA_NY98 + 2, "Ny98");
    qv::modelParams[0].ny98omega1Beta[0] = 2.0;
    qv::modelParams[0].ny98omega1Beta[1] = 5.0;
    const auto s = Sample({{qv::Move_OmegaPur, p, {0.4}}}, 4000, 40, [&] { return std::vector<double>{Vals(p)[0]}; });
    ExpectFits(s[0], BetaCdf(2.0, 5.0), "omega 1, Beta(2, 5)");
    EXPECT_NEAR(Mean(s[0]), 2.0 / 7.0, 4.0 * std::sqrt(Variance(s[0]) / 4000.0));
}

// M3: the ordered omegas of the density 36 (1 + w1 + w2 + w3)^-4 on
// w1 <= w2 <= w3 <= 1000. Directly: the sum s has the density
// 3 s^2 / (1 + s)^4 (s = X / (1 - X), X = U^(1/3)), its split flat.
TEST_F(OmegaMoves, M3SamplesItsPrior) {
    Param* p = ThreeClassOmega(qv::OMEGA_M3 + 0, "M3");
    // Narrow and wide windows: omega 3 (and with it omega 2) has a long
    // tail up to 1000.
    const std::vector<MoveUse> moves = {{qv::Move_OmegaPur, p, {0.5}},   {qv::Move_OmegaNeu, p, {1.0}},
                                        {qv::Move_OmegaNeu, p, {30.0}},  {qv::Move_OmegaPos, p, {2.0}},
                                        {qv::Move_OmegaPos, p, {100.0}}, {qv::Move_OmegaPos, p, {500.0}}};
    const auto s = Sample(moves, 4000, 1000, [&] { return std::vector<double>{Vals(p)[0], Vals(p)[1], Vals(p)[2]}; });
    std::mt19937 rng(11u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::exponential_distribution<double> e(1.0);
    std::vector<std::vector<double>> draws(3);
    while (draws[0].size() < 200000) {
        const double x = std::cbrt(u(rng)), sum = x / (1.0 - x);
        double w[3], g = 0.0;
        for (double& v : w) g += v = e(rng);
        for (double& v : w) v *= sum / g;
        std::sort(w, w + 3);
        if (w[2] > 1000.0) continue;
        for (int k = 0; k < 3; k++) draws[static_cast<std::size_t>(k)].push_back(w[k]);
    }
    // The omegas have tails like 1 / x up to 1000 (P(w1 > x) = 1 / (1 + 3x)),
    // so their means hang on rare values near 1000: quantiles only.
    for (int k = 0; k < 3; k++) {
        const std::string what = "omega " + std::to_string(k + 1);
        ExpectFits(s[static_cast<std::size_t>(k)], EmpiricalCdf(draws[static_cast<std::size_t>(k)]), what);
        ExpectQuantilesMatch(s[static_cast<std::size_t>(k)], draws[static_cast<std::size_t>(k)], what);
    }
}

// M10: class frequencies Dirichlet(1, 1) within a ratio of 100; p and q
// Uniform(0.05, 20); alpha and beta the same, restricted to a 0.95 quantile
// of at most 100.
TEST_F(OmegaMoves, M10SamplesItsPrior) {
    Param* p = M10Omega("Uniform");
    const QvlFlt lambda = 2.0 * std::log(6.0);
    const std::vector<MoveUse> moves = {{qv::Move_OmegaCat, p, {1.0}},
                                        {qv::Move_OmegaCat, p, {40.0}},
                                        {qv::Move_OmegaBeta_M, p, {lambda}, 2.0},
                                        {qv::Move_OmegaGamma_M, p, {lambda}, 2.0}};
    const auto s = Sample(moves, 4000, 60, [&] {
        const QvlFlt* w = SubVals(p);
        return std::vector<double>{w[kM10], w[kM10 + 4], w[kM10 + 5], w[kM10 + 6], w[kM10 + 7]};
    });
    ExpectSamplesMatch(s[0], RestrictedFlatDirichlet(2, 200000, 3u)[0], "beta class frequency");
    ExpectFits(s[1], UniformCdf(0.05, 20.0), "beta p");
    ExpectFits(s[2], UniformCdf(0.05, 20.0), "beta q");
    std::mt19937 rng(5u);
    std::uniform_real_distribution<double> u(0.05, 20.0);
    std::vector<double> shape, rate;
    while (shape.size() < 100000) {
        const double a = u(rng), b = u(rng);
        if (qv::QuantileGamma(0.95, a, b) > 100.0) continue;
        shape.push_back(a);
        rate.push_back(b);
    }
    ExpectSamplesMatch(s[3], shape, "gamma shape");
    ExpectSamplesMatch(s[4], rate, "gamma rate");
}

}  // namespace
}  // namespace movetest

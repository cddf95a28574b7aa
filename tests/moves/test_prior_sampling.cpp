// The proposal ratios of the parameter moves, checked by sampling: a chain
// without data, driven by the moves alone, must sample each parameter from
// its prior. Samples are thinned so that they are nearly independent, and
// compared with the prior by chi-square over ten equiprobable bins at
// p = 0.001.
#include "move_fixture.h"
#include "stat_support.h"

namespace movetest {
namespace {

class PriorSampling : public MoveRun {
protected:
    // `samples` draws of f() after every `thin` proposals of the moves.
    void Sample(std::vector<MoveUse> uses, int samples, int thin, int seed, const std::function<void()>& f) {
        for (int i = 0; i < samples; i++) {
            for (int k = 0; k < thin; k++) Step(uses, &seed);
            f();
        }
    }
    std::vector<double> SampleValue(std::vector<MoveUse> uses, const Param* p, int index, bool sub, int samples = 4000,
                                    int thin = 50, int seed = 2718) {
        std::vector<double> out;
        Sample(uses, samples, thin, seed, [&] { out.push_back(sub ? SubVals(p)[index] : Vals(p)[index]); });
        return out;
    }
    static void SetText(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }
};

TEST_F(PriorSampling, ScalarsFollowTheirPriors) {
    qv::ModelParams& mp = qv::modelParams[0];
    mp.shapeExp = 1.5;
    mp.covswitchExp = 0.8;
    mp.shapeUni[0] = 0.5;
    mp.shapeUni[1] = 50.0;
    mp.covswitchUni[1] = 10.0;
    Param* pinvar = AddParam(qv::PARAM_PINVAR, qv::PINVAR_UNIFORM, 1, 0);
    Param* correl = AddParam(qv::PARAM_CORRELATION, qv::CORREL_UNIFORM, 1, 16);
    Param* shapeExp = AddParam(qv::PARAM_SHAPE, qv::SHAPE_EXPONENTIAL, 1, 4);
    Param* shapeUni = AddParam(qv::PARAM_SHAPE, qv::SHAPE_UNIFORM, 1, 4);
    Param* switchExp = AddParam(qv::PARAM_SWITCHRATES, qv::SWITCH_EXPONENTIAL, 2, 0);
    Param* switchUni = AddParam(qv::PARAM_SWITCHRATES, qv::SWITCH_UNIFORM, 2, 0);
    Layout();
    Vals(pinvar)[0] = 0.5;
    Vals(shapeExp)[0] = Vals(shapeUni)[0] = 1.0;
    Vals(switchExp)[0] = Vals(switchExp)[1] = Vals(switchUni)[0] = Vals(switchUni)[1] = 1.0;

    const struct {
        const char* what;
        std::vector<MoveUse> moves;
        const Param* param;
        int index;
        std::function<double(double)> cdf;
    } cases[] = {
        {"pinvar", {{qv::Move_Pinvar, pinvar, {0.6}}}, pinvar, 0, UniformCdf(0.0, 1.0)},
        {"adgamma correlation", {{qv::Move_Adgamma, correl, {1.2}}}, correl, 0, UniformCdf(-1.0, 1.0)},
        {"gamma shape, exponential",
         {{qv::Move_GammaShape_M, shapeExp, {2.0 * std::log(2.5)}}},
         shapeExp,
         0,
         ExponentialCdf(1.5, qv::SINGLE_1E_4, 200.0)},
        {"gamma shape, uniform",
         {{qv::Move_GammaShape_M, shapeUni, {2.0 * std::log(3.0)}}},
         shapeUni,
         0,
         UniformCdf(0.5, 50.0)},
        {"switch rates, window",
         {{qv::Move_SwitchRate, switchExp, {2.0}}},
         switchExp,
         1,
         ExponentialCdf(0.8, 0.01, 1000.0)},
        {"switch rates, multiplier",
         {{qv::Move_SwitchRate_M, switchExp, {2.0 * std::log(3.0)}}},
         switchExp,
         0,
         ExponentialCdf(0.8, 0.01, 1000.0)},
        {"switch rates, both, uniform",
         {{qv::Move_SwitchRate, switchUni, {6.0}}, {qv::Move_SwitchRate_M, switchUni, {2.0 * std::log(1.5)}}},
         switchUni,
         0,
         UniformCdf(0.0, 10.0)},
    };
    for (const auto& c : cases) ExpectFits(SampleValue(c.moves, c.param, c.index, false), c.cdf, c.what);
}

// The omega prior is the Beta(a, b) kernel of p = w / (1 + w), taken on w
// itself within [0.01, 1000]: a density proportional to
// w^(a-1) / (1 + w)^(a+b-2); for Beta(2, 3), w / (1 + w)^3.
TEST_F(PriorSampling, OmegaFollowsTheBetaKernelOfItsRatio) {
    qv::modelParams[0].omegaDir[0] = 2.0;
    qv::modelParams[0].omegaDir[1] = 3.0;
    Param* omega = AddParam(qv::PARAM_OMEGA, qv::OMEGA_DIRICHLET, 1, 0);
    Layout();
    Vals(omega)[0] = 1.0;
    const double lo = qv::SINGLE_0_01, hi = 1000.0;
    auto g = [](double w) { return -1.0 / (1.0 + w) + 0.5 / ((1.0 + w) * (1.0 + w)); };
    auto cdf = [&](double w) { return (g(w) - g(lo)) / (g(hi) - g(lo)); };
    const std::vector<MoveUse> moves = {{qv::Move_Omega, omega, {1.0}},
                                        {qv::Move_Omega_M, omega, {2.0 * std::log(2.0)}}};
    ExpectFits(SampleValue(moves, omega, 0, false, 4000, 100), cdf, "omega");
}

// The symmetric Dirichlet hyperparameter follows its prior also when
// multistate characters depend on it: their frequencies, moved too, integrate
// out only if the Dirichlet terms of its ratio are right. (The hyperparameter
// is kept at 1 or more there: with smaller values the frequencies reach the
// floor of 0.0001 of the Dirichlet proposal, which the prior does not have.)
TEST_F(PriorSampling, SymmetricDirichletHyperparameter) {
    qv::ModelParams& mp = qv::modelParams[0];
    mp.symdirihyperExp = 1.0;
    Param* plain = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_EXPONENTIAL, 1, 10);
    Param* multi = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_UNIFORM_MS, 1, 7, {1});
    int bsIndex[2] = {0, 3}, nStates[2] = {3, 4};
    multi->nSympi = 2;
    multi->sympiBsIndex = bsIndex;
    multi->sympinStates = nStates;
    SetText(qv::modelParams[1].symdirihyperPr, "Uniform");
    qv::modelParams[1].symdirihyperUni[0] = 1.0;
    qv::modelParams[1].symdirihyperUni[1] = 10.0;
    Layout();
    Vals(plain)[0] = Vals(multi)[0] = 2.0;
    for (int i = 0; i < 3; i++) SubVals(multi)[i] = 1.0 / 3;
    for (int i = 3; i < 7; i++) SubVals(multi)[i] = 0.25;
    ExpectFits(SampleValue({{qv::Move_Beta, plain, {2.0 * std::log(3.0)}}}, plain, 0, false, 4000, 100),
               ExponentialCdf(1.0, qv::SINGLE_1E_6, 100.0), "exponential, without multistate characters");
    const std::vector<MoveUse> both = {{qv::Move_Beta, multi, {2.0 * std::log(3.0)}},
                                       {qv::Move_StatefreqsSymDirMultistate, multi, {10.0}}};
    ExpectFits(SampleValue(both, multi, 0, false, 4000, 200), UniformCdf(1.0, 10.0),
               "uniform, with multistate characters");
}

// Proportions follow their Dirichlet priors: each part is Beta(a_i, sum - a_i).
TEST_F(PriorSampling, ProportionsFollowTheirDirichletMarginals) {
    qv::ModelParams& mp = qv::modelParams[0];
    const double revmatDir[6] = {1, 2, 1, 1, 3, 1};
    std::copy(revmatDir, revmatDir + 6, mp.revmatDir);
    mp.tratioBeta[0] = 2.0;
    mp.tratioBeta[1] = 3.0;
    Param* revmat = AddParam(qv::PARAM_REVMAT, qv::REVMAT_DIRICHLET, 6, 0);
    Param* freqs = AddParam(qv::PARAM_STATEFREQ, qv::PI_DIRICHLET, 4, 4);
    Param* tratio = AddParam(qv::PARAM_TRATIO, qv::TRATIO_BETA, 1, 0);
    Param* rates = AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_DIRICHLET, 3, 9, {0, 1, 2});
    Param* multi = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_FIXED_MS, 1, 4);
    int bsIndex = 0, nStates = 4;
    multi->nSympi = 1;
    multi->sympiBsIndex = &bsIndex;
    multi->sympinStates = &nStates;
    Layout();
    for (int i = 0; i < 6; i++) Vals(revmat)[i] = 1.0 / 6;
    const double freqDir[4] = {2, 1, 3, 1};
    for (int i = 0; i < 4; i++) {
        Vals(freqs)[i] = freqDir[i];
        SubVals(freqs)[i] = 0.25;
        SubVals(multi)[i] = 0.25;
    }
    Vals(multi)[0] = 1.5;
    Vals(tratio)[0] = 1.0;
    const double weights[3] = {100, 200, 700}, rateDir[3] = {1, 2, 3};
    for (int i = 0; i < 3; i++) {
        Vals(rates)[i] = 1.0;
        SubVals(rates)[i] = weights[i];
        SubVals(rates)[3 + i] = 1.0;
        SubVals(rates)[6 + i] = rateDir[i];
    }

    const struct {
        const char* what;
        MoveUse move;
        std::function<double()> value;
        std::function<double(double)> cdf;
    } cases[] = {
        {"exchangeability 1", {qv::Move_Revmat_Dir, revmat, {40.0}}, [&] { return Vals(revmat)[1]; }, BetaCdf(2, 7)},
        {"exchangeability 4", {qv::Move_Revmat_Dir, revmat, {40.0}}, [&] { return Vals(revmat)[4]; }, BetaCdf(3, 6)},
        {"state frequency 2", {qv::Move_Statefreqs, freqs, {20.0}}, [&] { return SubVals(freqs)[2]; }, BetaCdf(3, 4)},
        {"tratio as k / (1 + k)",
         {qv::Move_Tratio_Dir, tratio, {5.0}},
         [&] { return Vals(tratio)[0] / (1.0 + Vals(tratio)[0]); },
         BetaCdf(2, 3)},
        {"relative rate 2",
         {qv::Move_RateMult_Dir, rates, {20.0}},
         [&] {
             const QvlFlt* r = SubVals(rates) + 3;
             return r[2] / (r[0] + r[1] + r[2]);
         },
         BetaCdf(3, 3)},
        {"multistate frequency",
         {qv::Move_StatefreqsSymDirMultistate, multi, {10.0}},
         [&] { return SubVals(multi)[0]; },
         BetaCdf(1.5, 4.5)},
    };
    for (const auto& c : cases) {
        std::vector<double> samples;
        Sample({c.move}, 4000, 50, 515, [&] { samples.push_back(c.value()); });
        ExpectFits(samples, c.cdf, c.what);
    }
}

TEST_F(PriorSampling, AminoAcidModelsFollowTheirPriorProbabilities) {
    Param* aa = AddParam(qv::PARAM_AAMODEL, qv::AAMODEL_MIXED, 1, 10);
    Layout();
    std::vector<double> probs;
    for (int m = 0; m < 10; m++) probs.push_back((m + 1) / 55.0);
    for (int m = 0; m < 10; m++) SubVals(aa)[m] = std::log(probs[static_cast<std::size_t>(m)]);
    std::vector<double> counts(10, 0.0);
    Sample({{qv::Move_Aamodel, aa, {0.0}}}, 5000, 5, 808,
           [&] { counts[static_cast<std::size_t>(Vals(aa)[0])] += 1.0; });
    const double stat = ChiSquare(counts, probs);
    EXPECT_LT(stat, Critical(9)) << "chi-square " << stat;
}

}  // namespace
}  // namespace movetest

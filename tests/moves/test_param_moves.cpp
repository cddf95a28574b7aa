// Sliding-window and multiplier proposals on model parameters, and the update
// flags every model-parameter move raises: the mechanisms and their
// reflections, hand-worked ratios, recomputed sub-values, and the nodes and
// eigen systems each move marks.
#include "numerics/special_functions.h"

#include "support/capture.h"
#include "topology_fixture.h"

#include <limits>
#include <string>

namespace movetest {
namespace {

// The window proposes y = x + (u - 0.5) * tuning, the multiplier y = x * exp((u - 0.5) * tuning).
// A value outside [lo, hi] is mirrored until it lies inside: the window maps y to 2 * lo - y or 2
// * hi - y, the multiplier to lo * lo / y or hi * hi / y, the same mirror on the log scale. The
// table passes u itself, so no seed is involved.
TEST(Mechanisms, ReflectionsAtTheBounds) {
    const struct {
        const char* what;
        bool multiplier;
        // Three reflections of the window: 0.1 + 0.49 * 1.999 = 1.07951, then 0.4 - 1.07951 =
        // -0.67951, -0.4 + 0.67951 = 0.27951 and 0.4 - 0.27951 = 0.12049. In the last multiplier
        // row exp(-10) first goes to 0.25 * exp(10) = 5506.6; each further pair of reflections,
        // above then below, divides by 16, so three pairs give 5506.6 / 4096 = 1.344.
        double x, u, tuning, lo, hi, expected;
    } cases[] = {
        {"window inside", false, 0.3, 0.6, 0.1, 0.0, 1.0, 0.31},
        {"window onto the upper bound stays", false, 0.25, 0.75, 1.0, 0.0, 0.5, 0.5},
        {"window onto the lower bound stays", false, 0.25, 0.25, 1.0, 0.0, 0.5, 0.0},
        {"window above", false, 0.3, 0.9, 0.999, 0.0, 0.5, 1.0 - (0.3 + 0.4 * 0.999)},
        {"window below", false, 0.1, 0.1, 1.0, 0.0, 0.5, 0.3},
        {"window three reflections", false, 0.1, 0.99, 1.999, -0.2, 0.2, 0.12049},
        {"multiplier inside", true, 2.0, 0.5, 1.0, 0.5, 10.0, 2.0},
        {"multiplier below", true, 0.02, 0.0, 4.0, 0.01, 1000.0, 0.0001 / (0.02 * std::exp(-2.0))},
        {"multiplier above", true, 150.0, 1.0, 2.0, 1e-4, 200.0, 40000.0 / (150.0 * std::exp(1.0))},
        {"multiplier below then above", true, 1.0, 0.0, 20.0, 0.5, 2.0, 0.25 * std::exp(10.0) / 4096.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double y = c.multiplier ? qv::Multiplier(c.x, c.u, c.tuning, c.lo, c.hi)
                                      : qv::SlidingWindow(c.x, c.u, c.tuning, c.lo, c.hi);
        EXPECT_NEAR(y, c.expected, 1e-9);
        // The bounds themselves are legal results: the two "stays" rows of the table land exactly
        // on them and must not be reflected.
        EXPECT_GE(y, c.lo);
        EXPECT_LE(y, c.hi);
    }
}

// The constants hold the nearest single-precision number widened to double, not the decimal their
// names suggest. The comparison is exact because a bound that differs in the eighth digit would
// shift every value reflected at it.
TEST(Mechanisms, SinglePrecisionBoundsAreTheWidenedValues) {
    EXPECT_EQ(qv::SINGLE_1E_6, 9.999999974752427e-07);
    EXPECT_EQ(qv::SINGLE_1E_4, 9.999999747378752e-05);
    EXPECT_EQ(qv::SINGLE_0_01, 0.009999999776482582);
    // The square of the bound, as in the numerator of a multiplier reflection, is taken in double
    // precision; it is not the same number as SINGLE_1E_4 above.
    EXPECT_EQ(qv::SINGLE_0_01 * qv::SINGLE_0_01, 9.999999552965169e-05);
}

class ParamMoves : public MoveRun {
protected:
    struct Ratios {
        QvlFlt lnPrior = 0.0;
        QvlFlt lnProposal = 0.0;
    };
    // Makes one proposal without an accept or reject step. The current values are copied first and
    // the state flipped after, so the move works on a copy in the new current slot while the old
    // slot keeps the values from before. The flip is never undone: on return Vals() reads the
    // proposed value, and the next call starts from it. abortMove is not cleared here, so a caller
    // that tests it must reset it first.
    Ratios Propose(qv::MoveFxn fxn, Param* p, std::vector<QvlFlt> tuning, int* seed) {
        CopyRows(0);
        qv::state[0] ^= 1;
        Ratios r;
        // A non-fatal check, since the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(fxn(p, 0, seed, &r.lnPrior, &r.lnProposal, tuning.data()), qv::NO_ERROR);
        return r;
    }
};

// Ratios worked out by hand from the uniforms that the seeds give.
TEST_F(ParamMoves, HandWorkedProposalRatios) {
    // With these bounds the first two cases below repeat the arithmetic of the mechanism table,
    // "window above" and "window three reflections", now with the uniform drawn from a seed.
    qv::modelParams[0].ratecorrUni[0] = -0.2;
    qv::modelParams[0].ratecorrUni[1] = 0.2;
    qv::modelParams[0].pinvarUni[1] = 0.5;
    qv::modelParams[0].omegaDir[0] = 2.0;
    qv::modelParams[0].omegaDir[1] = 3.0;
    Param* pinvar = AddParam(qv::PARAM_PINVAR, qv::PINVAR_UNIFORM, 1, 0);
    Param* correl = AddParam(qv::PARAM_CORRELATION, qv::CORREL_UNIFORM, 1, 16);
    Param* shape = AddParam(qv::PARAM_SHAPE, qv::SHAPE_EXPONENTIAL, 1, 4);
    Param* sw = AddParam(qv::PARAM_SWITCHRATES, qv::SWITCH_EXPONENTIAL, 2, 0);
    Param* omega = AddParam(qv::PARAM_OMEGA, qv::OMEGA_DIRICHLET, 1, 0);
    Param* beta = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_EXPONENTIAL_MS, 1, 3);
    int bsIndex = 0, nStates = 3;
    // One multistate character with three states, whose frequencies start at index 0 of the
    // sub-values. The parameter keeps pointers to these locals, so they must outlive every move on
    // it.
    beta->nSympi = 1;
    beta->sympiBsIndex = &bsIndex;
    beta->sympinStates = &nStates;
    Layout();

    const struct {
        const char* what;
        qv::MoveFxn fxn;
        Param* param;
        double x;
        double tuning;
        int seed;
        // A window is symmetric, so its lnProposal is 0; a multiplier gives ln(y / x), reflected
        // or not. Gamma shape from 0.5 to 0.63771: ln(1.27542) = 0.24328, and an exponential prior
        // of rate 2 gives -2 * 0.13771 = -0.27542. For the symmetric Dirichlet case the
        // exponential part is -2 * 0.12935 = -0.2587, and the density of the frequencies (0.2,
        // 0.3, 0.5) under the new parameter against the old adds about 0.1179.
        double y, lnProposal, lnPrior;
    } cases[] = {
        {"pinvar, one reflection", qv::Move_Pinvar, pinvar, 0.3, 0.999, 1725180547, 0.3004000001395586, 0.0, 0.0},
        {"adgamma, three reflections", qv::Move_Adgamma, correl, 0.1, 1.999, 1401414837, 0.12049000049335412, 0.0, 0.0},
        {"gamma shape, exponential prior", qv::Move_GammaShape_M, shape, 0.5, 2.0 * std::log(1.5), 1302877447,
         0.6377122501684082, 0.24327906463832738, -0.2754245003368163},
        {"gamma shape, above 200", qv::Move_GammaShape_M, shape, 150.0, 2.0, 1401414837, 100.08295974310758,
         -0.40463585460283724, 99.83408051378484},
        {"switch rate multiplier, below 0.01", qv::Move_SwitchRate_M, sw, 0.012, 4.0, 1588505615, 0.05039356747820602,
         1.4349568877433234, -0.03839356747820602},
        {"omega window, Beta(2,3) on w/(1+w)", qv::Move_Omega, omega, 1.0, 1.0, 880574347, 1.1999999995809048, 0.0,
         -0.10360898239677274},
        {"omega multiplier, below 0.01", qv::Move_Omega_M, omega, 0.02, 4.0, 1162109747, 0.024765161047176663,
         0.21370559548047688, 0.1997230518682831},
        {"symmetric Dirichlet hyperparameter with a multistate character", qv::Move_Beta, beta, 1.0,
         2.0 * std::log(1.5), 1373261297, 1.1293469352223011, 0.12163953222475908, -0.14074568437231005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in slot 0, because the last check of the loop reads the old value from
        // there; Propose leaves the state at 1.
        qv::state[0] = 0;
        Vals(c.param)[0] = c.x;
        Vals(sw)[1] = 0.7;
        // The prior ratio of the Dirichlet case depends on these frequencies, so they are set
        // again in the slot the case starts from.
        SubVals(beta)[0] = 0.2;
        SubVals(beta)[1] = 0.3;
        SubVals(beta)[2] = 0.5;
        int seed = c.seed;
        const Ratios r = Propose(c.fxn, c.param, {c.tuning}, &seed);
        EXPECT_NEAR(Vals(c.param)[0], c.y, 1e-12);
        EXPECT_NEAR(r.lnProposal, c.lnProposal, 1e-12);
        EXPECT_NEAR(r.lnPrior, c.lnPrior, 1e-10);
        EXPECT_EQ(Vals(sw)[1], 0.7);  // the other switching rate stays
        // The other slot keeps the value before the move.
        EXPECT_EQ(qv::GetParamVals(c.param, 0, 0)[0], c.x);
    }
}

// Both moves pick one of the two rates at random and leave the other untouched. The prior is
// uniform, so its ratio is 0 at every step, whichever rate was picked.
TEST_F(ParamMoves, SwitchRateMovesChangeOneRateAtATime) {
    Param* sw = AddParam(qv::PARAM_SWITCHRATES, qv::SWITCH_UNIFORM, 2, 0);
    Layout();
    Vals(sw)[0] = 1.0;
    Vals(sw)[1] = 2.0;
    int changedFirst = 0;
    int seed = 1000;
    for (int i = 0; i < 400; i++) {
        // Read before the proposal, because Vals() refers to the other slot afterwards.
        const double old0 = Vals(sw)[0], old1 = Vals(sw)[1];
        const Ratios r = Propose(i % 2 == 0 ? qv::Move_SwitchRate : qv::Move_SwitchRate_M, sw, {1.0}, &seed);
        EXPECT_EQ(r.lnPrior, 0.0);
        // Comparing the two "changed" flags for inequality is an exclusive or: it fails if both
        // rates move and also if neither does.
        EXPECT_NE(Vals(sw)[0] != old0, Vals(sw)[1] != old1);
        if (Vals(sw)[0] != old0) changedFirst++;
    }
    // With an even choice the count has mean 200 and standard deviation sqrt(400 * 0.25) = 10, so
    // the limits lie five standard deviations out.
    EXPECT_GT(changedFirst, 150);
    EXPECT_LT(changedFirst, 250);
}

// Sub-values computed from a parameter must follow it in the same proposal. The test checks
// properties that hold for any parameter value, so it needs no expected numbers: mean 1 and rising
// order for the gamma rates, rows that sum to 1 for the correlation matrix, and complementary,
// rising pairs for the beta categories.
TEST_F(ParamMoves, DerivedValuesAreRecomputed) {
    Param* shape = AddParam(qv::PARAM_SHAPE, qv::SHAPE_UNIFORM, 1, 4);
    Param* correl = AddParam(qv::PARAM_CORRELATION, qv::CORREL_UNIFORM, 1, 16);
    Param* beta = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_UNIFORM, 1, 10);
    qv::modelSettings[0].isTiNeeded[0] = 1;  // binary characters: five beta categories
    std::snprintf(qv::modelParams[0].symdirihyperPr, qv::MODEL_TEXT_SIZE, "%s", "Uniform");
    Layout();
    Vals(shape)[0] = 0.7;
    Vals(correl)[0] = 0.3;
    Vals(beta)[0] = 2.0;
    int seed = 10;
    for (int i = 0; i < 50; i++) {
        Propose(qv::Move_GammaShape_M, shape, {2.0 * std::log(1.5)}, &seed);
        const QvlFlt* rates = SubVals(shape);
        EXPECT_NEAR((rates[0] + rates[1] + rates[2] + rates[3]) / 4.0, 1.0, 1e-9);
        for (int k = 1; k < 4; k++) EXPECT_GT(rates[k], rates[k - 1]);

        Propose(qv::Move_Adgamma, correl, {0.5}, &seed);
        for (int row = 0; row < 4; row++) {
            double sum = 0.0;
            // The 16 sub-values are a 4 x 4 matrix stored row by row, one row of transition
            // probabilities for each rate category.
            for (int k = 0; k < 4; k++) sum += SubVals(correl)[4 * row + k];
            EXPECT_NEAR(sum, 1.0, 1e-9);
        }

        const Ratios r = Propose(qv::Move_Beta, beta, {2.0 * std::log(1.5)}, &seed);
        EXPECT_EQ(r.lnPrior, 0.0);  // uniform prior, no multistate characters
        const QvlFlt* b = SubVals(beta);
        for (int k = 0; k < 5; k++) {
            // The ten sub-values are five pairs, the category's frequency at 2k and its complement
            // at 2k + 1.
            EXPECT_DOUBLE_EQ(b[2 * k] + b[2 * k + 1], 1.0);
            if (k > 0) {
                EXPECT_GT(b[2 * k], b[2 * k - 2]);
            }
        }
        // Beta(a, a) is symmetric about 1/2, so the first and last categories lie on either side
        // of it.
        EXPECT_LT(b[0], 0.5);
        EXPECT_GT(b[8], 0.5);
    }
}

// A uniform prior may reach values whose beta categories the continued
// fraction cannot give: proposals up to 1e12 get categories crowding around
// 1/2, and a proposal that overflows (a prior without an upper bound, from a
// value near the largest double) is rejected with a message, the run going on.
TEST_F(ParamMoves, SymmetricDirichletProposalsOfHugeValues) {
    Param* beta = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_UNIFORM, 1, 10);
    qv::modelSettings[0].isTiNeeded[0] = 1;  // binary characters: five beta categories
    qv::ModelParams& mp = qv::modelParams[0];
    std::snprintf(mp.symdirihyperPr, qv::MODEL_TEXT_SIZE, "%s", "Uniform");
    Layout();

    mp.symdirihyperUni[0] = 0.0;
    mp.symdirihyperUni[1] = 1e12;
    // The multiplier changes the value by a factor between 1/1.5 and 1.5 at each step, so the walk
    // begins high enough to stay among huge values.
    Vals(beta)[0] = 5e11;
    int seed = 77;
    for (int i = 0; i < 20; i++) {
        qv::abortMove = 0;
        Propose(qv::Move_Beta, beta, {2.0 * std::log(1.5)}, &seed);
        EXPECT_EQ(qv::abortMove, 0);
        const QvlFlt a = Vals(beta)[0];
        // Fatal, because the normal limit used below only holds for large shapes.
        ASSERT_GT(a, 1e10);
        // The five classes of Beta(a, a) lie at the normal quantiles of 0.1,
        // 0.3, ..., 0.9 in units of its standard deviation from 1/2: the
        // normal limit is off by far less than 1e-13 at these shapes.
        const QvlFlt sd = 0.5 / std::sqrt(2.0 * a + 1.0);
        // Beta(a, a) has variance 1 / (4 * (2a + 1)). At a = 5e11 the deviation is 5e-7, so the
        // first category lies about 6.4e-7 below 1/2.
        const QvlFlt z[5] = {-1.2815515655446004, -0.5244005127080407, 0.0, 0.5244005127080407, 1.2815515655446004};
        for (int k = 0; k < 5; k++) {
            EXPECT_NEAR(SubVals(beta)[2 * k], 0.5 + z[k] * sd, 1e-13) << "category " << k;
            EXPECT_DOUBLE_EQ(SubVals(beta)[2 * k] + SubVals(beta)[2 * k + 1], 1.0);
        }
    }

    // Without an upper bound nothing reflects an infinite value back. From 1.5e308 a factor above
    // about 1.198 overflows, which happens for u above about 0.723, so twenty draws are expected
    // to give both outcomes.
    mp.symdirihyperUni[1] = std::numeric_limits<QvlFlt>::infinity();
    int overflows = 0, finite = 0;
    for (int i = 0; i < 20; i++) {
        // Set again on each pass, since an overflow leaves infinity in the slot and every later
        // proposal would start from it.
        Vals(beta)[0] = 1.5e308;
        qv::abortMove = 0;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        Propose(qv::Move_Beta, beta, {2.0 * std::log(1.5)}, &seed);
        const std::string out = capture.Text();
        // The aborted proposal still holds infinity in its slot; abortMove is what tells the
        // caller to drop it.
        if (std::isinf(Vals(beta)[0])) {
            overflows++;
            EXPECT_EQ(qv::abortMove, 1);
            EXPECT_EQ(out,
                      "   Error: No beta categories for Beta(inf,inf): both parameters must be finite and above 0.\n");
        } else {
            finite++;
            EXPECT_EQ(qv::abortMove, 0);
            EXPECT_EQ(out, "");
            // At these shapes the categories differ from 1/2 by about 1e-154, far below the
            // spacing of doubles there, so the value is exactly 0.5.
            EXPECT_EQ(SubVals(beta)[0], 0.5);
        }
    }
    EXPECT_GT(overflows, 0);
    EXPECT_GT(finite, 0);
}

// Every model-parameter move recomputes every node of its divisions' trees;
// the eigen systems it rebuilds depend on the move.
TEST_F(ParamMoves, FlagsOfEveryModelMove) {
    // Which eigen systems a move marks in its own divisions: none, only those of a division with
    // several of them, or those of every division.
    enum Eigen { None, Split, All };
    // Divisions 0 and 1 share the parameter; division 1 has four eigen
    // systems (covarion with four gamma categories); division 2 is not the
    // parameter's.
    for (int d = 0; d < 3; d++) {
        qv::modelParams[d].dataType = qv::PROTEIN;
        qv::modelParams[d].nStates = 20;
        qv::modelSettings[d].dataType = qv::PROTEIN;
    }
    qv::modelSettings[1].nCijkParts = 4;
    Param* brlens[3];
    for (int d = 0; d < 3; d++) {
        // Each division gets its own tree, so a move on a shared parameter has to reach two trees
        // and leave the third alone.
        brlens[d] = AddParam(qv::PARAM_BRLENS, qv::BRLENS_EXPONENTIAL, 0, 0, {d});
        brlens[d]->treeIndex = d;
        qv::modelSettings[d].brlens = brlens[d];
    }
    const std::vector<int> shared = {0, 1};
    Param* pinvar = AddParam(qv::PARAM_PINVAR, qv::PINVAR_UNIFORM, 1, 0, shared);
    Param* correl = AddParam(qv::PARAM_CORRELATION, qv::CORREL_UNIFORM, 1, 16, shared);
    Param* shape = AddParam(qv::PARAM_SHAPE, qv::SHAPE_EXPONENTIAL, 1, 4, shared);
    Param* beta = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_EXPONENTIAL, 1, 0, shared);
    Param* omega = AddParam(qv::PARAM_OMEGA, qv::OMEGA_DIRICHLET, 1, 0, shared);
    Param* sw = AddParam(qv::PARAM_SWITCHRATES, qv::SWITCH_EXPONENTIAL, 2, 0, shared);
    // 20 amino acids have 20 * 19 / 2 = 190 exchange rates.
    Param* revmat = AddParam(qv::PARAM_REVMAT, qv::REVMAT_DIRICHLET, 190, 0, shared);
    Param* freqs = AddParam(qv::PARAM_STATEFREQ, qv::PI_DIRICHLET, 20, 20, shared);
    Param* tratio = AddParam(qv::PARAM_TRATIO, qv::TRATIO_BETA, 1, 0, shared);
    Param* rates = AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_DIRICHLET, 2, 6, shared);
    Param* aamodel = AddParam(qv::PARAM_AAMODEL, qv::AAMODEL_MIXED, 1, 10, shared);
    Param* multi = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_FIXED_MS, 1, 3, shared);
    int bsIndex = 0, nStates = 3;
    multi->nSympi = 1;
    multi->sympiBsIndex = &bsIndex;
    multi->sympinStates = &nStates;
    // Three state-frequency parameters cover these divisions; this fixes the one the divisions
    // themselves refer to.
    qv::modelSettings[0].stateFreq = qv::modelSettings[1].stateFreq = freqs;
    Layout();
    Trees(5, 3);
    for (int t = 0; t < 3; t++) SetTree(t, "((2,3),(4,5),1)", 0.1);
    Vals(pinvar)[0] = 0.2;
    Vals(shape)[0] = 0.5;
    Vals(beta)[0] = 1.0;
    Vals(omega)[0] = 1.0;
    Vals(sw)[0] = Vals(sw)[1] = 1.0;
    for (int i = 0; i < 190; i++) Vals(revmat)[i] = 1.0 / 190;
    for (int i = 0; i < 20; i++) {
        Vals(freqs)[i] = 1.0;
        SubVals(freqs)[i] = 0.05;
    }
    Vals(tratio)[0] = 2.0;
    Vals(rates)[0] = Vals(rates)[1] = 1.0;
    const QvlFlt rateSubs[6] = {10, 30, 1, 1, 1, 1};
    std::copy(rateSubs, rateSubs + 6, SubVals(rates));
    Vals(aamodel)[0] = 2.0;
    // Ten equal probabilities of 0.1, stored as logarithms.
    for (int i = 0; i < 10; i++) SubVals(aamodel)[i] = std::log(0.1);
    Vals(multi)[0] = 2.0;
    for (int i = 0; i < 3; i++) SubVals(multi)[i] = 1.0 / 3;

    const struct {
        const char* what;
        qv::MoveFxn fxn;
        Param* param;
        double tuning;
        Eigen eigen;
    } cases[] = {
        {"pinvar", qv::Move_Pinvar, pinvar, 0.1, None},
        {"adgamma", qv::Move_Adgamma, correl, 0.5, None},
        {"gamma shape", qv::Move_GammaShape_M, shape, 0.8, Split},
        {"symmetric Dirichlet", qv::Move_Beta, beta, 0.8, Split},
        {"rate multipliers", qv::Move_RateMult_Dir, rates, 500.0, Split},
        {"omega window", qv::Move_Omega, omega, 1.0, All},
        {"omega multiplier", qv::Move_Omega_M, omega, 0.8, All},
        {"switch window", qv::Move_SwitchRate, sw, 1.0, All},
        {"switch multiplier", qv::Move_SwitchRate_M, sw, 0.8, All},
        {"revmat", qv::Move_Revmat_Dir, revmat, 500.0, All},
        {"state frequencies", qv::Move_Statefreqs, freqs, 300.0, All},
        {"multistate frequencies", qv::Move_StatefreqsSymDirMultistate, multi, 50.0, All},
        {"tratio", qv::Move_Tratio_Dir, tratio, 50.0, All},
        {"amino-acid model", qv::Move_Aamodel, aamodel, 0.0, All},
    };
    int seed = 2718;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies first, flip second, as in Propose. No case is undone, so each one starts from the
        // state the previous case proposed.
        CopyRows(0);
        qv::CopyTrees(0);  // clears the node flags of both copies
        qv::state[0] ^= 1;
        const int s = qv::state[0];
        // Cleared in both slots, so that any mark found below was made by this move.
        for (int d = 0; d < 3; d++) qv::modelSettings[d].upDateCijk[0] = qv::modelSettings[d].upDateCijk[1] = 0;
        QvlFlt lnPrior = 0.0, lnProposal = 0.0, tuning[2] = {c.tuning, 0.0};
        qv::abortMove = 0;
        ASSERT_EQ(c.fxn(c.param, 0, &seed, &lnPrior, &lnProposal, tuning), qv::NO_ERROR);
        EXPECT_EQ(qv::abortMove, 0);
        EXPECT_TRUE(std::isfinite(lnPrior) && std::isfinite(lnProposal));
        // The correlation changes no conditional likelihood: only the
        // forward recursion of its divisions runs again.
        const bool touchesNodes = c.fxn != qv::Move_Adgamma;
        for (int d = 0; d < 3; d++) {
            Tree* t = qv::GetTreeFromIndex(d, 0, s);
            for (int k = 0; k < t->nNodes; k++) {
                EXPECT_EQ(t->allDownPass[k]->upDateCl, d < 2 && touchesNodes ? 1 : 0) << "division " << d;
                EXPECT_EQ(t->allDownPass[k]->upDateTi, d < 2 && touchesNodes ? 1 : 0) << "division " << d;
            }
            // Gamma shape, for example, marks division 1 with its four eigen systems but not
            // division 0, omega marks both, and pinvar neither.
            const bool rebuilt = d < 2 && (c.eigen == All || (c.eigen == Split && d == 1));
            EXPECT_EQ(qv::modelSettings[d].upDateCijk[s], rebuilt ? 1 : 0) << "division " << d;
            // The slot of the old state must stay unmarked: it is what the chain returns to when a
            // proposal is rejected.
            EXPECT_EQ(qv::modelSettings[d].upDateCijk[1 - s], 0) << "division " << d;
        }
    }
}

}  // namespace
}  // namespace movetest

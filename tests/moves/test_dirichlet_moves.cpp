// Dirichlet proposals and the switch of the amino-acid model: what each move
// stores, the floor of the proportions, the slot the old frequencies come
// from, and the model switch.
#include "model/aa_models.h"

#include "move_fixture.h"

namespace movetest {
namespace {

// Runs one proposal at a time on chain 0 and checks the values, subvalues and log ratios it
// leaves. A test registers its parameters, calls Layout, fills in starting values and then calls
// Propose, which flips the chain's current slot, so the move writes one slot while the other still
// holds the old state. Vals and SubVals follow that flip and name the new state after a proposal.
// One test calls its move directly, because the copy in Propose would hide which slot the old
// values are read from.
class DirichletMoves : public MoveRun {
protected:
    struct Ratios {
        QvlFlt lnPrior = 0.0;
        QvlFlt lnProposal = 0.0;
    };
    // The seed is passed by pointer, so successive proposals continue one random stream. CopyRows
    // must run before the flip, while state[0] still names the slot that holds the old values.
    Ratios Propose(qv::MoveFxn fxn, Param* p, QvlFlt tuning, int* seed) {
        CopyRows(0);
        qv::state[0] ^= 1;
        Ratios r;
        QvlFlt mvp[2] = {tuning, 0.0};
        // An EXPECT and not an ASSERT, because a fatal gtest assertion cannot stand in a function
        // that returns a value.
        EXPECT_EQ(fxn(p, 0, seed, &r.lnPrior, &r.lnProposal, mvp), qv::NO_ERROR);
        EXPECT_TRUE(std::isfinite(r.lnPrior)) << r.lnPrior;
        EXPECT_TRUE(std::isfinite(r.lnProposal)) << r.lnProposal;
        return r;
    }
    static double Sum(const QvlFlt* x, int n) {
        double s = 0.0;
        for (int i = 0; i < n; i++) s += x[i];
        return s;
    }
};

TEST_F(DirichletMoves, RateMultipliersKeepAWeightedMeanOfOne) {
    const std::vector<std::vector<double>> weightSets = {{100, 100, 100}, {10, 250, 40}, {1, 1, 5000}};
    for (const auto& weights : weightSets) {
        ClearParams();
        Param* rates = AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_DIRICHLET, 3, 9, {0, 1, 2});
        Layout();
        for (int i = 0; i < 3; i++) {
            Vals(rates)[i] = 1.0;
            SubVals(rates)[i] = weights[static_cast<std::size_t>(i)];
            SubVals(rates)[3 + i] = 1.0;
            SubVals(rates)[6 + i] = 1.0;
        }
        int seed = 55;
        for (int k = 0; k < 200; k++) {
            const Ratios r = Propose(qv::Move_RateMult_Dir, rates, 20.0, &seed);
            EXPECT_EQ(r.lnPrior, 0.0);  // flat Dirichlet prior
            const QvlFlt* v = Vals(rates);
            const QvlFlt* s = SubVals(rates);
            EXPECT_EQ(s[3], 1.0);  // the reference division
            double weighted = 0.0;
            for (int i = 0; i < 3; i++) {
                weighted += s[i] * v[i];
                EXPECT_DOUBLE_EQ(v[i] / v[0], s[3 + i]);
            }
            EXPECT_NEAR(weighted / Sum(s, 3), 1.0, 1e-12);
        }
    }
}

// At a concentration of 0.01 a Dirichlet draw puts nearly all its mass on one part, so the other
// parts are pushed down to the floor.
TEST_F(DirichletMoves, TinyConcentrationsStopAtTheFloor) {
    Param* freqs = AddParam(qv::PARAM_STATEFREQ, qv::PI_DIRICHLET, 4, 4);
    Param* revmat = AddParam(qv::PARAM_REVMAT, qv::REVMAT_DIRICHLET, 6, 0);
    Param* tratio = AddParam(qv::PARAM_TRATIO, qv::TRATIO_BETA, 1, 0);
    Layout();
    for (int i = 0; i < 4; i++) {
        Vals(freqs)[i] = 1.0;
        SubVals(freqs)[i] = 0.25;
    }
    for (int i = 0; i < 6; i++) Vals(revmat)[i] = 1.0 / 6;
    Vals(tratio)[0] = 1.0;
    int seed = 9;
    double smallestFreq = 1.0, smallestRate = 1.0;
    for (int k = 0; k < 300; k++) {
        Propose(qv::Move_Statefreqs, freqs, 0.01, &seed);
        Propose(qv::Move_Revmat_Dir, revmat, 0.01, &seed);
        Propose(qv::Move_Tratio_Dir, tratio, 0.01, &seed);
        EXPECT_NEAR(Sum(SubVals(freqs), 4), 1.0, 1e-12);
        EXPECT_NEAR(Sum(Vals(revmat), 6), 1.0, 1e-12);
        for (int i = 0; i < 4; i++) smallestFreq = std::min(smallestFreq, SubVals(freqs)[i]);
        for (int i = 0; i < 6; i++) smallestRate = std::min(smallestRate, Vals(revmat)[i]);
        EXPECT_GT(Vals(tratio)[0], 0.0);
        EXPECT_TRUE(std::isfinite(Vals(tratio)[0]));
    }
    // A part raised to the floor keeps floor / sum after renormalising.
    EXPECT_GT(smallestFreq, 0.0001 / 1.0004);
    // At worst each of the four parts gains 0.0001, so the sum is at most 1.0004 and a floored
    // part ends no lower than about 0.00009996. This upper bound shows that the floor was really
    // reached in the 300 rounds.
    EXPECT_LT(smallestFreq, 0.0001 * 1.0001);
    EXPECT_GT(smallestRate, qv::SINGLE_1E_6 / (1.0 + 6 * qv::SINGLE_1E_6));
    EXPECT_LT(smallestRate, qv::SINGLE_1E_6 * 1.0001);
}

// The start values differ by slot, so the result tells which slot the move read. A concentration
// of 1.0e6 makes the draw almost a copy of its start: for 0.4 the standard deviation is about
// sqrt(0.4 * 0.6 / 1.0e6) = 0.0005, a tenth of the tolerance.
TEST_F(DirichletMoves, StateFrequenciesStartFromTheOtherSlot) {
    Param* freqs = AddParam(qv::PARAM_STATEFREQ, qv::PI_DIRICHLET, 4, 4);
    Layout();
    const double old[4] = {0.1, 0.2, 0.3, 0.4};
    for (int i = 0; i < 4; i++) {
        qv::GetParamVals(freqs, 0, 0)[i] = qv::GetParamVals(freqs, 0, 1)[i] = 1.0;
        qv::GetParamSubVals(freqs, 0, 0)[i] = old[i];
    }
    // The chain stands on slot 1, whose frequencies are not used; slot 0
    // holds the state before the move.
    qv::state[0] = 1;
    // Zeros in the current slot could not lead to the expected 0.1 to 0.4, so reading the wrong
    // slot fails the check.
    for (int i = 0; i < 4; i++) SubVals(freqs)[i] = 0.0;
    int seed = 77;
    QvlFlt lnPrior = 0.0, lnProposal = 0.0, mvp[1] = {1.0e6};
    ASSERT_EQ(qv::Move_Statefreqs(freqs, 0, &seed, &lnPrior, &lnProposal, mvp), qv::NO_ERROR);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(SubVals(freqs)[i], old[i], 0.005) << i;
    EXPECT_EQ(lnPrior, 0.0);
    EXPECT_TRUE(std::isfinite(lnProposal));
}

TEST_F(DirichletMoves, ProteinExchangeabilitiesUseAThousandfoldConcentration) {
    Param* revmat = AddParam(qv::PARAM_REVMAT, qv::REVMAT_DIRICHLET, 190, 0);
    Layout();
    double spread[2] = {0.0, 0.0};
    const int types[2] = {qv::DNA, qv::PROTEIN};
    for (int t = 0; t < 2; t++) {
        qv::modelSettings[0].dataType = types[t];
        int seed = 123;
        for (int k = 0; k < 20; k++) {
            // Starting each round from equal rates measures the spread of one proposal instead of
            // a drift that grows over the rounds.
            for (int i = 0; i < 190; i++) Vals(revmat)[i] = 1.0 / 190;
            Propose(qv::Move_Revmat_Dir, revmat, 500.0, &seed);
            for (int i = 0; i < 190; i++) spread[t] += std::fabs(Vals(revmat)[i] * 190 - 1.0) / (20 * 190);
        }
    }
    // Relative spread about 1/sqrt(c / 190): 0.5 at c = 500, 0.016 at c = 500000.
    EXPECT_NEAR(spread[0], 0.8 * std::sqrt(190.0 / 500.0), 0.1);
    // For a nearly normal part the mean absolute deviation is about 0.8 standard deviations: 0.8 *
    // sqrt(190 / 500000) = 0.0156.
    EXPECT_NEAR(spread[1], 0.8 * std::sqrt(190.0 / 500000.0), 0.005);
}

TEST_F(DirichletMoves, MultistateMoveChangesOneCharacter) {
    Param* multi = AddParam(qv::PARAM_STATEFREQ, qv::SYMPI_FIXED_MS, 1, 12);
    // Two beta-category pairs, then characters of 3 and 5 states.
    int bsIndex[2] = {4, 7}, nStates[2] = {3, 5};
    multi->nSympi = 2;
    // The parameter only points at these local arrays, so they have to outlive the last proposal
    // of this test. They give the start and the length of each block: subvalues 4 to 6 for three
    // states, 7 to 11 for five.
    multi->sympiBsIndex = bsIndex;
    multi->sympinStates = nStates;
    Layout();
    Vals(multi)[0] = 1.0;
    for (int i = 0; i < 4; i++) SubVals(multi)[i] = 0.5;
    for (int i = 0; i < 3; i++) SubVals(multi)[4 + i] = 1.0 / 3;
    for (int i = 0; i < 5; i++) SubVals(multi)[7 + i] = 0.2;
    int seed = 64;
    int first = 0;
    for (int k = 0; k < 400; k++) {
        for (int i = 0; i < 3; i++) SubVals(multi)[4 + i] = 1.0 / 3;
        for (int i = 0; i < 5; i++) SubVals(multi)[7 + i] = 0.2;
        std::vector<double> before(SubVals(multi), SubVals(multi) + 12);
        const Ratios r = Propose(qv::Move_StatefreqsSymDirMultistate, multi, 50.0, &seed);
        EXPECT_EQ(r.lnPrior, 0.0);  // alpha 1: a flat Dirichlet
        const QvlFlt* s = SubVals(multi);
        const bool changed3 = !std::equal(s + 4, s + 7, before.begin() + 4);
        const bool changed5 = !std::equal(s + 7, s + 12, before.begin() + 7);
        EXPECT_NE(changed3, changed5);
        EXPECT_TRUE(std::equal(s, s + 4, before.begin()));  // beta categories stay
        EXPECT_NEAR(Sum(s + 4, 3), 1.0, 1e-12);
        EXPECT_NEAR(Sum(s + 7, 5), 1.0, 1e-12);
        if (changed3) first++;
    }
    // With 400 fair choices the standard deviation of the share is 0.025, so the tolerance is four
    // of them.
    EXPECT_NEAR(first / 400.0, 0.5, 0.1);

    // With one multistate character it is always the one chosen.
    multi->nSympi = 1;
    for (int k = 0; k < 50; k++) {
        for (int i = 0; i < 3; i++) SubVals(multi)[4 + i] = 1.0 / 3;
        std::vector<double> before(SubVals(multi), SubVals(multi) + 12);
        Propose(qv::Move_StatefreqsSymDirMultistate, multi, 50.0, &seed);
        EXPECT_FALSE(std::equal(SubVals(multi) + 4, SubVals(multi) + 7, before.begin() + 4));
        EXPECT_TRUE(std::equal(SubVals(multi) + 7, SubVals(multi) + 12, before.begin() + 7));
    }
}

// The value is a model number from 0 to 9 and the subvalues are log prior probabilities. From
// model 5 the nine others should be equally likely: 9000 / 9 = 1000 each with a standard deviation
// of about 30, so 120 allows four.
TEST_F(DirichletMoves, AminoAcidModelSwitchesToAnotherModel) {
    qv::modelParams[0].dataType = qv::PROTEIN;
    qv::modelParams[0].nStates = 20;
    Param* aa = AddParam(qv::PARAM_AAMODEL, qv::AAMODEL_MIXED, 1, 10);
    Param* freqs = AddParam(qv::PARAM_STATEFREQ, qv::PI_AAMODEL, 0, 20);
    qv::modelSettings[0].stateFreq = freqs;
    Layout();
    for (int m = 0; m < 10; m++) SubVals(aa)[m] = std::log(0.1);
    Vals(aa)[0] = 5.0;
    int seed = 31;
    std::vector<int> proposed(10, 0);
    for (int k = 0; k < 9000; k++) {
        qv::state[0] = 0;
        Vals(aa)[0] = 5.0;
        const Ratios r = Propose(qv::Move_Aamodel, aa, 0.0, &seed);
        EXPECT_EQ(r.lnProposal, 0.0);
        EXPECT_EQ(r.lnPrior, 0.0);
        const int m = static_cast<int>(Vals(aa)[0]);
        ASSERT_NE(m, 5);
        proposed[static_cast<std::size_t>(m)]++;
        const QvlFlt* f = SubVals(freqs);
        const QvlFlt* expected = m == 0 ? nullptr : qv::FixedAaFrequenciesById(m);
        for (int i = 0; i < 20; i++) ASSERT_EQ(f[i], expected == nullptr ? 0.05 : expected[i]) << m;
    }
    for (int m = 0; m < 10; m++)
        if (m != 5) {
            EXPECT_NEAR(proposed[static_cast<std::size_t>(m)], 1000, 120) << m;
        }

    // Unequal prior probabilities give the difference of their logarithms.
    SubVals(aa)[3] = std::log(0.4);
    // The loop above left the chain on slot 1, so the 0.4 went into that slot. It is written to
    // slot 0 as well, because each round below starts there.
    qv::state[0] = 0;
    qv::GetParamSubVals(aa, 0, 0)[3] = std::log(0.4);
    for (int k = 0; k < 200; k++) {
        qv::state[0] = 0;
        Vals(aa)[0] = 3.0;
        const Ratios r = Propose(qv::Move_Aamodel, aa, 0.0, &seed);
        // Every other model has the log prior log(0.1), so the ratio is log(0.25), about -1.386,
        // whichever is drawn. The probabilities now sum to 1.3, which does not matter to a
        // difference.
        EXPECT_NEAR(r.lnPrior, std::log(0.1) - std::log(0.4), 1e-12);
    }
}

// One model parameter over three protein divisions whose frequencies are
// two parameters (divisions 1 and 2 share theirs, division 3 has its own):
// after each switch every division's frequencies are the new model's in the
// current slot, the slot before the move keeps the old ones, and every
// division rebuilds its eigen system.
TEST_F(DirichletMoves, AminoAcidModelSwitchGivesItsFrequenciesToEveryDivision) {
    for (int d = 0; d < 3; d++) {
        qv::modelParams[d].dataType = qv::modelSettings[d].dataType = qv::PROTEIN;
        qv::modelParams[d].nStates = 20;
    }
    Param* aa = AddParam(qv::PARAM_AAMODEL, qv::AAMODEL_MIXED, 1, 10, {0, 1, 2});
    Param* shared = AddParam(qv::PARAM_STATEFREQ, qv::PI_AAMODEL, 0, 20, {0, 1});
    Param* own = AddParam(qv::PARAM_STATEFREQ, qv::PI_AAMODEL, 0, 20, {2});
    qv::modelSettings[0].stateFreq = qv::modelSettings[1].stateFreq = shared;
    qv::modelSettings[2].stateFreq = own;
    Layout();
    for (int m = 0; m < 10; m++) SubVals(aa)[m] = std::log(0.1);
    Vals(aa)[0] = 5.0;
    // The frequencies have to match model 5 from the start, since the first round compares the
    // slot before the move with model 5's.
    for (Param* f : {shared, own}) qv::AaMixtureFrequencies(5, SubVals(f));
    int seed = 12;
    for (int k = 0; k < 40; k++) {
        const int before = static_cast<int>(Vals(aa)[0]);
        // Both slots are cleared, so a flag of 1 after the move can only come from this switch.
        for (int d = 0; d < 3; d++) qv::modelSettings[d].upDateCijk[0] = qv::modelSettings[d].upDateCijk[1] = 0;
        Propose(qv::Move_Aamodel, aa, 0.0, &seed);
        const int m = static_cast<int>(Vals(aa)[0]);
        QvlFlt now[20], old[20];
        qv::AaMixtureFrequencies(m, now);
        qv::AaMixtureFrequencies(before, old);
        for (const Param* f : {shared, own}) {
            const QvlFlt* previous = qv::GetParamSubVals(f, 0, 1 - qv::state[0]);
            for (int i = 0; i < 20; i++) {
                ASSERT_EQ(SubVals(f)[i], now[i]) << "model " << m;
                ASSERT_EQ(previous[i], old[i]) << "model " << before;
            }
        }
        for (int d = 0; d < 3; d++) EXPECT_EQ(qv::modelSettings[d].upDateCijk[qv::state[0]], 1) << d;
    }
}

}  // namespace
}  // namespace movetest

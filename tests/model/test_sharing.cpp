// Which parameters exist and which divisions share them.
#include "model/genetic_code.h"
#include "model/sharing.h"

#include "model_fixture.h"
#include "support/capture.h"

namespace qvtest {
namespace {

using namespace qv;

// The tests write to modelParams and linkTable directly and then check one of two levels: Same
// asks IsModelSame about the first two divisions, while BuildParams and Row show the numbers
// SetUpModel gives out. In a row, equal numbers mean a shared parameter and -1 means none.
class SharingTest : public ModelTest {
protected:
    // The length follows numCurrentDivisions at the time of the call. Without a BuildParams call
    // first, the row does not reflect the latest settings.
    std::vector<int> Row(int kind) const {
        return std::vector<int>(activeParams[kind], activeParams[kind] + numCurrentDivisions);
    }
    // Runs SetUpModel and returns what it printed.
    std::string BuildParams() {
        // Has to exist before SetUpModel runs, or its warnings would escape. The text is fetched
        // before the capture is destroyed on return.
        qvtest::StdoutCapture capture;
        EXPECT_EQ(SetUpModel(), NO_ERROR);
        return capture.Text();
    }
    // Returns 1 when divisions 1 and 2 can share the parameter. f1 and f2 tell whether the kind
    // applies to each; either may be null, since IsModelSame is given the addresses of locals.
    int Same(int kind, int* f1 = nullptr, int* f2 = nullptr) {
        int a = -1;
        int b = -1;
        const int same = IsModelSame(kind, 0, 1, &a, &b);
        if (f1 != nullptr) *f1 = a;
        if (f2 != nullptr) *f2 = b;
        return same;
    }
};

using Setup = void (*)(ModelParams&);

// setup is a plain function pointer, so the lambdas in the table cannot capture anything. applies
// is 0 or 1.
struct ApplicCase {
    const char* name;
    int dataType;
    Setup setup;
    int kind;
    int applies;
};

// Both divisions get the same settings, so they match whenever the kind applies. That is why one
// expected value serves for the answer and for both flags. Cases with an empty setup rest on the
// defaults, such as nst 1.
TEST_F(SharingTest, WhichKindsApplyToADivision) {
    const ApplicCase cases[] = {
        {"nst 2 has a tratio", DNA, [](ModelParams& m) { SetModelText(m.nst, "2"); }, PARAM_TRATIO, 1},
        {"nst 1 has none", DNA, [](ModelParams&) {}, PARAM_TRATIO, 0},
        {"parsimony has none", DNA,
         [](ModelParams& m) {
             // nst 2 alone would bring a tratio, as in the first case; parsimony has to override
             // it.
             SetModelText(m.nst, "2");
             SetModelText(m.parsModel, "Yes");
         },
         PARAM_TRATIO, 0},
        {"nst mixed has a revmat", RNA, [](ModelParams& m) { SetModelText(m.nst, "Mixed"); }, PARAM_REVMAT, 1},
        {"protein gtr has a revmat", PROTEIN, [](ModelParams& m) { SetModelText(m.aaModel, "Gtr"); }, PARAM_REVMAT, 1},
        {"protein wag has none", PROTEIN, [](ModelParams& m) { SetModelText(m.aaModel, "Wag"); }, PARAM_REVMAT, 0},
        {"codon has omega", DNA, [](ModelParams& m) { SetModelText(m.nucModel, "Codon"); }, PARAM_OMEGA, 1},
        {"codon has no shape", DNA,
         [](ModelParams& m) {
             SetModelText(m.nucModel, "Codon");
             SetModelText(m.ratesModel, "Gamma");
         },
         PARAM_SHAPE, 0},
        {"standard gamma has a shape", STANDARD, [](ModelParams& m) { SetModelText(m.ratesModel, "Gamma"); },
         PARAM_SHAPE, 1},
        {"propinv has no shape", DNA, [](ModelParams& m) { SetModelText(m.ratesModel, "Propinv"); }, PARAM_SHAPE, 0},
        {"propinv has pinvar", DNA, [](ModelParams& m) { SetModelText(m.ratesModel, "Propinv"); }, PARAM_PINVAR, 1},
        {"covarion takes pinvar", DNA,
         [](ModelParams& m) {
             // Invgamma includes invariable sites, but with the covarion model on there is no
             // separate pinvar.
             SetModelText(m.ratesModel, "Invgamma");
             SetModelText(m.covarionModel, "Yes");
         },
         PARAM_PINVAR, 0},
        {"adgamma protein has correlation", PROTEIN, [](ModelParams& m) { SetModelText(m.ratesModel, "Adgamma"); },
         PARAM_CORRELATION, 1},
        {"adgamma standard has none", STANDARD, [](ModelParams& m) { SetModelText(m.ratesModel, "Adgamma"); },
         PARAM_CORRELATION, 0},
        {"covarion has switch rates", PROTEIN, [](ModelParams& m) { SetModelText(m.covarionModel, "Yes"); },
         PARAM_SWITCHRATES, 1},
        {"doublet covarion has none", DNA,
         [](ModelParams& m) {
             SetModelText(m.covarionModel, "Yes");
             SetModelText(m.nucModel, "Doublet");
         },
         PARAM_SWITCHRATES, 0},
        {"continuous has no frequencies", CONTINUOUS, [](ModelParams&) {}, PARAM_STATEFREQ, 0},
        {"continuous has brownian corr", CONTINUOUS, [](ModelParams& m) { SetModelText(m.parsModel, "Yes"); },
         PARAM_BROWNCORR, 1},
        {"dna has no brownian sigma", DNA, [](ModelParams&) {}, PARAM_BROWNSIGMA, 0},
        {"parsimony keeps a topology", DNA, [](ModelParams& m) { SetModelText(m.parsModel, "Yes"); }, PARAM_TOPOLOGY,
         1},
        {"parsimony has no brlens", DNA, [](ModelParams& m) { SetModelText(m.parsModel, "Yes"); }, PARAM_BRLENS, 0},
        {"birth-death clock has speciation", DNA,
         [](ModelParams& m) {
             // clockPr counts only once brlensPr is Clock: the next case sets clockPr alone and
             // expects no extinction rate.
             SetModelText(m.brlensPr, "Clock");
             SetModelText(m.clockPr, "Birthdeath");
         },
         PARAM_SPECIATION, 1},
        {"unconstrained has no extinction", DNA, [](ModelParams& m) { SetModelText(m.clockPr, "Birthdeath"); },
         PARAM_EXTINCTION, 0},
        {"coalescence has theta", DNA,
         [](ModelParams& m) {
             SetModelText(m.brlensPr, "Clock");
             SetModelText(m.clockPr, "Coalescence");
         },
         PARAM_THETA, 1},
        {"coalescence has growth", DNA,
         [](ModelParams& m) {
             SetModelText(m.brlensPr, "Clock");
             SetModelText(m.clockPr, "Coalescence");
         },
         PARAM_GROWTH, 1},
        {"mixed protein model", PROTEIN, [](ModelParams& m) { SetModelText(m.aaModelPr, "Mixed"); }, PARAM_AAMODEL, 1},
        {"dirichlet rates", DNA, [](ModelParams& m) { SetModelText(m.ratePr, "Dirichlet"); }, PARAM_RATEMULT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDivisions({c.dataType, c.dataType});
        c.setup(modelParams[0]);
        c.setup(modelParams[1]);
        int f1 = -1;
        int f2 = -1;
        EXPECT_EQ(Same(c.kind, &f1, &f2), c.applies);
        EXPECT_EQ(f1, c.applies);
        EXPECT_EQ(f2, c.applies);
        TearDown();
    }
}

// A division compared with itself has no rate multiplier even under the Dirichlet prior, and both
// flags must turn 0 along with the answer.
TEST_F(SharingTest, ARateMultiplierNeedsTwoDivisions) {
    SetDivisions({DNA, DNA});
    SetModelText(modelParams[0].ratePr, "Dirichlet");
    int f1 = -1;
    int f2 = -1;
    EXPECT_EQ(IsModelSame(PARAM_RATEMULT, 0, 0, &f1, &f2), 0);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
    // one division: no rate multiplier, whatever its prior
    numCurrentDivisions = 1;
    // Numbers start at 1 and pass over absent kinds, so frequencies get 1, topology 2 and branch
    // lengths 3.
    BuildParams();
    EXPECT_EQ(Row(PARAM_RATEMULT), (std::vector<int>{-1}));
    EXPECT_EQ(Row(PARAM_STATEFREQ), (std::vector<int>{1}));
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{2}));
    EXPECT_EQ(Row(PARAM_BRLENS), (std::vector<int>{3}));
}

// nst 2 gives division 2 a tratio of its own, parameter 1. The difference in nst does not enter
// the comparison of frequencies, topology or branch lengths, so all three divisions share those as
// 2, 3 and 4.
TEST_F(SharingTest, TheWorkedExample) {
    SetDivisions({DNA, DNA, DNA});
    SetModelText(modelParams[1].nst, "2");
    EXPECT_EQ(BuildParams(), "");
    EXPECT_EQ(Row(PARAM_TRATIO), (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(Row(PARAM_STATEFREQ), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(Row(PARAM_BRLENS), (std::vector<int>{4, 4, 4}));
    for (int k : {PARAM_REVMAT, PARAM_OMEGA, PARAM_SHAPE, PARAM_PINVAR, PARAM_CORRELATION, PARAM_SWITCHRATES,
                  PARAM_RATEMULT, PARAM_SPECIATION, PARAM_EXTINCTION, PARAM_THETA, PARAM_AAMODEL, PARAM_BROWNCORR,
                  PARAM_BROWNSIGMA, PARAM_GROWTH})
        EXPECT_EQ(Row(k), (std::vector<int>{-1, -1, -1})) << "kind " << k;
}

// Protein and DNA do not share frequencies, so that kind needs two numbers. If the spare number of
// division 3 were kept, topology would come out as 4 instead of 3.
TEST_F(SharingTest, NumbersHaveNoGaps) {
    // the pair visits give division 3 its own number before finding it the
    // same as division 2; the final numbers close the gap
    SetDivisions({PROTEIN, DNA, DNA});
    BuildParams();
    EXPECT_EQ(Row(PARAM_STATEFREQ), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(Row(PARAM_BRLENS), (std::vector<int>{4, 4, 4}));
}

// The report format does not decide sharing: the divisions keep one multiplier, and the first
// format is written over the second with a warning. The number in the warning is the one in the
// row, 2, because the frequencies take 1.
TEST_F(SharingTest, SharedRateMultiplierTakesTheFirstFormat) {
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].ratePr, "Dirichlet");
    SetModelText(modelParams[1].ratemultFormat, "Ratio");
    EXPECT_EQ(BuildParams(),
              "   WARNING: Report format for ratemult (parameter 2) varies across partitions.\n"
              "      Quorvel will use the format for the first partition, which is Scaled.\n");
    EXPECT_EQ(Row(PARAM_RATEMULT), (std::vector<int>{2, 2}));
    EXPECT_STREQ(modelParams[1].ratemultFormat, "Scaled");
    // the formats agree now: no second warning
    EXPECT_EQ(BuildParams(), "");
}

// With the Dirichlet prior in division 1 only, the multiplier has no partner and the whole row is
// -1. Later divisions 1 and 3 share number 2, although division 2 between them has none.
TEST_F(SharingTest, ALoneRateMultiplierIsDropped) {
    SetDivisions({DNA, DNA, DNA});
    SetModelText(modelParams[0].ratePr, "Dirichlet");
    BuildParams();
    EXPECT_EQ(Row(PARAM_RATEMULT), (std::vector<int>{-1, -1, -1}));
    // two of three with the same prior share one
    SetModelText(modelParams[2].ratePr, "Dirichlet");
    BuildParams();
    EXPECT_EQ(Row(PARAM_RATEMULT), (std::vector<int>{2, -1, 2}));
}

TEST_F(SharingTest, UnlinkedTopologiesLeaveNoRateMultiplier) {
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].ratePr, "Dirichlet");
    // Moves division 2 to another topology link group while the priors stay equal. Branch lengths
    // split as well, without a change to their own links, and the multipliers no longer have a
    // partner on the same tree.
    linkTable[PARAM_TOPOLOGY][1] = 1;
    BuildParams();
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{2, 3}));
    EXPECT_EQ(Row(PARAM_BRLENS), (std::vector<int>{4, 5}));
    EXPECT_EQ(Row(PARAM_RATEMULT), (std::vector<int>{-1, -1}));
}

// DNA and RNA share every kind listed. DNA and protein share neither frequencies nor shape, but do
// share the rate multiplier, topology and branch lengths.
TEST_F(SharingTest, NucleotideClassesAndOtherDataTypes) {
    SetDivisions({DNA, RNA});
    for (int d = 0; d < 2; d++) {
        SetModelText(modelParams[d].nst, "6");
        SetModelText(modelParams[d].ratesModel, "Invgamma");
    }
    BuildParams();
    for (int k : {PARAM_REVMAT, PARAM_STATEFREQ, PARAM_SHAPE, PARAM_PINVAR, PARAM_TOPOLOGY, PARAM_BRLENS})
        EXPECT_EQ(activeParams[k][0], activeParams[k][1]) << "kind " << k;
    TearDown();

    SetDivisions({DNA, PROTEIN});
    for (int d = 0; d < 2; d++) {
        SetModelText(modelParams[d].ratesModel, "Gamma");
        SetModelText(modelParams[d].ratePr, "Dirichlet");
    }
    // Numbers run kind by kind, with the multiplier ahead of the topology: frequencies 1 and 2,
    // shapes 3 and 4, then 5, 6 and 7 for the shared kinds.
    BuildParams();
    EXPECT_EQ(Row(PARAM_STATEFREQ), (std::vector<int>{1, 2}));
    EXPECT_EQ(Row(PARAM_SHAPE), (std::vector<int>{3, 4}));
    EXPECT_EQ(Row(PARAM_RATEMULT), (std::vector<int>{5, 5}));
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{6, 6}));
    EXPECT_EQ(Row(PARAM_BRLENS), (std::vector<int>{7, 7}));
}

struct PriorCase {
    const char* name;
    int dataType;
    int kind;
    Setup second;  // changes the second division only
    int same;
};

// Prior values are compared with a tolerance: 5e-6 apart counts as equal, 2e-5 does not. Values
// that are not in use are passed over, such as a fifth frequency for DNA or the exponential
// parameter of a shape prior of another form.
TEST_F(SharingTest, PriorsDecideSharing) {
    const PriorCase cases[] = {
        {"identical", DNA, PARAM_STATEFREQ, [](ModelParams&) {}, 1},
        {"dirichlet 2e-5 apart", DNA, PARAM_STATEFREQ, [](ModelParams& m) { m.stateFreqsDir[3] += 2.0e-5; }, 0},
        {"dirichlet 5e-6 apart", DNA, PARAM_STATEFREQ, [](ModelParams& m) { m.stateFreqsDir[3] += 5.0e-6; }, 1},
        {"beyond the states", DNA, PARAM_STATEFREQ, [](ModelParams& m) { m.stateFreqsDir[4] = 9.0; }, 1},
        {"dirichlet and fixed", DNA, PARAM_STATEFREQ, [](ModelParams& m) { SetModelText(m.stateFreqPr, "Fixed"); }, 0},
        {"covarion differs", DNA, PARAM_STATEFREQ, [](ModelParams& m) { SetModelText(m.covarionModel, "Yes"); }, 0},
        {"fixed mixed protein", PROTEIN, PARAM_STATEFREQ, [](ModelParams& m) { SetModelText(m.aaModelPr, "Mixed"); },
         0},
        {"wag frequencies ignore the prior", PROTEIN, PARAM_STATEFREQ,
         [](ModelParams& m) {
             SetModelText(m.aaModel, "Wag");
             m.stateFreqsDir[0] = 7.0;
         },
         0},
        {"standard beta categories", STANDARD, PARAM_STATEFREQ, [](ModelParams& m) { m.numBetaCats = 3; }, 1},
        {"standard hyperprior", STANDARD, PARAM_STATEFREQ,
         [](ModelParams& m) { SetModelText(m.symdirihyperPr, "Exponential"); }, 0},
        {"shape categories", DNA, PARAM_SHAPE, [](ModelParams& m) { m.numGammaCats = 8; }, 0},
        {"shape bounds", DNA, PARAM_SHAPE, [](ModelParams& m) { m.shapeUni[1] = 100.0; }, 0},
        {"unused shape exponential", DNA, PARAM_SHAPE, [](ModelParams& m) { m.shapeExp = 9.0; }, 1},
        {"pinvar nucmodel", DNA, PARAM_PINVAR, [](ModelParams& m) { SetModelText(m.nucModel, "Doublet"); }, 0},
        {"topology constraints", DNA, PARAM_TOPOLOGY,
         [](ModelParams& m) {
             SetModelText(m.topologyPr, "Constraints");
             m.activeConstraints[2] = 1;
         },
         0},
        {"brlens prior", DNA, PARAM_TOPOLOGY, [](ModelParams& m) { m.brlensExp = 5.0; }, 0},
        {"brlens follow the topology", DNA, PARAM_BRLENS, [](ModelParams& m) { m.brlensExp = 5.0; }, 0},
        {"switch rates fixed", DNA, PARAM_SWITCHRATES,
         [](ModelParams& m) {
             SetModelText(m.covswitchPr, "Fixed");
             m.covswitchFix[1] = 2.0;
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDivisions({c.dataType, c.dataType});
        for (int d = 0; d < 2; d++) {
            // Invgamma gives the shape and pinvar cases a parameter to compare. Covarion is on
            // only for the switch rates, since it would take pinvar away.
            SetModelText(modelParams[d].ratesModel, "Invgamma");
            SetModelText(modelParams[d].covarionModel, c.kind == PARAM_SWITCHRATES ? "Yes" : "No");
            SetModelText(modelParams[d].aaModel, "Gtr");
        }
        // Has to follow the loop, which would otherwise undo the change: covarionModel, for one,
        // would go back to No.
        c.second(modelParams[1]);
        EXPECT_EQ(Same(c.kind), c.same);
        TearDown();
    }
}

TEST_F(SharingTest, TheFirstDivisionsFrequencyPriorRules) {
    // user-fixed frequencies must agree
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) {
        SetModelText(modelParams[d].stateFreqPr, "Fixed");
        SetModelText(modelParams[d].stateFreqsFixType, "User");
        for (int i = 0; i < 4; i++) modelParams[d].stateFreqsFix[i] = 0.25;
    }
    EXPECT_EQ(Same(PARAM_STATEFREQ), 1);
    // 0.4 against 0.25 is far outside the tolerance. The value stays in place for the empirical
    // check below, which passes because these numbers are then ignored.
    modelParams[1].stateFreqsFix[0] = 0.4;
    EXPECT_EQ(Same(PARAM_STATEFREQ), 0);
    // empirical frequencies carry no numbers to compare
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].stateFreqsFixType, "Empirical");
    EXPECT_EQ(Same(PARAM_STATEFREQ), 1);
    TearDown();

    // beta categories only count when the hyperprior is not fixed at infinity
    SetDivisions({STANDARD, STANDARD});
    // With the default hyperprior, the "standard beta categories" case found such divisions equal.
    // With 2.0 in both, the differing number of categories separates them.
    for (int d = 0; d < 2; d++) modelParams[d].symdirihyperFix = 2.0;
    modelParams[1].numBetaCats = 3;
    EXPECT_EQ(Same(PARAM_STATEFREQ), 0);
    TearDown();

    // codon models compare their codes and ignore the covarion setting
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) {
        SetModelText(modelParams[d].nucModel, "Codon");
        modelParams[d].nStates = 61;
    }
    SetModelText(modelParams[1].covarionModel, "Yes");
    EXPECT_EQ(Same(PARAM_STATEFREQ), 1);
    // nStates was set to 61 in both divisions, so the genetic code itself separates them, not the
    // number of states.
    SetModelText(modelParams[1].geneticCode, "Vertmt");
    EXPECT_EQ(Same(PARAM_STATEFREQ), 0);
    TearDown();

    // a mixture of protein models shares frequencies by its own link group
    SetDivisions({PROTEIN, PROTEIN});
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].aaModelPr, "Mixed");
    // Under a mixture this value is not compared, so 3.0 in one division leaves the frequencies
    // shared. Only the link group of the protein model, changed below, separates them.
    modelParams[1].stateFreqsDir[0] = 3.0;
    EXPECT_EQ(Same(PARAM_STATEFREQ), 1);
    EXPECT_EQ(Same(PARAM_AAMODEL), 1);
    linkTable[PARAM_AAMODEL][1] = 1;
    EXPECT_EQ(Same(PARAM_STATEFREQ), 0);
}

TEST_F(SharingTest, OmegaModels) {
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].nucModel, "Codon");
    EXPECT_EQ(Same(PARAM_OMEGA), 1);
    SetModelText(modelParams[1].omegaVar, "Ny98");
    EXPECT_EQ(Same(PARAM_OMEGA), 0);
    SetModelText(modelParams[0].omegaVar, "Ny98");
    EXPECT_EQ(Same(PARAM_OMEGA), 1);
    // This difference in the third category stays for the rest of the test. Ny98 and M3 compare
    // it; M10 does not reach it and finds the divisions equal.
    modelParams[1].codonCatFreqsDir[2] = 2.0;
    EXPECT_EQ(Same(PARAM_OMEGA), 0);
    // M10 compares only two category frequencies
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].omegaVar, "M10");
    EXPECT_EQ(Same(PARAM_OMEGA), 1);
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].omegaVar, "M3");
    EXPECT_EQ(Same(PARAM_OMEGA), 0);
}

TEST_F(SharingTest, ParsimonyAndClockTrees) {
    // parsimony divisions share a topology whatever their branch-length priors
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) SetModelText(modelParams[d].parsModel, "Yes");
    // In the "brlens prior" case a change to this field splits the topology; under parsimony it
    // must not. Topology gets number 1 here because the frequencies drop out too.
    modelParams[1].brlensExp = 3.0;
    BuildParams();
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{1, 1}));
    EXPECT_EQ(Row(PARAM_BRLENS), (std::vector<int>{-1, -1}));
    EXPECT_EQ(Row(PARAM_STATEFREQ), (std::vector<int>{-1, -1}));
    TearDown();

    // a normal growth prior is never shared
    SetDivisions({DNA, DNA});
    for (int d = 0; d < 2; d++) {
        SetModelText(modelParams[d].brlensPr, "Clock");
        SetModelText(modelParams[d].clockPr, "Coalescence");
        SetModelText(modelParams[d].growthPr, "Normal");
    }
    BuildParams();
    EXPECT_EQ(Row(PARAM_THETA), (std::vector<int>{4, 4}));
    // Growth gets two numbers although both priors are identical, and the topology stays shared
    // all the same. Frequencies, topology, branch lengths and theta have taken 1 to 4.
    EXPECT_EQ(Row(PARAM_GROWTH), (std::vector<int>{5, 6}));
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{2, 2}));
    // the topology compares the theta prior of a coalescence clock
    modelParams[1].thetaUni[1] = 5.0;
    BuildParams();
    EXPECT_EQ(Row(PARAM_TOPOLOGY), (std::vector<int>{2, 3}));
}

TEST_F(SharingTest, PairRuleFollowsTheLaterMatch) {
    // within the tolerance 1 ~ 2 and 2 ~ 3 but not 1 ~ 3: the pair (2,3)
    // comes last and puts division 3 with division 2
    SetDivisions({DNA, DNA, DNA});
    // The values are 1, 1.000008 and 1.000016, so neighbours are 8e-6 apart and the ends 1.6e-5.
    // Division 3 fails to match division 1 but then takes number 1 from division 2. Two divisions
    // with the same number therefore need not match each other directly.
    modelParams[1].stateFreqsDir[0] = 1.0 + 8.0e-6;
    modelParams[2].stateFreqsDir[0] = 1.0 + 1.6e-5;
    BuildParams();
    EXPECT_EQ(Row(PARAM_STATEFREQ), (std::vector<int>{1, 1, 1}));
}

// Kinds and divisions count from 0, so NUM_LINKED and MAX_NUM_DIVS are already out of range. The
// flags start at -1 and must read 0 afterwards, which shows that they are written even when the
// answer is no.
TEST_F(SharingTest, OutsideTheRecordsNothingIsSame) {
    int f1 = -1;
    int f2 = -1;
    EXPECT_EQ(IsModelSame(NUM_LINKED, 0, 1, &f1, &f2), 0);
    EXPECT_EQ(IsModelSame(PARAM_TOPOLOGY, 0, MAX_NUM_DIVS, &f1, &f2), 0);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
}

}  // namespace
}  // namespace qvtest

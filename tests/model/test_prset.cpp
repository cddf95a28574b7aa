// The frame of prset: choice of divisions, message forms, the closing
// summary, what a refused parameter leaves behind, and showmodel after it.
#include "model/model_helpers.h"

#include "test_prset_cases.h"

namespace qvtest {
namespace {

using namespace qv;

// The summary has three forms. One division gives the plain line, several divisions all chosen
// give the "to all" pair, and a real choice gives a list by number. With two divisions,
// applyto=(1,2) therefore prints the same as no Applyto at all. A division whose data type has no
// use for a parameter is passed over without an error.
TEST_F(PrsetTest, ChoiceOfDivisionsAndSummary) {
    const std::vector<int> dna3 = {DNA, DNA, DNA};
    RunCases({
        {{DNA},
         "prset tratiopr=beta(2,3);",
         true,
         {"   Setting Tratiopr to Beta(2.00,3.00)", kDone},
         {},
         [] {
             EXPECT_STREQ(modelParams[0].tratioPr, "Beta");
             EXPECT_DOUBLE_EQ(modelParams[0].tratioBeta[0], 2.0);
             EXPECT_DOUBLE_EQ(modelParams[0].tratioBeta[1], 3.0);
         }},
        {dna3,
         "prset applyto=(2) tratiopr=fixed(4);",
         true,
         {"   Setting Tratiopr to Fixed(4.00) for partition 2", "   Successfully set prior model parameters to",
          "   partition 2 (if applicable)"},
         {},
         [] {
             // Applyto counts divisions from 1 while modelParams is indexed from 0, so choice 2 is
             // record 1. The records on both sides are tested as well, since a write to a
             // neighbour would not show in the output.
             EXPECT_STREQ(modelParams[0].tratioPr, "Beta");
             EXPECT_STREQ(modelParams[1].tratioPr, "Fixed");
             EXPECT_DOUBLE_EQ(modelParams[1].tratioFix, 4.0);
             EXPECT_STREQ(modelParams[2].tratioPr, "Beta");
         }},
        // The choice comes after the value, so every division takes it.
        {dna3,
         "prset tratiopr=fixed(4) applyto=(2);",
         true,
         {"   Setting Tratiopr to Fixed(4.00) for partition 1", "   Setting Tratiopr to Fixed(4.00) for partition 2",
          "   Setting Tratiopr to Fixed(4.00) for partition 3", "   Successfully set prior model parameters to",
          "   partition 2 (if applicable)"},
         {},
         [] {
             // The setting lines follow the choice in force when the value was read, but the
             // summary is written at the end and names only partition 2.
             for (int d = 0; d < 3; d++) EXPECT_STREQ(modelParams[d].tratioPr, "Fixed");
         }},
        {{PROTEIN, DNA},
         "prset tratiopr=beta(2,3);",
         true,
         {"   Setting Tratiopr to Beta(2.00,3.00) for partition 2", kDoneAll1, kDoneAll2},
         {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].tratioBeta[0], 1.0); }},
        // No division takes the prior: the numbers are still read, nothing is tested.
        {{PROTEIN},
         "prset tratiopr=beta(20000,3);",
         true,
         {kDone},
         {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].tratioBeta[0], 1.0); }},
        {{DNA, DNA, DNA, DNA},
         "prset applyto=(1,2,4) pinvarpr=fixed(0.2);",
         true,
         {"   Setting Pinvarpr to Fixed(0.20) for partition 1", "   Setting Pinvarpr to Fixed(0.20) for partition 2",
          "   Setting Pinvarpr to Fixed(0.20) for partition 4", "   Successfully set prior model parameters to",
          "   partitions 1, 2, and 4 (if applicable)"},
         {},
         [] { EXPECT_STREQ(modelParams[2].pinvarPr, "Uniform"); }},
        {{DNA, DNA},
         "prset applyto=(1,2) pinvarpr=fixed(0.2);",
         true,
         {"   Setting Pinvarpr to Fixed(0.20) for partition 1", "   Setting Pinvarpr to Fixed(0.20) for partition 2",
          kDoneAll1, kDoneAll2},
         {},
         nullptr},
        {{DNA, DNA},
         "prset applyto=(3) pinvarpr=fixed(0.2);",
         false,
         {"   Partition delimiter is too large", ValueError("Applyto")},
         {},
         nullptr},
    });
}

// A value passes through two steps: the form word is stored at once, and the numbers only after
// their range has been tested. A refused number therefore leaves the new form word in the record.
// An unknown word such as gamma is refused in the first step and the form stays Beta.
TEST_F(PrsetTest, RefusalsLeaveTheFormWordAndNothingElse) {
    RunCases({
        // The form word resets the ratio before the number is refused.
        {{DNA},
         "prset tratiopr=fixed(5000);",
         false,
         {"   Tratio cannot be greater than 1000.00", ValueError("Tratiopr")},
         {},
         [] {
             // The preparation step puts 3.0 in the ratio, so 1.0 can come only from the reset.
             // Neither the old 3.0 nor the refused 5000 may be found here.
             EXPECT_STREQ(modelParams[0].tratioPr, "Fixed");
             EXPECT_DOUBLE_EQ(modelParams[0].tratioFix, 1.0);
         },
         [] { modelParams[0].tratioFix = 3.0; }},
        {{DNA},
         "prset shapepr=uniform(5,2);",
         false,
         {},
         {ValueError("Shapepr")},
         [] {
             // Unlike Tratiopr=fixed, this form word does not reset its numbers: the bounds from
             // the preparation step survive the refused pair 5,2.
             EXPECT_STREQ(modelParams[0].shapePr, "Uniform");
             EXPECT_DOUBLE_EQ(modelParams[0].shapeUni[0], 0.25);
             EXPECT_DOUBLE_EQ(modelParams[0].shapeUni[1], 50.0);
         },
         [] {
             // Seeded with values that differ from the 5 and 2 of the command, so that a partial
             // store of either bound would be noticed.
             modelParams[0].shapeUni[0] = 0.25;
             modelParams[0].shapeUni[1] = 50.0;
         }},
        // The first parameter keeps its change and no summary is printed.
        {{DNA},
         "prset pinvarpr=fixed(0.3) tratiopr=fixed(5000);",
         false,
         {"   Setting Pinvarpr to Fixed(0.30)", "   Tratio cannot be greater than 1000.00", ValueError("Tratiopr")},
         {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].pinvarFix, 0.3); }},
        {{DNA},
         "prset tratiopr=gamma(1);",
         false,
         {"   No valid match for argument \"gamma\"", "   Invalid Tratiopr argument", ValueError("Tratiopr")},
         {},
         [] { EXPECT_STREQ(modelParams[0].tratioPr, "Beta"); }},
        {{DNA}, "prset tratiopr=beta(1,2,3);", false, {}, {Unexpected(",")}, nullptr},
        {{DNA}, "prset tratiopr=fixed(-1);", false, {}, {Unexpected("-")}, nullptr},
        {{DNA}, "prset seqerror=1;", false, {ValueError("Seqerror")}, {}, nullptr},
    });
}

// SetTypes is left out on purpose, because it sets defMatrix to 1 and this test needs the state
// without a matrix. ValueError cannot build the second line, as it ends in (2) and this error ends
// in (1).
TEST_F(PrsetTest, NeedsAMatrix) {
    const std::string out = Run("prset tratiopr=beta(2,3);");
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"   A matrix must be specified before the model can be defined",
                                                    "   Error when setting parameter \"Tratiopr\" (1)"}));
}

TEST_F(PrsetTest, ParametersFollowEachOtherAndTheLaterWins) {
    SetTypes({DNA});
    RunOk("prset tratiopr=fixed(2) shapepr=exponential(3) tratiopr=beta(4,5);");
    const ModelParams& m = modelParams[0];
    EXPECT_STREQ(m.tratioPr, "Beta");
    // The first tratiopr had set the ratio to 2. The later form word beta puts it back to 1.0, so
    // nothing of the earlier setting remains.
    EXPECT_DOUBLE_EQ(m.tratioFix, 1.0);
    EXPECT_DOUBLE_EQ(m.tratioBeta[0], 4.0);
    EXPECT_STREQ(m.shapePr, "Exponential");
    EXPECT_DOUBLE_EQ(m.shapeExp, 3.0);
}

// A choice made by Applyto does not outlive its command.
TEST_F(PrsetTest, ApplytoEndsWithItsCommand) {
    // Two commands have to share one set of records, so this test does not use RunCases, which
    // clears them before each command.
    SetTypes({DNA, DNA});
    RunOk("prset applyto=(2) pinvarpr=fixed(0.2);");
    const std::string out = RunOk("prset pinvarpr=fixed(0.4);");
    // The first command never touched division 1, so 0.4 here shows that the second command
    // reached it. Division 2 goes from 0.2 to 0.4.
    EXPECT_DOUBLE_EQ(modelParams[0].pinvarFix, 0.4);
    EXPECT_DOUBLE_EQ(modelParams[1].pinvarFix, 0.4);
    EXPECT_NE(out.find(kDoneAll1), std::string::npos);
}

TEST_F(PrsetTest, ShowmodelShowsThePriors) {
    SetTypes({DNA});
    // The model is set first so that the priors have something to describe: nst=2 brings in the
    // ratio, and invgamma brings in both the gamma shape and the proportion of invariable sites.
    RunOk("lset nst=2 rates=invgamma;");
    RunOk("prset tratiopr=fixed(4) statefreqpr=fixed(equal) shapepr=exponential(2.5) pinvarpr=uniform(0.1,0.6);");
    const std::vector<std::string> lines = Lines(RunOk("showmodel;"));
    const std::vector<std::string> expected = {
        "                     Transition/transversion rate ratio is fixed to 4.00.",
        "                     State frequencies are fixed to be equal",
        "                     Gamma shape parameter is exponentially",
        "                     distributed with parameter (2.50).",
        "                     Proportion of invariable sites is uniformly dist-",
        "                     ributed on the interval (0.10,0.60).",
    };
    // Each expected line must equal a whole printed line, leading blanks included. Order and
    // additional lines are not tested, so showmodel may print more around them.
    for (const std::string& line : expected) {
        bool found = false;
        for (const std::string& l : lines) found = found || l == line;
        EXPECT_TRUE(found) << line;
    }
}

}  // namespace
}  // namespace qvtest

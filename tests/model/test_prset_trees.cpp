// prset: priors of topologies, branch lengths and clock trees.
#include "test_prset_cases.h"

#include <cstring>

// The layout of these tables carries meaning.
// clang-format off

namespace qvtest {
namespace {

using namespace qv;

// Defines n constraints named as the constraint command would.
class PrsetTreesTest : public PrsetTest {
protected:
    // One buffer serves every case that calls Constraints. As a fixture member it lasts as long as
    // the test that runs them.
    char names[SMALL_NAMES_SIZE] = "";

    // Returns a setup step for the last slot of a case, so the names are built only when that step
    // runs. n may go from 0 to 5, the length of the list inside; 3 gives "alpha|myclade|gamma|".
    // The step holds the fixture pointer and must not outlive the test object.
    std::function<void()> Constraints(int n) {
        return [this, n] {
            const char* const all[] = {"alpha", "myclade", "gamma", "delta", "eps"};
            // strcat appends, so the text of an earlier case has to be cut off first. With n at 0
            // this leaves no names at all.
            names[0] = '\0';
            for (int i = 0; i < n; i++) {
                std::strcat(names, all[i]);
                std::strcat(names, "|");
            }
            // Names and count belong together, because typed numbers are checked against the
            // count: with 3 defined, constraints(4) is too large.
            constraintNames = names;
            numDefinedConstraints = n;
        };
    }
};

// Builds a check of the first division. The list holds numbers counted from 1, without duplicates,
// because its length is compared with numActiveConstraints. An empty list expects the Constraints
// prior with no flag set.
std::function<void()> ExpectConstraints(std::vector<int> flagged) {
    return [flagged] {
        const ModelParams& m = modelParams[0];
        EXPECT_STREQ(m.topologyPr, "Constraints");
        EXPECT_EQ(m.numActiveConstraints, static_cast<int>(flagged.size()));
        // Looks at every slot, so a flag set by mistake fails too. Slot k belongs to constraint k
        // + 1: for {1, 3}, slots 0 and 2 must hold 1 and the rest 0.
        for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++) {
            bool on = false;
            for (int c : flagged) on = on || c == k + 1;
            EXPECT_EQ(m.activeConstraints[k], on ? 1 : 0) << "constraint " << k + 1;
        }
    };
}

// Numbers, ranges and names may be mixed in any order: constraints(3,alpha) flags 1 and 3. Names
// match without regard to case but must be complete, so MyClade finds myclade while myc is
// refused. The range 3-1 flags nothing and ends in an error, with the prior already reading
// Constraints.
TEST_F(PrsetTreesTest, TopologyConstraints) {
    // Refused commands expect this line ahead of their error, since the prior is announced before
    // the list in parentheses is read.
    const std::string setting = "   Setting Topologypr to Constraints";
    RunCases({
        {{DNA}, "prset topologypr=constraints(1,3);", true, {setting, kDone}, {}, ExpectConstraints({1, 3}),
         Constraints(3)},
        {{DNA}, "prset topologypr=constraints(1-2,3);", true, {}, {}, ExpectConstraints({1, 2, 3}), Constraints(3)},
        {{DNA}, "prset topologypr=constraints(1,2-3);", true, {}, {}, ExpectConstraints({1, 2, 3}), Constraints(3)},
        {{DNA}, "prset topologypr=constraints(1-2,4-5);", true, {}, {}, ExpectConstraints({1, 2, 4, 5}),
         Constraints(5)},
        {{DNA}, "prset topologypr=constraints(MyClade);", true, {}, {}, ExpectConstraints({2}), Constraints(3)},
        {{DNA}, "prset topologypr=constraints(3,alpha);", true, {}, {}, ExpectConstraints({1, 3}), Constraints(3)},
        {{DNA}, "prset topologypr=constraints(myc);", false,
         {setting, "   Could not find constraint named myc", ValueError("Topologypr")}, {}, nullptr, Constraints(3)},
        {{DNA}, "prset topologypr=constraints(4);", false,
         {setting, "   Constraint number is too large", ValueError("Topologypr")}, {}, nullptr, Constraints(3)},
        {{DNA}, "prset topologypr=constraints(0);", false,
         {setting, "   Constraint number is too small", ValueError("Topologypr")}, {}, nullptr, Constraints(3)},
        {{DNA}, "prset topologypr=constraints(1);", false,
         {setting, "   No constraints have been defined", ValueError("Topologypr")}, {}, nullptr, Constraints(0)},
        {{DNA}, "prset topologypr=constraints(3-1);", false,
         {setting, "   No constraints have been defined", ValueError("Topologypr")}, {}, ExpectConstraints({}),
         Constraints(3)},
        // Uniform keeps the flags of an earlier constraints setting.
        {{DNA}, "prset topologypr=uniform;", true, {"   Setting Topologypr to Uniform", kDone}, {},
         [] {
             EXPECT_STREQ(modelParams[0].topologyPr, "Uniform");
             EXPECT_EQ(modelParams[0].activeConstraints[1], 1);
             EXPECT_EQ(modelParams[0].numActiveConstraints, 1);
         },
         [] {
             // Written straight into the record, as a command for constraint 2 would leave it. The
             // check then finds both values next to a Uniform prior, so flags alone do not show
             // which prior is in use.
             modelParams[0].activeConstraints[1] = 1;
             modelParams[0].numActiveConstraints = 1;
         }},
        {{DNA, PROTEIN}, "prset topologypr=constraints(2);", true,
         {"   Setting Topologypr to Constraints for partition 1", "   Setting Topologypr to Constraints for partition 2",
          kDoneAll1, kDoneAll2},
         {}, [] { EXPECT_EQ(modelParams[1].activeConstraints[1], 1); }, Constraints(2)},
    });
}

// The part before the colon goes to brlensPr, the part after it to clockPr or unconstrainedPr. The
// second part may be shortened, so clock:b becomes Birthdeath. A clock prior takes no parameter
// here, hence the stop at the parenthesis in clock:uniform(1). Unconstrained uniform bounds must
// start at 0 and an exponential parameter must exceed 0; after a refusal 10.0 is still stored, not
// 5 or 0.
TEST_F(PrsetTest, BranchLengths) {
    RunCases({
        {{DNA}, "prset brlenspr=clock:birthdeath;", true, {"   Setting Brlenspr to Clock:Birthdeath", kDone}, {},
         [] {
             EXPECT_STREQ(modelParams[0].brlensPr, "Clock");
             EXPECT_STREQ(modelParams[0].clockPr, "Birthdeath");
         }},
        {{DNA}, "prset brlenspr=clock:b;", true, {"   Setting Brlenspr to Clock:Birthdeath", kDone}, {}, nullptr},
        {{DNA, PROTEIN}, "prset brlenspr=clock:coal;", true,
         {"   Setting Brlenspr to Clock:Coalescence for partition 1",
          "   Setting Brlenspr to Clock:Coalescence for partition 2", kDoneAll1, kDoneAll2},
         {}, [] { EXPECT_STREQ(modelParams[1].clockPr, "Coalescence"); }},
        {{DNA}, "prset brlenspr=clock:uniform(1);", false, {}, {"   Could not find parameter \"(\""}, nullptr},
        {{DNA}, "prset brlenspr=clock:xyz;", false, {"   Do not understand xyz", ValueError("Brlenspr")}, {},
         nullptr},
        {{DNA}, "prset brlenspr=unconstrained:uniform(0,5);", true,
         {"   Setting Brlenspr to Unconstrained:Uniform(0.00,5.00)", kDone}, {},
         [] {
             EXPECT_STREQ(modelParams[0].brlensPr, "Unconstrained");
             EXPECT_STREQ(modelParams[0].unconstrainedPr, "Uniform");
             EXPECT_DOUBLE_EQ(modelParams[0].brlensUni[0], 0.0);
             EXPECT_DOUBLE_EQ(modelParams[0].brlensUni[1], 5.0);
         }},
        {{DNA}, "prset brlenspr=unconstrained:uniform(0.1,5);", false,
         {"   Lower value for uniform must equal 0.0", ValueError("Brlenspr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].brlensUni[1], 10.0); }},
        {{DNA}, "prset brlenspr=unconstrained:exp(20);", true,
         {"   Setting Brlenspr to Unconstrained:Exponential(20.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].brlensExp, 20.0); }},
        {{DNA}, "prset brlenspr=unconstrained:exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Brlenspr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].brlensExp, 10.0); }},
        {{DNA}, "prset brlenspr=unconstrained;", false, {}, {}, nullptr},
        {{DNA}, "prset brlenspr=relaxed:uniform;", false,
         {"   No valid match for argument \"relaxed\"", "   Invalid Brlenspr argument", ValueError("Brlenspr")}, {},
         nullptr},
    });
}

// The priors differ in how they treat zero: a fixed speciation rate, theta or clock waiting time
// refuses it, a fixed extinction rate accepts it. Sampleprob is a bare number above 0 and up to 1
// inclusive, so 1 passes while 0 and 1.5 fail. Treeheightpr has gamma and exponential forms but no
// fixed one. The checks after refusals expect 1.0, which shows that the refused 0 was not stored.
TEST_F(PrsetTest, BirthDeathAndCoalescentPriors) {
    RunCases({
        {{DNA}, "prset sampleprob=1;", true, {"   Setting Sampleprob to 1.00", kDone}, {}, nullptr},
        {{DNA, DNA}, "prset sampleprob=0.25;", true,
         {"   Setting Sampleprob to 0.25 for partition 1", "   Setting Sampleprob to 0.25 for partition 2", kDoneAll1,
          kDoneAll2},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[1].sampleProb, 0.25); }},
        {{DNA}, "prset sampleprob=0;", false,
         {"   Invalid Sampleprob argument (should be between 0 and 1)", ValueError("Sampleprob")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].sampleProb, 1.0); }},
        {{DNA}, "prset sampleprob=1.5;", false, {}, {ValueError("Sampleprob")}, nullptr},
        {{DNA}, "prset sampleprob=(0.5);", false, {}, {Unexpected("(")}, nullptr},
        {{DNA}, "prset speciationpr=fixed(0);", false,
         {"   Speciation rate cannot be fixed to 0.0", ValueError("Speciationpr")}, {}, nullptr},
        {{DNA}, "prset speciationpr=uniform(0,20);", true, {"   Setting Speciationpr to Uniform(0.00,20.00)", kDone},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[0].speciationUni[1], 20.0); }},
        {{DNA}, "prset speciationpr=fixed(-1);", false, {}, {Unexpected("-")}, nullptr},
        {{DNA}, "prset extinctionpr=fixed(0);", true, {"   Setting Extinctionpr to Fixed(0.00)", kDone}, {},
         [] {
             // Without extinction the model is a pure-birth process, so 0 is a usable value. The
             // type is checked too, because 0.0 alone would not show that Fixed was taken.
             EXPECT_STREQ(modelParams[0].extinctionPr, "Fixed");
             EXPECT_DOUBLE_EQ(modelParams[0].extinctionFix, 0.0);
         }},
        {{DNA}, "prset extinctionpr=exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Extinctionpr")}, {}, nullptr},
        {{PROTEIN}, "prset thetapr=fixed(2);", true, {"   Setting Thetapr to Fixed(2.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].thetaFix, 2.0); }},
        {{DNA}, "prset thetapr=fixed(0);", false, {"   Theta cannot be fixed to 0.0", ValueError("Thetapr")}, {},
         nullptr},
        {{DNA}, "prset calwaitpr=fixed(3);", true, {"   Setting Calwaitpr to Fixed(3.00)", kDone}, {}, nullptr},
        {{DNA}, "prset calwaitpr=uniform(1,5);", true, {"   Setting Calwaitpr to Uniform(1.00,5.00)", kDone}, {},
         [] {
             EXPECT_DOUBLE_EQ(modelParams[0].calWaitUni[0], 1.0);
             EXPECT_DOUBLE_EQ(modelParams[0].calWaitUni[1], 5.0);
         }},
        {{DNA}, "prset calwaitpr=fixed(0);", false,
         {"   Clock waiting time cannot be fixed to 0.0", ValueError("Calwaitpr")}, {}, nullptr},
        {{DNA}, "prset treeheightpr=gamma(2,3);", true, {"   Setting Treeheightpr to Gamma(2.00,3.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].treeHeightGamma[1], 3.0); }},
        {{DNA}, "prset treeheightpr=gamma(0,3);", false,
         {"   Gamma parameter should be greater than 0", ValueError("Treeheightpr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].treeHeightGamma[0], 1.0); }},
        {{DNA}, "prset treeheightpr=exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Treeheightpr")}, {}, nullptr},
        {{DNA}, "prset treeheightpr=fixed(1);", false, {}, {"   Invalid Treeheightpr argument"}, nullptr},
    });
}

// A minus sign is read for the normal mean, a fixed rate and the lower uniform bound, but is
// unexpected before the upper one. An exponential parameter loses its sign: -2 is stored and
// printed as 2. The variance must be above zero, and refusing normal(0,0) leaves growthNorm[1] at
// 1.0.
TEST_F(PrsetTest, GrowthRateMayBeNegative) {
    RunCases({
        {{DNA}, "prset growthpr=normal(-1,2);", true, {"   Setting Growthpr to Normal(-1.00,2.00)", kDone}, {},
         [] {
             // Index 0 is the mean, which may be negative; index 1 is the variance, which must be
             // positive.
             EXPECT_DOUBLE_EQ(modelParams[0].growthNorm[0], -1.0);
             EXPECT_DOUBLE_EQ(modelParams[0].growthNorm[1], 2.0);
         }},
        {{DNA}, "prset growthpr=fixed(-0.5);", true, {"   Setting Growthpr to Fixed(-0.50)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].growthFix, -0.5); }},
        {{DNA}, "prset growthpr=exponential(-2);", true, {"   Setting Growthpr to Exponential(2.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].growthExp, 2.0); }},
        {{DNA}, "prset growthpr=normal(0,0);", false,
         {"   Variance for normal distribution should be greater than zero", ValueError("Growthpr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].growthNorm[1], 1.0); }},
        {{DNA}, "prset growthpr=uniform(-3,2);", true, {"   Setting Growthpr to Uniform(-3.00,2.00)", kDone}, {},
         nullptr},
        {{DNA}, "prset growthpr=uniform(1,-2);", false, {}, {Unexpected("-")}, nullptr},
    });
}

}  // namespace
}  // namespace qvtest
// clang-format on

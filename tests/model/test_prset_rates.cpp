// prset: priors of rate variation, rate multipliers and continuous characters.
#include "test_prset_cases.h"

// The layout of these tables carries meaning.
// clang-format off

namespace qvtest {
namespace {

using namespace qv;

// Several cases sit on a limit. Shapepr takes 0.0001 and 200 but refuses 0.00005 and 201, and
// Pinvarpr takes both 0 and 1 although its message writes the interval with round brackets.
// Messages round to two decimals, so the bound 0.0001 is printed as 0.00 and the stored number has
// to be read to see that it kept its precision.
TEST_F(PrsetTest, RateVariationAcrossSites) {
    RunCases({
        {{DNA}, "prset shapepr=uniform(0.5,300);", false,
         {"   Upper value for uniform cannot be greater than 200.00", ValueError("Shapepr")}, {}, nullptr},
        {{DNA}, "prset shapepr=uniform(0.00001,10);", false,
         {"   Lower value for uniform cannot be less than 0.00", ValueError("Shapepr")}, {}, nullptr},
        {{DNA}, "prset shapepr=uniform(0.0001,200);", true, {"   Setting Shapepr to Uniform(0.00,200.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].shapeUni[0], 0.0001); }},
        {{DNA}, "prset shapepr=fixed(0.00005);", false,
         {"   Shape parameter cannot be less than 0.00", ValueError("Shapepr")}, {}, nullptr},
        {{DNA}, "prset shapepr=fixed(201);", false,
         {"   Shape parameter cannot be greater than 200.00", ValueError("Shapepr")}, {}, nullptr},
        {{DNA}, "prset shapepr=exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Shapepr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].shapeExp, 2.0); }},
        {{CONTINUOUS}, "prset shapepr=exponential(5);", true, {kDone}, {},
         [] {
             // Continuous data do not take a shape prior. The command still succeeds with the bare
             // summary, and both the form word and the number must keep their defaults. A STANDARD
             // division, in the next case, does take it and prints a setting line.
             EXPECT_STREQ(modelParams[0].shapePr, "Uniform");
             EXPECT_DOUBLE_EQ(modelParams[0].shapeExp, 2.0);
         }},
        {{STANDARD}, "prset shapepr=exponential(5);", true, {"   Setting Shapepr to Exponential(5.00)", kDone}, {},
         nullptr},
        {{DNA}, "prset pinvarpr=fixed(1);", true, {"   Setting Pinvarpr to Fixed(1.00)", kDone}, {}, nullptr},
        {{DNA}, "prset pinvarpr=fixed(0);", true, {"   Setting Pinvarpr to Fixed(0.00)", kDone}, {}, nullptr},
        {{DNA}, "prset pinvarpr=fixed(1.5);", false,
         {"   Value for Pinvar should be in the interval (0, 1)", ValueError("Pinvarpr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].pinvarFix, 0.1); }},
        {{DNA}, "prset pinvarpr=uniform(0.2,1.5);", false,
         {"   Upper value for uniform should be less than or equal to 1.0", ValueError("Pinvarpr")}, {}, nullptr},
        {{PROTEIN}, "prset pinvarpr=fixed(0.5);", true, {kDone}, {}, nullptr},
        {{DNA}, "prset ratecorrpr=uniform(-0.5,0.5);", true, {"   Setting Ratecorrpr to Uniform(-0.50,0.50)", kDone},
         {},
         [] {
             // The sign has to be read as part of the number here, whereas Tratiopr refuses a
             // minus sign as an unexpected token. Both bounds may be negative, as in (-0.9,-0.1),
             // and -1 itself is accepted, while -1.5 and -2 are outside the range.
             EXPECT_DOUBLE_EQ(modelParams[0].ratecorrUni[0], -0.5);
             EXPECT_DOUBLE_EQ(modelParams[0].ratecorrUni[1], 0.5);
         }},
        {{DNA}, "prset ratecorrpr=uniform(-0.9,-0.1);", true, {"   Setting Ratecorrpr to Uniform(-0.90,-0.10)", kDone},
         {}, nullptr},
        {{DNA}, "prset ratecorrpr=fixed(-1);", true, {"   Setting Ratecorrpr to Fixed(-1.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].ratecorrFix, -1.0); }},
        {{DNA}, "prset ratecorrpr=fixed(-1.5);", false,
         {"   Value for Ratecorrpr should be in the interval (-1, +1)", ValueError("Ratecorrpr")}, {}, nullptr},
        {{DNA}, "prset ratecorrpr=uniform(-2,0.5);", false,
         {"   Lower value for uniform should be greater than or equal to -1.0", ValueError("Ratecorrpr")}, {},
         nullptr},
        {{DNA}, "prset covswitchpr=fixed(0.5,0.25);", true, {"   Setting Covswitchpr to Fixed(0.5000,0.2500)", kDone},
         {},
         [] {
             // The two switching rates differ so that an exchange of the pair would be seen. The
             // fixed form prints four decimals, giving 0.5000,0.2500, while the uniform form
             // prints two.
             EXPECT_DOUBLE_EQ(modelParams[0].covswitchFix[0], 0.5);
             EXPECT_DOUBLE_EQ(modelParams[0].covswitchFix[1], 0.25);
         }},
        {{PROTEIN}, "prset covswitchpr=uniform(0,50);", true, {"   Setting Covswitchpr to Uniform(0.00,50.00)", kDone},
         {}, nullptr},
        {{DNA}, "prset covswitchpr=exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Covswitchpr")}, {}, nullptr},
        {{STANDARD}, "prset covswitchpr=exponential(2);", true, {kDone}, {}, nullptr},
    });
}

// A Dirichlet list for Ratepr is spread over the divisions, one number for each chosen division
// that can take it, and a single setting line reports the whole list. The parser is told how many
// numbers to expect: with two divisions, a third number fails at its comma and a lone one fails at
// the closing bracket. If no division qualifies the command is an error, unlike other priors,
// which pass over such data and succeed.
TEST_F(PrsetTest, RateMultipliers) {
    RunCases({
        {{DNA, DNA}, "prset ratepr=variable;", true,
         {"   Setting Ratepr to Variable [Dirichlet(..,1,..)] for partition 1",
          "   Setting Ratepr to Variable [Dirichlet(..,1,..)] for partition 2", kDoneAll1, kDoneAll2},
         {},
         [] {
             // The word variable is shorthand for a Dirichlet with 1.0 in every division, and it
             // is stored under the name Dirichlet. The preparation step sets the second division
             // to 4.0, so the loop also shows that an old value is overwritten.
             for (int d = 0; d < 2; d++) {
                 EXPECT_STREQ(modelParams[d].ratePr, "Dirichlet");
                 EXPECT_DOUBLE_EQ(modelParams[d].rateDir, 1.0);
             }
         },
         [] { modelParams[1].rateDir = 4.0; }},
        {{DNA}, "prset ratepr=fixed;", true, {"   Setting Ratepr to Fixed", kDone}, {},
         [] { EXPECT_STREQ(modelParams[0].ratePr, "Fixed"); }},
        {{DNA, DNA, PROTEIN}, "prset ratepr=dirichlet(1,2,3);", true,
         {"   Setting Ratepr to Dirichlet(1.00,2.00,3.00) for partitions 1, 2, and 3", kDoneAll1, kDoneAll2}, {},
         [] {
             // Numbers are handed out in division order, and the data type may change along the
             // way: the protein division takes the third one.
             EXPECT_DOUBLE_EQ(modelParams[0].rateDir, 1.0);
             EXPECT_DOUBLE_EQ(modelParams[1].rateDir, 2.0);
             EXPECT_DOUBLE_EQ(modelParams[2].rateDir, 3.0);
         }},
        {{DNA, DNA}, "prset ratepr=dirichlet(1,2,3);", false, {}, {Unexpected(",")}, nullptr},
        {{DNA, DNA}, "prset ratepr=dirichlet(1);", false, {}, {Unexpected(")")}, nullptr},
        {{DNA, DNA}, "prset ratepr=dirichlet(0);", false,
         {"   Ratemultiplier Dirichlet parameter 0.000000 out of range", ValueError("Ratepr")}, {}, nullptr},
        {{DNA, DNA, DNA}, "prset applyto=(2,3) ratepr=dirichlet(5,6);", true,
         {"   Setting Ratepr to Dirichlet(5.00,6.00) for partitions 2, and 3",
          "   Successfully set prior model parameters to", "   partitions 2 and 3 (if applicable)"},
         {},
         [] {
             // With divisions 2 and 3 chosen, the list starts at the first chosen division, so 5
             // goes to record 1 and 6 to record 2. Division 1 keeps Fixed. In the next case
             // division 2 is chosen but continuous, which leaves only division 3 and a list of one
             // number, 7.
             EXPECT_STREQ(modelParams[0].ratePr, "Fixed");
             EXPECT_DOUBLE_EQ(modelParams[1].rateDir, 5.0);
             EXPECT_DOUBLE_EQ(modelParams[2].rateDir, 6.0);
         }},
        {{DNA, CONTINUOUS, DNA}, "prset applyto=(2,3) ratepr=dirichlet(7);", true,
         {"   Setting Ratepr to Dirichlet(7.00) for partition 3", "   Successfully set prior model parameters to",
          "   partitions 2 and 3 (if applicable)"},
         {}, nullptr},
        {{DNA}, "prset ratepr=dirichlet(2);", true, {"   Setting Ratepr to Dirichlet(2.00)", kDone}, {}, nullptr},
        {{CONTINUOUS}, "prset ratepr=dirichlet(2);", false,
         {"   Could not find first ratemultiplier partition", ValueError("Ratepr")}, {}, nullptr},
    });
}

// Abbreviations are accepted only while they fit one word. The word gam fits both gamma and
// gammamean and is refused as ambiguous, but gamma written in full is taken although gammamean
// begins with it. A new form word that shares a beginning with an old one can make an abbreviation
// fail in the same way.
TEST_F(PrsetTest, ContinuousCharacters) {
    RunCases({
        {{CONTINUOUS}, "prset brownscalepr=gamma(2,4);", true, {"   Setting Brownscalepr to Gamma Mean=2.00 Var=4.00", kDone},
         {},
         [] {
             // The gamma form takes the mean and then the variance, and both are stored as typed,
             // without conversion to a shape and a rate. The gammamean form takes one number,
             // printed as the variance, because the mean comes from the characters.
             EXPECT_STREQ(modelParams[0].brownscalePr, "Gamma");
             EXPECT_DOUBLE_EQ(modelParams[0].brownscaleGamma[0], 2.0);
             // The variance must be greater than 0, which is why gamma(2,0) is refused. The
             // uniform form has no such rule for its lower bound and accepts 0.
             EXPECT_DOUBLE_EQ(modelParams[0].brownscaleGamma[1], 4.0);
         }},
        {{CONTINUOUS}, "prset brownscalepr=gammamean(3);", true,
         {"   Setting Brownscalepr to Gamma Mean=<char. ave.> Var=3.00", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].brownscaleGammaMean, 3.0); }},
        {{CONTINUOUS, CONTINUOUS}, "prset brownscalepr=gammamean(3);", true,
         {"   Setting Brownscalepr to Gamma Mean=<char.ave.> Var=3.00 for partition 1",
          "   Setting Brownscalepr to Gamma Mean=<char.ave.> Var=3.00 for partition 2", kDoneAll1, kDoneAll2},
         {}, nullptr},
        {{CONTINUOUS}, "prset brownscalepr=gam(3);", false,
         {"   Argument \"gam\" is ambiguous", "   Invalid Brownscalepr argument", ValueError("Brownscalepr")}, {},
         nullptr},
        {{CONTINUOUS}, "prset brownscalepr=gamma(2,0);", false,
         {"   Gamma parameter should be greater than 0", ValueError("Brownscalepr")}, {}, nullptr},
        {{CONTINUOUS}, "prset brownscalepr=uniform(0,20);", true,
         {"   Setting Brownscalepr to Uniform(0.00,20.00)", kDone}, {}, nullptr},
        {{CONTINUOUS}, "prset brownscalepr=fixed(5);", true, {"   Setting Brownscalepr to Fixed(5.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].brownscaleFix, 5.0); }},
        {{CONTINUOUS}, "prset browncorrpr=fixed(-0.5);", true, {"   Setting Browncorrpr to Fixed(-0.50)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].browncorrFix, -0.5); }},
        {{CONTINUOUS}, "prset browncorrpr=fixed(2);", false,
         {"   Value for Browncorrpr should be in the interval (-1, +1)", ValueError("Browncorrpr")}, {}, nullptr},
        {{CONTINUOUS}, "prset browncorrpr=uniform(-1,1);", true, {"   Setting Browncorrpr to Uniform(-1.00,1.00)", kDone},
         {}, nullptr},
        {{DNA}, "prset browncorrpr=fixed(0.5);", true, {kDone}, {},
         [] { EXPECT_STREQ(modelParams[0].browncorrPr, "Fixed"); }},
    });
}

}  // namespace
}  // namespace qvtest
// clang-format on

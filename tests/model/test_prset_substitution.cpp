// prset: priors of the substitution model and of the state frequencies.
#include "test_prset_cases.h"

#include <cmath>

// The layout of these tables carries meaning.
// clang-format off

namespace qvtest {
namespace {

using namespace qv;

// Compares the first n values and goes on after a mismatch, so one run reports each wrong index.
// The caller must make sure that n does not exceed the array.
void ExpectAll(const QvlFlt* values, int n, QvlFlt x) {
    for (int i = 0; i < n; i++) EXPECT_DOUBLE_EQ(values[i], x) << "value " << i;
}

// Each prior has its own rule besides the range of its numbers. The three M3 omegas must rise
// strictly, so 0.5,0.5,2 fails and 0.05,1,3 passes. Codon category frequencies must sum to 1, so
// 0.2,0.3,0.4 fails with 0.9. The uniform bounds 4,4 are refused because they enclose no interval.
// The form m3omegapr=exponential takes no number, and a bracket after it is read as the name of
// the next parameter.
TEST_F(PrsetTest, RatioAndOmegaPriors) {
    RunCases({
        {{DNA}, "prset tratiopr=beta(0.00001,1);", false,
         {"   Beta parameter cannot be less than 0.00", ValueError("Tratiopr")}, {}, nullptr},
        {{DNA}, "prset tratiopr=beta(10000,0.0001);", true, {"   Setting Tratiopr to Beta(10000.00,0.00)", kDone}, {},
         nullptr},
        {{DNA}, "prset tratiopr=fixed(0);", true, {"   Setting Tratiopr to Fixed(0.00)", kDone}, {}, nullptr},
        {{DNA}, "prset omegapr=dirichlet(2,3);", true, {"   Setting Omegapr to Dirichlet(2.00,3.00)", kDone}, {},
         [] {
             // Different numbers are used for the two places so that an exchange would be seen. In
             // the two cases that follow, a refused number leaves the word Fixed behind, while the
             // unknown word uniform leaves Dirichlet.
             EXPECT_DOUBLE_EQ(modelParams[0].omegaDir[0], 2.0);
             EXPECT_DOUBLE_EQ(modelParams[0].omegaDir[1], 3.0);
         }},
        {{DNA}, "prset omegapr=fixed(1001);", false,
         {"   Omega ratio cannot be greater than 1000.00", ValueError("Omegapr")}, {},
         [] { EXPECT_STREQ(modelParams[0].omegaPr, "Fixed"); }},
        {{DNA}, "prset omegapr=uniform(1,2);", false,
         {"   No valid match for argument \"uniform\"", "   Invalid Omegapr argument", ValueError("Omegapr")}, {},
         [] { EXPECT_STREQ(modelParams[0].omegaPr, "Dirichlet"); }},
        {{DNA}, "prset ny98omega1pr=beta(0,1);", false,
         {"   Beta parameter should be greater than 0", ValueError("Ny98omega1pr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].ny98omega1Beta[0], 1.0); }},
        {{DNA}, "prset ny98omega1pr=fixed(0.3);", true, {"   Setting Ny98omega1pr to Fixed(0.30)", kDone}, {},
         nullptr},
        {{DNA}, "prset ny98omega3pr=uniform(1,40);", true, {"   Setting Ny98omega3pr to Uniform(1.00,40.00)", kDone},
         {}, nullptr},
        {{DNA}, "prset ny98omega3pr=uniform(4,4);", false, {}, {ValueError("Ny98omega3pr")},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].ny98omega3Uni[1], 50.0); }},
        {{DNA}, "prset ny98omega3pr=exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Ny98omega3pr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].ny98omega3Exp, 1.0); }},
        {{DNA}, "prset m3omegapr=exponential;", true, {"   Setting M3omegapr to Exponential", kDone}, {}, nullptr},
        {{DNA}, "prset m3omegapr=exponential(1);", false, {}, {"   Could not find parameter \"(\""}, nullptr},
        {{DNA}, "prset m3omegapr=fixed(0.5,0.5,2);", false,
         {"   The three omega values must be ordered, such that omega1 < omega2 < omega3", ValueError("M3omegapr")},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[0].m3omegaFix[0], 0.1); }},
        {{DNA}, "prset m3omegapr=fixed(0.05,1,3);", true, {"   Setting M3omegapr to Fixed(0.05,1.00,3.00)", kDone},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[0].m3omegaFix[2], 3.0); }},
        {{DNA}, "prset codoncatfreqs=fixed(0.2,0.3,0.4);", false,
         {"   Codon category frequencies must sum to 1", ValueError("Codoncatfreqs")}, {}, nullptr},
        {{DNA, DNA}, "prset codoncatfreqs=fixed(0.2,0.3,0.5);", true,
         {"   Setting Codoncatfreqs prior to Fixed(0.20,0.30,0.50) for partition 1",
          "   Setting Codoncatfreqs prior to Fixed(0.20,0.30,0.50) for partition 2", kDoneAll1, kDoneAll2},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[1].codonCatFreqsFix[2], 0.5); }},
        {{DNA}, "prset codoncatfreqs=dirichlet(1,0,1);", false,
         {"   Dirichlet parameter should be greater than 0", ValueError("Codoncatfreqs")}, {}, nullptr},
        {{DNA}, "prset codoncatfreqs=beta(1,1,1);", false,
         {"   No valid match for argument \"beta\"", "   Invalid Codoncatfreqs argument", ValueError("Codoncatfreqs")},
         {}, nullptr},
    });
}

// A lone number in a Dirichlet list is a total to be shared out equally: 6 over six rates gives
// 1.0 each, and 190 over the amino acid rates also gives 1.0 each. Any other Dirichlet list must
// be complete, so two numbers fail at the closing bracket. The fixed form has no shorthand: five
// rates end too early, seven fail at the extra comma, and a single 1 for amino acids is refused.
TEST_F(PrsetTest, RateMatrixLists) {
    RunCases({
        {{DNA}, "prset revmatpr=dirichlet(6);", true,
         {"   Setting Revmatpr to Dirichlet(1.00,1.00,1.00,1.00,1.00,1.00)", kDone}, {},
         [] { ExpectAll(modelParams[0].revmatDir, 6, 1.0); },
         [] { modelParams[0].revmatDir[3] = 7.0; }},
        {{DNA}, "prset revmatpr=dirichlet(1,2,3,4,5,6);", true,
         {"   Setting Revmatpr to Dirichlet(1.00,2.00,3.00,4.00,5.00,6.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].revmatDir[5], 6.0); }},
        {{DNA}, "prset revmatpr=dirichlet(1,2);", false, {}, {Unexpected(")")}, nullptr},
        {{DNA}, "prset revmatpr=fixed(1,1,1,1,1);", false, {}, {Unexpected(")")}, nullptr},
        {{DNA}, "prset revmatpr=fixed(1,1,1,1,1,1,1);", false, {}, {Unexpected(",")}, nullptr},
        {{DNA}, "prset revmatpr=fixed(0.001,1,1,1,1,1);", false,
         {"   Rate value cannot be less than 0.01", ValueError("Revmatpr")}, {},
         [] { EXPECT_STREQ(modelParams[0].revmatPr, "Fixed"); }},
        // The form word resets the Dirichlet values but leaves the fixed rates.
        {{DNA}, "prset revmatpr=fixed(2,1,1,1,1,1001);", false,
         {"   Rate value cannot be greater than 1000.00", ValueError("Revmatpr")}, {},
         [] {
             // The two arrays are treated differently by a refused fixed list. The Dirichlet value
             // goes from 3.0 back to 1.0 as soon as the form word is read.
             EXPECT_DOUBLE_EQ(modelParams[0].revmatDir[0], 1.0);
             // Only the sixth rate, 1001, is out of range, yet the valid first rate 2 was not
             // stored either. The fixed rates are written once the whole list has passed.
             EXPECT_DOUBLE_EQ(modelParams[0].revmatFix[0], 5.0);
         },
         [] {
             // Seeds chosen to differ from the reset value 1.0 and from the first typed rate 2, so
             // each possible source of the final value can be told apart.
             modelParams[0].revmatDir[0] = 3.0;
             modelParams[0].revmatFix[0] = 5.0;
         }},
        {{DNA}, "prset revmatpr=fixed(1,2,3,4,5,6);", true,
         {"   Setting Revmatpr to Fixed(1.00,2.00,3.00,4.00,5.00,6.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].revmatFix[4], 5.0); }},
        {{PROTEIN}, "prset aarevmatpr=dirichlet(190);", true, {"   Setting Aarevmatpr to Dirichlet(1.00,1.00,...)", kDone},
         {}, [] { ExpectAll(modelParams[0].aaRevmatDir, NUM_AA_REVMAT, 1.0); }},
        {{PROTEIN, PROTEIN}, "prset applyto=(2) aarevmatpr=fixed(1);", false, {}, {Unexpected(")")}, nullptr},
        {{DNA}, "prset aarevmatpr=dirichlet(190);", true, {kDone}, {}, nullptr},
    });
}

// 190 different rates are listed ten to a line.
TEST_F(PrsetTest, AminoAcidRatesListedTenToALine) {
    std::string list;
    // Rate i has the value i, so any printed or stored number tells its own position. The comma is
    // put before each number except the first, which leaves none at the end.
    for (int i = 1; i <= NUM_AA_REVMAT; i++) list += (i > 1 ? "," : "") + std::to_string(i);
    // The end of the message depends on the number of divisions, so the same list is set once with
    // a single division and once with a second one that does not take it.
    for (int numDivisions : {1, 2}) {
        SCOPED_TRACE(numDivisions);
        // RunCases is not used here, so the loop has to clear the records itself. This must come
        // before SetTypes, which sets up the data types but leaves the priors as they are.
        ModelTest::TearDown();
        SetTypes(numDivisions == 1 ? std::vector<int>{PROTEIN} : std::vector<int>{PROTEIN, DNA});
        const std::vector<std::string> lines = Lines(RunOk("prset aarevmatpr=fixed(" + list + ");"));
        ASSERT_GE(lines.size(), 20u);
        EXPECT_EQ(lines[0], "   Setting Aarevmatpr to Fixed(");
        EXPECT_EQ(lines[1], "      1.00,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00,10.00,");
        EXPECT_EQ(lines[19],
                  "      181.00,182.00,183.00,184.00,185.00,186.00,187.00,188.00,189.00,190.00)");
        // With several divisions the partition number gets a line of its own below the list. With
        // one division the summary follows directly.
        const std::string after = numDivisions == 2 ? "      for partition 1" : kDone;
        EXPECT_EQ(lines[20], after);
        EXPECT_DOUBLE_EQ(modelParams[0].aaRevmatFix[189], 190.0);
    }
}

// Model names are matched without regard to case and may be shortened, and the record keeps the
// full spelling: WAG becomes Wag and m becomes Mtrev. The mixed form stands alone or takes exactly
// ten entries. Its setting line is printed before the list has been checked, so it appears even
// when the list is then refused.
TEST_F(PrsetTest, AminoAcidModel) {
    // Plain probabilities are stored as natural logarithms, so 0.1 is expected as about -2.303.
    const QvlFlt logTenth = std::log(0.1);
    RunCases({
        {{PROTEIN}, "prset aamodelpr=fixed(blossum);", true, {"   Setting Aamodelpr to Fixed(Blosum)", kDone}, {},
         [] {
             // The form and the model name are separate fields. The spelling blossum is accepted
             // too, but it is stored and printed as Blosum.
             EXPECT_STREQ(modelParams[0].aaModelPr, "Fixed");
             EXPECT_STREQ(modelParams[0].aaModel, "Blosum");
         }},
        {{PROTEIN}, "prset aamodelpr=fixed(m);", true, {"   Setting Aamodelpr to Fixed(Mtrev)", kDone}, {},
         [] { EXPECT_STREQ(modelParams[0].aaModel, "Mtrev"); }},
        {{PROTEIN}, "prset aamodelpr=fixed(WAG);", true, {"   Setting Aamodelpr to Fixed(Wag)", kDone}, {}, nullptr},
        {{PROTEIN}, "prset aamodelpr=fixed(xyz);", false, {"   Invalid amino acid model", ValueError("Aamodelpr")},
         {}, [] { EXPECT_STREQ(modelParams[0].aaModel, "Poisson"); }},
        {{PROTEIN}, "prset aamodelpr=mixed;", true, {"   Setting Aamodelpr to Mixed", kDone}, {},
         [] { EXPECT_STREQ(modelParams[0].aaModelPr, "Mixed"); }},
        {{PROTEIN}, "prset aamodelpr=mixed(0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0);", true,
         {"   Setting Aamodelpr to Mixed", kDone}, {},
         [logTenth] {
             for (int k = 0; k < 9; k++) EXPECT_DOUBLE_EQ(modelParams[0].aaModelPrProbs[k], logTenth);
             // The tenth entry is 0, whose logarithm would be minus infinity. A very large
             // negative number is stored in its place, which keeps the field finite.
             EXPECT_DOUBLE_EQ(modelParams[0].aaModelPrProbs[9], -1000000000.0);
         }},
        {{PROTEIN}, "prset aamodelpr=mixed(0.1,exponential(-2.3),0.1,0.1,0.1,0.1,0.1,e(4),0.1,0.1);", true,
         {"   Setting Aamodelpr to Mixed", kDone}, {},
         [] {
             // An exponential entry is stored as typed, with no logarithm taken, and may be
             // negative. Entry 2 lands in index 1 and entry 8 in index 7, which also shows that
             // the word can be shortened to e. In the next case nine entries are too few, and
             // index 0 still holds 0.0, so an incomplete list stores nothing.
             EXPECT_DOUBLE_EQ(modelParams[0].aaModelPrProbs[1], -2.3);
             EXPECT_DOUBLE_EQ(modelParams[0].aaModelPrProbs[7], 4.0);
         }},
        {{PROTEIN}, "prset aamodelpr=mixed(0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1);", false,
         {"   Setting Aamodelpr to Mixed", "   Too few arguments in Aamodelpr", ValueError("Aamodelpr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].aaModelPrProbs[0], 0.0); }},
        {{PROTEIN}, "prset aamodelpr=mixed(1,1,1,1,1,1,1,1,1,1,exp(1));", false,
         {"   Setting Aamodelpr to Mixed", "   Too many arguments in Aamodelpr", ValueError("Aamodelpr")}, {},
         nullptr},
        {{PROTEIN}, "prset aamodelpr=mixed(1,wag);", false,
         {"   Setting Aamodelpr to Mixed", "   Invalid argument \"wag\"", ValueError("Aamodelpr")}, {}, nullptr},
        {{DNA}, "prset aamodelpr=fixed(jones);", true, {kDone}, {},
         [] { EXPECT_STREQ(modelParams[0].aaModel, "Poisson"); }},
    });
}

// The length of a list is tested against the number of states of each division, 4 for DNA and 20
// for protein, so SetTypes has to fill in nStates first. Fixed takes either a word or a full list
// that sums to 1, but not both: a comma after equal is refused. Continuous data skip the tests
// altogether, and even a 0 in the Dirichlet list passes.
TEST_F(PrsetTest, StateFrequencies) {
    RunCases({
        {{DNA}, "prset statefreqpr=fixed(equal);", true, {"   Setting Statefreqpr to Fixed(Equal)", kDone}, {},
         [] {
             EXPECT_STREQ(modelParams[0].stateFreqPr, "Fixed");
             // The preparation step puts User here, so Equal must have been written by the
             // command.
             EXPECT_STREQ(modelParams[0].stateFreqsFixType, "Equal");
         },
         [] { SetModelText(modelParams[0].stateFreqsFixType, "User"); }},
        {{DNA}, "prset statefreqpr=fixed(emp);", true, {"   Setting Statefreqpr to Fixed(Empirical)", kDone}, {},
         [] { EXPECT_STREQ(modelParams[0].stateFreqsFixType, "Empirical"); }},
        {{DNA}, "prset statefreqpr=fixed(0.1,0.2,0.3,0.4);", true,
         {"   Setting Statefreqpr to Fixed(0.10,0.20,0.30,0.40)", kDone}, {},
         [] {
             // A list of numbers changes the kind to User, which tells it apart from the words
             // equal and empirical.
             EXPECT_STREQ(modelParams[0].stateFreqsFixType, "User");
             EXPECT_DOUBLE_EQ(modelParams[0].stateFreqsFix[3], 0.4);
         }},
        {{DNA}, "prset statefreqpr=fixed(0.1,0.2,0.3,0.3);", false,
         {"   State frequencies do not sum to 1.0", ValueError("Statefreqpr")}, {},
         [] {
             // The frequencies 0.1,0.2,0.3,0.3 sum to 0.9. The sum is tested before anything of
             // the list is stored, so the kind stays at the seeded Empirical and the first
             // frequency at 0.0.
             EXPECT_STREQ(modelParams[0].stateFreqsFixType, "Empirical");
             EXPECT_DOUBLE_EQ(modelParams[0].stateFreqsFix[0], 0.0);
         },
         [] { SetModelText(modelParams[0].stateFreqsFixType, "Empirical"); }},
        {{DNA}, "prset statefreqpr=fixed(0.5,0.5);", false,
         {"   Found 2 state frequencies but expecting 4", ValueError("Statefreqpr")}, {}, nullptr},
        {{DNA}, "prset statefreqpr=dirichlet(2);", true,
         {"   Setting Statefreqpr to Dirichlet(0.50,0.50,0.50,0.50)", kDone}, {},
         [] {
             // A single number is the total for all states: 2 over four states gives 0.5 each.
             ExpectAll(modelParams[0].stateFreqsDir, 4, 0.5);
             // The array is longer than the four states of DNA, and the value just after them must
             // keep its default of 1.0.
             EXPECT_DOUBLE_EQ(modelParams[0].stateFreqsDir[4], 1.0);
             EXPECT_EQ(modelParams[0].numDirParams, 4);
         }},
        {{PROTEIN}, "prset statefreqpr=dirichlet(2);", true, {}, {kDone},
         [] {
             // The same total of 2 over twenty states gives 0.1 each. The output is tested only
             // for its summary line, because the expected output list of this case is empty.
             ExpectAll(modelParams[0].stateFreqsDir, 20, 0.1);
             EXPECT_EQ(modelParams[0].numDirParams, 20);
         }},
        {{DNA, PROTEIN}, "prset statefreqpr=dirichlet(1,2,3,4);", false,
         {"   Setting Statefreqpr to Dirichlet(1.00,2.00,3.00,4.00) for partition 1",
          "   Found 4 dirichlet parameters but expecting 20", ValueError("Statefreqpr")},
         {},
         [] {
             // Divisions are handled in order and each one tests the list for itself. The four
             // numbers suit the DNA division, which keeps them even though the command fails at
             // the protein division. There is no return to the earlier state.
             EXPECT_DOUBLE_EQ(modelParams[0].stateFreqsDir[3], 4.0);
             // The refused division has taken none of the numbers: its fourth value is still 1.0
             // and not 4.0.
             EXPECT_DOUBLE_EQ(modelParams[1].stateFreqsDir[3], 1.0);
             EXPECT_STREQ(modelParams[1].stateFreqPr, "Dirichlet");
         }},
        {{DNA}, "prset statefreqpr=dirichlet(equal);", false,
         {"   Found 0 dirichlet parameters but expecting 4", ValueError("Statefreqpr")}, {}, nullptr},
        {{DNA}, "prset statefreqpr=dirichlet(1,0,1,1);", false,
         {"   Dirichlet parameter should be greater than 0", ValueError("Statefreqpr")}, {}, nullptr},
        {{DNA}, "prset statefreqpr=fixed(equal,0.5);", false, {}, {Unexpected(",")}, nullptr},
        {{CONTINUOUS}, "prset statefreqpr=dirichlet(1,0,1,1);", true, {kDone}, {}, nullptr},
    });
}

// A list longer than any state count is refused before it overruns its
// buffer; a long list that fits is refused only by the state count.
TEST_F(PrsetTest, StateFrequencyListIsBounded) {
    // Builds a list of n ones, such as 1,1,1 for n = 3. Every entry is a valid Dirichlet
    // parameter, so only the length of the list can cause a refusal.
    auto ones = [](int n) {
        std::string list;
        for (int i = 0; i < n; i++) list += i > 0 ? ",1" : "1";
        return list;
    };
    // The two lengths lie on either side of the limit. With 201 numbers the general limit of 200
    // speaks, and with 200 that limit is passed and the test against the four DNA states refuses
    // the list.
    RunCases({
        {{DNA}, "prset statefreqpr=dirichlet(" + ones(201) + ");", false,
         {"   Too many state frequencies (no division has more than 200 states)", ValueError("Statefreqpr")}, {},
         nullptr},
        {{DNA}, "prset statefreqpr=dirichlet(" + ones(200) + ");", false,
         {"   Found 200 dirichlet parameters but expecting 4", ValueError("Statefreqpr")}, {}, nullptr},
    });
}

// Infinity is stored as -1.0, which cannot be confused with a typed number because those must be
// greater than 0. The first case starts from 3.0, so the -1.0 found there comes from the command.
// Infinity belongs to the fixed form only, and uniform(infinity) is refused. STANDARD and
// RESTRICTION data take this prior, while DNA passes over it and still succeeds. The uniform form
// accepts 0 as its lower bound, but the fixed and exponential forms refuse 0.
TEST_F(PrsetTest, SymmetricDirichletHyperprior) {
    RunCases({
        {{STANDARD}, "prset symdirihyperpr=fixed(infinity);", true, {"   Setting Symdirihyperpr to Beta(Infinity)", kDone},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[0].symdirihyperFix, -1.0); },
         [] { modelParams[0].symdirihyperFix = 3.0; }},
        {{STANDARD}, "prset symdirihyperpr=uniform(infinity);", false,
         {"   Problem setting Symdirihyperpr", ValueError("Symdirihyperpr")}, {}, nullptr},
        {{RESTRICTION}, "prset symdirihyperpr=fixed(2);", true, {"   Setting Symdirihyperpr to Fixed(2.00)", kDone},
         {}, [] { EXPECT_DOUBLE_EQ(modelParams[0].symdirihyperFix, 2.0); }},
        {{STANDARD}, "prset symdirihyperpr=fixed(0);", false,
         {"   Dirichlet parameter should be greater than 0", ValueError("Symdirihyperpr")}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].symdirihyperFix, -1.0); }},
        {{STANDARD}, "prset symdirihyperpr=uniform(0,5);", true,
         {"   Setting Symdirihyperpr to Uniform(0.00,5.00)", kDone}, {},
         [] { EXPECT_DOUBLE_EQ(modelParams[0].symdirihyperUni[1], 5.0); }},
        {{STANDARD}, "prset symdirihyperpr=exponential(0);", false,
         {"   Exponential parameter should be greater than 0", ValueError("Symdirihyperpr")}, {}, nullptr},
        {{STANDARD}, "prset symdirihyperpr=exponential(3);", true,
         {"   Setting Symdirihyperpr to Exponential(3.00)", kDone}, {}, nullptr},
        {{DNA}, "prset symdirihyperpr=fixed(infinity);", true, {kDone}, {}, nullptr},
    });
}

}  // namespace
}  // namespace qvtest
// clang-format on

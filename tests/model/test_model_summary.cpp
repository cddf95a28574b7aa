// The model summary: settings of each division, the table of active
// parameters and the parameter list.
#include "interpreter/handlers.h"
#include "model/model_summary.h"
#include "model/param_list.h"
#include "model/sharing.h"

#include "model_fixture.h"
#include "support/capture.h"

#include <algorithm>

namespace qvtest {
namespace {

using namespace qv;

// Adds helpers that turn printed output into strings. Summary covers the complete report, Settings
// one division's block and ParameterList the numbered parameters; tests choose the narrowest one
// that shows what they check.
class SummaryTest : public ModelTest {
protected:
    std::string Summary() {
        qvtest::StdoutCapture capture;
        // The capture has to exist before anything is printed. EXPECT is used because gtest's
        // ASSERT macros cannot return from a function with a result, so the text comes back even
        // when the check fails.
        EXPECT_EQ(CheckModel(), NO_ERROR);
        return capture.Text();
    }
    // Prints straight from the record without setting up the model, so a test can change a field
    // and call this again to see the effect at once.
    std::string Settings(int division) {
        qvtest::StdoutCapture capture;
        PrintDivisionSettings(division);
        return capture.Text();
    }
    std::string ParameterList() {
        // The parameters must be built from the current settings before they can be listed. Doing
        // so ahead of the capture keeps anything SetUpModel prints out of the returned text.
        SetUpModel();
        qvtest::StdoutCapture capture;
        PrintParameterList();
        return capture.Text();
    }
    // Compares whole lines rather than substrings. A search for "# States  = 4" would otherwise
    // also succeed on a line ending in 40.
    static bool Has(const std::string& text, const std::string& line) {
        const auto lines = Lines(text);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(SummaryTest, DefaultDnaDivision) {
    SetDivisions({DNA});
    // Exact text, including the blank after "Active parameters:". With a single division there are
    // no partition headings, no column header in the table and no Partition lines in the list. Nst
    // 1 has no rate parameter, so numbering starts with Statefreq.
    EXPECT_EQ(Summary(),
              "   Model settings:\n"
              "\n"
              "         Datatype  = DNA\n"
              "         Nucmodel  = 4by4\n"
              "         Nst       = 1\n"
              "         Covarion  = No\n"
              "         # States  = 4\n"
              "                     State frequencies have a Dirichlet prior\n"
              "                     (1.00,1.00,1.00,1.00)\n"
              "         Rates     = Equal\n"
              "\n"
              "   Active parameters: \n"
              "\n"
              "      Parameters\n"
              "      ------------------\n"
              "      Statefreq        1\n"
              "      Topology         2\n"
              "      Brlens           3\n"
              "      ------------------\n"
              "\n"
              "      1 --  Parameter  = Statefreq\n"
              "            Prior      = Dirichlet\n"
              "      2 --  Parameter  = Topology\n"
              "            Prior      = All topologies equally probable a priori\n"
              "      3 --  Parameter  = Brlens\n"
              "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n");
}

TEST_F(SummaryTest, ThreeDivisionsOfTheWorkedExample) {
    SetDivisions({DNA, DNA, DNA});
    // Index 1 is printed as partition 2. Only this division gets a Tratio, so its row reads ". 1
    // ." while the other three parameters are shared by all three divisions and keep one number
    // across their row.
    SetModelText(modelParams[1].nst, "2");
    const std::string out = Summary();
    const std::string tail =
        "   Active parameters: \n"
        "\n"
        "                       Partition(s)\n"
        "      Parameters       1  2  3\n"
        "      ------------------------\n"
        "      Tratio           .  1  .\n"
        "      Statefreq        2  2  2\n"
        "      Topology         3  3  3\n"
        "      Brlens           4  4  4\n"
        "      ------------------------\n"
        "\n"
        "      All parameters can be linked or unlinked across partitions\n"
        "\n"
        "      1 --  Parameter  = Tratio\n"
        "            Prior      = Beta(1.00,1.00)\n"
        "            Partition  = 2\n"
        "      2 --  Parameter  = Statefreq\n"
        "            Prior      = Dirichlet\n"
        "            Partitions = 1, 2, and 3\n"
        "      3 --  Parameter  = Topology\n"
        "            Prior      = All topologies equally probable a priori\n"
        "            Partitions = 1, 2, and 3\n"
        "      4 --  Parameter  = Brlens\n"
        "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
        "            Partitions = 1, 2, and 3\n";
    // Guards the subtraction below. With shorter output the unsigned difference would wrap to a
    // huge position and substr would throw instead of giving a readable failure.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    const std::string head =
        "   Model settings:\n"
        "\n"
        "      Settings for partition 1 --\n"
        "         Datatype  = DNA\n"
        "         Nucmodel  = 4by4\n"
        "         Nst       = 1\n"
        "         Covarion  = No\n"
        "         # States  = 4\n"
        "                     State frequencies have a Dirichlet prior\n"
        "                     (1.00,1.00,1.00,1.00)\n"
        "         Rates     = Equal\n"
        "\n"
        "      Settings for partition 2 --\n"
        "         Datatype  = DNA\n"
        "         Nucmodel  = 4by4\n"
        "         Nst       = 2\n"
        "                     Transition and transversion  rates, expressed\n"
        "                     as proportions of the rate sum, have a\n"
        "                     Beta(1.00,1.00) prior\n";
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    EXPECT_EQ(out.rfind(head, 0), 0u) << out;
    // blocks are separated by one blank line, and one blank line ends the last
    EXPECT_NE(out.find("         Rates     = Equal\n\n      Settings for partition 3 --\n"), std::string::npos);
    EXPECT_NE(out.find("         Rates     = Equal\n\n   Active parameters: \n"), std::string::npos);
}

using Setup = void (*)(ModelParams&);

// The setup function edits the record after the division has been created with its data type. Only
// captureless lambdas fit the Setup pointer, so a case cannot depend on local variables.
struct StateCountCase {
    const char* name;
    int dataType;
    Setup setup;
    const char* line;
};

TEST_F(SummaryTest, StateCountLine) {
    // The covarion model doubles the printed count: 4 becomes 8 for DNA and 20 becomes 40 for
    // protein. Doublets stay at 16 even with covarion set, and standard data has no single number,
    // so a text is printed instead.
    const StateCountCase cases[] = {
        {"dna", DNA, [](ModelParams&) {}, "         # States  = 4"},
        {"dna covarion", DNA, [](ModelParams& m) { SetModelText(m.covarionModel, "Yes"); }, "         # States  = 8"},
        {"protein covarion", PROTEIN, [](ModelParams& m) { SetModelText(m.covarionModel, "Yes"); },
         "         # States  = 40"},
        {"vertebrate codons", DNA,
         [](ModelParams& m) {
             SetModelText(m.nucModel, "Codon");
             SetModelText(m.geneticCode, "Vertmt");
         },
         "         # States  = 60"},
        {"doublet covarion", RNA,
         [](ModelParams& m) {
             SetModelText(m.nucModel, "Doublet");
             SetModelText(m.covarionModel, "Yes");
         },
         "         # States  = 16"},
        {"restriction", RESTRICTION, [](ModelParams&) {}, "         # States  = 2"},
        {"standard", STANDARD, [](ModelParams&) {}, "         # States  = Variable, up to 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDivisions({c.dataType});
        c.setup(modelParams[0]);
        EXPECT_TRUE(Has(Settings(0), c.line)) << Settings(0);
        // Clears the division before the next case sets up its own. gtest runs TearDown once more
        // after the test body, so it has to tolerate two runs in a row.
        TearDown();
    }
}

TEST_F(SummaryTest, CodonDivisionHasNoRatesOrCovarion) {
    SetDivisions({DNA});
    SetModelText(modelParams[0].nucModel, "Codon");
    // Gamma rates are set on purpose: a codon division must not print them. Its block ends after
    // the state frequencies, whose prior is given without the list of values that a 4by4 model
    // shows.
    SetModelText(modelParams[0].ratesModel, "Gamma");
    EXPECT_EQ(Settings(0),
              "         Datatype  = DNA\n"
              "         Nucmodel  = Codon\n"
              "         Nst       = 1\n"
              "                     Nonsynonymous and synonymous rates, expressed\n"
              "                     as proportions of the rate sum, have a\n"
              "                     Dirichlet(1.00,1.00) prior\n"
              "         Code      = Universal\n"
              "         Omegavar  = Equal\n"
              "         # States  = 61\n"
              "                     State frequencies have a Dirichlet prior\n");
}

TEST_F(SummaryTest, OtherDataTypes) {
    SetDivisions({STANDARD, RESTRICTION, CONTINUOUS, PROTEIN});
    // With a count of one, blocks are expected without the "Settings for partition" heading. The
    // other three records keep their contents, so they can still be printed by index.
    numCurrentDivisions = 1;
    EXPECT_EQ(Settings(0),
              "         Datatype  = Standard\n"
              "         Coding    = Variable\n"
              "         # States  = Variable, up to 10\n"
              "                     State frequencies are fixed to be equal\n"
              "         Rates     = Equal\n");
    // The frequency prior of restriction data stands on one line with its two values, whereas DNA
    // puts the values on a line of their own.
    EXPECT_EQ(Settings(1),
              "         Datatype  = Restriction\n"
              "         Coding    = Noabsencesites\n"
              "         # States  = 2\n"
              "                     State frequencies have a Dirichlet (1.00,1.00) prior\n"
              "         Rates     = Equal\n");
    EXPECT_EQ(Settings(2), "         Datatype  = Continuous\n         Model     = Independent Brownian motion\n");
    // browncorrPr is Fixed by default, so the fixed value decides the wording: 0.0 is called
    // independent, and a nonzero correlation such as 0.5 is called correlated.
    modelParams[2].browncorrFix = 0.5;
    EXPECT_TRUE(Has(Settings(2), "         Model     = Correlated Brownian motion"));
    EXPECT_EQ(Settings(3),
              "         Datatype  = Protein\n"
              "         Aamodel   = Poisson\n"
              "         Covarion  = No\n"
              "         # States  = 20\n"
              "                     State frequencies are fixed to be equal\n"
              "         Rates     = Equal\n");
    // Parsimony needs no substitution model, so the block shrinks to the data type and this one
    // setting.
    SetModelText(modelParams[3].parsModel, "Yes");
    EXPECT_EQ(Settings(3), "         Datatype  = Protein\n         Parsmodel = Yes\n");
}

TEST_F(SummaryTest, CovarionWithInvgamma) {
    SetDivisions({DNA});
    SetModelText(modelParams[0].covarionModel, "Yes");
    // Under covarion the invariable sites of Invgamma are not a separate setting. The rates line
    // reads Gamma with a note, and no lines about the proportion follow. The count is 8, but the
    // prior still lists four frequencies. The lower shape bound of about 0.0001 appears as 0.00
    // because two decimals are printed.
    SetModelText(modelParams[0].ratesModel, "Invgamma");
    EXPECT_EQ(Settings(0),
              "         Datatype  = DNA\n"
              "         Nucmodel  = 4by4\n"
              "         Nst       = 1\n"
              "         Covarion  = Yes\n"
              "                     Switching rates have independent uniform dist-\n"
              "                     ributions on the interval (0.00,100.00).\n"
              "         # States  = 8\n"
              "                     State frequencies have a Dirichlet prior\n"
              "                     (1.00,1.00,1.00,1.00)\n"
              "         Rates     = Gamma (+ Propinv induced by covarion model)\n"
              "                     Gamma shape parameter is uniformly dist-\n"
              "                     ributed on the interval (0.00,200.00).\n"
              "                     Gamma distribution is approximated using 4 categories.\n");
    // Switching covarion off in the same record brings back the plain Invgamma name and the prior
    // on the proportion, so both depend on the current setting alone.
    SetModelText(modelParams[0].covarionModel, "No");
    const std::string plain = Settings(0);
    EXPECT_TRUE(Has(plain, "         Rates     = Invgamma"));
    EXPECT_TRUE(Has(plain, "                     Proportion of invariable sites is uniformly dist-"));
}

TEST_F(SummaryTest, ProteinGtrRates) {
    SetDivisions({PROTEIN});
    // While the values of the rate prior are equal, they are shortened to "1.00,1.00,..." rather
    // than written out. The 20 state frequencies are listed in rows of ten.
    SetModelText(modelParams[0].aaModel, "Gtr");
    std::string out = Settings(0);
    EXPECT_TRUE(Has(out, "                     Substitution rates have a Dirichlet(1.00,1.00,...) prior")) << out;
    EXPECT_TRUE(Has(out, "                     State frequencies have a Dirichlet prior"));
    EXPECT_TRUE(Has(out, "                     (1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,"));

    // Twenty amino acids give 20 x 19 / 2 = 190 exchange rates, so index 189 is the last one. A
    // single differing value is enough to make the complete list appear.
    modelParams[0].aaRevmatDir[189] = 2.0;
    out = Settings(0);
    const auto lines = Lines(out);
    const auto open =
        std::find(lines.begin(), lines.end(), "                     Substitution rates have a Dirichlet(");
    // Has to be an ASSERT, because the iterator is dereferenced with offsets below and must not
    // start from end().
    ASSERT_NE(open, lines.end()) << out;
    const std::string row = "                        1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,";
    // The 190 values fill 19 rows of ten. Rows 1 to 18 hold only 1.00, and row 19 ends with the
    // changed 2.00 and the closing words.
    for (int r = 1; r <= 18; r++) EXPECT_EQ(*(open + r), row) << r;
    EXPECT_EQ(*(open + 19), "                        1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,1.00,2.00) prior");

    SetModelText(modelParams[0].aaRevmatPr, "Fixed");
    // Fixed rates come from aaRevmatFix and not from the Dirichlet array, and they are printed
    // with one decimal. Changing one value makes them unequal, so they are listed in full.
    modelParams[0].aaRevmatFix[0] = 0.5;
    out = Settings(0);
    EXPECT_TRUE(Has(out, "                     Substitution rates are fixed to (")) << out;
    EXPECT_TRUE(Has(out, "                        0.5,1.0,1.0,1.0,1.0,1.0,1.0,1.0,1.0,1.0,"));
}

TEST_F(SummaryTest, TableMarksDivisionsWithoutAParameter) {
    SetDivisions({DNA, PROTEIN, DNA});
    // Gamma is set for the two DNA divisions but not for the protein division between them. They
    // share one Shape, numbered 3, and the middle column shows a dot.
    SetModelText(modelParams[0].ratesModel, "Gamma");
    SetModelText(modelParams[2].ratesModel, "Gamma");
    // The table prints parameters that already exist, so the model has to be set up first.
    SetUpModel();
    qvtest::StdoutCapture capture;
    PrintActiveParamsTable();
    const std::string out = capture.Text();
    // DNA and protein cannot share frequencies because their state counts differ, so protein gets
    // number 2 while both DNA divisions keep 1.
    EXPECT_TRUE(Has(out, "      Statefreq        1  2  1")) << out;
    EXPECT_TRUE(Has(out, "      Shape            3  .  3")) << out;
    // A parameter that no division uses gets no row at all, instead of a row of dots.
    EXPECT_FALSE(Has(out, "      Tratio           .  .  ."));
}

TEST_F(SummaryTest, DivisionLines) {
    // One list shows each form of the partition line. The DNA frequencies belong to two divisions,
    // the protein frequencies to one, and the topology to four, which adds a comma before "and".
    SetDivisions({DNA, PROTEIN, DNA, STANDARD});
    const std::string out = ParameterList();
    EXPECT_TRUE(Has(out, "            Partitions = 1 and 3")) << out;
    EXPECT_TRUE(Has(out, "            Partition  = 2")) << out;
    EXPECT_TRUE(Has(out, "            Partitions = 1, 2, 3, and 4")) << out;
}

TEST_F(SummaryTest, RateMultiplierPrior) {
    SetDivisions({DNA, DNA, DNA, DNA});
    // Only divisions 2 and 4 leave the Fixed default. They share one Ratemultiplier whose
    // Dirichlet has one value per member, 1.00 for each from rateDir, so two values are printed
    // and not four.
    SetModelText(modelParams[1].ratePr, "Dirichlet");
    SetModelText(modelParams[3].ratePr, "Dirichlet");
    const std::string out = ParameterList();
    EXPECT_NE(out.find("      2 --  Parameter  = Ratemultiplier\n"
                       "            Prior      = Dirichlet(1.00,1.00)\n"
                       "            Partitions = 2 and 4\n"),
              std::string::npos)
        << out;
}

// The expected lines are one unbroken excerpt of the list. As the excerpt includes the parameter
// numbers, it also pins the order in which parameters are created.
struct PriorLineCase {
    const char* name;
    int dataType;
    Setup setup;
    const char* lines;
};

TEST_F(SummaryTest, PriorLines) {
    // Numbers in the excerpts depend on what else is active. With default DNA settings Statefreq
    // is 1, Topology 2 and Brlens 3, so a rate parameter such as Revmat moves the others up, while
    // Shape or Pinvar goes in between as 2.
    const PriorLineCase cases[] = {
        {"standard frequencies", STANDARD, [](ModelParams&) {},
         "      1 --  Parameter  = Statefreq\n            Prior      = State frequencies are equal\n"},
        {"standard hyperprior", STANDARD,
         [](ModelParams& m) {
             SetModelText(m.symdirihyperPr, "Fixed");
             // The default of -1.0 for this field is printed as equal frequencies, as the case
             // above shows. A positive value such as 2.0 gives a symmetric Dirichlet with that
             // number.
             m.symdirihyperFix = 2.0;
         },
         "      1 --  Parameter  = Statefreq\n"
         "            Prior      = Symmetric dirichlet with fixed(2.00) variance parameter\n"},
        {"protein gtr frequencies", PROTEIN, [](ModelParams& m) { SetModelText(m.aaModel, "Gtr"); },
         "      2 --  Parameter  = Statefreq\n            Prior      = Dirichlet\n"},
        {"protein wag frequencies", PROTEIN, [](ModelParams& m) { SetModelText(m.aaModel, "Wag"); },
         "      1 --  Parameter  = Statefreq\n            Prior      = Fixed (Wag frequencies)\n"},
        {"fixed switching rates", DNA,
         [](ModelParams& m) {
             SetModelText(m.covarionModel, "Yes");
             SetModelText(m.covswitchPr, "Fixed");
             // Only the second rate is changed, so the expected "1.00,2.00" also shows that the
             // two values keep their order.
             m.covswitchFix[1] = 2.0;
         },
         "      2 --  Parameter  = Switchrates\n            Prior      = Fixed(1.00,2.00)\n"},
        {"exponential shape", DNA,
         [](ModelParams& m) {
             SetModelText(m.ratesModel, "Gamma");
             // The prior name selects which stored values are printed: Exponential takes shapeExp,
             // which is 2.0 by default, and leaves the bounds in shapeUni unused.
             SetModelText(m.shapePr, "Exponential");
         },
         "      2 --  Parameter  = Shape\n            Prior      = Exponential(2.00)\n"},
        {"fixed pinvar", DNA,
         [](ModelParams& m) {
             // Propinv brings Pinvar without a Shape, so Pinvar directly follows Statefreq as
             // number 2.
             SetModelText(m.ratesModel, "Propinv");
             SetModelText(m.pinvarPr, "Fixed");
         },
         "      2 --  Parameter  = Pinvar\n            Prior      = Fixed(0.10)\n"},
        {"nst 6", DNA, [](ModelParams& m) { SetModelText(m.nst, "6"); },
         "      1 --  Parameter  = Revmat\n            Prior      = Dirichlet(1.00,1.00,1.00,1.00,1.00,1.00)\n"},
        {"ny98", DNA,
         [](ModelParams& m) {
             SetModelText(m.nucModel, "Codon");
             // Ny98 remains a single Omega parameter although its prior covers three classes and
             // their frequencies. The further lines are indented to stand under the first one.
             SetModelText(m.omegaVar, "Ny98");
         },
         "      1 --  Parameter  = Omega\n"
         "            Prior      = Beta(1.00,1.00) on omega(1)\n"
         "                         Fixed(1.00) on omega(2)\n"
         "                         Exponential(1.00) on omega(3)\n"
         "                         Dirichlet(1.00,1.00,1.00) on pi(-), pi(N), and pi(+)\n"},
        {"uniform brlens", DNA, [](ModelParams& m) { SetModelText(m.unconstrainedPr, "Uniform"); },
         "      3 --  Parameter  = Brlens\n            Prior      = Branch lengths are Unconstrained:Uniform(0.0,10.0)\n"},
        {"birth-death clock", DNA,
         [](ModelParams& m) {
             // clockPr has an effect only once brlensPr is Clock; its default is already Uniform,
             // yet an unconstrained tree never mentions it. The birth-death prior then adds
             // speciation and extinction rates after Brlens.
             SetModelText(m.brlensPr, "Clock");
             SetModelText(m.clockPr, "Birthdeath");
         },
         "      1 --  Parameter  = Statefreq\n"
         "            Prior      = Dirichlet\n"
         "      2 --  Parameter  = Topology\n"
         "            Prior      = All topologies equally probable a priori\n"
         "      3 --  Parameter  = Brlens\n"
         "            Prior      = Branch lengths are Clock:Birthdeath\n"
         "                         Tree height has an Exponential(1.000) distribution\n"
         "      4 --  Parameter  = Speciationrate\n"
         "            Prior      = Uniform(0.00,10.00)\n"
         "      5 --  Parameter  = Extinctionrate\n"
         "            Prior      = Uniform(0.00,10.00)\n"},
        {"haploid coalescence", DNA,
         [](ModelParams& m) {
             SetModelText(m.brlensPr, "Clock");
             SetModelText(m.clockPr, "Coalescence");
             // Ploidy changes the label of theta, here "Theta (2Nu)" for haploid data. The
             // coalescence prior prints no tree height line, unlike the birth-death case, and the
             // Normal growth prior makes the growth rate a parameter of its own.
             SetModelText(m.ploidy, "Haploid");
             SetModelText(m.growthPr, "Normal");
         },
         "      3 --  Parameter  = Brlens\n"
         "            Prior      = Branch lengths are Clock:Coalescence\n"
         "      4 --  Parameter  = Theta (2Nu)\n"
         "            Prior      = Uniform(0.00,10.00)\n"
         "      5 --  Parameter  = Growthrate (r/u)\n"
         "            Prior      = Normal(0.00,1.00)\n"},
        {"mixed amino-acid models", PROTEIN, [](ModelParams& m) { SetModelText(m.aaModelPr, "Mixed"); },
         "      1 --  Parameter  = Statefreq\n"
         "            Prior      = Fixed (from mixture of models)\n"
         "      2 --  Parameter  = Topology\n"
         "            Prior      = All topologies equally probable a priori\n"
         "      3 --  Parameter  = Brlens\n"
         "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
         "      4 --  Parameter  = Aamodel\n"
         "            Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n"
         "                         Cprev, Vt, and Blosum models have equal prior probability\n"},
        {"continuous", CONTINUOUS, [](ModelParams&) {},
         "      1 --  Parameter  = Topology\n"
         "            Prior      = All topologies equally probable a priori\n"
         "      2 --  Parameter  = Brlens\n"
         "            Prior      = Branch lengths are Unconstrained:Exponential(10.0)\n"
         "      3 --  Parameter  = Browncorr\n"
         "            Prior      = Fixed(0.00)\n"
         "      4 --  Parameter  = Brownscale\n"
         "            Prior      = Gamma Mean=<char. ave.> Var=10.00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDivisions({c.dataType});
        // Settings have to be in place before ParameterList, because it builds the parameters from
        // them.
        c.setup(modelParams[0]);
        const std::string out = ParameterList();
        EXPECT_NE(out.find(c.lines), std::string::npos) << out;
        TearDown();
    }
}

TEST_F(SummaryTest, AgeConstraintsOfAClock) {
    SetDivisions({DNA});
    SetModelText(modelParams[0].brlensPr, "Clock");
    TaxonInfo taxa[3] = {};
    // Each name ends with a bar, including the last. The position in the list ties a name to its
    // entry: "Bat" is the second name and belongs to taxa[1], and "mammals" belongs to
    // constraintCalibration[0].
    char names[] = "Ape|Bat|Cat|";
    char groups[] = "mammals|birds|";
    // Gives each taxon a neutral calibration, so that only those set afterwards can appear in the
    // list.
    for (TaxonInfo& t : taxa) ResetCalibration(&t.calibration);
    taxa[1].calibration.prior = CAL_FIXED;
    std::snprintf(taxa[1].calibration.text, sizeof taxa[1].calibration.text, "Fixed(2.00)");
    // The globals now point at local arrays of this test, so they must be cleared before it
    // returns. numTaxa has to match the three entries of the array.
    taxaInfo = taxa;
    taxaNames = names;
    constraintNames = groups;
    numTaxa = 3;
    numDefinedConstraints = 2;
    // calibrated, but not active for the division
    constraintCalibration[0].prior = CAL_UNIFORM;
    std::snprintf(constraintCalibration[0].text, sizeof constraintCalibration[0].text, "Uniform(1.00,3.00)");

    // Only Bat counts at this stage, so the heading uses the singular "constraint".
    std::string out = ParameterList();
    EXPECT_NE(out.find("            Prior      = Branch lengths are Clock:Uniform\n"
                       "                         Tree height has an Exponential(1.000) distribution\n"
                       "                         Branch lengths are constrained by the following age constraint:\n"
                       "                         -- The age of terminal \"Bat\" is Fixed(2.00)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("mammals"), std::string::npos);

    // Now the division uses the first constraint, so its calibration becomes visible. Bat keeps
    // its fixed age but is marked deleted and must drop out, while Cat takes its place among the
    // terminals. Two ages remain, so the heading turns plural, and terminals come before
    // constrained nodes.
    modelParams[0].activeConstraints[0] = 1;
    taxa[1].isDeleted = 1;
    taxa[2].calibration.prior = CAL_FIXED;
    std::snprintf(taxa[2].calibration.text, sizeof taxa[2].calibration.text, "Fixed(1.00)");
    // Calling the helper again sets the model up anew, so the edits above reach the list.
    out = ParameterList();
    EXPECT_NE(out.find("                         Branch lengths are constrained by the following age constraints:\n"
                       "                         -- The age of terminal \"Cat\" is Fixed(1.00)\n"
                       "                         -- The age of constrained node \"mammals\" is Uniform(1.00,3.00)\n"),
              std::string::npos)
        << out;

    // Drops the pointers to the local arrays and resets the shared counters and calibration, so
    // later tests find none of this setup. The checks above are EXPECTs, so a failed one still
    // lets the test reach these lines.
    taxaInfo = nullptr;
    taxaNames = nullptr;
    constraintNames = nullptr;
    numTaxa = 0;
    numDefinedConstraints = 0;
    ResetCalibration(&constraintCalibration[0]);
}

TEST_F(SummaryTest, ShowmodelNeedsAMatrix) {
    // Starts with a value that is neither result code of interest, so the check below proves that
    // Run really stored one.
    int rc = -1;
    std::string out = Run("showmodel;", &rc);
    EXPECT_EQ(rc, ERROR);
    EXPECT_EQ(out.rfind("   A matrix must be specified before the model can be defined\n", 0), 0u) << out;
    // Once a division exists the same command succeeds and opens directly with the settings. The
    // prefix check leaves the rest of the report to the tests above.
    SetDivisions({DNA});
    out = RunOk("showmodel;");
    EXPECT_EQ(out.rfind("   Model settings:\n\n         Datatype  = DNA\n", 0), 0u) << out;
}

}  // namespace
}  // namespace qvtest

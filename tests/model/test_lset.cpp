// The lset command: values, the data types they apply to, side effects,
// messages and refusals.
#include "model/genetic_code.h"

#include "model_fixture.h"

#include <string>

namespace qvtest {
namespace {

using namespace qv;

using Getter = std::string (*)(const ModelParams&);

// Drives lset through whole command lines and checks the stored values, the printed text and the
// return code together. The main table runs one value over six divisions of different data types.
// It uses a getter per case to read the field, and the list of divisions that should change also
// yields the expected messages. Later tests cover the wording of the summary, refused values, and
// the state counts, priors and codon tables that change along with a value. Divisions are built
// afresh for each case, because a value set by one command stays in the records.
struct ValueCase {
    const char* command;
    const char* what;   // as the Setting message names it
    const char* shown;  // the value as stored and shown
    Getter get;
    std::vector<int> changed;  // divisions (from 1) of DNA RNA Protein Restriction Standard Continuous
};

class LsetTest : public ModelTest {
protected:
    // The order matters: the changed lists in the value table refer to these types by position, so
    // 3 is Protein and 5 is Standard.
    void SetAllTypes() { SetDivisions({DNA, RNA, PROTEIN, RESTRICTION, STANDARD, CONTINUOUS}); }
};

// Full output is compared, so a missing, extra or reordered message fails as well as a wrong
// value. Shortened values such as "mix" must be stored and shown in full, here as "Mixed".
TEST_F(LsetTest, EachValueChangesTheDivisionsItAppliesTo) {
    const ValueCase cases[] = {
        {"nucmodel=codon", "Nucmodel", "Codon", [](const ModelParams& m) { return std::string(m.nucModel); }, {1, 2}},
        {"nst=6", "Nst", "6", [](const ModelParams& m) { return std::string(m.nst); }, {1, 2}},
        {"nst=mix", "Nst", "Mixed", [](const ModelParams& m) { return std::string(m.nst); }, {1, 2}},
        {"code=vertmt", "Code", "Vertmt", [](const ModelParams& m) { return std::string(m.geneticCode); }, {1, 2}},
        {"ploidy=haploid",
         "ploidy level",
         "Haploid",
         [](const ModelParams& m) { return std::string(m.ploidy); },
         {1, 2}},
        {"omegavar=ny98", "Omegavar", "Ny98", [](const ModelParams& m) { return std::string(m.omegaVar); }, {1, 2}},
        {"rates=gamma",
         "Rates",
         "Gamma",
         [](const ModelParams& m) { return std::string(m.ratesModel); },
         {1, 2, 3, 4, 5}},
        {"rates=adgamma",
         "Rates",
         "Adgamma",
         [](const ModelParams& m) { return std::string(m.ratesModel); },
         {1, 2, 3}},
        {"rates=propinv",
         "Rates",
         "Propinv",
         [](const ModelParams& m) { return std::string(m.ratesModel); },
         {1, 2, 3}},
        {"rates=invgamma",
         "Rates",
         "Invgamma",
         [](const ModelParams& m) { return std::string(m.ratesModel); },
         {1, 2, 3}},
        {"ngammacat=19",
         "Ngammacat",
         "19",
         [](const ModelParams& m) { return std::to_string(m.numGammaCats); },
         {1, 2, 3, 4, 5}},
        {"ngammacat=2",
         "Ngammacat",
         "2",
         [](const ModelParams& m) { return std::to_string(m.numGammaCats); },
         {1, 2, 3, 4, 5}},
        {"nbetacat=7", "Nbetacat", "7", [](const ModelParams& m) { return std::to_string(m.numBetaCats); }, {4, 5}},
        {"covarion=yes",
         "Covarion",
         "Yes",
         [](const ModelParams& m) { return std::string(m.covarionModel); },
         {1, 2, 3}},
        {"coding=informative",
         "Coding",
         "Informative",
         [](const ModelParams& m) { return std::string(m.coding); },
         {4, 5}},
        {"parsmodel=yes",
         "Parsmodel",
         "Yes",
         [](const ModelParams& m) { return std::string(m.parsModel); },
         {1, 2, 3, 4, 5, 6}},
        {"augment=yes",
         "Augmentdata",
         "Yes",
         [](const ModelParams& m) { return std::string(m.augmentData); },
         {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SetAllTypes();
        std::vector<std::string> before;
        // Keeps the values from before the command, so that divisions outside the changed list can
        // be compared with their own old state and not with a fixed default.
        for (int d = 0; d < 6; d++) before.push_back(c.get(modelParams[d]));
        const std::string out = RunOk(std::string("lset ") + c.command + ";");

        std::string expected;
        std::size_t next = 0;
        for (int d = 0; d < 6; d++) {
            // next points at the first entry of changed not yet met, which requires that list to
            // be ascending. For {1, 2} it moves on at d = 0 and d = 1, and then stays at the end,
            // so the other four divisions must be unchanged.
            const bool changes = next < c.changed.size() && c.changed[next] == d + 1;
            if (changes) {
                next++;
                EXPECT_EQ(c.get(modelParams[d]), c.shown) << "division " << d + 1;
                // Messages are built in division order, one for each division that takes the
                // value. Divisions of the wrong type are passed over in silence.
                expected += std::string("   Setting ") + c.what + " to " + c.shown + " for partition " +
                            std::to_string(d + 1) + "\n";
            } else {
                EXPECT_EQ(c.get(modelParams[d]), before[d]) << "division " << d + 1;
            }
        }
        // The note appears once, after the lines of the single divisions and before the summary,
        // since a new nucleotide model also resets the prior.
        if (std::string(c.what) == "Nucmodel") expected += "   Set state frequency prior to default\n";
        expected += "   Successfully set likelihood model parameters to all\n   applicable data partitions \n";
        EXPECT_EQ(out, expected);
        TearDown();
    }
}

TEST_F(LsetTest, OneDivisionUsesTheShortMessages) {
    SetDivisions({DNA});
    EXPECT_EQ(RunOk("lset nst=6;"), "   Setting Nst to 6\n   Successfully set likelihood model parameters\n");
    // Parameters take effect in the order typed, so the Ngammacat line comes first even though the
    // rates are still equal at that moment.
    EXPECT_EQ(RunOk("lset ngammacat=8 rates=gamma;"),
              "   Setting Ngammacat to 8\n   Setting Rates to Gamma\n"
              "   Successfully set likelihood model parameters\n");
    // naming the division brings the long form back; the summary stays short
    EXPECT_EQ(RunOk("lset applyto=(1) nst=2;"),
              "   Setting Nst to 2 for partition 1\n   Successfully set likelihood model parameters\n");
}

// Holds the number of divisions in use, the list given to applyto and the full text expected back.
struct SummaryCase {
    int divisions;
    const char* applyto;
    const char* summary;
};

// The wording depends on how many divisions are marked: one, two and three or more differ. Marking
// all of them reads the same as marking none, as "(1-3)" and "(3-1)" show for three divisions.
TEST_F(LsetTest, SummaryNamesTheChosenDivisions) {
    const SummaryCase cases[] = {
        {3, "(2)", "   Successfully set likelihood model parameters to\n   partition 2 (if applicable)\n"},
        {5, "(1,2,4)",
         "   Successfully set likelihood model parameters to\n   partitions 1, 2, and 4 (if applicable)\n"},
        {3, "(1,3)", "   Successfully set likelihood model parameters to\n   partitions 1 and 3 (if applicable)\n"},
        {3, "(1-3)", "   Successfully set likelihood model parameters to all\n   applicable data partitions \n"},
        {3, "(3-1)", "   Successfully set likelihood model parameters to all\n   applicable data partitions \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applyto);
        SetDivisions({PROTEIN, PROTEIN, PROTEIN, PROTEIN, PROTEIN});
        // Five divisions are set up each time and the count is then cut to the size of the case,
        // so a case with three leaves two unused records behind the end.
        numCurrentDivisions = c.divisions;
        // Nst applies to no protein division: nothing changes, yet the summary is printed
        EXPECT_EQ(RunOk(std::string("lset applyto=") + c.applyto + " nst=6;"), c.summary);
        TearDown();
    }
}

// Holds the parameter to set and the text that the output must start with.
struct RefusalCase {
    const char* command;
    const char* message;
};

// The bounds of ngammacat are 2 and 19: 20 is refused here, while 19 is accepted in the value
// table. 4294967300 is 2^32 + 4, which would pass as 4 if it were cut to 32 bits. "." holds no
// leading number at all.
TEST_F(LsetTest, RefusedValuesChangeNothing) {
    const RefusalCase cases[] = {
        {"nucmodel=foo", "   No valid match for argument \"foo\"\n   Invalid DNA substitution model\n"},
        {"nst=3", "   No valid match for argument \"3\"\n   Invalid Nst argument\n"},
        {"code=klingon", "   No valid match for argument \"klingon\"\n   Invalid genetic code argument\n"},
        {"ploidy=triploid", "   No valid match for argument \"triploid\"\n   Invalid ploidy level argument\n"},
        {"omegavar=m7", "   No valid match for argument \"m7\"\n   Invalid omega variation argument\n"},
        {"rates=lognormal", "   No valid match for argument \"lognormal\"\n   Invalid Rates argument\n"},
        {"coding=n", "   Argument \"n\" is ambiguous\n   Invalid argument for missing patterns\n"},
        {"parsmodel=maybe",
         "   No valid match for argument \"maybe\"\n   Invalid argument for using (so-called) parsimony model\n"},
        {"augment=maybe", "   No valid match for argument \"maybe\"\n   Invalid argument for data augmentation\n"},
        {"covarion=maybe", "   No valid match for argument \"maybe\"\n"},
        {"ngammacat=20", "   Invalid Ngammacat argument (should be between 2 and 20)\n"},
        {"ngammacat=1", "   Invalid Ngammacat argument (should be between 2 and 20)\n"},
        {"ngammacat=4294967300", "   Invalid Ngammacat argument (should be between 2 and 20)\n"},
        {"ngammacat=.", "   Invalid Ngammacat argument (should be between 2 and 20)\n"},
        {"nbetacat=20", "   Invalid Nbetacat argument (should be between 2 and 20)\n"},
        {"aamodel=wag",
         "   Aamodel argument for lset deprecated.\n   Use 'prset aamodelpr=fixed(<aamodel>)' instead.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // One nucleotide and one standard division together give the tested parameters something
        // to apply to. Coding and nbetacat would have no target in a pure DNA set.
        SetDivisions({DNA, STANDARD});
        const ModelParams before0 = modelParams[0];
        const ModelParams before1 = modelParams[1];
        int rc = -1;
        const std::string out = Run(std::string("lset ") + c.command + ";", &rc);
        EXPECT_EQ(rc, ERROR);
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        EXPECT_NE(out.find("   Error when setting parameter"), std::string::npos) << out;
        EXPECT_EQ(out.find("Successfully"), std::string::npos) << out;
        // Compares the complete records byte by byte, so a change to a field other than the one
        // named in the command is found too.
        EXPECT_EQ(std::memcmp(&before0, &modelParams[0], sizeof before0), 0);
        EXPECT_EQ(std::memcmp(&before1, &modelParams[1], sizeof before1), 0);
        TearDown();
    }
}

// Values are applied one by one while the command is read, and a later error does not roll them
// back. nst=6 therefore stays in both divisions, while the rates keep their default and the
// summary is left out.
TEST_F(LsetTest, EarlierParametersOfAFailedCommandStay) {
    SetDivisions({DNA, DNA});
    int rc = -1;
    const std::string out = Run("lset nst=6 rates=foo;", &rc);
    EXPECT_EQ(rc, ERROR);
    EXPECT_STREQ(modelParams[0].nst, "6");
    EXPECT_STREQ(modelParams[1].nst, "6");
    EXPECT_STREQ(modelParams[0].ratesModel, "Equal");
    EXPECT_EQ(out.find("Successfully"), std::string::npos);
}

TEST_F(LsetTest, WithoutAMatrixNothingIsSet) {
    SetDivisions({DNA});
    // Divisions and types exist, and just the matrix flag is taken away, so the refusal must come
    // from that flag.
    defMatrix = 0;
    int rc = -1;
    const std::string out = Run("lset nst=6;", &rc);
    EXPECT_EQ(rc, ERROR);
    EXPECT_EQ(out.rfind("   A matrix must be specified before the model can be defined\n", 0), 0u) << out;
    EXPECT_STREQ(modelParams[0].nst, "1");
}

TEST_F(LsetTest, NucmodelSetsTheStateCountAndResetsTheFrequencyPrior) {
    SetDivisions({DNA, PROTEIN, RNA});
    // Gives all three divisions a prior unlike the default, so that a reset can be told from a
    // value that was never changed. Entries 0 and 199 sample the fixed frequencies far apart, to
    // catch a reset that stops after the first few states.
    for (int d = 0; d < 3; d++) {
        ModelParams& m = modelParams[d];
        SetModelText(m.stateFreqPr, "Fixed");
        SetModelText(m.stateFreqsFixType, "User");
        m.stateFreqsFix[0] = 0.4;
        m.stateFreqsFix[199] = 0.1;
        m.stateFreqsDir[3] = 5.0;
    }
    EXPECT_EQ(RunOk("lset nucmodel=codon;"),
              "   Setting Nucmodel to Codon for partition 1\n   Setting Nucmodel to Codon for partition 3\n"
              "   Set state frequency prior to default\n"
              "   Successfully set likelihood model parameters to all\n   applicable data partitions \n");
    // Indices 0 and 2 are the DNA and RNA divisions. The codon model has 61 states under the
    // default code, and the old fixed frequencies no longer fit that count.
    for (int d : {0, 2}) {
        const ModelParams& m = modelParams[d];
        EXPECT_EQ(m.nStates, 61);
        EXPECT_STREQ(m.stateFreqPr, "Dirichlet");
        EXPECT_STREQ(m.stateFreqsFixType, "Equal");
        EXPECT_EQ(m.stateFreqsFix[0], 0.0);
        EXPECT_EQ(m.stateFreqsFix[199], 0.0);
        EXPECT_EQ(m.stateFreqsDir[3], 1.0);
    }
    // the protein division keeps its prior
    EXPECT_STREQ(modelParams[1].stateFreqPr, "Fixed");
    // A protein division takes no nucleotide model, so it keeps its 20 states.
    EXPECT_EQ(modelParams[1].nStates, 20);

    RunOk("lset nucmodel=doublet;");
    // A doublet state is a pair of bases, which gives 4 * 4 = 16. Going back to 4by4 must bring
    // the count down to the 4 single bases.
    EXPECT_EQ(modelParams[0].nStates, 16);
    RunOk("lset nucmodel=4by4;");
    EXPECT_EQ(modelParams[2].nStates, 4);
}

// With no division that can take the value, there is no prior to reset. The note must be missing,
// but the command still succeeds with its summary.
TEST_F(LsetTest, ProteinOnlyPartitionGetsNoFrequencyNote) {
    SetDivisions({PROTEIN, PROTEIN});
    EXPECT_EQ(RunOk("lset nucmodel=codon;"),
              "   Successfully set likelihood model parameters to all\n   applicable data partitions \n");
    EXPECT_STREQ(modelParams[0].nucModel, "4by4");
}

TEST_F(LsetTest, CodeRebuildsTheCodonTablesAndTheStateCount) {
    SetDivisions({DNA, DNA});
    // Gives the codon model to division 1 alone, so that the next command meets one division whose
    // state count depends on the code and one where it does not.
    RunOk("lset applyto=(1) nucmodel=codon;");
    RunOk("lset code=vertmt;");
    // Setting the code must refresh the state count itself, since nucmodel is not given again.
    EXPECT_EQ(modelParams[0].nStates, 60);
    EXPECT_EQ(modelParams[1].nStates, 4);  // still a 4by4 model
    // FillGeneticCode serves as the reference here, because its own tables are checked elsewhere.
    // What matters in this test is that lset carries them over into the division.
    int expected[NUM_CODONS];
    FillGeneticCode("Vertmt", expected);
    for (int i = 0; i < NUM_CODONS; i++) EXPECT_EQ(modelParams[0].codon[i], expected[i]) << i;
    // TGA (index 56) is tryptophan (18) under this code
    EXPECT_EQ(modelParams[1].codon[56], 18);

    RunOk("lset code=ciliates;");
    // Ciliates has 63 sense codons, as two of the three standard stops code for an amino acid.
    EXPECT_EQ(modelParams[0].nStates, 63);
    RunOk("lset code=universal;");
    EXPECT_EQ(modelParams[0].nStates, 61);
    // Index 56 was tryptophan under Vertmt and must be a stop again. Each change of code has to
    // start from the standard table and not from the one left by the code before.
    EXPECT_EQ(modelParams[0].codon[56], STOP_CODON);
}

}  // namespace
}  // namespace qvtest

// The run records of the divisions: model codes, category counts, eigen
// sizes, report flags and the division suffix of column names.
#include "support/capture.h"
#include "support/run_fixture.h"

namespace runtest {
namespace {

using qv::modelParams;
using qv::modelSettings;

// Fixture for the division records; its tests load a small matrix, change texts in modelParams
// directly or by command, and build up to Step::Params.
class ModelInfo : public RunTest {
protected:
    void Dna() { Load(DataBlock("datatype=dna", {"ACGTAC", "ACGTTT", "TTAAGG", "GCAGCA"})); }
    // EXPECT is used because a gtest ASSERT needs a function returning void, so a failed build
    // still hands back the record. The result is a reference to the global record, not a copy: the
    // next build changes what an earlier reference shows.
    const qv::ModelSettings& BuildInfo() {
        const Captured c = Build(Step::Params);
        EXPECT_EQ(c.status, qv::NO_ERROR) << c.out;
        return modelSettings[0];
    }
};

TEST_F(ModelInfo, NucleotideEigenSystems) {
    struct Case {
        const char* nst;
        const char* covarion;
        const char* rates;
        int nst_, numModelStates, cijkLength, nCijkParts, gammaCats;
    };
    // The expected eigen storage for n states is n * (n * n + 2): 72 for the 4 nucleotides and 528
    // for the 8 states of a covarion model.
    const int e4 = 4 * (16 + 2), e8 = 8 * (64 + 2);
    // Nst 1 and 2 need no eigen storage unless covarion is on. Gamma alone keeps one part, as the
    // Mixed row shows, while covarion with gamma needs one per category: 4 parts and 4 * 528 =
    // 2112 values.
    const Case cases[] = {
        {"1", "No", "Equal", 1, 4, 0, 1, 1},   {"2", "No", "Equal", 2, 4, 0, 1, 1},
        {"6", "No", "Equal", 6, 4, e4, 1, 1},  {"Mixed", "No", "Gamma", qv::NST_MIXED, 4, e4, 1, 4},
        {"2", "Yes", "Equal", 2, 8, e8, 1, 1}, {"2", "Yes", "Gamma", 2, 8, 4 * e8, 4, 4},
    };
    // The data are loaded once, so settings stay from case to case; each case therefore writes all
    // three texts, even those equal to a default.
    Dna();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nst << " " << k.covarion << " " << k.rates);
        qv::SetModelText(modelParams[0].nst, k.nst);
        qv::SetModelText(modelParams[0].covarionModel, k.covarion);
        qv::SetModelText(modelParams[0].ratesModel, k.rates);
        const qv::ModelSettings& m = BuildInfo();
        EXPECT_EQ(m.dataType, qv::DNA);
        EXPECT_EQ(m.nucModelId, qv::NUCMODEL_4BY4);
        EXPECT_EQ(m.nst, k.nst_);
        // Covarion doubles numModelStates to 8 but leaves numStates at 4.
        EXPECT_EQ(m.numStates, 4);
        EXPECT_EQ(m.numModelStates, k.numModelStates);
        EXPECT_EQ(m.cijkLength, k.cijkLength);
        EXPECT_EQ(m.nCijkParts, k.nCijkParts);
        EXPECT_EQ(m.numGammaCats, k.gammaCats);
        EXPECT_EQ(m.numTiCats, k.gammaCats);
        qv::FreeChainMemory();
    }
}

TEST_F(ModelInfo, CodonOmegaCategories) {
    struct Case {
        const char* omegaVar;
        int omegaCats;
    };
    // 61 is the number of sense codons in the standard genetic code; one part holds 61 * 3723 =
    // 227103 values, and M10 needs eight of them.
    const int e61 = 61 * (61 * 61 + 2);
    const Case cases[] = {{"Equal", 1}, {"Ny98", 3}, {"M3", 3}, {"M10", 8}};
    // The six columns of Dna() give two codons per row, none of them a stop codon.
    Dna();
    // Gamma is asked for on purpose, so that the single gamma category expected below comes from
    // the codon model and not from equal rates.
    ASSERT_EQ(Run("lset nucmodel=codon rates=gamma;").status, qv::NO_ERROR);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.omegaVar);
        qv::SetModelText(modelParams[0].omegaVar, k.omegaVar);
        const qv::ModelSettings& m = BuildInfo();
        EXPECT_EQ(m.nucModelId, qv::NUCMODEL_CODON);
        EXPECT_EQ(m.numModelStates, 61);
        EXPECT_EQ(m.numOmegaCats, k.omegaCats);
        EXPECT_EQ(m.numGammaCats, 1);  // codon models take no shape parameter
        EXPECT_EQ(m.nCijkParts, k.omegaCats);
        EXPECT_EQ(m.cijkLength, k.omegaCats * e61);
        EXPECT_EQ(m.nCharsPerSite, 3);
        qv::FreeChainMemory();
    }
}

TEST_F(ModelInfo, OtherDataTypes) {
    Load(DataBlock("datatype=protein", {"ARND", "ARNA", "CQEG", "HILK"}));
    qv::SetModelText(modelParams[0].covarionModel, "Yes");
    qv::SetModelText(modelParams[0].ratesModel, "Gamma");
    const qv::ModelSettings& p = BuildInfo();
    EXPECT_EQ(p.numModelStates, 40);
    // Covarion doubles the 20 amino acids to 40 states, and each of the 4 gamma categories has its
    // own part: 4 * 40 * 1602 = 256320.
    EXPECT_EQ(p.cijkLength, 4 * 40 * (1600 + 2));
    EXPECT_EQ(p.nCijkParts, 4);
    EXPECT_EQ(p.aaModelId, qv::AA_POISSON);
    qv::FreeChainMemory();

    Load(DataBlock("datatype=restriction", {"0101", "0110", "1001", "1100"}));
    const qv::ModelSettings& r = BuildInfo();
    EXPECT_EQ(r.numModelStates, 2);
    // Two states need no eigen storage, yet the part count stays 1, not 0.
    EXPECT_EQ(r.cijkLength, 0);
    EXPECT_EQ(r.nCijkParts, 1);
    qv::FreeChainMemory();

    // Standard: characters of 2, 3 and 4 states.
    Load(DataBlock("datatype=standard", {"000", "111", "022", "123"}));
    qv::SetModelText(modelParams[0].coding, "All");
    const qv::ModelSettings& s = BuildInfo();
    // With characters of different sizes there is no single state count, so numStates is 0 while
    // numModelStates holds the largest, 4.
    EXPECT_EQ(s.numStates, 0);
    EXPECT_EQ(s.numModelStates, 4);
    EXPECT_EQ(s.numBetaCats, 1);  // equal frequencies, whatever Nbetacat says
    EXPECT_EQ(s.nCijkParts, 0);
    EXPECT_EQ(s.cijkLength, 0);
    qv::FreeChainMemory();
    qv::SetModelText(modelParams[0].symdirihyperPr, "Exponential");
    // This is the same record as s, so everything expected of the first build has to be checked
    // before this call.
    const qv::ModelSettings& s2 = BuildInfo();
    EXPECT_EQ(s2.numBetaCats, 5);
    EXPECT_EQ(s2.nCijkParts, 2);
    // Only the 3-state and the 4-state character have an eigen part, 33 + 72 = 105 values; the
    // binary one adds nothing.
    EXPECT_EQ(s2.cijkLength, 3 * (9 + 2) + 4 * (16 + 2));
}

TEST_F(ModelInfo, ReportFlagsNeedWhatTheyReport) {
    // Ancestral states need a constrained node; site rates a shape
    // parameter. A division that cannot report says so in one line.
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        int constraints;
        int anc, rates, posSel;
        // Empty means that no line with the word "reported" may appear. A missing shape parameter
        // clears the site rates without a message, as the second case shows.
        std::string out;
    };
    const std::vector<Case> cases = {
        {"no constraint", {}, 0, 0, 0, 0, "   Division 1: no constrained node, so no ancestral states are reported\n"},
        {"one constraint, no shape", {}, 1, 1, 0, 0, ""},
        {"gamma", {"lset rates=gamma;"}, 1, 1, 1, 0, ""},
        {"covarion",
         {"lset rates=gamma covarion=yes;"},
         1,
         0,
         0,
         0,
         "   Division 1: ancestral states are not reported for the covarion model\n"
         "   Division 1: site rates are not reported for the covarion model\n"},
        {"codon (no gamma categories)",
         {"lset nucmodel=codon omegavar=ny98;"},
         1,
         0,
         0,
         1,
         "   Division 1: ancestral states are not reported for codon models\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dna();
        for (const std::string& command : c.commands) ASSERT_EQ(Run(command).status, qv::NO_ERROR) << command;
        qv::SetModelText(modelParams[0].inferAncStates, "Yes");
        qv::SetModelText(modelParams[0].inferSiteRates, "Yes");
        qv::SetModelText(modelParams[0].inferPosSel, "Yes");
        // The count is set by hand; no constraint is defined, so these cases depend on the number
        // alone.
        modelParams[0].numActiveConstraints = c.constraints;
        const Captured built = Build(Step::Params);
        ASSERT_EQ(built.status, qv::NO_ERROR) << built.out;
        const qv::ModelSettings& m = modelSettings[0];
        EXPECT_EQ(m.inferAncStates, c.anc);
        EXPECT_EQ(m.inferSiteRates, c.rates);
        EXPECT_EQ(m.inferPosSel, c.posSel);
        // With a single division the global flags must equal the flags of its record.
        EXPECT_EQ(qv::inferAncStates, c.anc);
        EXPECT_EQ(qv::inferSiteRates, c.rates);
        if (c.out.empty())
            EXPECT_EQ(built.out.find("reported"), std::string::npos) << built.out;
        else
            EXPECT_NE(built.out.find(c.out), std::string::npos) << built.out;
        qv::FreeChainMemory();
    }
}

TEST_F(ModelInfo, AnUnknownFixedAminoAcidModelFails) {
    Load(DataBlock("datatype=protein", {"ARND", "ARNA", "CQEG", "HILK"}));
    qv::SetModelText(modelParams[0].aaModel, "Unknown");
    const Captured c = Build(Step::Params);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   Uncertain amino acid model\n")) << c.out;
}

TEST_F(ModelInfo, TheResetClearsEveryRecord) {
    Dna();
    BuildInfo();
    qv::ModelSettings& m = modelSettings[0];
    const int numChars = m.numChars;
    EXPECT_NE(m.stateFreq, nullptr);
    // Each value written here differs from what the reset must leave, or the checks below would
    // pass without a reset. The resting value of upDateCijk is 1, so it is set to 0.
    m.upDateCijk[7] = 0;
    m.parsLength[3] = 5.0;
    m.usesParsimonyMove = 1;
    qv::state[0] = 1;
    // Index 149 lies far beyond the one division in use, which shows that unused records are
    // cleared as well.
    modelSettings[149].topology = m.topology;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::SetModelInfo(), qv::NO_ERROR);
    capture.Text();
    EXPECT_EQ(m.stateFreq, nullptr);
    EXPECT_EQ(m.topology, nullptr);
    EXPECT_EQ(modelSettings[149].topology, nullptr);
    EXPECT_EQ(m.upDateCijk[7], 1);
    EXPECT_EQ(m.parsLength[3], 0.0);
    EXPECT_EQ(m.usesParsimonyMove, 0);
    EXPECT_EQ(qv::state[0], 0);
    EXPECT_EQ(m.numChars, numChars);  // the compression fields stay
}

TEST(FillRelPartsString, SuffixNamesTheDivisions) {
    struct Case {
        int divisions;
        std::vector<int> relParts;
        const char* suffix;
        int result;
    };
    // Indices count from 0 and names from 1, so {1, 4} gives "{2,5}". A full list becomes "{all}",
    // but a lone division gets no suffix and result 0, although its list is full too.
    const Case cases[] = {
        {1, {0}, "", 0}, {5, {1, 4}, "{2,5}", 1}, {5, {0, 1, 2, 3, 4}, "{all}", 1}, {3, {2}, "{3}", 1}};
    qvtest::ScopedValue divisions(qv::numCurrentDivisions);
    for (const Case& k : cases) {
        qv::numCurrentDivisions = k.divisions;
        // relParts only points into this vector, which must outlive the call.
        std::vector<int> parts = k.relParts;
        qv::Param p{};
        p.relParts = parts.data();
        p.nRelParts = static_cast<int>(parts.size());
        // The old text must be replaced, not extended, even when the new suffix is empty.
        std::string suffix = "old";
        EXPECT_EQ(qv::FillRelPartsString(&p, suffix), k.result);
        EXPECT_EQ(suffix, k.suffix);
    }
    // 150 divisions: a long list is no problem.
    qv::numCurrentDivisions = 150;
    std::vector<int> parts;
    // One division is left out, because a list of all 150 would shrink to "{all}".
    for (int d = 0; d < 149; d++) parts.push_back(d);
    qv::Param p{};
    p.relParts = parts.data();
    p.nRelParts = 149;
    std::string suffix;
    qv::FillRelPartsString(&p, suffix);
    EXPECT_EQ(suffix.substr(0, 7), "{1,2,3,");
    EXPECT_EQ(suffix.substr(suffix.size() - 9), ",148,149}");
}

}  // namespace
}  // namespace runtest

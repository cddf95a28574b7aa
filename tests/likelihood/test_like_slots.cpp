// The function slots of the divisions: what four-state nucleotide divisions
// get, and the one line that stops the set-up for every division whose
// likelihood or report output the program does not provide yet.
#include "interpreter/state_codes.h"
#include "likelihood/like_run_support.h"
#include "likelihood/reports/report_printers.h"
#include "likelihood/slots/nuc4_slots.h"

#include <string>
#include <vector>

namespace {

using liketest::LikeRunTest;

// The six characters fit the pairs 1:2, 3:4 and 5:6 and the six-entry division vector {1, 1, 1, 1,
// 2, 2} used below.
const std::vector<std::string> kDna = {"ACGTAC", "ACGTTC", "CCGTAC", "ACGAAG"};  // no stop codon

// The overload of SetUp drives a run up to the slot step and returns only what SetLikeFunctions
// gave, so that tests compare its status and output without the messages of earlier steps.
class LikeSlots : public LikeRunTest {
protected:
    runtest::Captured SetUp(const std::string& format, const std::vector<std::string>& rows,
                            const std::vector<std::string>& commands, const std::vector<int>& divisions = {}) {
        // The data go in first, the divisions next and the commands last, because a command such
        // as lset applyto=(2) names a division that must exist by then.
        Load(runtest::DataBlock(format, rows));
        if (!divisions.empty()) SetDivisions(divisions);
        for (const std::string& c : commands) EXPECT_EQ(Run(c).status, qv::NO_ERROR) << c;
        const runtest::Captured built = Build(runtest::Step::Values);
        EXPECT_EQ(built.status, qv::NO_ERROR) << built.out;
        return RunStep(qv::SetLikeFunctions);
    }
    using LikeRunTest::SetUp;
};

TEST_F(LikeSlots, FourStateNucleotideDivisionsGetTheNuc4Functions) {
    for (const char* nst : {"1", "2"}) {
        const runtest::Captured r = SetUp("datatype=dna", kDna, {std::string("lset nst=") + nst + " rates=invgamma;"});
        ASSERT_EQ(r.status, qv::NO_ERROR) << r.out;
        EXPECT_EQ(r.out, "");
        const qv::ModelSettings& m = qv::modelSettings[0];
        EXPECT_EQ(m.CondLikeDown, qv::CondLikeDown_NUC4);
        EXPECT_EQ(m.CondLikeRoot, qv::CondLikeRoot_NUC4);
        EXPECT_EQ(m.CondLikeScaler, qv::CondLikeScaler_NUC4);
        EXPECT_EQ(m.Likelihood, qv::Likelihood_NUC4);
        // Of the slots checked here, only this one depends on nst: "1" expects the Felsenstein
        // function, "2" the HKY one.
        EXPECT_EQ(m.TiProbs, nst[0] == '1' ? qv::TiProbs_Fels : qv::TiProbs_Hky);
        EXPECT_EQ(m.CondLikeUp, qv::CondLikeUp_NUC4);
        EXPECT_EQ(m.StateCode, qv::StateCode_NUC4);
        EXPECT_EQ(m.PrintAncStates, qv::PrintAncStates_NUC4);
        EXPECT_EQ(m.PrintSiteRates, qv::PrintSiteRates_Gen);
        // The run is released inside the loop because the next value of nst loads its own matrix
        // and builds a new run.
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// An empty divisions vector leaves the default partition in place. Otherwise it holds one 1-based
// division number per character, and its last entry must be the division that is refused, since
// the test takes the index to inspect from there.
struct Refusal {
    const char* format;
    std::vector<std::string> rows;
    std::vector<std::string> commands;
    std::vector<int> divisions;
    std::string line;
};

// Each case stops the set-up with exactly this line, and the division keeps
// no slot.
TEST_F(LikeSlots, ModelsNotAvailableStopTheSetUpWithOneLine) {
    // In the Informative case the columns are 0011, 1101, 0122 and 2211. Character 3 also shows
    // three states but only its 2 occurs twice, so it is not informative, and the line names
    // character 4. That column holds just the symbols 2 and 1 yet counts 3 states, so the count is
    // not the number of distinct symbols. The two Variable cases use constant columns only, which
    // leaves no character.
    const std::vector<Refusal> cases = {
        {"datatype=dna",
         kDna,
         {"pairs 1:2, 3:4, 5:6;", "lset nucmodel=doublet rates=adgamma;"},
         {},
         "   Division 1: the autocorrelated gamma model is not available for doublets\n"},
        {"datatype=standard",
         {"0102", "0112", "1021", "1121"},
         {"lset coding=informative;"},
         {},
         "   Division 1: coding Informative is available for binary characters only (character 4 has 3 states)\n"},
        {"datatype=restriction",
         {"01", "01", "01", "01"},
         {"lset coding=variable;"},
         {},
         "   Division 1: no characters are left after those incompatible with coding Variable were excluded\n"},
        {"datatype=standard",
         {"0102", "0102", "0102", "0102"},
         {"lset coding=variable;"},
         {},
         "   Division 1: no characters are left after those incompatible with coding Variable were excluded\n"},
        {"datatype=standard",
         {"0102", "0112", "1021", "1121"},
         {"ctype dollo: 4;"},
         {},
         "   Division 1: character 4 is of type Dollo, which has no likelihood model\n"},
        {"datatype=dna",
         kDna,
         {"pairs 5:6;", "lset applyto=(2) nucmodel=doublet rates=adgamma;"},
         {1, 1, 1, 1, 2, 2},
         "   Division 2: the autocorrelated gamma model is not available for doublets\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        const runtest::Captured r = SetUp(c.format, c.rows, c.commands, c.divisions);
        EXPECT_EQ(r.status, qv::ERROR);
        EXPECT_EQ(r.out, c.line);
        // Division numbers are 1-based and modelSettings is 0-based: {1, 1, 1, 1, 2, 2} gives 2 -
        // 1 = 1, and no divisions give 0.
        const int last = c.divisions.empty() ? 0 : c.divisions.back() - 1;
        const qv::ModelSettings& m = qv::modelSettings[last];
        if (c.line.find("reporting") == std::string::npos) {
            EXPECT_EQ(m.Likelihood, nullptr);
            EXPECT_EQ(m.CondLikeDown, nullptr);
        }
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// Continuous characters have no likelihood slot at all; such a division
// must never reach the chain log likelihood.
TEST_F(LikeSlots, ContinuousDataStopTheSetUp) {
    Load(runtest::DataBlock("datatype=dna", kDna));
    // The type is overwritten between loading and building, so this test cannot use the fixture's
    // SetUp, which does both in one call.
    qv::modelParams[0].dataType = qv::CONTINUOUS;
    const runtest::Captured built = Build(runtest::Step::Values);
    ASSERT_EQ(built.status, qv::NO_ERROR) << built.out;
    const runtest::Captured r = RunStep(qv::SetLikeFunctions);
    EXPECT_EQ(r.status, qv::ERROR);
    EXPECT_EQ(r.out, "   Division 1: likelihoods of continuous data are not available yet\n");
}

TEST_F(LikeSlots, AnUnknownDataTypeIsAnError) {
    ASSERT_EQ(SetUp("datatype=dna", kDna, {}).status, qv::NO_ERROR);
    // Here the run is already complete and its derived settings are changed, not the model
    // parameters, so the second call of the step meets the type directly.
    qv::modelSettings[0].dataType = qv::MIXED;
    const runtest::Captured r = RunStep(qv::SetLikeFunctions);
    EXPECT_EQ(r.status, qv::ERROR);
    EXPECT_EQ(r.out, "   ERROR: Data should be one of these types!\n");
}

}  // namespace

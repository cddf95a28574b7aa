// The report command.
#include "model_fixture.h"

namespace qvtest {
namespace {

using namespace qv;

class ReportTest : public ModelTest {};

// With a single division the messages leave out the partition number. The text from RunOk is
// compared whole, so an extra line fails the test.
TEST_F(ReportTest, OneDivisionUsesTheShortFormsAndNoSummary) {
    SetDivisions({DNA});
    EXPECT_EQ(RunOk("report ancstates=yes;"), "   Reporting ancestral states (if applicable)\n");
    EXPECT_EQ(RunOk("report siterates=no possel=yes;"),
              "   Not reporting site rates\n   Reporting positive selection (if applicable)\n");
    EXPECT_EQ(RunOk("report tratio=dirichlet revmat=ratio;"),
              "   Setting transition/transversion rate ratio (tratio) format to Dirichlet\n"
              "   Setting reversible rate matrix (revmat) format to Ratio\n");
    // These values come from three separate commands, so each one must leave the earlier settings
    // alone.
    EXPECT_STREQ(modelParams[0].inferAncStates, "Yes");
    EXPECT_STREQ(modelParams[0].inferSiteRates, "No");
    EXPECT_STREQ(modelParams[0].inferPosSel, "Yes");
    EXPECT_STREQ(modelParams[0].tratioFormat, "Dirichlet");
    EXPECT_STREQ(modelParams[0].revmatFormat, "Ratio");
    // rate multipliers need two divisions: nothing changes, nothing is printed
    EXPECT_EQ(RunOk("report ratemult=dirichlet;"), "");
    EXPECT_STREQ(modelParams[0].ratemultFormat, "Scaled");
}

// Without applyto a setting goes to each division it suits, with one line for each. Here siterates
// suits all three data types, tratio only DNA.
TEST_F(ReportTest, SeveralDivisionsUseTheLongForms) {
    SetDivisions({DNA, PROTEIN, STANDARD});
    EXPECT_EQ(RunOk("report siterates=no;"),
              "   Not reporting site rates for partition 1\n   Not reporting site rates for partition 2\n"
              "   Not reporting site rates for partition 3\n");
    EXPECT_EQ(RunOk("report applyto=(2,3) ancstates=yes;"),
              "   Reporting ancestral states for partition 2 (if applicable)\n"
              "   Reporting ancestral states for partition 3 (if applicable)\n");
    // applyto counts from 1 and modelParams from 0, so (2,3) must leave record 0 untouched.
    EXPECT_STREQ(modelParams[0].inferAncStates, "No");
    // the formats of the nucleotide models pass over the other divisions
    EXPECT_EQ(RunOk("report tratio=dirichlet;"),
              "   Setting transition/transversion rate ratio (tratio) format to Dirichlet for partition 1\n");
    // Division 2 holds protein data, so nothing is changed or printed, yet the command still
    // succeeds.
    EXPECT_EQ(RunOk("report applyto=(2) revmat=ratio;"), "");
    EXPECT_STREQ(modelParams[1].revmatFormat, "Dirichlet");
    EXPECT_EQ(RunOk("report applyto=(1,3) ratemult=ratio;"),
              "   Setting rate multiplier (ratemult) format to Ratio for partition 1\n"
              "   Setting rate multiplier (ratemult) format to Ratio for partition 3\n");
    EXPECT_STREQ(modelParams[1].ratemultFormat, "Scaled");
    EXPECT_STREQ(modelParams[2].ratemultFormat, "Ratio");
}

TEST_F(ReportTest, ApplytoToTheSecondOfTwoDivisions) {
    SetDivisions({DNA, DNA});
    EXPECT_EQ(RunOk("report applyto=(2) tratio=dirichlet;"),
              "   Setting transition/transversion rate ratio (tratio) format to Dirichlet for partition 2\n");
    EXPECT_STREQ(modelParams[0].tratioFormat, "Ratio");
    EXPECT_STREQ(modelParams[1].tratioFormat, "Dirichlet");
    int rc = -1;
    // rfind at position 0 tests how the text begins, so more output may follow the message.
    EXPECT_EQ(Run("report applyto=(3) tratio=dirichlet;", &rc).rfind("   Partition delimiter is too large\n", 0), 0u);
    EXPECT_EQ(rc, ERROR);
}

// command holds the setting alone; the test adds "report " and the semicolon. message is the
// beginning of the expected output, not all of it.
struct RefusalCase {
    const char* command;
    const char* message;
};

TEST_F(ReportTest, RefusedValues) {
    const RefusalCase cases[] = {
        {"tratio=foo",
         "   No valid match for argument \"foo\"\n   Invalid transition/transversion rate ratio (tratio) format \n"},
        {"revmat=foo", "   No valid match for argument \"foo\"\n   Invalid reversible rate matrix (revmat) format \n"},
        {"ratemult=foo", "   No valid match for argument \"foo\"\n   Invalid rate multiplier (ratemult) format \n"},
        {"ancstates=maybe", "   No valid match for argument \"maybe\"\n   Invalid ancstates option\n"},
        {"siterates=maybe", "   No valid match for argument \"maybe\"\n   Invalid siterates option\n"},
        {"possel=maybe", "   No valid match for argument \"maybe\"\n   Invalid inferpossel option\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SetDivisions({DNA, DNA});
        // Copied after SetDivisions and before the command, so a difference can only come from the
        // refused setting.
        const ModelParams before = modelParams[0];
        int rc = -1;
        const std::string out = Run(std::string("report ") + c.command + ";", &rc);
        EXPECT_EQ(rc, ERROR);
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        // Comparing raw bytes also catches a change in a field that no case names. Only the first
        // division is compared.
        EXPECT_EQ(std::memcmp(&before, &modelParams[0], sizeof before), 0);
        // Ends the case by hand before SetDivisions runs again. The framework calls TearDown once
        // more after the test body, so it has to bear two calls in a row.
        TearDown();
    }
}

// SetDivisions is not called, so the command finds no matrix to work on.
TEST_F(ReportTest, WithoutAMatrix) {
    int rc = -1;
    const std::string out = Run("report ancstates=yes;", &rc);
    EXPECT_EQ(rc, ERROR);
    EXPECT_EQ(out.rfind("   A matrix must be specified before the report settings can be altered\n", 0), 0u) << out;
}

}  // namespace
}  // namespace qvtest

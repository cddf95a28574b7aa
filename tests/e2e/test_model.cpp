// The model commands through the program: showmodel on real and small
// NEXUS files, lset, report, link and unlink across divisions.
#include "e2e/harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

// Runs the program on small data and command files and compares its printed text line by line. The
// summary cases pair a data block and commands with the blocks of output expected; one
// parameterised test writes both files, runs them in that order and looks for each block. The
// expected text is put together from shared pieces, so a change in wording is made once for
// several cases. The remaining tests use the same run and search helpers directly for linking, bad
// division numbers, a missing matrix, a repeated matrix and typed input.
const char* const kShowmodel = "begin quorvel;\nshowmodel;\nend;\n";

// Expects the lines, in order and without gaps, starting at the first line
// equal to expected[0].
void ExpectBlock(const RunResult& r, const std::vector<std::string>& expected) {
    // An ASSERT leaves only this function, not the calling test, so a caller goes on to its next
    // block after a failure here. This one guards the read of expected[0].
    ASSERT_FALSE(expected.empty());
    // Takes the first matching line of the whole output, so a block needs an opening line that
    // does not already appear earlier in the run.
    const int start = r.findLine(expected[0]);
    ASSERT_GE(start, 0) << "missing: " << expected[0] << "\n" << r.out;
    const std::vector<std::string> lines = r.lines();
    for (std::size_t i = 0; i < expected.size(); i++) {
        // The sum is unsigned, which is sound only because start was checked to be non-negative
        // above. Stopping here keeps the next line from reading past the end of the output.
        ASSERT_LT(start + i, lines.size()) << "output ends before: " << expected[i];
        // A mismatch does not stop the loop, so one run shows every differing line of the block.
        EXPECT_EQ(lines[start + i], expected[i]) << "line " << i;
    }
}

// A data block of the four taxa A, B, C and D; rows holds one string of
// characters per taxon.
std::string FourTaxa(const std::string& format, const std::vector<std::string>& rows) {
    // The rows are indexed without a check: a case must supply at least four strings, and further
    // ones would be ignored.
    return qvtest::DataBlock(format, {{"A", rows[0]}, {"B", rows[1]}, {"C", rows[2]}, {"D", rows[3]}});
}

// The three lines of the parameter list shared by every default model.
std::vector<std::string> TopologyAndBrlens(int first) {
    // The caller gives the number of the topology and the branch lengths take the next one: first
    // = 2 yields entries 2 and 3, as in the one-division table.
    return {"         " + std::to_string(first) + " --  Parameter  = Topology",
            "               Prior      = All topologies equally probable a priori",
            "         " + std::to_string(first + 1) + " --  Parameter  = Brlens",
            "               Prior      = Branch lengths are Unconstrained:Exponential(10.0)"};
}

// Works on its own copy of the first list, so the shared constants can be passed in and stay
// unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Ends with the opening line of entry 1 and no prior, because the prior depends on the data type;
// OneDivision must add that line directly after it.
const std::vector<std::string> kOneDivisionTable = {
    "      Active parameters: ",
    "",
    "         Parameters",
    "         ------------------",
    "         Statefreq        1",
    "         Topology         2",
    "         Brlens           3",
    "         ------------------",
    "",
    "         1 --  Parameter  = Statefreq",
};

// The settings of a division of each data type under the default model,
// alike alone and in a partition.
const std::vector<std::string> kDnaSettings = {
    "            Datatype  = DNA",
    "            Nucmodel  = 4by4",
    "            Nst       = 1",
    "            Covarion  = No",
    "            # States  = 4",
    "                        State frequencies have a Dirichlet prior",
    "                        (1.00,1.00,1.00,1.00)",
    "            Rates     = Equal",
};
// The frequencies are fixed here, so the matching prior text in the parameter list is "Fixed
// (equal frequencies)", not "Dirichlet". The two have to be changed together.
const std::vector<std::string> kProteinSettings = {
    "            Datatype  = Protein",
    "            Aamodel   = Poisson",
    "            Covarion  = No",
    "            # States  = 20",
    "                        State frequencies are fixed to be equal",
    "            Rates     = Equal",
};
// The settings use the same words for fixed frequencies as the protein ones, yet the parameter
// list words the prior differently: "State frequencies are equal".
const std::vector<std::string> kStandardSettings = {
    "            Datatype  = Standard",
    "            Coding    = Variable",
    "            # States  = Variable, up to 10",
    "                        State frequencies are fixed to be equal",
    "            Rates     = Equal",
};
// With two states the Dirichlet prior fits on one line, where the DNA settings need a second line
// for the four values.
const std::vector<std::string> kRestrictionSettings = {
    "            Datatype  = Restriction",
    "            Coding    = Noabsencesites",
    "            # States  = 2",
    "                        State frequencies have a Dirichlet (1.00,1.00) prior",
    "            Rates     = Equal",
};

// The summary of a model of one division: its settings, then the parameter
// table and list, the state frequencies with the prior given.
std::vector<std::string> OneDivision(std::vector<std::string> settings, const std::string& statefreqPrior) {
    // The blank line between the settings and the parameter table belongs to the compared text,
    // since blocks allow no gaps.
    settings.push_back("");
    return Join(Join(settings, kOneDivisionTable),
                Join({"               Prior      = " + statefreqPrior}, TopologyAndBrlens(2)));
}

// The settings of the divisions of a partition, as showmodel prints them.
std::vector<std::string> PartitionSettings(const std::vector<std::vector<std::string>>& divisions) {
    // Only partitioned models get the numbered "Settings for partition" headings; a single
    // division prints its settings straight under the main heading.
    std::vector<std::string> lines = {"      Model settings:", ""};
    for (std::size_t d = 0; d < divisions.size(); d++) {
        // Divisions are numbered from 1 in the output, so index 0 becomes partition 1.
        lines.push_back("         Settings for partition " + std::to_string(d + 1) + " --");
        lines.insert(lines.end(), divisions[d].begin(), divisions[d].end());
        lines.push_back("");
    }
    return lines;
}

std::string Example(const char* name) { return qvtest::ReadFile(std::string(QV_EXAMPLES_DIR) + "/" + name); }

// Two DNA divisions, each of its own data type segment.
std::string TwoDnaDivisions() {
    // The two segments alone make divisions 1 and 2, with no partition command needed. The tests
    // of bad numbers rely on there being exactly two.
    return FourTaxa("datatype=mixed(dna:1-4,dna:5-8)", {"ACGTACGT", "ACGAACGA", "ACCAACCA", "ACCAAGGA"});
}

// A data file and a command file run one after the other; the run prints
// each block in order and without gaps.
struct SummaryCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::string data;
    std::string commands;
    // Each block is searched for from the top of the output, independently of the one before it.
    std::vector<std::vector<std::string>> blocks;
    std::string followedBy = {};  // when set: the line right after the last line of the last block
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SummaryCase. Without it a failure would dump the raw bytes of the case.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// Parameter numbers run down the table, one per distinct parameter. With mixed data the four state
// frequencies take 1 to 4 without any unlink, and the shared topology and branch lengths take 5
// and 6. In the partitioned DNA case nst=6 and rates=gamma apply to division 2 only, so Revmat (1)
// and Shape (4) show a dot for division 1, while unlinking gives Statefreq 2 and 3.
std::vector<SummaryCase> SummaryCases() {
    return {
        {"DefaultDna",
         Example("lungfish.nex"),
         kShowmodel,
         {OneDivision(Join({"      Model settings:", ""}, kDnaSettings), "Dirichlet")},
         // the next line leaves the block: nothing else is printed
         "   Exiting Quorvel block"},
        {"Protein", Example("stewart.nex"), kShowmodel, {OneDivision(kProteinSettings, "Fixed (equal frequencies)")}},
        {"Restriction",
         FourTaxa("datatype=restriction", {"010101", "011101", "001101", "101100"}),
         kShowmodel,
         {OneDivision(kRestrictionSettings, "Dirichlet")}},
        {"Standard",
         FourTaxa("datatype=standard", {"010121", "011101", "001121", "101100"}),
         kShowmodel,
         {OneDivision(kStandardSettings, "State frequencies are equal")}},
        {"MixedData",
         FourTaxa("datatype=mixed(dna:1-4,protein:5-8,standard:9-10,restriction:11-12)",
                  {"ACGTARND0101", "ACGAARNE0111", "ACCAARQE0011", "ACCAGRQE1011"}),
         kShowmodel,
         {Join(PartitionSettings({kDnaSettings, kProteinSettings, kStandardSettings, kRestrictionSettings}),
               {"      Active parameters: ",
                "",
                "                          Partition(s)",
                "         Parameters       1  2  3  4",
                "         ---------------------------",
                "         Statefreq        1  2  3  4",
                "         Topology         5  5  5  5",
                "         Brlens           6  6  6  6",
                "         ---------------------------",
                "",
                "         All parameters can be linked or unlinked across partitions",
                "",
                "         1 --  Parameter  = Statefreq",
                "               Prior      = Dirichlet",
                "               Partition  = 1",
                "         2 --  Parameter  = Statefreq",
                "               Prior      = Fixed (equal frequencies)",
                "               Partition  = 2",
                "         3 --  Parameter  = Statefreq",
                "               Prior      = State frequencies are equal",
                "               Partition  = 3",
                "         4 --  Parameter  = Statefreq",
                "               Prior      = Dirichlet",
                "               Partition  = 4",
                "         5 --  Parameter  = Topology",
                "               Prior      = All topologies equally probable a priori",
                "               Partitions = 1, 2, 3, and 4",
                "         6 --  Parameter  = Brlens",
                "               Prior      = Branch lengths are Unconstrained:Exponential(10.0)",
                "               Partitions = 1, 2, 3, and 4",
                "   Exiting Quorvel block"})}},
        {"PartitionedDnaWithLinksAndReports",
         TwoDnaDivisions(),
         "begin quorvel;\n"
         "lset applyto=(2) nst=6 rates=gamma;\n"
         "unlink statefreq=(all);\n"
         "report applyto=(1) ancstates=yes;\n"
         "showmodel;\n"
         "end;\n",
         {{"      Setting Nst to 6 for partition 2", "      Setting Rates to Gamma for partition 2",
           "      Successfully set likelihood model parameters to", "      partition 2 (if applicable)",
           "      Unlinking", "      Reporting ancestral states for partition 1 (if applicable)",
           "      Model settings:"},
          {"         Settings for partition 2 --",
           "            Datatype  = DNA",
           "            Nucmodel  = 4by4",
           "            Nst       = 6",
           "                        Substitution rates, expressed as proportions",
           "                        of the rate sum, have a Dirichlet prior",
           "                        (1.00,1.00,1.00,1.00,1.00,1.00)",
           "            Covarion  = No",
           "            # States  = 4",
           "                        State frequencies have a Dirichlet prior",
           "                        (1.00,1.00,1.00,1.00)",
           "            Rates     = Gamma",
           "                        Gamma shape parameter is uniformly dist-",
           "                        ributed on the interval (0.00,200.00).",
           "                        Gamma distribution is approximated using 4 categories.",
           "",
           "      Active parameters: ",
           "",
           "                          Partition(s)",
           "         Parameters       1  2",
           "         ---------------------",
           "         Revmat           .  1",
           "         Statefreq        2  3",
           "         Shape            .  4",
           "         Topology         5  5",
           "         Brlens           6  6",
           "         ---------------------",
           "",
           "         All parameters can be linked or unlinked across partitions",
           "",
           "         1 --  Parameter  = Revmat",
           "               Prior      = Dirichlet(1.00,1.00,1.00,1.00,1.00,1.00)",
           "               Partition  = 2",
           "         2 --  Parameter  = Statefreq",
           "               Prior      = Dirichlet",
           "               Partition  = 1",
           "         3 --  Parameter  = Statefreq",
           "               Prior      = Dirichlet",
           "               Partition  = 2",
           "         4 --  Parameter  = Shape",
           "               Prior      = Uniform(0.00,200.00)",
           "               Partition  = 2",
           "         5 --  Parameter  = Topology",
           "               Prior      = All topologies equally probable a priori",
           "               Partitions = 1 and 2"}}},
    };
}

// Holds no state of its own; it only carries the case to the test, which creates its own directory
// and files.
class ModelSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(ModelSummary, PrintsTheSettingsAndParameters) {
    const SummaryCase& c = GetParam();
    TempDir dir;
    dir.write("d.nex", c.data);
    dir.write("cmds.nex", c.commands);
    // The data file comes first so that the matrix is already there when the commands run.
    auto r = RunQv(dir, {"d.nex", "cmds.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    for (const std::vector<std::string>& block : c.blocks) ExpectBlock(r, block);
    if (!c.followedBy.empty()) {
        // Compares positions: if the last line of the last block is at index 40, this text must be
        // at 41. That last line should occur only once in the output, as the search returns its
        // first occurrence.
        EXPECT_EQ(r.findLine(c.followedBy), r.findLine(c.blocks.back().back()) + 1);
    }
}

// The function at the end replaces the default numeric suffix, giving names such as
// Showmodel/ModelSummary.PrintsTheSettingsAndParameters/DefaultDna, which can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Showmodel, ModelSummary, ::testing::ValuesIn(SummaryCases()),
                         [](const ::testing::TestParamInfo<SummaryCase>& test) {
                             return std::string(test.param.name);
                         });

// Unlinking the topology splits the branch lengths too, though no command names them: Statefreq
// keeps 1, Topology becomes 2 and 3, Brlens 4 and 5. Linking again brings back 2 2 and 3 3.
TEST(ModelCommands, LinkingBackSharesAgain) {
    TempDir dir;
    dir.write("d.nex", TwoDnaDivisions());
    dir.write("cmds.nex",
              "begin quorvel;\n"
              "unlink topology=(all);\n"
              "showmodel;\n"
              "link topology=(1-2);\n"
              "showmodel;\n"
              "end;\n");
    auto r = RunQv(dir, {"d.nex", "cmds.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const int first = r.findLine("         Topology         2  3");
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(r.findLine("         Brlens           4  5"), first + 1);
    EXPECT_GT(r.findLine("      Linking", first), first);
    // Searching from the first table onwards makes sure the shared numbers come from the second
    // showmodel.
    const int second = r.findLine("         Topology         2  2", first);
    ASSERT_GT(second, first) << r.out;
    EXPECT_EQ(r.findLine("         Brlens           3  3", first), second + 1);
}

// A faulty command with the two lines it must produce: the message, and the parameter name as the
// error line spells it, capitalised unlike in the command.
struct BadCommand {
    const char* command;
    const char* message;
    const char* parameter;
};

TEST(ModelCommands, BadDivisionNumbersStopTheFile) {
    // With two divisions, 3 and 5 are too large and 0 is too small. The eleven-digit number
    // exceeds a 32-bit int and must still be reported as too large. In (1,5) the valid first
    // number does not excuse the second. The shape cases show that numbers are checked even though
    // the default model has equal rates.
    const BadCommand cases[] = {
        {"lset applyto=(3) nst=6;", "      Partition delimiter is too large", "Applyto"},
        {"lset applyto=(0) nst=6;", "      Partition delimiter is too small", "Applyto"},
        {"report applyto=(99999999999) ancstates=yes;", "      Partition delimiter is too large", "Applyto"},
        {"link shape=(1,5);", "      Partition delimiter is too large", "Shape"},
        {"unlink shape=(0);", "      Partition delimiter is too small", "Shape"},
        {"lset applyto=(one) nst=6;", "      Do not understand delimiter \"one\"", "Applyto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        dir.write("d.nex", TwoDnaDivisions());
        // The showmodel after the bad command is a probe: its heading would appear if the file
        // were read further.
        dir.write("cmds.nex", std::string("begin quorvel;\n") + c.command + "\nshowmodel;\nend;\n");
        auto r = RunQv(dir, {"d.nex", "cmds.nex"});
        EXPECT_EQ(r.exitStatus, 1);
        const int at = r.findLine(c.message);
        // Ends the whole test, so the cases after a missing message are not run; the trace names
        // the command that failed.
        ASSERT_GE(at, 0) << r.out;
        EXPECT_EQ(r.findLine(std::string("      Error when setting parameter \"") + c.parameter + "\" (2)"), at + 1);
        // A negative index means the line is absent.
        EXPECT_LT(r.findLine("      Model settings:"), 0);
    }
}

// The command file is the only input, so no data block has been read when showmodel runs.
TEST(ModelCommands, ShowmodelNeedsAMatrix) {
    TempDir dir;
    dir.write("show.nex", kShowmodel);
    auto r = RunQv(dir, {"show.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("      A matrix must be specified before the model can be defined")) << r.out;
    EXPECT_TRUE(r.hasLine("      Error in command \"Showmodel\"")) << r.out;
}

// Both files hold the same matrix, so the return to the defaults comes from reading a matrix
// again, not from different data.
TEST(ModelCommands, ANewMatrixResetsTheModel) {
    TempDir dir;
    const std::string data = FourTaxa("datatype=dna", {"ACGT", "ACGA", "ACCA", "ACCA"});
    dir.write("first.nex", data + "begin quorvel;\nlset nst=2 rates=gamma;\nunlink shape=(all);\nend;\n");
    dir.write("second.nex", data + kShowmodel);
    auto r = RunQv(dir, {"first.nex", "second.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // These three lines prove that the first file did change the model; without them the defaults
    // below could pass trivially.
    EXPECT_TRUE(r.hasLine("      Setting Nst to 2"));
    EXPECT_TRUE(r.hasLine("      Setting Rates to Gamma"));
    EXPECT_TRUE(r.hasLine("      Successfully set likelihood model parameters"));
    EXPECT_TRUE(r.hasLine("            Nst       = 1"));
    EXPECT_TRUE(r.hasLine("            Rates     = Equal"));
    // Number 1 shows that nothing is listed ahead of the state frequencies, as Revmat is when
    // nst=6.
    EXPECT_TRUE(r.hasLine("         Statefreq        1"));
}

TEST(ModelCommands, AtThePrompt) {
    TempDir dir;
    dir.write("d.nex", TwoDnaDivisions());
    // The last argument is what gets typed at the prompt, ending with quit. Messages are indented
    // by three spaces less here than when commands come from a file block, so the expected lines
    // differ from those above.
    auto r = RunQv(dir, {"-i", "d.nex"},
                   "lset nucmodel=codon code=metmt\nlset aamodel=wag\nreport ratemult=dirichlet\nshowmodel\nquit\n");
    // Without applyto the settings go to both divisions. The trailing space in the last line is
    // part of the output and must be kept, because lines are compared exactly.
    ExpectBlock(r, {"   Setting Nucmodel to Codon for partition 1", "   Setting Nucmodel to Codon for partition 2",
                    "   Set state frequency prior to default", "   Setting Code to Metmt for partition 1",
                    "   Setting Code to Metmt for partition 2",
                    "   Successfully set likelihood model parameters to all", "   applicable data partitions "});
    // The old argument only brings up this notice; the commands typed after it still run, as the
    // next checks show.
    ExpectBlock(r, {"   Aamodel argument for lset deprecated.", "   Use 'prset aamodelpr=fixed(<aamodel>)' instead."});
    ExpectBlock(r, {"   Setting rate multiplier (ratemult) format to Dirichlet for partition 1",
                    "   Setting rate multiplier (ratemult) format to Dirichlet for partition 2"});
    // Under the codon model the states are codons, 62 of the 64 with this code, in place of the
    // four nucleotides. Ending on the heading of partition 2 ties these lines to partition 1.
    ExpectBlock(
        r, {"         Omegavar  = Equal", "         # States  = 62",
            "                     State frequencies have a Dirichlet prior", "", "      Settings for partition 2 --"});
    ExpectBlock(r, {"      Omega            1  1", "      Statefreq        2  2"});
}

}  // namespace

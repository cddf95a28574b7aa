// The mcmc and mcmcp commands through the program: the printed set-up of a
// run on real alignments, the checks of codon models, coding-bias dummies,
// refused settings, and the release of a run that cannot be completed yet.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

// Carries the three-space indent of commands typed at the prompt. Inside a command block lines are
// indented by three more, so the tests that run a block spell out their own text.
const char* const kMcmcError = "   Error in command \"Mcmc\"";

// Texts of the failures of the step that builds the trees of a run.
const char* const kTreeFailures[] = {"Building the trees of a run",
                                     "MCMC trees",
                                     "starting tree",
                                     "Something wrong with constraints",
                                     "Problem allocating space for",
                                     "Error getting taxon names",
                                     "Problem allocating tempNums"};

// Expects the lines in this order (others may come between them).
void ExpectInOrder(const RunResult& r, const std::vector<std::string>& expected) {
    // The line index where the next search starts. It moves one past each match, so a text listed
    // twice needs two separate output lines, as with the two Mcmc errors of the stop codon test.
    int at = 0;
    for (const std::string& line : expected) {
        const int found = r.findLine(line, at);
        // Must be fatal: a result of -1 carried on would set the start back to 0, and later texts
        // could then match out of order. It leaves only this helper, so the calling test still
        // goes on to its other checks.
        ASSERT_GE(found, 0) << "missing (in order): " << line << "\n" << r.out;
        at = found + 1;
    }
}

// Compares whole lines, indent included: the same message printed inside a command block is not
// counted for a text with the prompt's indent.
int CountLines(const RunResult& r, const std::string& line) {
    int n = 0;
    for (const std::string& l : r.lines())
        if (l == line) n++;
    return n;
}

// The trees of every run were built: none of the failures of that step
// shows; the run then either ran to its end or stopped at a later step
// (a model whose likelihood is not built) with the error of mcmc.
void ExpectTreesBuilt(const RunResult& r, const std::string& error = kMcmcError) {
    for (const char* text : kTreeFailures) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    // Either ending is accepted, so a test that calls this does not by itself show that the run
    // completed. The caller passes the error with the indent its lines have.
    EXPECT_TRUE(r.hasLine(error) || r.out.find("Analysis completed in") != std::string::npos) << r.out;
}

// The directory lives only for this call, so a test gets the screen output and exit status but
// cannot read the sample files. A test that needs its own input files makes its own TempDir.
RunResult RunExample(const char* example, const std::string& typed) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + example, example);
    return RunQv(dir, {"-i", example}, typed);
}

// The seeds are set once by mcmcp and serve both runs. Each "no" answers the extension question of
// the mcmc before it; without it the next command would be read as the answer.
TEST(McmcSetup, LungfishIsCompressedAndTheRunReleasedTwice) {
    const RunResult r =
        RunExample("lungfish.nex",
                   "mcmcp seed=31 swapseed=9 nruns=1 ngen=10 samplefreq=10 printfreq=10\nmcmc\nno\nmcmc\nno\nquit\n");
    EXPECT_EQ(r.exitStatus, 0);
    ExpectInOrder(r, {"   Setting chain seed to 31", "   Setting swapseed to 9", "   Setting number of runs to 1",
                      "   Successfully set chain parameters", "   Running Markov chain"});
    const std::regex stamp("   MCMC stamp = [0-9]{10}");
    int stamps = 0;
    for (const std::string& l : r.lines())
        if (std::regex_match(l, stamp)) stamps++;
    EXPECT_EQ(stamps, 2);
    const std::vector<std::string> run = {"   Seed = 31",
                                          "   Swapseed = 9",
                                          "   Number of taxa = 17",
                                          "   Number of characters = 1998",
                                          "   Compressing data matrix for division 1",
                                          "   Division 1 has 1152 unique site patterns"};
    // This search starts again at the top of the output, so its order is checked independently of
    // the list above. One run is enough to satisfy it; the counts of two show that both runs got
    // this far.
    ExpectInOrder(r, run);
    EXPECT_NE(r.out.find("   Analysis completed in"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kMcmcError), std::string::npos) << r.out;
    EXPECT_EQ(CountLines(r, "   Division 1 has 1152 unique site patterns"), 2);
    // The second run starts from free blocks; nothing is left at quit.
    EXPECT_EQ(r.out.find("not free"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
}

TEST(McmcSetup, ABatchRunStopsAfterTheTrees) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/stewart.nex", "stewart.nex");
    dir.write("run.nex", "begin quorvel;\n  mcmc nruns=1 ngen=10 samplefreq=10 printfreq=10;\nend;\n");
    // The alignment comes first because mcmc in the second file needs a matrix already defined.
    const RunResult r = RunQv(dir, {"stewart.nex", "run.nex"});
    ExpectInOrder(r, {"      Setting number of runs to 1", "      Running Markov chain", "      Number of taxa = 6",
                      "      Number of characters = 130", "      Division 1 has 98 unique site patterns"});
    ExpectTreesBuilt(r, "      Error in command \"Mcmc\"");
    // The expected status follows the outcome: 1 when the block's mcmc reported its error, 0 when
    // the run went to its end.
    EXPECT_EQ(r.exitStatus, r.hasLine("      Error in command \"Mcmc\"") ? 1 : 0);
}

TEST(McmcSetup, ExcludedCharactersAndDeletedTaxaAreNotCounted) {
    const RunResult r =
        RunExample("lungfish.nex", "exclude 1-998\ndelete 1-2\nmcmc ngen=10 samplefreq=10 printfreq=10\nno\nquit\n");
    // 17 taxa less 2 deleted leave 15, and 1998 characters less 998 excluded leave 1000.
    ExpectInOrder(r, {"   Number of taxa = 15", "   Number of characters = 1000"});
    EXPECT_NE(r.out.find("   Analysis completed in"), std::string::npos) << r.out;
}

TEST(McmcSetup, CodingDnaUnderTheCodonModel) {
    const RunResult r =
        RunExample("abglobin.nex", "lset nucmodel=codon\nmcmc nruns=1 ngen=10 samplefreq=10 printfreq=10\nno\nquit\n");
    // The character count stays in nucleotides under the codon model: 855 is 285 whole triplets.
    ExpectInOrder(r, {"   Codon/Doublet models successfully checked", "   Number of taxa = 5",
                      "   Number of characters = 855", "   Division 1 has 223 unique site patterns"});
    ExpectTreesBuilt(r);
}

TEST(McmcSetup, StopCodonsAreReportedAndRefused) {
    TempDir dir;
    dir.write("stop.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=6;\nformat datatype=dna;\nmatrix\n"
              "a ATGAAA\nb ATGTAA\nc ATGTGA\nd ATGAAG\n;\nend;\n");
    // The refused mcmc does not end the interactive session, so the same matrix is tried again
    // under the second code.
    const RunResult r = RunQv(dir, {"-i", "stop.nex"}, "lset nucmodel=codon\nmcmc\nlset code=vertmt\nmcmc\nquit\n");
    ExpectInOrder(r, {"   Stop codon: taxon b, sites 4 to 6 (TAA, Universal code)",
                      "   Stop codon: taxon c, sites 4 to 6 (TGA, Universal code)",
                      "   At least one stop codon was found. Stop codons are not",
                      "   allowed under the codon models.  ", "   Error in command \"Mcmc\"",
                      // TGA codes for tryptophan in the vertebrate mitochondrial code; TAA is a stop.
                      "   Stop codon: taxon b, sites 4 to 6 (TAA, Vertmt code)", "   Error in command \"Mcmc\""});
    // The name of the code in the text matters: the same codon is rightly reported for taxon c in
    // the first attempt, under the Universal code.
    EXPECT_FALSE(r.hasLine("   Stop codon: taxon c, sites 4 to 6 (TGA, Vertmt code)"));
    // The refusal comes before the set-up prints its counts.
    EXPECT_FALSE(r.hasLine("   Number of taxa = 4"));
}

TEST(McmcSetup, CodingBiasDummiesOfAStandardDivision) {
    TempDir dir;
    dir.write("mixed.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=6;\nformat datatype=mixed(dna:1-3,standard:4-6);\n"
              "matrix\na ACG010\nb ACG011\nc TTT002\nd GGG002\n;\nend;\n");
    const RunResult r = RunQv(dir, {"-i", "mixed.nex"},
                              "mcmc ngen=20 samplefreq=10 printfreq=10 diagnfreq=10 nruns=1 nchains=1\nno\nquit\n");
    // The standard columns read down the taxa are 0000, 1100 and 0122: three patterns, of which
    // the constant 0000 is the one character excluded. The pattern count is printed before the
    // exclusion, so it still includes it.
    ExpectInOrder(r, {"   Compressing data matrix for division 1", "   Division 1 has 3 unique site patterns",
                      "   Compressing data matrix for division 2", "   Division 2 has 3 unique site patterns",
                      "   Adding dummy characters (unobserved site patterns) for division 2",
                      "   WARNING: There is one character incompatible with the specified",
                      "            coding bias. This character will be excluded.", "   Initial log likelihoods:"});
    ExpectTreesBuilt(r);
    EXPECT_FALSE(r.hasLine("   Adding dummy characters (unobserved site patterns) for division 1"));
}

// The coding-bias warning counts the characters it excludes, not their
// patterns: the ten constant characters of the fixture fall into four
// patterns. Excluding them by hand gives the run the same log likelihood.
TEST(McmcSetup, CodingBiasWarningCountsTheExcludedCharacters) {
    TempDir dir;
    dir.copyIn(QV_E2E_DATA_DIR "/constant_binary.nex", "constant_binary.nex");
    // Both runs use the same fixed seeds, so their starting states can be compared. The
    // likelihoods checked are the initial ones, so one generation is enough.
    const char* const run = " mcmc ngen=1 nruns=1 nchains=1 seed=1 swapseed=1;\n";
    dir.write("c.nex", std::string("#NEXUS\nbegin quorvel;\n execute constant_binary.nex;\n lset coding=variable;\n") +
                           run + " exclude 1-10;\n" + run + "end;\n");
    const RunResult r = RunQv(dir, {"c.nex"});
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    // Excluding characters 1-10 removes their four patterns, 18 - 4 = 14, while the likelihood
    // stays equal to the last printed digit.
    ExpectInOrder(r, {"      Division 1 has 18 unique site patterns",
                      "      WARNING: There are 10 characters incompatible with the specified",
                      "               coding bias. These characters will be excluded.",
                      "      Initial log likelihoods:", "         Chain 1 -- -95.697841",
                      "      Division 1 has 14 unique site patterns",
                      "      Initial log likelihoods:", "         Chain 1 -- -95.697841"});
    // Once only: after the exclusion by hand the second run has nothing left to warn about.
    EXPECT_EQ(CountLines(r, "               coding bias. These characters will be excluded."), 1) << r.out;
}

TEST(McmcSetup, RefusedSettingsKeepTheirValues) {
    // The single settings are each just outside their range, such as 257 chains for 256. The
    // temperature list is accepted by mcmcp and refused only when mcmc starts; nruns=1 there keeps
    // the total at 100 chains or fewer, so that check is reached.
    const RunResult r = RunExample("stewart.nex",
                                   "mcmcp seed=0\nmcmcp swapseed=2147483647\nmcmcp nchains=257\nmcmcp nruns=121\n"
                                   "mcmc nruns=4 nchains=100\nmcmcp temp=(0.9)\nmcmc nruns=1\nquit\n");
    // Errors in typed commands do not change the exit status of an interactive session that ends
    // with quit.
    EXPECT_EQ(r.exitStatus, 0);
    ExpectInOrder(r,
                  {"   The seed must be between 1 and 2147483646", "   Error when setting parameter \"Seed\" (2)",
                   "   The seed must be between 1 and 2147483646", "   Error when setting parameter \"Swapseed\" (2)",
                   "   Too many chains (maximum of 256 chains)", "   Too many runs (maximum of 120 runs)",
                   "   Too many chains in all (4 runs x 100 chains = 400; maximum of 256 chains)",
                   "   Error in command \"Mcmc\"", "   Setting user-defined temperatures",
                   "   The first user-defined temperature must be 1.0.", "   Error in command \"Mcmc\""});
    // None of these runs reached the build.
    EXPECT_EQ(r.out.find("Compressing data matrix"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos);
}

TEST(McmcSetup, OutputStemForTheSummaryCommands) {
    const RunResult r = RunExample("stewart.nex", "mcmcp filename=lyso nruns=1\nmcmcp nruns=3\nquit\n");
    // Changing the number of runs announces the file names again: the stem lyso stays, but with
    // three runs each file name gains its run number.
    ExpectInOrder(
        r, {"   Setting chain output file names to \"lyso.<p/t>\"", "   Successfully set chain parameters",
            "   Setting number of runs to 3", "   Setting chain output file names to \"lyso.<run<i>.p/run<i>.t>\""});
}

TEST(McmcSetup, McmcAndMcmcpNeedAMatrix) {
    TempDir dir;
    const RunResult r = RunQv(dir, {}, "mcmcp ngen=10\nmcmc\nquit\n");
    // The count of two shows that each command is refused on its own, mcmcp as well, although it
    // would only store a setting.
    EXPECT_EQ(CountLines(r, "   A character matrix must be defined first"), 2) << r.out;
}

}  // namespace

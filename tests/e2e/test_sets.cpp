// Character and taxon sets, pairs, breaks, exclusion, deletion and the
// outgroup, on real alignments.
#include "e2e/harness.h"
#include "e2e/small_data.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::LinesFrom;
using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// A std::string rather than a char pointer, so that the tests can join it to a "/" and a file name
// with the + operator.
const std::string kExamples = QV_EXAMPLES_DIR;

// The order of these commands matters, because each one acts on the state left by those before it.
// For example, exclude coding12 comes after include all, so at that point every character is in.
// It takes out 1, 4, 7 and so on, and 2, 5, 8 and so on. The include 2 that follows then has
// something to bring back and prints no line about characters already included.
const char* const kSetCommands =
    "#NEXUS\n"
    "begin quorvel;\n"
    " charset pos1 = 1-.\\3;\n"
    " charset pos3 = 3-855\\3;\n"
    " charset coding12 = pos1 2-855\\3;\n"
    " exclude pos3;\n"
    " exclude 855;\n"  // a third position: already excluded
    " exclude 1;\n"
    " include all;\n"
    " exclude coding12;\n"
    " include 2;\n"  // a second position: was excluded
    " taxset rodents = rat;\n"
    " delete rodents rabbit;\n"
    " restore 3;\n"   // rabbit
    " delete 3-4;\n"  // rat is still deleted
    " outgroup marsupial;\n"
    " pairs 1:855, 2:854;\n"
    " databreaks 285 570 855;\n"
    " ctype ordered: all;\n"
    "end;\n";

// What one pass of kSetCommands prints, in command order. One command may give several lines:
// exclude 855 prints both the second "Excluding character(s)" and the "already excluded" line,
// since pos3 ends at 855. The include all finds characters such as 2 and 4 still in, hence
// "already included". Messages within the block are indented by six spaces, the block's own first
// and last lines by three.
const std::vector<std::string> kSetOutput = {
    "   Reading Quorvel block",
    "      Defining charset called pos1",
    "      Defining charset called pos3",
    "      Defining charset called coding12",
    "      Excluding character(s)",
    "      Excluding character(s)",
    "      Some characters already excluded",
    "      Excluding character(s)",
    "      Including character(s)",
    "      Some characters already included",
    "      Excluding character(s)",
    "      Including character(s)",
    "      Defining taxset called rodents",
    "      Excluding taxa",
    "      Restore taxa",
    "      Excluding taxa",
    "      Some taxa already excluded",
    "      Setting outgroup to taxon \"marsupial\"",
    "      Defining character pairings:",
    "",
    "         Pair --  First Second ",
    "            1 --      1    855",
    "            2 --      2    854",
    "",
    "      Successfully defined character pairings",
    "      Character number 855 is the last character. Quorvel will define the",
    "      break, even though it doesn't make too much sense.",
    "      3 data breaks found after characters: 285 570 855 ",
    "      Successfully defined 3 breaks in data",
    "      Setting characters to ordered",
    "      Ctype not applied to DNA states which must be unordered",
    "      No standard characters found to apply ctype to",
    "   Exiting Quorvel block",
};

// Compares the output of both passes with the same list, so a set, exclusion, deletion or pairing
// that outlived the second data block would show up as a different or additional line in the
// second pass.
TEST(Sets, SetsAndPropertiesOnACodingAlignment) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    dir.write("sets.nex", kSetCommands);
    // A second data block discards every set, so the same commands run
    // again unchanged (no name is taken, no pairing exists).
    auto r = RunQv(dir, {"abglobin.nex", "sets.nex", "abglobin.nex", "sets.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    int first = r.findLine("   Reading Quorvel block");
    // The index has to be known to exist before it is used as a starting point for the next
    // comparison and search.
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(LinesFrom(r.lines(), kSetOutput[0], kSetOutput.size(), first), kSetOutput);
    // Starts one line further on, so that the search cannot return the opening line of the first
    // pass again.
    int second = r.findLine("   Reading Quorvel block", first + 1);
    // Since first is zero or more, this also rejects the negative result of a failed search.
    ASSERT_GT(second, first);
    EXPECT_EQ(LinesFrom(r.lines(), kSetOutput[0], kSetOutput.size(), second), kSetOutput);
}

// One command that must be refused, with the messages that show why. Other output may stand
// between the expected lines, but two equal lines may not follow each other in the list, because
// the check needs every match to lie beyond the one before.
struct RefusalCase {
    const char* data;  // example file executed first, or nullptr
    const char* command;
    std::vector<std::string> lines;  // printed, in this order
};

TEST(Sets, RefusedCommandsStopTheFile) {
    // The limits are tried just outside the range: 856 where the alignment has 855 characters, and
    // taxon 0 where numbering starts at 1. Some refusals come halfway through a command, after
    // part of its output. In "pairs 1:10, 10:11" the first pair is listed before character 10
    // turns up again, and "exclude 5 all" announces the exclusion before all names character 5 a
    // second time.
    const RefusalCase cases[] = {
        {nullptr, "charset a = 1;", {"      A matrix must be specified before charsets can be defined"}},
        {nullptr, "exclude 1;", {"      A matrix must be specified before you can exclude characters"}},
        {nullptr, "outgroup 1;", {"      A matrix must be specified before you can set the outgroup"}},
        {"stewart.nex",
         "pairs 1:2;",
         {"         Pair --  First Second ", "", "     Pairings may only include nucleotide data",
          "     Character 1 is an amino acid character"}},
        {"abglobin.nex",
         "pairs 1:10, 10:11;",
         {"            1 --      1     10", "", "      Character number 10 has already been included in a pairing"}},
        {"abglobin.nex", "charset 12 = 1;", {"      Charset name may not be a number"}},
        {"abglobin.nex",
         "charset a = 1 1;",
         {"      Character 1 defined more than once", "      Error in command \"Charset\""}},
        {"abglobin.nex",
         "exclude 5 all;",
         {"      Excluding character(s)", "      Character 5 defined more than once"}},
        {"abglobin.nex", "exclude 856;", {"      Character number 856 is out of range (should be between 1 and 855)"}},
        {"abglobin.nex",
         "delete 1-4\\2;",
         {"      Expecting ; or - or <name> or <number>", "      Instead found '\\' in command 'Delete'"}},
        {"abglobin.nex", "delete gorilla;", {"      Could not find a taxset called gorilla"}},
        {"abglobin.nex", "outgroup 0;", {"      Taxon number 0 is out of range"}},
        {"abglobin.nex", "outgroup gorilla;", {"      Could not find taxon gorilla in list of taxa"}},
        {"abglobin.nex",
         "databreaks 856;",
         {"      Character number 856 is out of range (should be between 1 and 855)"}},
        {"abglobin.nex", "ctype wiggly: 1;", {"      Do not understand delimiter \"wiggly\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A new directory for each case, so no file is carried over from one refusal to the next.
        TempDir dir;
        std::vector<std::string> args;
        // Without a data file the command meets no matrix, which is what the first three cases
        // need.
        if (c.data != nullptr) {
            dir.copyIn(kExamples + "/" + c.data, c.data);
            args.push_back(c.data);
        }
        // The outgroup command after the refused one must not run.
        dir.write("cmd.nex", std::string("begin quorvel;\n") + c.command + "\noutgroup 2;\nend;\n");
        // Goes last because files are executed in argument order, and the matrix must be in place
        // when the command is read.
        args.push_back("cmd.nex");
        auto r = RunQv(dir, args);
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        // Anchors the search at the opening of the command's own block, so messages printed
        // earlier cannot count as matches.
        int at = r.findLine("   Reading Quorvel block");
        ASSERT_GE(at, 0) << r.out;
        for (const auto& line : c.lines) {
            int found = r.findLine(line, at);
            EXPECT_GT(found, at) << "missing: [" << line << "]\n" << r.out;
            // A missing line leaves the position where it was, so the lines after it are still
            // looked for and reported on their own.
            if (found > at) at = found;
        }
        EXPECT_EQ(r.out.find("Setting outgroup to taxon"), std::string::npos) << r.out;
    }
}

// With -i the refused delete ends only its own line, and the commands typed after it still run. No
// block is open here, so the messages are indented by three spaces instead of six.
TEST(Sets, AtThePromptARefusalKeepsTheProgramRunning) {
    TempDir dir;
    dir.copyIn(kExamples + "/lungfish.nex", "lungfish.nex");
    // The first command excludes 1, 3, 5 and so on up to 1997, which covers 999. After delete 1-4
    // the remaining taxa are still in, so restore all reports some as already included.
    auto r = RunQv(dir, {"-i", "lungfish.nex"},
                   "exclude 1-1998\\2\n"
                   "exclude 999\n"    // odd: already excluded
                   "delete 1-4\\2\n"  // no steps for taxa
                   "delete 1-4\n"
                   "restore all\n"
                   "quit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    int at = r.findLine("   Excluding character(s)");
    ASSERT_GE(at, 0) << r.out;
    const std::vector<std::string> expected = {
        "   Excluding character(s)",
        "   Some characters already excluded",
        "   Instead found '\\' in command 'Delete'",
        "   Excluding taxa",
        "   Restore taxa",
        "   Some taxa already included",
    };
    for (const auto& line : expected) {
        int found = r.findLine(line, at);
        EXPECT_GE(found, at) << "missing: [" << line << "]\n" << r.out;
        // Steps past the match, unlike the refusal test, because here the first expected line is
        // the very line the search starts from. That is also why an equal index is accepted above.
        if (found >= at) at = found + 1;
    }
    EXPECT_TRUE(r.hasLine("   Quitting program"));
}

// delete A, with a taxon named a, deletes that taxon and not All (of which
// A is a beginning); a run with every taxon deleted says why it cannot run.
TEST(Sets, AWordThatNamesATaxonIsThatTaxon) {
    TempDir dir;
    dir.write("five.nex", qvtest::kFiveTaxa);
    dir.write("run.nex",
              "#NEXUS\nbegin quorvel;\n delete A;\n"
              " mcmc ngen=10 samplefreq=5 printfreq=5 diagnfreq=5 nruns=1 nchains=1 seed=1 filename=four;\n"
              " delete all;\n mcmc ngen=10 nruns=1 nchains=1 filename=none;\nend;\n");
    // Both analyses are in one file: the first must finish with four of the five taxa, and the
    // second, after delete all, gives the exit status of 1.
    auto r = RunQv(dir, {"five.nex", "run.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("      Number of taxa = 4")) << r.out;
    // With a single run the output name carries no run number.
    EXPECT_TRUE(dir.exists("four.p"));
    EXPECT_EQ(dir.read("four.t").find(" a,"), std::string::npos);  // a is not in the translate table
    const int none = r.findLine("      There are no taxa in the analysis: every taxon is deleted");
    // Must stop the test on failure, since a negative index converted to an unsigned type would
    // point far outside the lines.
    ASSERT_GE(none, 0) << r.out;
    EXPECT_EQ(r.lines()[static_cast<std::size_t>(none) + 1], "      Error in command \"Mcmc\"");
    // The refusal has to come before any output file is created.
    EXPECT_FALSE(dir.exists("none.p"));
}

// One or two taxa left make no tree: the run says so before it builds one.
TEST(Sets, ARunOfFewerThanThreeTaxaSaysSo) {
    // Tries both counts below the minimum of three. Zero taxa has a message of its own, checked in
    // the test above.
    for (const char* kept : {"a", "a b"}) {
        SCOPED_TRACE(kept);
        TempDir dir;
        dir.write("five.nex", qvtest::kFiveTaxa);
        dir.write("run.nex", std::string("#NEXUS\nbegin quorvel;\n delete all;\n restore ") + kept +
                                 ";\n mcmc ngen=10 nruns=1 nchains=1 filename=few;\nend;\n");
        const auto r = RunQv(dir, {"five.nex", "run.nex"});
        EXPECT_EQ(r.exitStatus, 1);
        const int line = r.findLine("      There must be at least three taxa in the analysis");
        ASSERT_GE(line, 0) << r.out;
        EXPECT_EQ(r.lines()[static_cast<std::size_t>(line) + 1], "      Error in command \"Mcmc\"");
        EXPECT_FALSE(dir.exists("few.p"));
    }
}

}  // namespace

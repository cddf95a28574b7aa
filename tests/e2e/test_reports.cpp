// The data reports at the prompt: showmatrix, charstat with its paging
// answered from piped input, and taxastat with constraints, deletions and
// the outgroup; constraints and calibrations on the way.
#include "e2e/harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::LinesFrom;
using qvtest::RunQv;
using qvtest::TempDir;

namespace {

const std::string kExamples = QV_EXAMPLES_DIR;

// Counts occurrences anywhere in the text, not whole lines, which suits a prompt that has no
// newline of its own. The search resumes one character after each hit, so overlapping matches
// count too: "aa" occurs twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(Reports, ShowMatrixResolvesMatchCharactersInBlocksOfFifty) {
    TempDir dir;
    dir.copyIn(kExamples + "/stewart.nex", "stewart.nex");
    auto r = RunQv(dir, {"-i", "stewart.nex"}, "showmatrix\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // The header line gives the number of the block's first character. Only the top two rows are
    // compared here, and they must follow it directly.
    const std::vector<std::string> first = {
        "           1",
        "   Langur  KIFERCELARTLKKLGLDGYKGVSLANWVCLAKWESGYNTEATNYNPGDE",
        "   Baboon  KIFERCELARTLKRLGLDGYRGISLANWVCLAKWESDYNTQATNYNPGDQ",
    };
    EXPECT_EQ(LinesFrom(r.lines(), first[0], first.size()), first) << r.out;
    // With 130 characters the blocks start at 1, 51 and 101, so the last one holds 30. The gap in
    // the Cow row must stay a dash, and the closing empty string requires a blank line after the
    // last taxon.
    const std::vector<std::string> last = {
        "           101",
        "   Langur  SDPQGIRAWVAWRNHCQNKDVSQYVKGCGV",
        "   Baboon  SDPQGIRAWVAWRNHCQNRDVSQYVQGCGV",
        "   Human   RDPQGIRAWVAWRNRCQNRDVRQYVQGCGV",
        "   Rat     RDPQGIRAWVAWQRHCKNRDLSGYIRNCGV",
        "   Cow     SE-QGITAWVAWKSHCRDHDVSSYVEGCTL",
        "   Horse   RDPKGMSAWKAWVKHCKDKDLSEYLASCNL",
        "",
    };
    EXPECT_EQ(LinesFrom(r.lines(), last[0], last.size()), last) << r.out;
    EXPECT_TRUE(r.hasLine("           51"));
}

TEST(Reports, CharstatWaitsForOneAnswerPerHundredCharacters) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // Eight pages of 100 characters, then the taxastat command, which must
    // not be taken as an answer.
    auto r = RunQv(dir, {"-i", "abglobin.nex"}, "charstat\n" + std::string(8, '\n') + "taxastat\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // 855 characters give a prompt after each full hundred, from 100 to 800, and none after the
    // final 55.
    EXPECT_EQ(CountOf(r.out, "Hit return key to continue"), 8u) << r.out;
    // The prompt stands where the next character's line begins.
    EXPECT_NE(r.out.find("   Hit return key to continue      101 --    DNA"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   Hit return key to continue      801 --    DNA"), std::string::npos) << r.out;
    EXPECT_TRUE(r.hasLine("    855 --    DNA   4  Included       None Unord    1"));
    // Proves that taxastat was run as a command: a ninth read by charstat would have swallowed it.
    EXPECT_TRUE(r.hasLine("   Showing taxon status:"));
    EXPECT_TRUE(r.hasLine("   Quitting program"));
}

TEST(Reports, CharstatGoesOnWhenTheInputEnds) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // The first newline ends the command and the second answers the first prompt, so the other
    // seven prompts meet the end of input.
    auto r = RunQv(dir, {"-i", "abglobin.nex"}, "charstat\n\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(CountOf(r.out, "Hit return key to continue"), 8u) << r.out;
    EXPECT_TRUE(r.hasLine("    855 --    DNA   4  Included       None Unord    1"));
    // No quit was typed, so the end of input must also close the session normally.
    EXPECT_TRUE(r.hasLine("   Quitting program"));
}

TEST(Reports, TaxastatShowsConstraintsDeletionsAndTheOutgroup) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // Each refused command is followed by more work, so the report also shows that the session
    // carried on. The range 1-. runs to the last taxon and so covers all five, and uniform(3,2)
    // has its maximum below its minimum.
    auto r = RunQv(dir, {"-i", "abglobin.nex"},
                   "delete rat rabbit\n"
                   "outgroup goat_cow\n"
                   "constraint primates 1 = human goat_cow\n"
                   "constraint all 1 = 1-.\n"
                   "calibrate human = fixed(1.5) primates = uniform(5,10)\n"
                   "calibrate rat = uniform(3,2)\n"
                   "taxastat\n"
                   "quit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("   Defining constraint called primates"));
    EXPECT_TRUE(r.hasLine("   This constraint includes all taxa and will not be defined"));
    EXPECT_TRUE(r.hasLine("   Setting age of taxon human to Fixed(1.50)"));
    EXPECT_TRUE(r.hasLine("   Setting age of constraint node primates to Uniform(5.00,10.00)"));
    EXPECT_TRUE(r.hasLine("   Maximum age must be larger than minimum age"));

    const std::string name(9, ' ');  // marsupial is the longest name
    // Two of the five taxa are deleted, leaving 3 included, yet they keep their rows and numbers.
    // The constraint over all taxa was not defined, so one column remains, with a star for each
    // member of primates. The arrow has moved to goat_cow.
    const std::vector<std::string> expected = {
        "   Showing taxon status:",
        "",
        "     Number of taxa        = 5 (of which 3 are included)",
        "     Number of constraints = 1",
        "",
        "      1 -- Trees with constraint \"primates\" are infinitely",
        "           more probable than those without ",
        "",
        name + "                             Constraints",
        "     Taxon  " + name + "   Inclusion     1",
        "   -------" + std::string(9, '-') + "--------------" + "----" + "---",
        "      1 (human)      -- Included      *",
        " ->   2 (goat_cow)   -- Included      *",
        "      3 (rabbit)     -- Deleted       .",
        "      4 (rat)        -- Deleted       .",
        "      5 (marsupial)  -- Included      .",
        "",
        "   Arrow indicates current outgroup",
    };
    // Compares the report as one consecutive run of lines, so an extra, missing or reordered line
    // fails, blank ones included.
    EXPECT_EQ(LinesFrom(r.lines(), expected[0], expected.size()), expected) << r.out;
}

TEST(Reports, EveryReportNeedsAMatrix) {
    TempDir dir;
    auto r = RunQv(dir, {}, "showmatrix\ncharstat\ntaxastat\nquit\n");
    // Errors at the prompt do not change the exit status, so the failures have to be found in the
    // output.
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // The newline in the search text makes sure that the message ends there, and a count of 3
    // means one refusal per command.
    EXPECT_EQ(CountOf(r.out, "   A character matrix must be defined first\n"), 3u) << r.out;
    // The error names each command with a capital letter, although it was typed in lower case.
    for (const char* name : {"Showmatrix", "Charstat", "Taxastat"})
        EXPECT_TRUE(r.hasLine(std::string("   Error in command \"") + name + "\""));
}

}  // namespace

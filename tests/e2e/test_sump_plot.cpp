// sump and plot driven through the program: batch files, the report file
// and its overwrite dialogue, and failures that end the program cleanly.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// Each test builds its own TempDir, copies or writes the input there, starts the program through
// RunQv and then judges it by exit status, printed lines and the files left behind. Batch tests
// name a file on the command line, where a failing command must give status 1. Prompt tests pass
// "-i" with the commands as piped text, and there the session outlives a failing command and ends
// with status 0. The matrix in kData goes before a plot command, which refuses to work without
// data.
const char* const kData =
    "#NEXUS\nbegin data;\n dimensions ntax=3 nchar=4;\n format datatype=dna;\n matrix\n"
    " a ACGT\n b ACGA\n c ACTT\n ;\nend;\n";

// The two names must keep the stem shortrun with .run1.p and .run2.p, since the tests pass only
// the stem to sump and expect both runs to be found.
void CopyShortRun(const TempDir& dir) {
    dir.copyIn(QV_TEST_DATA_DIR "/shortrun.run1.p", "shortrun.run1.p");
    dir.copyIn(QV_TEST_DATA_DIR "/shortrun.run2.p", "shortrun.run2.p");
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

TEST(SumpPlot, ShortAnalysisWithReportFile) {
    TempDir dir;
    CopyShortRun(dir);
    // The burn-in applies to each run: 101 lines less 25 leave 76, and two runs give the 152
    // samples expected below.
    dir.write("s.nex", "begin quorvel;\n sump filename=shortrun burnin=25 printtofile=yes;\nend;\n");
    auto r = RunQv(dir, {"s.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("      Writing output to file shortrun.stat"));
    EXPECT_TRUE(r.hasLine("      Found 101 parameter lines in file \"shortrun.run1.p\""));
    EXPECT_TRUE(r.hasLine("      Overlay plot for both runs:"));
    EXPECT_GE(r.findLine("      --------------------------------------"), 0);
    EXPECT_TRUE(r.out.find("      TOTAL ") != std::string::npos) << r.out;
    EXPECT_TRUE(r.out.find("      (Summaries are based on a total of 152 samples from 2 runs)") != std::string::npos);

    const std::string report = dir.read("shortrun.stat");
    // The ID line is 20 characters and its line end, so comparing 21 characters pins it to the
    // very start of the report.
    EXPECT_EQ(report.substr(0, 21), "[ID: None Available]\n");
    // A count of exactly one, unlike a plain search, also catches a section written twice.
    EXPECT_EQ(Count(report, "   Overlay plot for both runs:"), 1);
    EXPECT_EQ(Count(report, "      Estimated marginal likelihoods for runs sampled in files"), 1);
    EXPECT_EQ(Count(report, "      pinvar    "), 1);

    // Running it again overwrites the report: the batch switches the
    // warnings off and overwriting on.
    auto again = RunQv(dir, {"s.nex"});
    EXPECT_TRUE(again.hasLine("      Overwriting file \"shortrun.stat\"")) << again.out;
    // One ID line shows that the second report replaced the first; appending would have left two.
    EXPECT_EQ(Count(dir.read("shortrun.stat"), "[ID: "), 1);
}

TEST(SumpPlot, ExistingReportIsAppendedWhenTheUserSaysNo) {
    TempDir dir;
    CopyShortRun(dir);
    dir.write("shortrun.stat", "earlier report\n");
    // The line after sump answers its overwrite question. Without that "no", the program would
    // take "quit" as the answer.
    auto r = RunQv(dir, {"-i"}, "sump filename=shortrun printtofile=yes plot=no table=no\nno\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("   File \"shortrun.stat\" already exists")) << r.out;
    // The answer read from the pipe is not echoed, so the reply follows the
    // question on its line.
    EXPECT_TRUE(r.hasLine("   Overwrite information in this file (yes/no):    Appending to file \"shortrun.stat\""))
        << r.out;
    const std::string report = dir.read("shortrun.stat");
    // The old text is 15 characters with its line end and must still come first, with the new
    // report after it.
    EXPECT_EQ(report.substr(0, 15), "earlier report\n");
    EXPECT_EQ(Count(report, "[ID: None Available]\n"), 1);
    EXPECT_EQ(Count(report, "TOTAL"), 1);
}

TEST(SumpPlot, PlotAfterADataBlock) {
    TempDir dir;
    dir.copyIn(QV_TEST_DATA_DIR "/plot_columns.p", "cols.p");
    dir.write("p.nex",
              std::string(kData) + "begin quorvel;\n plot filename=cols.p parameter=pi match=consistentwith;\nend;\n");
    auto r = RunQv(dir, {"p.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("      Rough plot of parameter pi(A) "));
    EXPECT_TRUE(r.hasLine("      Rough plot of parameter pi(C) "));
    // The partial match must plot the columns pi(A) and pi(C) under their full names, not under
    // the text that was asked for.
    EXPECT_FALSE(r.hasLine("      Rough plot of parameter pi "));
    EXPECT_TRUE(r.hasLine("   1                                                            32"));
}

// The same command as after a data block, but with no matrix read first, so the batch must end
// with status 1.
TEST(SumpPlot, PlotWithoutDataFailsTheBatch) {
    TempDir dir;
    dir.copyIn(QV_TEST_DATA_DIR "/plot_columns.p", "cols.p");
    dir.write("p.nex", "begin quorvel;\n plot filename=cols.p;\nend;\n");
    auto r = RunQv(dir, {"p.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("      A matrix must be specified before plot can be used")) << r.out;
}

// The message is given without its line end; the test adds that before counting, so a longer line
// with the same beginning does not match.
struct BrokenCase {
    const char* name;
    const char* text;
    const char* message;
};

TEST(SumpPlot, MalformedFilesEndTheCommandCleanly) {
    const BrokenCase cases[] = {
        {"unterminated comment", "[ID: 1]\nGen\tLnL\n1\t-2\n[never closed\n", "   Unterminated comment in file \"b\""},
        {"only a header", "[ID: 1]\nGen\tLnL\t\n", "   No parameters were found in file \"b\""},
        {"uneven rows", "Gen\tLnL\tTL\n1\t-2\t3\n2\t-3\n",
         "   Number of columns is not even (3 in first line and 2 in 3 line)"},
        // A line that starts with a byte outside the language ends at it and holds
        // no values; one with a hash is a header line.
        {"binary junk", "Gen\tLnL\n1\t-2\n\x01\x02\n#\x01\xff\n", "   No parameters were found in file \"b\""},
        {"empty file", "", "   No parameters were found in file \"b\""},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("b.p", c.text);
        // Two failing commands in one session show that the first leaves the program able to run
        // the second, and that switching the plot off does not change the outcome. Hence every
        // message is expected twice.
        auto r = RunQv(dir, {"-i"}, "sump filename=b nruns=1\nsump filename=b nruns=1 plot=no\nquit\n");
        EXPECT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_EQ(Count(r.out, std::string(c.message) + "\n"), 2) << r.out;
        EXPECT_EQ(Count(r.out, "   Error in command \"Sump\"\n"), 2) << r.out;
        EXPECT_EQ(r.out.find("WARNING: Memory"), std::string::npos) << r.out;
    }
}

}  // namespace

// A sump that fails on its input opens no report, so an earlier report
// stays as it was, byte for byte; the failing file may be either run's.
TEST(SumpPlot, FailingSumpLeavesAnEarlierReportUntouched) {
    struct Damage {
        const char* name;
        const char* file;  // the run file to damage
        bool headerOnly;   // keep only the lines up to the header; else cut the last row in two
        const char* message;
    };
    // The row number 103 is the ID line, the header and 101 samples. Half of the last row still
    // holds 8 of its 15 columns, which gives the second number in the message.
    const Damage cases[] = {
        {"second run cut mid-row", "shortrun.run2.p", false,
         "   Number of columns is not even (15 in first line of first file and 8 in 103 line of file 2)"},
        {"second run header only", "shortrun.run2.p", true, "   No parameters were found in file \"shortrun.run2.p\""},
        {"first run cut mid-row", "shortrun.run1.p", false,
         "   Number of columns is not even (15 in first line of first file and 8 in 103 line of file 1)"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CopyShortRun(dir);
        dir.write("s.nex", "begin quorvel;\n sump filename=shortrun burnin=25 printtofile=yes;\nend;\n");
        // An undamaged run must succeed first, so that there is a real report to preserve; the
        // size check keeps the later comparison from passing on a nearly empty file.
        ASSERT_EQ(RunQv(dir, {"s.nex"}).exitStatus, 0);
        const std::string before = dir.read("shortrun.stat");
        ASSERT_GT(before.size(), 1000u);

        const std::string text = dir.read(c.file);
        std::string damaged;
        if (c.headerOnly) {
            // The search starts from the line break before the header, so the file needs a line
            // ahead of it. The cut keeps the header's own line end.
            const std::size_t header = text.find("\nGen");
            damaged = text.substr(0, text.find('\n', header + 1) + 1);
        } else {
            // Starting two characters from the end steps over the final line break, so the search
            // finds the one before the last row. For "a\nbcd\n" the row starts at 2, and keeping
            // half of its 4 characters leaves "a\nbc".
            const std::size_t lastRow = text.rfind('\n', text.size() - 2) + 1;
            damaged = text.substr(0, lastRow + (text.size() - lastRow) / 2);
        }
        dir.write(c.file, damaged);

        auto r = RunQv(dir, {"s.nex"});
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        // The three added spaces are the indentation the message gets when the command runs inside
        // a block of a file.
        EXPECT_TRUE(r.hasLine(std::string("   ") + c.message)) << r.out;
        EXPECT_TRUE(r.hasLine("   Error in command \"Sump\"")) << r.out;
        EXPECT_FALSE(r.hasLine("      Overwriting file \"shortrun.stat\"")) << r.out;
        EXPECT_EQ(dir.read("shortrun.stat"), before);
    }
}

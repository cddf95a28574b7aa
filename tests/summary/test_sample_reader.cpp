// Reading the last block of samples of a parameter file: the three passes,
// comments, line ends, and the messages of plot and sump.
#include "base/files.h"
#include "summary/sample_files.h"
#include "summary/summary_fixture.h"

#include "support/capture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::Contains;

// What the three passes make of a file, as plot reads it.
struct Reading {
    int status = ERROR;
    std::string out;
    SampleBlock block;
    // Row by row, rows * columns numbers. It stays empty, like names, unless each step of the
    // reading succeeds.
    std::vector<QvlFlt> values;
    std::vector<std::string> names;
};

// Takes a file through the reading steps and returns copies of the results, so that tests can look
// at them after the shared buffers are gone. A failing step skips the later ones but not the
// cleanup, since there is no early return.
Reading ReadWithPasses(const std::string& path, int burnin) {
    Reading r;
    SampleFile f;
    f.path = f.shownName = path;
    f.burnin = burnin;
    FILE* fp = nullptr;
    // Capturing starts before the file is opened, so the messages of each step, including a failed
    // open, end up in out.
    qvtest::StdoutCapture capture;
    // The order matters because each step needs what an earlier one stored in the block: the
    // longest line sizes the reading buffers, and the measured rows and columns size the matrix.
    // The && chain stops at the first failure, so no step works with sizes that were not found.
    r.status = OpenSampleFile(f, &r.block, &fp) == NO_ERROR &&
                       AllocReadingBuffers(f, r.block.longestLine) == NO_ERROR &&
                       FindLastBlock(f, fp, &r.block, true, false) == NO_ERROR &&
                       MeasureBlock(f, fp, &r.block, -1, false) == NO_ERROR &&
                       AllocSampleMatrix(f, static_cast<std::size_t>(r.block.rows) * r.block.columns) == NO_ERROR
                   ? NO_ERROR
                   : ERROR;
    int rowsRead = 0;
    if (r.status == NO_ERROR) r.status = ReadBlockValues(f, fp, r.block, parameterValues, &rowsRead);
    if (r.status == NO_ERROR) r.status = ReadHeaderNames(r.block.headerLine);
    r.out = capture.Text();
    if (r.status == NO_ERROR) {
        // The values and names live in globals, so they are copied out before
        // FreeSampleFileBuffers runs.
        r.values.assign(parameterValues, parameterValues + r.block.rows * r.block.columns);
        r.names = headerNameList;
    }
    FreeSampleFileBuffers();
    SafeFclose(&fp);
    return r;
}

// Nothing is set up here beyond the base class, so tests that go through the plot command must set
// defMatrix themselves.
class SampleReaderTest : public qvtest::SummaryTest {};

TEST_F(SampleReaderTest, ReadsTheFixtureWithItsNegativeValues) {
    Reading r = ReadWithPasses(qvtest::DataPath("sump_one.p"), 2);
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    const qvtest::PFile p = qvtest::ReadPFile(qvtest::DataPath("sump_one.p"));
    EXPECT_EQ(r.names, p.header);
    EXPECT_EQ(r.block.headerLineNum, 2);
    EXPECT_EQ(r.block.numSampleLines, 12);
    ASSERT_EQ(r.block.rows, 10);
    ASSERT_EQ(r.block.columns, 9);
    for (int i = 0; i < 10; i++)
        for (int j = 0; j < 9; j++) EXPECT_DOUBLE_EQ(r.values[i * 9 + j], p.rows[i + 2][j]) << i << "," << j;
    // Comparing two readers would not notice if both lost the minus sign, so the sign and size of
    // one log likelihood are checked directly.
    EXPECT_LT(r.values[1], -2000.0);
}

TEST_F(SampleReaderTest, EveryLineEndReadsTheSame) {
    const std::string lines[] = {"[ID: 1]", "Gen\tlnL\tx", "", "1\t-2.5\t3", "2\t-1.5\t4"};
    const char* ends[] = {"\n", "\r", "\r\n"};
    for (const char* end : ends) {
        std::string text;
        for (const std::string& l : lines) text += l + end;
        // PrintToString shows the line end in escaped form, so a failure names it instead of
        // printing a raw control character.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        Reading r = ReadWithPasses(Write("f.p", text), 1);
        ASSERT_EQ(r.status, NO_ERROR) << r.out;
        EXPECT_EQ(r.names, (std::vector<std::string>{"Gen", "lnL", "x"}));
        // The blank line is the one line of the burn-in region, so both
        // samples are read: a CR LF must count as one line end.
        EXPECT_EQ(r.values, (std::vector<QvlFlt>{1, -2.5, 3, 2, -1.5, 4}));
    }
}

// A dash standing alone applies to the next number only: in "- 2 3" the 2 becomes -2 and the 3
// stays positive. The dash that ends the first line is dropped at the line end, so the next row
// starts with 2 and not -2.
TEST_F(SampleReaderTest, DashesNegateTheNextNumberOfTheirLine) {
    Reading r = ReadWithPasses(Write("f.p", "Gen a b\n1 - 2 3 -\n2 -4 - 5\n"), 0);
    ASSERT_EQ(r.status, NO_ERROR) << r.out;
    EXPECT_EQ(r.values, (std::vector<QvlFlt>{1, -2, 3, 2, -4, -5}));
}

TEST_F(SampleReaderTest, HeaderInsideTheBlockFailsPassTwo) {
    // A burn-in below 0 makes pass 2 read the header line itself.
    Reading r = ReadWithPasses(Write("f.p", "Gen lnL\n1 2\n2 3\n"), -1);
    EXPECT_EQ(r.status, ERROR);
    EXPECT_EQ(r.out, "   Found a line with non-digit characters (line 1)\n");
}

// The messages of plot on files of every shape.
struct PlotReadCase {
    const char* name;
    const char* text;
    int burnin;
    // Each entry is a format in which %s stands for the path. It is compared with the start of a
    // line, and other lines may come between.
    std::vector<const char*> expected;  // lines printed, in order
    bool ok;
};

TEST_F(SampleReaderTest, PlotMessages) {
    const PlotReadCase cases[] = {
        {"two blocks: the last one counts",
         "[ID: 1]\nGen\tlnL\n1\t-5\n2\t-4\n3\t-3\nGen\tlnL\n5\t-2\n6\t-1\n",
         1,
         {"   Found 2 parameter lines in file \"%s\"",
          "   Of the 2 lines, 1 of them will be summarized (starting at line 8)",
          "   (Only the last set of lines will be read, in case multiple",
          "   parameter blocks are present in the same file.)", "   1 rows and 2 columns in each row",
          "   Successfully read 1 lines from last parameter block"},
         true},
        {"exponent notation starts a new block",
         "Gen\tlnL\n1\t-5\n2\t1.5e-05\n3\t-4\n4\t-3\n",
         0,
         {"   Found 2 parameter lines in file \"%s\"", "   All 2 lines will be summarized (starting at line 4)",
          "   Could not find a column labelled \"Gen\" "},
         false},
        {"nan makes a line a header", "Gen\tlnL\n1\tnan\n", 0, {"   No parameters were found in file %s"}, false},
        {"a comment closing in the block",
         "Gen lnL\n1 2\n[a\n2 3\n]\n3 4\n",
         0,
         {"   Found 1 parameter lines in file \"%s\"", "   All 1 lines will be summarized (starting at line 6)"},
         false},
        {"trailing comment line",
         "Gen lnL\n1 2\n2 3\n[end of run]\n",
         0,
         {"   No parameters were found in file %s"},
         false},
        {"unterminated comment", "Gen lnL\n1 2\n2 3\n[open\n", 0, {"   Unterminated comment in file %s"}, false},
        {"burn-in equal to the count",
         "Gen lnL\n1 2\n2 3\n",
         2,
         {"   Of the 2 lines, 0 of them will be summarized (starting at line 4)",
          "   The number of rows or columns is equal to zero"},
         false},
        {"burn-in above the count",
         "Gen lnL\n1 2\n2 3\n",
         3,
         {"   No parameters are sampled as the burnin exceeds the number of lines in last block",
          "   Try setting burnin to a number less than 2"},
         false},
        {"uneven rows",
         "Gen lnL x\n1 2 3\n2 3 4\n3 4\n",
         0,
         {"   Number of lines is not even (3 in first line and 2 in 4 line)"},
         false},
        // The blank line of the burn-in region leaves one sample more.
        {"blank line in the burn-in region",
         "Gen lnL\n\n1 2\n2 3\n3 4\n",
         1,
         {"   Of the 3 lines, 2 of them will be summarized (starting at line 3)", "   3 rows and 2 columns in each row",
          "   Successfully read 3 lines from last parameter block"},
         true},
        {"no header line at all",
         "1 2\n2 3\n",
         0,
         {"   All 2 lines will be summarized (starting at line 1)", "   Could not find a column labelled \"Gen\" "},
         false},
    };
    defMatrix = 1;
    for (const PlotReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("case.p", c.text);
        // The burn-in is given in each command, even when it is 0, because the value from the
        // previous case would otherwise still hold.
        const std::string out = Run(FormatString("plot filename=%s burnin=%d parameter=lnl;", path.c_str(), c.burnin));
        const auto lines = qvtest::Lines(out);
        int at = 0;
        for (const char* e : c.expected) {
            const std::string want = FormatString(e, path.c_str());
            const int found = qvtest::FindLineStarting(lines, want, at);
            EXPECT_GE(found, 0) << "missing or out of order: " << want << "\n" << out;
            // The next search starts after the line just found, which enforces the order. After a
            // miss the position stays, so the remaining lines are still checked.
            if (found >= 0) at = found + 1;
        }
        EXPECT_EQ(Contains(out, "Error in command \"Plot\""), !c.ok) << out;
    }
}

// The same kind of file passes in plot. Sump compares the rows read with the 3 - 1 = 2 it expects
// after the burn-in, and the third row makes it fail.
TEST_F(SampleReaderTest, SumpRefusesTheExtraRowOfABlankBurninLine) {
    Write("r.p", "Gen lnL\n\n1 -2\n2 -3\n3 -4\n");
    // The file on disk is r.p but the command names only r: with one run, sump adds the ending
    // itself.
    const std::string out = RunFails("sump filename=" + File("r") + " nruns=1 burnin=1 plot=no;");
    EXPECT_TRUE(Contains(out,
                         "   Successfully read 3 lines from last parameter block\n"
                         "   Unable to read all lines that should contain parameter samples\n"))
        << out;
}

TEST_F(SampleReaderTest, FileNamesOfAnyLength) {
    // The name has 182 characters, long enough to show a shortened path in the message while
    // staying below the 255 that common file systems allow.
    const std::string longName = std::string(180, 'n') + ".p";
    Write(longName, "Gen lnL\n1 -2\n2 -3\n");
    defMatrix = 1;
    const std::string out = RunOk("plot filename=" + File(longName) + ";");
    EXPECT_TRUE(Contains(out, "   Plotting parameters in file " + File(longName) + "\n")) << out;
    EXPECT_TRUE(Contains(out, "   Rough plot of parameter lnL \n")) << out;
}

// The file is never written, so opening it fails. The message about the file must appear together
// with the general command error, not be replaced by it.
TEST_F(SampleReaderTest, MissingFileFailsAfterTheOpenerMessage) {
    defMatrix = 1;
    const std::string out = RunFails("plot filename=" + File("none.p") + ";");
    EXPECT_TRUE(Contains(out, "   Could not open file \"" + File("none.p") + "\"\n")) << out;
    EXPECT_TRUE(Contains(out, "Error in command \"Plot\"")) << out;
}

}  // namespace
}  // namespace qv

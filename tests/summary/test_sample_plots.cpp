// The log-likelihood plots of sump, drawn exactly.
#include "summary/matrix_scope.h"
#include "summary/sample_stats.h"
#include "summary/summary_fixture.h"

#include "support/capture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::Lines;
using qvtest::MatrixScope;
using qvtest::PrintedTo;

// A plot row with marks at the given columns.
std::string Row(std::initializer_list<std::pair<int, char>> marks) {
    std::string cells(60, ' ');
    // Columns must lie in 0..59. If a column is given twice, the later mark replaces the earlier
    // one.
    for (auto [c, mark] : marks) cells[static_cast<std::size_t>(c)] = mark;
    return "   |" + cells + "|";
}

// The 60 dashes span the cells of Row, and the closing space separates the border from the value
// that the tests append.
const std::string kTop = "   +------------------------------------------------------------+ ";
// Ticks at the columns 6, 12, ..., 54 of the 60 cells.
const std::string kAxis = "   +------+-----+-----+-----+-----+-----+-----+-----+-----+-----+ ";
const std::string kArrows = "   ^                                                            ^";

// Unlike the plot command, this drawing does not widen the y range, so the labels are the extremes
// themselves, -4.00 and -10.00. The highest value gives 6 / 6 * 15 = 15 and is held at row 14,
// just as generation 60 is held at column 59. Generation 20.5 is cut to column 20, where it shares
// a bin with generation 20.
TEST(SumpPlot, DrawsBinMeansBetweenTheirExtremes) {
    // Generations 0..60 put the rows in bins 0, 20, 40 and 59; the two rows
    // of bin 20 average to -8.2.
    MatrixScope m({"Gen", "LnL", "TL"}, {{0, -10, 1}, {20, -9.2, 1}, {20.5, -7.2, 1}, {40, -6.2, 1}, {60, -4, 1}}, 5);
    const auto lines = Lines(PrintedTo([&](FILE* fp) { EXPECT_EQ(PrintPlot(fp, m.values()), NO_ERROR); }));
    const std::vector<std::string> expected = {
        "",
        kTop + "-4.00",
        Row({{59, '*'}}),  // row 14
        Row({}),
        Row({}),
        Row({}),
        Row({}),
        Row({{40, '*'}}),  // row 9: (int)(3.8 / 6 * 15)
        Row({}),
        Row({}),
        Row({}),
        Row({}),
        Row({{20, '*'}}),  // row 4: (int)(1.8 / 6 * 15)
        Row({}),
        Row({}),
        Row({}),
        Row({{0, '*'}}),  // row 0
        kAxis + "-10.00",
        kArrows,
        "   0" + std::string(60, ' ') + "60",
        "",
    };
    EXPECT_EQ(lines, expected);
}

// With one generation and one bin mean, both ranges are empty. The mark then goes to row 0 and
// column 0, whereas the plot command puts a flat column on its middle row.
TEST(SumpPlot, EqualGenerationsAndOneRowFallInTheFirstBin) {
    for (int rows : {1, 3}) {
        SCOPED_TRACE(rows);
        std::vector<std::vector<double>> v;
        for (int i = 0; i < rows; i++) v.push_back({500, -20.0 - i});
        MatrixScope m({"Gen", "lnL"}, v, rows);
        const auto lines = Lines(PrintedTo([&](FILE* fp) { EXPECT_EQ(PrintPlot(fp, m.values()), NO_ERROR); }));
        ASSERT_EQ(lines.size(), 21u);
        // Three rows hold -20, -21 and -22, with mean -21. Both borders must show that mean, so
        // the y range is taken over bin means and not over single samples.
        const double mean = rows == 1 ? -20.0 : -21.0;
        EXPECT_EQ(lines[1], kTop + FormatString("%1.2lf", mean));
        // The grid starts at index 2 with row 14, so indices 2 to 15 are the empty rows 14 to 1
        // and index 16 is row 0.
        for (int k = 2; k < 16; k++) EXPECT_EQ(lines[k], Row({})) << k;
        EXPECT_EQ(lines[16], Row({{0, '*'}}));
        EXPECT_EQ(lines[17], kAxis + FormatString("%1.2lf", mean));
        // The right label starts under the end of the axis: 500 has three digits.
        EXPECT_EQ(lines[19], "   500" + std::string(58, ' ') + "500");
    }
}

// Without a log-likelihood column the function returns ERROR. The message goes to standard output
// while the plot file stays empty, so the columns are looked up before anything is drawn.
TEST(SumpPlot, MissingColumnsFail) {
    MatrixScope m({"Gen", "TL"}, {{1, 2}}, 1);
    qvtest::StdoutCapture capture;
    const std::string drawn = PrintedTo([&](FILE* fp) { EXPECT_EQ(PrintPlot(fp, m.values()), ERROR); });
    EXPECT_EQ(capture.Text(), "   Could not find the 'Gen' and 'lnL' columns\n");
    EXPECT_EQ(drawn, "");
}

// The y range is 0..11, so run r + 1 is drawn at generation 0 in row (int)(r / 11 * 15): r = 8
// gives 10.9, hence row 10, and r = 7 gives 9.5, hence row 9. This leaves rows 3, 7 and 11 empty.
// Runs 10, 11 and 12 have no single digit and share the mark x.
TEST(SumpPlot, OverlayOfTwelveRuns) {
    // Every run has a row at generation 0 (bin 0) with its run index as log
    // likelihood and a row at generation 60 (bin 59) at 0: there all runs
    // share the bottom cell.
    std::vector<std::vector<double>> v;
    // The samples of a run stand together, one run after the other: rows 0 and 1 belong to the
    // first run, rows 2 and 3 to the second. The 2 passed to MatrixScope is the number of rows per
    // run, not the total of 24.
    for (int r = 0; r < 12; r++) {
        v.push_back({0, static_cast<double>(r)});
        v.push_back({60, 0.0});
    }
    MatrixScope m({"Gen", "lnL"}, v, 2);
    // PrintOverlayPlot is handed only the output file, so the number of runs must be set in
    // sumpParams before the call and must agree with the rows built above.
    qvtest::ScopedValue runs(sumpParams.numRuns, 12);
    const auto lines = Lines(PrintedTo([&](FILE* fp) { EXPECT_EQ(PrintOverlayPlot(fp), NO_ERROR); }));
    const std::vector<std::string> expected = {
        "",
        "   Overlay plot for all 12 runs:",
        "   (1 = Run number 1; 2 = Run number 2 etc.; x = Run number 10 or above; * = Several runs)",
        "",
        kTop + "11.00",
        Row({{0, 'x'}}),  // 14: run 12
        Row({{0, 'x'}}),  // 13: run 11
        Row({{0, 'x'}}),  // 12: run 10
        Row({}),
        Row({{0, '9'}}),  // 10
        Row({{0, '8'}}),  // 9
        Row({{0, '7'}}),  // 8
        Row({}),
        Row({{0, '6'}}),  // 6
        Row({{0, '5'}}),  // 5
        Row({{0, '4'}}),  // 4
        Row({}),
        Row({{0, '3'}}),  // 2
        Row({{0, '2'}}),  // 1
        Row({{0, '1'}, {59, '*'}}),
        kAxis + "0.00",
        kArrows,
        "   0" + std::string(60, ' ') + "60",
        "",
    };
    EXPECT_EQ(lines, expected);
}

// Two runs have a wording of their own, "both", and from three on the legend ends in "etc.". The
// part about x is absent here because these cases have fewer than ten runs.
TEST(SumpPlot, OverlayLegendDependsOnTheNumberOfRuns) {
    struct Case {
        int runs;
        const char* title;
        const char* legend;
    };
    const Case cases[] = {
        {2, "   Overlay plot for both runs:", "   (1 = Run number 1; 2 = Run number 2; * = Both runs)"},
        {3, "   Overlay plot for all 3 runs:", "   (1 = Run number 1; 2 = Run number 2 etc.; * = Several runs)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs);
        std::vector<std::vector<double>> v;
        for (int r = 0; r < c.runs; r++) v.push_back({1, -5.0});
        MatrixScope m({"Gen", "lnL"}, v, 1);
        qvtest::ScopedValue runs(sumpParams.numRuns, c.runs);
        const auto lines = Lines(PrintedTo([&](FILE* fp) { EXPECT_EQ(PrintOverlayPlot(fp), NO_ERROR); }));
        // Blank line, title, legend, blank line and top border fill indices 0 to 4, so the grid
        // covers 5 to 19 and index 19 is row 0. The check keeps that access in range.
        ASSERT_GE(lines.size(), 20u);
        EXPECT_EQ(lines[1], c.title);
        EXPECT_EQ(lines[2], c.legend);
        // All runs in one cell.
        EXPECT_EQ(lines[19], Row({{0, '*'}}));
    }
}

TEST(SumpPlot, HeaderExplainsOnePlotOrSeveral) {
    // The loop assigns the global directly, because PrintPlotHeader is handed only the output file
    // and takes the number of runs from there.
    qvtest::ScopedValue restoreRuns(sumpParams.numRuns);
    for (auto [runs, numLines] : {std::pair{1, 16}, std::pair{2, 11}}) {
        sumpParams.numRuns = runs;
        const auto lines = Lines(PrintedTo([](FILE* fp) { PrintPlotHeader(fp); }));
        // One blank line comes before the text, hence the added 1. The assertion must precede the
        // loop, which indexes up to numLines.
        ASSERT_EQ(static_cast<int>(lines.size()), numLines + 1);
        EXPECT_EQ(lines[0], "");
        for (int i = 1; i <= numLines; i++) {
            EXPECT_EQ(lines[i].substr(0, 3), "   ");
            EXPECT_EQ(lines[i].size(), lines[1].size()) << "lines are padded to one width";
        }
    }
}

}  // namespace
}  // namespace qv

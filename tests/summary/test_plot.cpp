// The plot command: its drawing, the choice of columns and its settings.
#include "summary/summary_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::Contains;
using qvtest::DataPath;
using qvtest::FindLineStarting;
using qvtest::Lines;

// Runs the plot command on parameter files and checks what it prints and which settings it leaves
// behind. Each test sends a command line through RunOk or RunFails; Titles and PlotOf cut the
// captured text into plot titles or one plot, and Row builds the expected rows. The drawings rest
// on a fixed grid of 15 rows by 60 columns, with row 14 printed first. The command depends on the
// globals defMatrix and plotParams, and a setting stored in plotParams by one command still holds
// for the next.
class PlotTest : public qvtest::SummaryTest {
protected:
    void SetUp() override {
        SummaryTest::SetUp();
        // Plot refuses to run while defMatrix is 0, so without this the drawing tests would stop
        // at that message.
        defMatrix = 1;
    }

    // The titles of the plots drawn, in order.
    static std::vector<std::string> Titles(const std::string& out) {
        std::vector<std::string> titles;
        const std::string prefix = "   Rough plot of parameter ";
        for (const std::string& l : Lines(out))
            if (l.compare(0, prefix.size(), prefix) == 0) titles.push_back(l.substr(prefix.size()));
        // The space that ends a title line is kept, so an entry reads "LnL " and callers must add
        // that space to the names they expect.
        return titles;
    }

    // The 21 lines of the plot titled name.
    static std::vector<std::string> PlotOf(const std::string& out, const std::string& name) {
        const auto lines = Lines(out);
        // The space after the name forces a whole-name match: a search for "pi" must not stop at
        // the title of "pi(A)".
        const int at = FindLineStarting(lines, "   Rough plot of parameter " + name + " ");
        if (at < 0) return {};
        // Title, blank line, top border, 15 rows, bottom border, arrows and labels make 21 lines.
        // Output that ends early gives a shorter vector instead of a read past the end.
        return std::vector<std::string>(lines.begin() + at, lines.begin() + std::min<int>(at + 21, lines.size()));
    }
};

// Columns must lie in 0..59 because they index the cells directly. An empty list gives a blank
// row, and a repeated column still gives one mark.
std::string Row(std::initializer_list<int> columns) {
    std::string cells(60, ' ');
    for (int c : columns) cells[static_cast<std::size_t>(c)] = '*';
    return "   |" + cells + "|";
}

// The widened range is 18.375 high, so each of the 15 rows covers 1.225. The value -110 lies
// 10.9375 above the bottom, and 10.9375 / 1.225 = 8.9 is cut to row 8, the seventh line from the
// top. Columns work alike: generation 4 gives (4 - 1) / 31 * 60 = 5.8, hence 5, while generation
// 32 gives 60 and is held at 59.
TEST_F(PlotTest, DrawsTheLogLikelihoodExactly) {
    const std::string out = RunOk("plot filename=" + DataPath("plot_columns.p") + ";");
    // Generations 1, 2, 4, 8, 16 and 32 fall in the bins 0, 1, 5, 13, 29
    // and 59; the y range -120.5 .. -103 is widened by 2.5% at both ends.
    const std::vector<std::string> expected = {
        "   Rough plot of parameter LnL ",
        "",
        "   +------------------------------------------------------------+ -102.56",
        Row({29, 59}),  // -103.5 and -103
        Row({13}),      // -104
        Row({5}),       // -105.25
        Row({}),
        Row({}),
        Row({}),
        Row({1}),  // -110
        Row({}),
        Row({}),
        Row({}),
        Row({}),
        Row({}),
        Row({}),
        Row({}),
        Row({0}),  // -120.5
        "   +------+-----+-----+-----+-----+-----+-----+-----+-----+-----+ -120.94",
        "   ^                                                            ^",
        "   1                                                            32",
    };
    EXPECT_EQ(PlotOf(out, "LnL"), expected) << out;
    // PlotOf ends with the label line, so the blank line that must follow the plot is checked in
    // the raw output.
    EXPECT_TRUE(Contains(out, "   1                                                            32\n\n")) << out;
    EXPECT_TRUE(Contains(out, "   Plotting parameters in file " + DataPath("plot_columns.p") + "\n"));
}

// A constant column has no height to scale by, yet its labels must differ. Halfway up the range is
// 0.5 * 15 = 7.5, cut to row 7.
TEST_F(PlotTest, FlatColumnLiesOnTheMiddleRow) {
    const std::string out = RunOk("plot filename=" + DataPath("plot_columns.p") + " parameter=flat;");
    const auto plot = PlotOf(out, "flat");
    ASSERT_EQ(plot.size(), 21u) << out;
    EXPECT_EQ(plot[2], "   +------------------------------------------------------------+ 0.60");
    for (int k = 14; k >= 0; k--) {
        // Three lines come before the grid and row 14 is the first of it, so row k is at index 3 +
        // 14 - k: row 7 is plot[10].
        const std::string& line = plot[static_cast<std::size_t>(3 + 14 - k)];
        EXPECT_EQ(line, k == 7 ? Row({0, 1, 5, 13, 29, 59}) : Row({})) << "row " << k;
    }
    EXPECT_EQ(plot[18].substr(plot[18].size() - 4), "0.40");
}

TEST_F(PlotTest, OneSampleAndEqualGenerations) {
    // One row: generation range and y range are both empty.
    Write("one.p", "Gen\tLnL\n5\t-3.25\n");
    const auto one = PlotOf(RunOk("plot filename=" + File("one.p") + ";"), "LnL");
    ASSERT_EQ(one.size(), 21u);
    EXPECT_EQ(one[3 + 14 - 7], Row({0}));
    // Both labels show the same generation; 60 blanks put the right one under the closing corner
    // of the axis.
    EXPECT_EQ(one[20], "   5" + std::string(60, ' ') + "5");
    // All generations equal: every row in bin 0, drawn by its mean.
    Write("same.p", "Gen\tLnL\n5\t-3\n5\t-1\n5\t-2\n");
    const auto same = PlotOf(RunOk("plot filename=" + File("same.p") + ";"), "LnL");
    ASSERT_EQ(same.size(), 21u);
    // Counting marks over the whole grid proves that the three samples were merged into their
    // mean, -2, and not drawn one by one.
    int marks = 0;
    for (int i = 3; i < 18; i++) marks += static_cast<int>(std::count(same[i].begin(), same[i].end(), '*'));
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(same[3 + 14 - 7], Row({0}));
}

// The settings are pasted into the command as they stand; the names are listed in column order,
// without the space that ends a title.
struct MatchCase {
    const char* settings;
    std::vector<std::string> plotted;
};

TEST_F(PlotTest, ParameterAndMatchChooseTheColumns) {
    const MatchCase cases[] = {
        {"parameter=lnl", {"LnL"}},
        {"parameter=pi", {"pi"}},
        {"parameter=pi match=consistentwith", {"pi(A)", "pi(C)"}},
        {"parameter=p match=c", {"pi", "pi(A)", "pi(C)"}},
        {"match=all", {"LnL", "pi", "pi(A)", "pi(C)", "flat"}},
        {"parameter=gen", {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.settings);
        // Settings outlive a command, so both are reset for each case. Otherwise match=all would
        // carry over to parameter=gen, which must plot nothing.
        plotParams.match = "Perfect";
        plotParams.parameter = "lnL";
        const std::string out = RunOk("plot filename=" + DataPath("plot_columns.p") + " " + c.settings + ";");
        std::vector<std::string> titles;
        for (const std::string& name : c.plotted) titles.push_back(name + " ");
        EXPECT_EQ(Titles(out), titles);
    }
}

// A name that fits no column gives a message and no plot, but the command still succeeds.
TEST_F(PlotTest, NothingMatchingIsNoFailure) {
    const std::string out = RunOk("plot filename=" + DataPath("plot_columns.p") + " parameter=kappa;");
    EXPECT_TRUE(Contains(out, "   Did not find any parameters matching \"kappa\" to plot\n")) << out;
    EXPECT_TRUE(Titles(out).empty());
}

TEST_F(PlotTest, NeedsAMatrixAndAGenerationColumn) {
    defMatrix = 0;
    std::string out = RunFails("plot;");
    EXPECT_EQ(out, "   A matrix must be specified before plot can be used\n   Error in command \"Plot\"\n");
    out = RunFails("plot burnin=3;");
    EXPECT_TRUE(Contains(out, "   A matrix must be specified before plot can be used\n")) << out;
    // The burnin=3 of the refused command was not stored: the matrix check comes before the
    // settings take effect.
    EXPECT_EQ(plotParams.burnin, 0);

    defMatrix = 1;
    // The column must be called exactly "Gen"; a longer name that starts with it does not count.
    Write("nogen.p", "Generation\tLnL\n1\t-2\n2\t-3\n");
    out = RunFails("plot filename=" + File("nogen.p") + ";");
    EXPECT_TRUE(Contains(out, "   Could not find a column labelled \"Gen\" \n")) << out;
}

TEST_F(PlotTest, Settings) {
    const std::string file = DataPath("plot_columns.p");
    const std::string out = RunOk("plot filename=" + file + " burnin=2 parameter=pi(A) match=a;");
    // Comparing all the text before the first "   Plotting" also shows that the parameter setting
    // is accepted without a message of its own, and that the short form "a" is reported as All.
    EXPECT_EQ(out.substr(0, out.find("   Plotting")), "   Setting plot filename to " + file +
                                                          "\n   Setting plot burnin to 2\n"
                                                          "   Setting plot matching to All\n");
    EXPECT_EQ(plotParams.fileName, file);
    EXPECT_EQ(plotParams.burnin, 2);
    EXPECT_EQ(plotParams.parameter, "pi(A)");
    EXPECT_EQ(plotParams.match, "All");
    EXPECT_TRUE(Contains(out, "   Of the 6 lines, 4 of them will be summarized (starting at line 5)\n"));

    const std::string bad = RunFails("plot match=x;");
    EXPECT_TRUE(Contains(bad, "No valid match for argument \"x\"")) << bad;
    // A value that cannot be matched leaves the earlier setting in place.
    EXPECT_EQ(plotParams.match, "All");
}

}  // namespace
}  // namespace qv

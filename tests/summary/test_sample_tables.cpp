// The parameter table and the amino-acid model table.
#include "base/print.h"
#include "summary/matrix_scope.h"
#include "summary/sample_stats.h"
#include "summary/summary_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::Lines;
using qvtest::MatrixScope;
using qvtest::PrintedTo;

// The table row of a column from two-pass statistics on its sorted values.
std::string ExpectedRow(const std::string& name, int width, std::vector<double> v) {
    // The vector is passed by value, so sorting it leaves the caller's sample order as it was.
    std::sort(v.begin(), v.end());
    const int n = static_cast<int>(v.size());
    double mean = 0;
    for (double x : v) mean += x;
    mean /= n;
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    // The divisor n - 1 would be zero for a single sample, so the variance is then set to 0.
    const double var = n > 1 ? ss / (n - 1) : 0.0;
    // Quantiles are picked by truncated position, without interpolation, in the order lower,
    // upper, median. Six values give 0.15, 5.85 and 3, so positions 0, 5 and 3. For n > 0 the
    // upper position stays below n.
    return FormatString("   %-*s %12.6lf  %12.6lf  %12.6lf  %12.6lf  %12.6lf", width, name.c_str(), mean, var,
                        v[static_cast<std::size_t>(n * 0.025)], v[static_cast<std::size_t>(n * 0.975)],
                        v[static_cast<std::size_t>(n * 0.5)]);
}

TEST(ParamTable, OneRunOfTenSamples) {
    const std::vector<double> alpha = {0.9, 0.1, 0.5, 0.3, 0.7, 0.2, 0.8, 0.4, 0.6, 1.0};
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 10; i++) rows.push_back({10.0 * i, -100.0 - i, alpha[i], 3.0, 2.0 * i});
    // The name "aamodel{all}" has 12 characters, yet the name column stays at 9 below: a column
    // that gets no row does not widen the table.
    MatrixScope m({"Gen", "LnL", "alpha", "aamodel{all}", "TL"}, rows, 10);
    const auto lines = Lines(PrintedTo([&](FILE* fp) { PrintParamTable(fp, m.values(), 10, 5, 1); }));

    // Seven lines are four of heading, one row each for alpha and TL, and the closing rule.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "   " + std::string(9, ' ') + "                                  95% Cred. Interval");
    EXPECT_EQ(lines[1], "   " + std::string(9, ' ') + "                                ----------------------");
    EXPECT_EQ(lines[2], "   Parameter       Mean        Variance       Lower         Upper         Median");
    // The rule spans the name width of 9 plus one space, then 68 for the numbers: five fields of
    // 12 and four gaps of 2.
    EXPECT_EQ(lines[3], "   " + std::string(10 + 68, '-'));
    // Sorted positions 0, 9 and 5 of the ten values; Gen, LnL and the
    // amino-acid model are left out.
    EXPECT_EQ(lines[4], ExpectedRow("alpha", 9, alpha));
    // The literal row checks ExpectedRow as well as the table. The mean is 5.5 / 10, and the
    // squared deviations sum to 0.825, so the variance is 0.825 / 9 = 0.091667.
    EXPECT_EQ(lines[4], "   alpha         0.550000      0.091667      0.100000      1.000000      0.600000");
    std::vector<double> tl;
    for (int i = 0; i < 10; i++) tl.push_back(2.0 * i);
    EXPECT_EQ(lines[5], ExpectedRow("TL", 9, tl));
    EXPECT_EQ(lines[6], lines[3]);
}

TEST(ParamTable, NameWidthFollowsTheLongestName) {
    struct Case {
        const char* name;
        int width;
    };
    // At 9 characters the name is as long as the heading "Parameter", and at 14 it is longer, so
    // the headings, rules and rows all have to move with it.
    for (const Case& c : {Case{"ninechars", 9}, Case{"fourteen_chars", 14}}) {
        SCOPED_TRACE(c.name);
        MatrixScope m({"Gen", c.name}, {{1, 5.0}}, 1);
        const auto lines = Lines(PrintedTo([&](FILE* fp) { PrintParamTable(fp, m.values(), 1, 2, 1); }));
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0].size(), 3u + c.width + 52u);
        EXPECT_EQ(lines[3], "   " + std::string(c.width + 1 + 68, '-'));
        // One sample: variance 0, every quantile the value itself.
        EXPECT_EQ(lines[4], FormatString("   %-*s %12.6lf  %12.6lf  %12.6lf  %12.6lf  %12.6lf", c.width, c.name, 5.0,
                                         0.0, 5.0, 5.0, 5.0));
    }
}

TEST(ParamTable, SeveralRunsAddThePsrfAndTheFootnote) {
    // Two runs of three samples; column "x" varies, "one" has one value per
    // run position so its within-run variance is 0.
    std::vector<std::vector<double>> rows = {{1, 1.0, 7}, {2, 2.0, 7}, {3, 4.0, 7},
                                             {1, 2.0, 7}, {2, 3.0, 7}, {3, 7.0, 7}};
    // The matrix holds the runs one below the other, and the 3 is the number of samples per run,
    // not the number of rows. PrintParamTable is given the same 3, with the run count as its last
    // argument.
    MatrixScope m({"Gen", "x", "one"}, rows, 3);
    const auto lines = Lines(PrintedTo([&](FILE* fp) { PrintParamTable(fp, m.values(), 3, 3, 2); }));
    // Thirteen lines are four of heading, two rows, the closing rule and the six lines of the
    // footnote.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[2],
              "   Parameter       Mean        Variance       Lower         Upper         Median       PSRF *");
    // The extra 11 is the PSRF field: two spaces and a number of width 9.
    EXPECT_EQ(lines[3], "   " + std::string(10 + 68 + 11, '-'));
    // The expected figure comes from PotentialScaleReduction itself, so what is checked here is
    // that the table passes the right column and run layout and prints three decimals.
    const double psrf = PotentialScaleReduction(m.values(), 3, 3, 2, 1);
    EXPECT_EQ(lines[4], ExpectedRow("x", 9, {1, 2, 4, 2, 3, 7}) + FormatString("  %9.3lf", psrf));
    // With a constant column the factor has no value, and the text N/A takes the place of the
    // number. Its field is 12 characters wide, one more than a printed number takes.
    EXPECT_EQ(lines[5], ExpectedRow("one", 9, {7, 7, 7, 7, 7, 7}) + "       N/A  ");
    EXPECT_EQ(lines[6], lines[3]);
    // The footnote: six lines, the second ending in "The".
    EXPECT_EQ(lines[7].substr(0, 5), "   * ");
    EXPECT_EQ(lines[8].substr(lines[8].size() - 3), "The");
    EXPECT_EQ(lines[9], "     values may be unreliable if you have a small number of samples. PSRF should");
    EXPECT_EQ(lines[12], "     the phylogenetic context.");
}

TEST(ParamTable, LeavesTheMatrixInGenerationOrder) {
    std::vector<std::vector<double>> rows = {{1, 3.0}, {2, 1.0}, {3, 2.0}};
    MatrixScope m({"Gen", "x"}, rows, 3);
    PrintedTo([&](FILE* fp) { PrintParamTable(fp, m.values(), 3, 2, 1); });
    // The quantiles need sorted values, but the sorting must not reach the caller's matrix, whose
    // rows pair a generation with its sample. Sorting in place would leave 1, 1, 2, 2, 3, 3 here.
    EXPECT_EQ(std::vector<double>(m.values(), m.values() + 6), (std::vector<double>{1, 3, 2, 1, 3, 2}));
}

TEST(AaTable, OneRunCountsTruncatedIndicesAndIgnoresOthers) {
    // 3.0 and 3.7 count for Mtrev; 12 and -3 are no model and count nowhere.
    const std::vector<double> models = {3.0, 3.7, 5, 5, 0, 12, -3, 9};
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < models.size(); i++) rows.push_back({1.0 + i, models[i]});
    // The header is spelled with a capital A and still gets a table, so the match does not depend
    // on case there. Without braces in the name the title mentions no partition.
    MatrixScope m({"Gen", "Aamodel"}, rows, 8);
    const std::string text = PrintedTo([&](FILE* fp) { PrintAATable(fp, m.values(), 8, 2, 1); });
    // Each probability is a count divided by all 8 samples, including the two that match no model:
    // Mtrev has 2 / 8 = 0.250, and the column adds up to 0.75, not 1.
    EXPECT_EQ(text,
              "\n\n"
              "   Amino acid model probabilities:\n\n"
              "              Posterior\n"
              "   Model     Probability\n"
              "   -------------------\n"
              "   Poisson      0.125\n"
              "   Jones        0.000\n"
              "   Dayhoff      0.000\n"
              "   Mtrev        0.250\n"
              "   Mtmam        0.000\n"
              "   Wag          0.250\n"
              "   Rtrev        0.000\n"
              "   Cprev        0.000\n"
              "   Vt           0.000\n"
              "   Blosum       0.125\n"
              "   -------------------\n");
}

TEST(AaTable, TwoRunsGiveMeansAndStandardDeviations) {
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 4; i++) rows.push_back({1.0 + i, 1.0});  // run 1: Jones
    for (int i = 0; i < 4; i++) rows.push_back({1.0 + i, 2.0});  // run 2: Dayhoff
    MatrixScope m({"Gen", "aamodel{1,3}"}, rows, 4);
    // The fractions are taken per run and then averaged. Jones has 1 in run 1 and 0 in run 2, so
    // the mean is 0.5 and the deviation sqrt((0.25 + 0.25) / 1) = 0.707107.
    const auto lines = Lines(PrintedTo([&](FILE* fp) { PrintAATable(fp, m.values(), 4, 2, 2); }));
    // Eighteen lines are two blank ones, the title, a blank, two of headings, a rule, ten models
    // and the closing rule.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[2], "   Amino acid model probabilities for partition(s) 1,3:");
    EXPECT_EQ(lines[4], "              Posterior     Standard");
    EXPECT_EQ(lines[5], "   Model     Probability    Deviation");
    EXPECT_EQ(lines[6], "   ----------------------------------");
    EXPECT_EQ(lines[7], "   Poisson      0.000       0.000000");
    EXPECT_EQ(lines[8], "   Jones        0.500       0.707107");
    EXPECT_EQ(lines[9], "   Dayhoff      0.500       0.707107");
    EXPECT_EQ(lines[16], "   Blosum       0.000       0.000000");
    EXPECT_EQ(lines[17], lines[6]);
}

TEST(AaTable, EveryAamodelColumnHasItsTable) {
    // The unrelated alpha column between the two model columns checks that the search goes on past
    // the first match. With one sample, index 0 gives Poisson all the weight and index 9 gives it
    // to Blosum.
    MatrixScope m({"Gen", "aamodel{1}", "alpha", "aamodel{2}"}, {{1, 0, 0.5, 9}}, 1);
    const std::string text = PrintedTo([&](FILE* fp) { PrintAATable(fp, m.values(), 1, 4, 1); });
    const auto lines = Lines(text);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "   Model     Probability"), 2);
    EXPECT_TRUE(qvtest::Contains(text,
                                 "partition(s) 1:\n\n              Posterior\n   Model     Probability\n"
                                 "   -------------------\n   Poisson      1.000"));
    EXPECT_TRUE(qvtest::Contains(text, "partition(s) 2:"));
    EXPECT_TRUE(qvtest::Contains(text, "   Blosum       1.000"));
}

}  // namespace
}  // namespace qv

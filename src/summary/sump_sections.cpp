// The plots, marginal-likelihood estimates and parameter tables of sump.
#include "summary/sump_sections.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "summary/sample_files.h"
#include "summary/sample_stats.h"
#include "summary/summary_params.h"

#include <string>

namespace qv {

namespace {

// Prints the sections of a sump report from the sample matrix, which must already be filled along
// with numRows and numColumns. The Print functions work on one run through RunBlock, or on the
// matrix as a whole for results over all runs. Text goes to the screen and, while s.report is
// open, to the report, sometimes with different wording. The plots have to come before the
// marginal likelihoods, because these sort the lnL column in place and so lose the generation
// order.
void ToScreen(const std::string& text) { QuorvelPrint("%s", text.c_str()); }

void ToReport(const SumpFiles& s, const std::string& text) {
    // A null report means that none was asked for, so callers need no test of their own. The text
    // is passed as an argument to "%s", which keeps a percent sign in a file name from being taken
    // as a format.
    if (s.report != nullptr) QuorvelPrintf(s.report, "%s", text.c_str());
}

void ToBoth(const SumpFiles& s, const std::string& text) {
    ToScreen(text);
    ToReport(s, text);
}

// Runs count from 0 here, unlike the run numbers in file names and headings: RunBlock(0) is the
// data of ".run1.p". With 901 rows and 10 columns, run 1 begins at value 9010.
QvlFlt* RunBlock(int run) {
    return parameterValues +
           static_cast<std::size_t>(run) * static_cast<std::size_t>(numRows) * static_cast<std::size_t>(numColumns);
}

// The shorter rule closes the single-run table; the longer one allows for the extra Run column.
const char* const kRule32 = "--------------------------------";
const char* const kRule38 = "--------------------------------------";

// Builds one line of the estimates table; run is the number shown, from 1, and is dropped when
// there is only one run. A star and six blanks take the place of the eight blanks between the
// numbers, less the one before the star, so marked and unmarked rows line up.
std::string EstimateRow(const SumpFiles& s, int run, QvlFlt arith, QvlFlt harm, bool leftOut) {
    if (s.numRuns == 1) {
        if (leftOut) return FormatString("%s     %10.2lf *      %10.2lf *\n", spacer, arith, harm);
        return FormatString("%s     %10.2lf        %10.2lf\n", spacer, arith, harm);
    }
    if (leftOut) return FormatString("%s   %3d     %10.2lf *      %10.2lf *\n", spacer, run, arith, harm);
    return FormatString("%s   %3d     %10.2lf        %10.2lf\n", spacer, run, arith, harm);
}

// The report gets its headings separately because the note on the harmonic mean is for the screen
// only. A change to columns or rule has to be made for both the one-run and the several-run
// layout.
void PrintEstimateHeadings(const SumpFiles& s) {
    const char* base = s.base.c_str();
    const std::string note =
        FormatString("%s      (Use the harmonic mean for Bayes factor comparisons of models)\n\n", spacer);
    if (s.numRuns == 1) {
        const std::string columns = FormatString("%s   Arithmetic mean   Harmonic mean\n", spacer);
        const std::string rule = FormatString("%s   %s\n", spacer, kRule32);
        ToScreen("\n");
        ToScreen(FormatString("%s   Estimated marginal likelihoods for run sampled in file \"%s.p\":\n", spacer, base));
        ToScreen(note + columns + rule);
        ToReport(
            s, FormatString("\n%s   Estimated marginal likelihoods for run sampled in file \"%s\"\n\n", spacer, base));
        ToReport(s, columns + rule);
        return;
    }
    const std::string heading = FormatString("%s   Estimated marginal likelihoods for runs sampled in files\n", spacer);
    // Only the first two files are named; from three runs on, "etc" stands for the rest.
    const std::string files = s.numRuns == 2
                                  ? FormatString("%s      \"%s.run1.p\" and \"%s.run2.p\":\n", spacer, base, base)
                                  : FormatString("%s      \"%s.run1.p\", \"%s.run2.p\", etc:\n", spacer, base, base);
    const std::string columns = FormatString("%s   Run   Arithmetic mean   Harmonic mean\n", spacer);
    const std::string rule = FormatString("%s   %s\n", spacer, kRule38);
    ToScreen("\n");
    ToScreen(heading + files + note + columns + rule);
    ToReport(s, heading + files + columns + rule);
}

// The estimates of one "lnL" column: per run, then (several runs) in total.
int PrintEstimatesOfColumn(const SumpFiles& s, int column) {
    // Set once any row has left values out, so that the footnote explaining the stars appears
    // once, below the table.
    bool unreliable = false;
    for (int r = 0; r < s.numRuns; r++) {
        QvlFlt* block = RunBlock(r);
        // Sorts this run's column in place before the means are taken, so its values no longer
        // belong to the generations of their rows.
        if (SortColumn(block, numRows, numColumns, column) == ERROR) return ERROR;
        QvlFlt arith = 0.0, harm = 0.0;
        // A return of 1 is not a failure; it says that extreme values were left out, which marks
        // the row with stars.
        const bool leftOut = HarmonicArithmeticMean(block, numRows, numColumns, column, &arith, &harm) == 1;
        if (leftOut) unreliable = true;
        // Printed only after the first run has been sorted and estimated, so a failure there
        // leaves no headings without a table.
        if (r == 0) PrintEstimateHeadings(s);
        ToBoth(s, EstimateRow(s, r + 1, arith, harm, leftOut));
    }
    if (s.numRuns == 1) {
        ToScreen(FormatString("%s   %s\n", spacer, kRule32));
        ToReport(s, FormatString("      %s\n", kRule32));
    } else {
        // The column is pooled over all runs, so it is mixed across the run blocks.
        const int total = numRows * s.numRuns;
        // The run blocks lie end to end, so the matrix can be treated as one run of numRows *
        // numRuns rows: 2 runs of 901 give 1802. This must follow the loop above, since afterwards
        // RunBlock no longer holds one run's own likelihoods.
        if (SortColumn(parameterValues, total, numColumns, column) == ERROR) return ERROR;
        QvlFlt arith = 0.0, harm = 0.0;
        // The total comes from the pooled samples, not from averaging the estimates of the runs.
        const bool leftOut = HarmonicArithmeticMean(parameterValues, total, numColumns, column, &arith, &harm) == 1;
        if (leftOut) unreliable = true;
        const std::string rule = FormatString("%s   %s\n", spacer, kRule38);
        const std::string row = leftOut ? FormatString("%s   TOTAL   %10.2lf *      %10.2lf *\n", spacer, arith, harm)
                                        : FormatString("%s   TOTAL   %10.2lf        %10.2lf\n", spacer, arith, harm);
        ToScreen(rule + row + rule);
        ToReport(s, rule + rule + row + rule);
    }
    if (unreliable) {
        ToBoth(s, FormatString("%s   * These estimates may be unreliable because \n", spacer));
        ToBoth(s, FormatString("%s     some extreme values were excluded\n\n", spacer));
    } else {
        ToBoth(s, "\n");
    }
    return NO_ERROR;
}

// Both tables of the given rows, to one stream.
int PrintTables(FILE* fp, const QvlFlt* values, int runs) {
    // The second table is not attempted when the first fails.
    if (PrintParamTable(fp, values, numRows, numColumns, runs) == ERROR) return ERROR;
    return PrintAATable(fp, values, numRows, numColumns, runs);
}

// Prints one run's tables as if it were the only run, by passing its block with a run count of 1.
int PrintRunTables(const SumpFiles& s, int r) {
    // numRows excludes the burn-in, so adding it back gives the samples in the file: 901 + 100 =
    // 1001.
    const int all = numRows + s.burnin;
    const std::string title = FormatString("%s   Model parameter summaries for run sampled in file \"%s.run%d.p\":\n",
                                           spacer, s.base.c_str(), r + 1);
    ToScreen("\n" + title);
    ToScreen(FormatString("%s      (Based on %d samples out of a total of %d samples from this analysis)\n\n", spacer,
                          numRows, all));
    // The tables are written straight to a stream, so they are produced once for the screen and
    // again for the report rather than passing through ToBoth.
    if (PrintTables(stdout, RunBlock(r), 1) == ERROR) return ERROR;
    if (s.report == nullptr) return NO_ERROR;
    ToReport(s, "\n" + title);
    ToReport(s, FormatString("%s   (Based on %d samples out of a total of %d samples from this analysis)\n\n", spacer,
                             numRows, all));
    return PrintTables(s.report, RunBlock(r), 1);
}

// The headings of the tables over all runs, for the screen or the report.
std::string SummaryHeadings(const SumpFiles& s, bool forReport) {
    const char* base = s.base.c_str();
    const int all = numRows + s.burnin;
    if (s.numRuns == 1) {
        // Only the single-run heading differs between screen and report, in its blank line and
        // indent; with several runs forReport has no effect.
        if (forReport)
            return FormatString("%s   Model parameter summaries for run sampled in file \"%s\":\n\n", spacer, base) +
                   FormatString(
                       "%s   (Based on a total of %d samples out of a total of %d samples from this analysis)\n\n",
                       spacer, numRows, all);
        return FormatString("%s   Model parameter summaries for run sampled in file \"%s\":\n", spacer, base) +
               FormatString(
                   "%s      (Based on a total of %d samples out of a total of %d samples from this analysis)\n\n",
                   spacer, numRows, all);
    }
    std::string text;
    if (s.numRuns == 2)
        text = FormatString("%s   Model parameter summaries over the runs sampled in files\n", spacer) +
               FormatString("%s      \"%s.run1.p\" and \"%s.run2.p\":\n", spacer, base, base);
    else
        text = FormatString("%s   Model parameter summaries over all %d runs sampled in files\n", spacer, s.numRuns) +
               FormatString("%s      \"%s.run1.p\", \"%s.run2.p\" etc:\n", spacer, base, base);
    // For 2 runs of 1001 samples with a burn-in of 100, this line reports 1802 samples from 2
    // runs, and the next reports 1001 per run with 901 included.
    text += FormatString("%s      (Summaries are based on a total of %d samples from %d runs)\n", spacer,
                         s.numRuns * numRows, s.numRuns);
    text += FormatString("%s      (Each run produced %d samples of which %d samples were included)\n\n", spacer, all,
                         numRows);
    return text;
}

}  // namespace

// One run gives a single plot. Several runs always end with the overlay plot, preceded by a plot
// for each run when allRuns is on.
int PrintSumpPlots(const SumpFiles& s) {
    PrintPlotHeader(stdout);
    if (s.report != nullptr) PrintPlotHeader(s.report);
    if (s.numRuns == 1) {
        // With one run the matrix is that run's block, so no offset is needed.
        if (PrintPlot(stdout, parameterValues) == ERROR) return ERROR;
        return s.report != nullptr ? PrintPlot(s.report, parameterValues) : NO_ERROR;
    }
    if (sumpParams.allRuns == 1) {
        for (int r = 0; r < s.numRuns; r++) {
            const std::string title = FormatString("\n%s   Samples from run %d:\n", spacer, r + 1);
            ToBoth(s, title);
            if (PrintPlot(stdout, RunBlock(r)) == ERROR) return ERROR;
            if (s.report != nullptr && PrintPlot(s.report, RunBlock(r)) == ERROR) return ERROR;
        }
    }
    // No values are passed, unlike PrintPlot, so the overlay depends on the shared sample state
    // still being in place.
    if (PrintOverlayPlot(stdout) == ERROR) return ERROR;
    return s.report != nullptr ? PrintOverlayPlot(s.report) : NO_ERROR;
}

// Works on each column named lnL. Without such a column nothing is printed and the result is still
// NO_ERROR.
int PrintSumpMarginalLikelihoods(const SumpFiles& s) {
    for (int j = 0; j < numColumns; j++)
        if (ColumnIs(j, "lnL") && PrintEstimatesOfColumn(s, j) == ERROR) return ERROR;
    return NO_ERROR;
}

// Prints the tables of each run first, if asked for, and then those over all runs.
int PrintSumpTables(const SumpFiles& s) {
    // With one run the tables below already cover it, so allRuns is ignored.
    if (s.numRuns > 1 && sumpParams.allRuns == 1) {
        for (int r = 0; r < s.numRuns; r++)
            if (PrintRunTables(s, r) == ERROR) return ERROR;
    }
    ToScreen("\n" + SummaryHeadings(s, false));
    // The whole matrix is passed, with the run count telling the tables how many blocks of numRows
    // rows it holds.
    if (PrintTables(stdout, parameterValues, s.numRuns) == ERROR) return ERROR;
    if (s.report == nullptr) return NO_ERROR;
    ToReport(s, "\n" + SummaryHeadings(s, true));
    return PrintTables(s.report, parameterValues, s.numRuns);
}

}  // namespace qv

// The log-likelihood plots of the sump report: one run, all runs overlaid,
// and the explanation printed above them.
#include "base/print.h"
#include "base/settings.h"
#include "summary/sample_files.h"
#include "summary/sample_stats.h"
#include "summary/summary_params.h"
#include "summary/text_plot.h"

#include <cmath>
#include <string>
#include <vector>

namespace qv {

namespace {

using Grid = std::vector<std::string>;  // PLOT_HEIGHT rows of PLOT_WIDTH cells, row 0 at the bottom

// Cells are addressed as grid[row][column]. A cell still holding a blank has not been drawn in,
// and PrintOverlayPlot relies on that.
Grid EmptyGrid() { return Grid(PLOT_HEIGHT, std::string(PLOT_WIDTH, ' ')); }

// Blanks between the x labels of a sump plot, so that the right label starts
// under the right end of the axis.
int LabelGap(QvlFlt minX) {
    // The gap shrinks by one for each digit of minX after the first: 1000 gives 3, so 57 of the 60
    // cells remain. Below 1 the logarithm would be negative or minus infinity, so 0 is used and
    // the gap is the full width.
    const QvlFlt digitsLessOne = minX >= 1.0 ? std::floor(std::log10(minX)) : 0.0;
    // This must come before the cast below, because converting an infinite value to int is
    // undefined.
    if (!(digitsLessOne < PLOT_WIDTH)) return 0;  // also an infinite label
    return PLOT_WIDTH - static_cast<int>(digitsLessOne);
}

void PrintGrid(FILE* fp, const Grid& grid, QvlFlt minY, QvlFlt maxY, QvlFlt minX, QvlFlt maxX) {
    PrintPlotTop(fp, maxY);
    // Text comes out from the top down while row 0 is the lowest, hence the descending index. k
    // must stay signed, since the loop ends when it reaches -1.
    for (int k = PLOT_HEIGHT - 1; k >= 0; k--) PrintPlotRow(fp, grid[static_cast<std::size_t>(k)]);
    PrintPlotBottom(fp, minY, minX, maxX, LabelGap(minX));
}

// The log likelihoods of one run summed into the 60 bins of the plot.
struct Bins {
    QvlFlt sums[PLOT_WIDTH];
    int counts[PLOT_WIDTH];
    // The bin must not be empty, as the count is the divisor; callers test counts[b] first.
    QvlFlt Mean(int b) const { return sums[b] / counts[b]; }
};

// The smallest and largest mean of the non-empty bins.
void BinMeanRange(const Bins& bins, QvlFlt* minY, QvlFlt* maxY) {
    // The flag lets the first non-empty bin set both limits whatever they held before. When every
    // bin is empty neither is written, so callers must give them starting values.
    bool first = true;
    for (int b = 0; b < PLOT_WIDTH; b++) {
        if (bins.counts[b] == 0) continue;
        const QvlFlt m = bins.Mean(b);
        if (first || m < *minY) *minY = m;
        if (first || m > *maxY) *maxY = m;
        first = false;
    }
}

// The y range of the overlay plot: the means of the groups of consecutive
// rows of each run that share a bin, a new group starting the bin after the
// last one whatever the row's own bin.
void OverlayYRange(int gen, int lnl, QvlFlt minX, QvlFlt maxX, int runs, QvlFlt* minY, QvlFlt* maxY) {
    // The flag lives outside the loop over the runs, so the limits cover all runs together and the
    // overlay has one y axis.
    bool first = true;
    auto fold = [&](QvlFlt m) {
        if (first || m < *minY) *minY = m;
        if (first || m > *maxY) *maxY = m;
        first = false;
    };
    for (int r = 0; r < runs; r++) {
        // The runs lie one after another, each numRows * numColumns values long. The cast comes
        // first so that the product is computed in long long, not int.
        const QvlFlt* block = parameterValues + static_cast<long long>(r) * numRows * numColumns;
        int groupBin = 0, k = 0;
        QvlFlt sum = 0.0;
        for (int i = 0; i < numRows; i++) {
            const QvlFlt* row = block + static_cast<long long>(i) * numColumns;
            // For rows in bins 0, 0, 1 the first two are summed as one group; the third closes it,
            // folds in their mean and opens group 1 with its own value.
            if (PlotCell(row[gen], minX, maxX, PLOT_WIDTH) == groupBin) {
                sum += row[lnl];
                k++;
            } else {
                // No group is open yet when the first row of a run lies outside bin 0, and k is
                // then 0; the test avoids dividing by it.
                if (k > 0) fold(sum / k);
                groupBin++;
                k = 1;
                sum = row[lnl];
            }
        }
        // The last group of a run has no later row to close it, so it is folded in here.
        if (k > 0) fold(sum / k);
    }
}

// Runs count from 0 here but from 1 in the legend: 0 gives '1', 8 gives '9', and from 9 on the
// mark is 'x', as a single cell has no room for two digits.
char RunMark(int r) { return r < 9 ? static_cast<char>('1' + r) : 'x'; }

}  // namespace

// Each stage needs the one before: the generation range fixes the bins, the bin means fix the y
// range, and only then can a mean be turned into a row. Every non-empty bin yields a single star,
// so the plot shows means, not single samples.
int PrintPlot(FILE* fp, const QvlFlt* values) {
    const int gen = FindLastColumn("Gen");
    const int lnl = FindLastColumn("lnL");
    if (gen < 0 || lnl < 0) {
        QuorvelPrint("%s   Could not find the 'Gen' and 'lnL' columns\n", spacer);
        return ERROR;
    }
    QvlFlt minX = 0.0, maxX = 0.0;
    ColumnRange(values, numRows, numColumns, gen, &minX, &maxX);
    Bins bins;
    FillBins(values, numRows, numColumns, gen, lnl, minX, maxX, bins.sums, bins.counts);
    QvlFlt minY = 0.0, maxY = 0.0;
    BinMeanRange(bins, &minY, &maxY);

    Grid grid = EmptyGrid();
    for (int b = 0; b < PLOT_WIDTH; b++) {
        if (bins.counts[b] == 0) continue;
        const int row = PlotCell(bins.Mean(b), minY, maxY, PLOT_HEIGHT);
        grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(b)] = '*';
    }
    PrintGrid(fp, grid, minY, maxY, minX, maxX);
    return NO_ERROR;
}

int PrintOverlayPlot(FILE* fp) {
    const int runs = sumpParams.numRuns;
    if (runs == 2)
        QuorvelPrintf(fp, "\n%s   Overlay plot for both runs:\n", spacer);
    else
        QuorvelPrintf(fp, "\n%s   Overlay plot for all %d runs:\n", spacer, runs);
    // The case above 9 is tested first and matches the point where RunMark switches to 'x'; the
    // two must change together.
    if (runs > 9)
        QuorvelPrintf(fp,
                      "%s   (1 = Run number 1; 2 = Run number 2 etc.; x = Run number 10 or above; * = Several runs)\n",
                      spacer);
    else if (runs <= 2)
        QuorvelPrintf(fp, "%s   (1 = Run number 1; 2 = Run number 2; * = Both runs)\n", spacer);
    else
        QuorvelPrintf(fp, "%s   (1 = Run number 1; 2 = Run number 2 etc.; * = Several runs)\n", spacer);

    // The titles are already printed by now, so an ERROR from here leaves them in the output
    // without a plot.
    const int gen = FindLastColumn("Gen");
    const int lnl = FindLastColumn("lnL");
    if (gen < 0 || lnl < 0) {
        QuorvelPrint("%s   Could not find the 'Gen' and 'lnL' columns of the first file\n", spacer);
        return ERROR;
    }
    QvlFlt minX = 0.0, maxX = 0.0;
    // The range is taken over the rows of all runs at once, so that a given generation falls in
    // the same column for every run.
    ColumnRange(parameterValues, numRows * runs, numColumns, gen, &minX, &maxX);
    QvlFlt minY = 0.0, maxY = 0.0;
    OverlayYRange(gen, lnl, minX, maxX, runs, &minY, &maxY);

    Grid grid = EmptyGrid();
    for (int r = 0; r < runs; r++) {
        const QvlFlt* block = parameterValues + static_cast<long long>(r) * numRows * numColumns;
        Bins bins;
        FillBins(block, numRows, numColumns, gen, lnl, minX, maxX, bins.sums, bins.counts);
        for (int b = 0; b < PLOT_WIDTH; b++) {
            if (bins.counts[b] == 0) continue;
            const int row = PlotCell(bins.Mean(b), minY, maxY, PLOT_HEIGHT);
            char& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(b)];
            // A run marks at most one cell per column, so a cell already filled was marked by an
            // earlier run. If runs 1 and 2 meet, '1' becomes '*', and a third run leaves it '*'.
            cell = cell == ' ' ? RunMark(r) : '*';
        }
    }
    PrintGrid(fp, grid, minY, maxY, minX, maxX);
    return NO_ERROR;
}

void PrintPlotHeader(FILE* fp) {
    static const char* const kSeveralRuns[] = {
        "The rough plots below show the log probability of observing the data",
        "(y-axis) against the generation (x-axis). Use them to choose the burn-in",
        "of the analysis. Once the log probability stops climbing and levels off",
        "on a plateau, the chains may have reached stationarity: take the samples",
        "of trees and parameters from the plateau onwards. A plateau alone is no",
        "guarantee of stationarity, so also look at the convergence diagnostics",
        "that 'sump' and 'sumt' report, for all the parameters of the model.",
        "",
        "The burn-in is counted in samples, not in generations: it is the number",
        "of samples to discard out of the ngen / samplefreq samples taken during",
        "the analysis.",
    };
    static const char* const kOneRun[] = {
        "The rough plot below shows the log probability of observing the data",
        "(y-axis) against the generation (x-axis). Use it to choose the burn-in",
        "of the analysis. Once the log probability stops climbing and levels off",
        "on a plateau, the chain may have reached stationarity: take the samples",
        "of trees and parameters from the plateau onwards. A plateau alone is no",
        "guarantee of stationarity.",
        "",
        "A better check is to run several independent analyses, each started",
        "from a different random tree, and to compare them. The program can run",
        "such analyses side by side ('mcmc' with 'nruns' above 1) and monitor",
        "while it samples how well their topologies agree; afterwards 'sumt' and",
        "'sump' give further convergence diagnostics for them.",
        "",
        "The burn-in is counted in samples, not in generations: it is the number",
        "of samples to discard out of the ngen / samplefreq samples taken during",
        "the analysis.",
    };
    QuorvelPrintf(fp, "\n");
    if (sumpParams.numRuns > 1) {
        // The format pads short lines to 72 characters but does not cut longer ones, so new text
        // should be wrapped by hand to that width.
        for (const char* line : kSeveralRuns) QuorvelPrintf(fp, "%s   %-72s\n", spacer, line);
    } else {
        for (const char* line : kOneRun) QuorvelPrintf(fp, "%s   %-72s\n", spacer, line);
    }
}

}  // namespace qv

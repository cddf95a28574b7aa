// The pieces of the text plots shared by sump and plot.
#include "summary/text_plot.h"

#include "base/print.h"

namespace qv {

namespace {

// A piece of a plot: to the stream, or, without one, through QuorvelPrint.
void Emit(FILE* fp, const std::string& text) {
    if (fp != nullptr)
        QuorvelPrintf(fp, "%s", text.c_str());
    else
        QuorvelPrint("%s", text.c_str());
}

}  // namespace

int PlotCell(QvlFlt x, QvlFlt lo, QvlFlt hi, int n) {
    // An empty range would make the division below divide by zero.
    if (hi == lo) return 0;
    const QvlFlt position = (x - lo) / (hi - lo) * n;
    // Written as a negation because every comparison with NaN is false; NaN thus stops here and
    // does not reach the cast.
    if (!(position >= 0.0)) return 0;  // below the range, or not a number
    // The value hi itself gives position n and belongs to the last cell. Testing before the cast
    // also keeps huge positions out of int.
    if (position >= n) return n - 1;
    return static_cast<int>(position);
}

void ColumnRange(const QvlFlt* values, int n, int stride, int c, QvlFlt* minValue, QvlFlt* maxValue) {
    *minValue = *maxValue = values[c];
    for (int i = 1; i < n; i++) {
        // The index is computed in long long, since rows times stride can exceed int.
        const QvlFlt v = values[static_cast<long long>(i) * stride + c];
        if (v < *minValue) *minValue = v;
        if (v > *maxValue) *maxValue = v;
    }
}

void FillBins(const QvlFlt* values, int n, int stride, int xColumn, int yColumn, QvlFlt minX, QvlFlt maxX, QvlFlt* sums,
              int* counts) {
    // Both arrays need PLOT_WIDTH elements; their old contents are discarded.
    for (int b = 0; b < PLOT_WIDTH; b++) {
        sums[b] = 0.0;
        counts[b] = 0;
    }
    for (int i = 0; i < n; i++) {
        const QvlFlt* row = values + static_cast<long long>(i) * stride;
        // PlotCell clamps, so a row outside the range is counted in an edge bin and the counts add
        // up to n.
        const int b = PlotCell(row[xColumn], minX, maxX, PLOT_WIDTH);
        sums[b] += row[yColumn];
        counts[b]++;
    }
}

void PrintPlotTop(FILE* fp, QvlFlt top) {
    Emit(fp, FormatString("\n   +%s+ %1.2lf\n", std::string(PLOT_WIDTH, '-').c_str(), top));
}

void PrintPlotRow(FILE* fp, const std::string& cells) { Emit(fp, "   |" + cells + "|\n"); }

void PrintBinnedRows(FILE* fp, const QvlFlt* sums, const int* counts, QvlFlt top, QvlFlt bottom) {
    const QvlFlt step = (top - bottom) / PLOT_HEIGHT;
    for (int k = PLOT_HEIGHT - 1; k >= 0; k--) {
        const QvlFlt lo = bottom + k * step;
        const QvlFlt hi = bottom + (k + 1) * step;
        std::string cells(PLOT_WIDTH, ' ');
        for (int b = 0; b < PLOT_WIDTH; b++) {
            // Skipping empty bins also avoids dividing by zero.
            if (counts[b] == 0) continue;
            const QvlFlt mean = sums[b] / counts[b];
            // With bottom 0 and top 15 a mean of 3 is drawn on row k = 2, whose range is (2, 3]. A
            // mean must lie above bottom to be drawn.
            if (mean > lo && mean <= hi) cells[static_cast<std::size_t>(b)] = '*';
        }
        PrintPlotRow(fp, cells);
    }
}

void PrintPlotBottom(FILE* fp, QvlFlt bottom, QvlFlt minX, QvlFlt maxX, int gap) {
    std::string axis(PLOT_WIDTH, '-');
    for (int c = 6; c < PLOT_WIDTH; c += 6) axis[static_cast<std::size_t>(c)] = '+';
    Emit(fp, FormatString("   +%s+ %1.2lf\n", axis.c_str(), bottom));
    Emit(fp, FormatString("   ^%s^\n", std::string(PLOT_WIDTH, ' ').c_str()));
    // The gap must not be negative, as the cast would turn it into an enormous length.
    Emit(fp,
         FormatString("   %1.0lf%s%1.0lf\n\n", minX, std::string(static_cast<std::size_t>(gap), ' ').c_str(), maxX));
}

}  // namespace qv

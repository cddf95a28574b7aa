// The pieces of the text plots shared by sump and plot.
#include "summary/text_plot.h"

#include "base/print.h"

namespace qv {

int PlotCell(QvlFlt x, QvlFlt lo, QvlFlt hi, int n) {
    if (hi == lo) return 0;
    const QvlFlt position = (x - lo) / (hi - lo) * n;
    if (!(position >= 0.0)) return 0;  // below the range, or not a number
    if (position >= n) return n - 1;
    return static_cast<int>(position);
}

void ColumnRange(const QvlFlt* values, int n, int stride, int c, QvlFlt* minValue, QvlFlt* maxValue) {
    *minValue = *maxValue = values[c];
    for (int i = 1; i < n; i++) {
        const QvlFlt v = values[static_cast<long long>(i) * stride + c];
        if (v < *minValue) *minValue = v;
        if (v > *maxValue) *maxValue = v;
    }
}

void FillBins(const QvlFlt* values, int n, int stride, int xColumn, int yColumn, QvlFlt minX, QvlFlt maxX,
              QvlFlt* sums, int* counts) {
    for (int b = 0; b < PLOT_WIDTH; b++) {
        sums[b] = 0.0;
        counts[b] = 0;
    }
    for (int i = 0; i < n; i++) {
        const QvlFlt* row = values + static_cast<long long>(i) * stride;
        const int b = PlotCell(row[xColumn], minX, maxX, PLOT_WIDTH);
        sums[b] += row[yColumn];
        counts[b]++;
    }
}

void PrintPlotTop(FILE* fp, QvlFlt top) {
    QuorvelPrintf(fp, "\n   +%s+ %1.2lf\n", std::string(PLOT_WIDTH, '-').c_str(), top);
}

void PrintPlotRow(FILE* fp, const std::string& cells) { QuorvelPrintf(fp, "   |%s|\n", cells.c_str()); }

void PrintPlotBottom(FILE* fp, QvlFlt bottom, QvlFlt minX, QvlFlt maxX, int gap) {
    std::string axis(PLOT_WIDTH, '-');
    for (int c = 6; c < PLOT_WIDTH; c += 6) axis[static_cast<std::size_t>(c)] = '+';
    QuorvelPrintf(fp, "   +%s+ %1.2lf\n", axis.c_str(), bottom);
    QuorvelPrintf(fp, "   ^%s^\n", std::string(PLOT_WIDTH, ' ').c_str());
    QuorvelPrintf(fp, "   %1.0lf%s%1.0lf\n\n", minX, std::string(static_cast<std::size_t>(gap), ' ').c_str(), maxX);
}

}  // namespace qv

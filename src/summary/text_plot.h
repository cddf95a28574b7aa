// The pieces of the 60 x 15 text plots that sump, plot and comparetree draw.
// Each piece prints to the stream given, or through QuorvelPrint (screen
// and log) when the stream is null.
#pragma once

#include "include/qv_types.h"

#include <cstdio>
#include <string>

namespace qv {

inline constexpr int PLOT_WIDTH = 60;   // bins (columns) of a plot
inline constexpr int PLOT_HEIGHT = 15;  // rows of a plot

// (int)((x - lo) / (hi - lo) * n) clamped into 0..n-1; 0 when hi equals lo
// or the position is not a number.
int PlotCell(QvlFlt x, QvlFlt lo, QvlFlt hi, int n);
// Smallest and largest value of column c of rows 0..n-1 (n >= 1).
void ColumnRange(const QvlFlt* values, int n, int stride, int c, QvlFlt* minValue, QvlFlt* maxValue);
// Sums the values of column yColumn into 60 bins by the value of xColumn;
// counts the rows of each bin.
void FillBins(const QvlFlt* values, int n, int stride, int xColumn, int yColumn, QvlFlt minX, QvlFlt maxX, QvlFlt* sums,
              int* counts);
// The top rule: "\n   +", 60 dashes, "+ top".
void PrintPlotTop(FILE* fp, QvlFlt top);
// The x axis with its ticks, the bottom value, the arrows and the labels,
// with gap blanks between the two labels.
void PrintPlotBottom(FILE* fp, QvlFlt bottom, QvlFlt minX, QvlFlt maxX, int gap);
// One row of the plot: "   |", the 60 cells, "|".
void PrintPlotRow(FILE* fp, const std::string& cells);
// The 15 rows of binned means: a bin is drawn on the row whose range
// (lo, hi] holds its mean. With top equal to bottom nothing is drawn.
void PrintBinnedRows(FILE* fp, const QvlFlt* sums, const int* counts, QvlFlt top, QvlFlt bottom);

}  // namespace qv

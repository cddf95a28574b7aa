// Statistics of the sample matrix (see summary/sample_files.h) and the
// tables and text plots of the sump report built from them.
//
// A column is addressed by its index and the row stride (the number of
// columns): value i of column c of a block starting at v is v[i * stride + c].
// The printing routines write with QuorvelPrintf to the stream they are
// given: standard output or the sump report file.
#pragma once

#include "include/qv_types.h"

#include <cstdio>

namespace qv {

// Sorts the n values of one column ascending in place (the other columns do
// not move). ERROR after a message when the work array cannot be had.
int SortColumn(QvlFlt* values, int n, int stride, int column);
// Sorts every column of the numRows x numColumns matrix at values.
int SortParameters(QvlFlt* values);
// Mean and variance (sum of squares / (n - 1)) of a column, by the running
// method; mean 0 when n <= 0, variance 0 when n <= 1.
void MeanVariance(const QvlFlt* values, int n, int stride, int column, QvlFlt* mean, QvlFlt* var);
// Arithmetic- and harmonic-mean estimates of the marginal likelihood from a
// column of log likelihoods sorted ascending. Terms more than 200 log units
// from the extreme value are left out; returns 1 when any was, else 0.
int HarmonicArithmeticMean(const QvlFlt* values, int n, int stride, int column, QvlFlt* mean, QvlFlt* harmonicMean);
// The uncorrected potential scale reduction factor of a column over runs of
// n samples each (run r holds rows r * n to r * n + n - 1); -1.0 when the
// within-run variance is not positive or not a number.
QvlFlt PotentialScaleReduction(const QvlFlt* values, int n, int stride, int runs, int column);

// Mean, variance, 95% credible interval, median and (several runs) PSRF of
// every column but the generation, the log likelihood and the amino-acid
// model columns. ERROR after a message when memory runs out.
int PrintParamTable(FILE* fp, const QvlFlt* values, int n, int stride, int runs);
// Posterior probabilities of the fixed amino-acid models, per Aamodel column.
int PrintAATable(FILE* fp, const QvlFlt* values, int n, int stride, int runs);

// The log likelihood against the generation for one run block of numRows
// rows. ERROR after a message when the "Gen" or "lnL" column is missing.
int PrintPlot(FILE* fp, const QvlFlt* values);
// The same for all sumpParams.numRuns runs of parameterValues in one grid,
// each run drawn with its own digit.
int PrintOverlayPlot(FILE* fp);
// The explanation printed above the plots.
void PrintPlotHeader(FILE* fp);

}  // namespace qv

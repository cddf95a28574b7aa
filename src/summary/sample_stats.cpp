// Moments, quantile sorting, marginal-likelihood estimates and the potential
// scale reduction factor of the columns of the sample matrix.
#include "summary/sample_stats.h"

#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "base/sort.h"
#include "summary/sample_files.h"

#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// Running (Welford) mean and sum of squared deviations.
struct RunningMoments {
    long long n = 0;
    QvlFlt mean = 0.0;
    QvlFlt sumSq = 0.0;
    // The deviation is taken once before and once after the mean moves, and their product keeps
    // sumSq exact. Adding 2, 4 and 9 gives means 2, 3, 5 and sums 0, 2, 26.
    void Add(QvlFlt x) {
        n++;
        const QvlFlt delta = x - mean;
        mean += delta / static_cast<QvlFlt>(n);
        sumSq += delta * (x - mean);
    }
};

// Running mean of the terms exp(shift + sign * x) that are not below
// exp(-100); sets *leftOut when a term is dropped.
QvlFlt MeanOfKeptTerms(const QvlFlt* values, int n, int stride, int column, QvlFlt sign, QvlFlt shift, bool* leftOut) {
    QvlFlt mean = 0.0;
    long long kept = 0;
    for (int i = 0; i < n; i++) {
        const QvlFlt exponent = sign * values[static_cast<long long>(i) * stride + column] + shift;
        if (exponent >= -100.0) {
            const QvlFlt term = std::exp(exponent);
            kept++;
            // The divisor is the number of terms kept, not n, so dropped terms do not pull the
            // mean towards zero.
            mean = kept == 1 ? term : mean + (term - mean) / static_cast<QvlFlt>(kept);
        } else {
            *leftOut = true;
        }
    }
    return mean;
}

}  // namespace

int SortColumn(QvlFlt* values, int n, int stride, int column) {
    // Leaving early avoids an empty allocation and an upper bound of -1 for Sort2.
    if (n <= 0) return NO_ERROR;
    QvlFlt* work = static_cast<QvlFlt*>(SafeMalloc(static_cast<std::size_t>(n) * sizeof(QvlFlt)));
    if (work == nullptr) {
        QuorvelPrint("%s   Problem allocating tempParamValues\n", spacer);
        return ERROR;
    }
    for (int i = 0; i < n; i++) work[i] = values[static_cast<long long>(i) * stride + column];
    Sort2(work, 0, n - 1);
    for (int i = 0; i < n; i++) values[static_cast<long long>(i) * stride + column] = work[i];
    std::free(work);
    return NO_ERROR;
}

int SortParameters(QvlFlt* values) {
    // Each column is sorted on its own, so afterwards a row no longer holds values of one sample.
    // Anything that pairs columns, such as the plots of lnL against Gen, must run before this.
    for (int j = 0; j < numColumns; j++)
        if (SortColumn(values, numRows, numColumns, j) == ERROR) return ERROR;
    return NO_ERROR;
}

void MeanVariance(const QvlFlt* values, int n, int stride, int column, QvlFlt* mean, QvlFlt* var) {
    RunningMoments m;
    for (int i = 0; i < n; i++) m.Add(values[static_cast<long long>(i) * stride + column]);
    *mean = m.mean;
    *var = n > 1 ? m.sumSq / static_cast<QvlFlt>(n - 1) : 0.0;
}

// Likelihoods such as exp(-5000) underflow, so exponents are shifted to put the largest term at
// 100. With a maximum of -5000, a is -5100: -5000 becomes 100, -5200 becomes -100 and is kept, and
// -5201 is dropped.
int HarmonicArithmeticMean(const QvlFlt* values, int n, int stride, int column, QvlFlt* mean, QvlFlt* harmonicMean) {
    *mean = 0.0;
    *harmonicMean = 0.0;
    if (n <= 0) return 0;
    // The extremes are read from the two ends, which is why the column must be sorted ascending.
    const QvlFlt minValue = values[column];
    const QvlFlt maxValue = values[static_cast<long long>(n - 1) * stride + column];
    bool leftOut = false;
    // Arithmetic mean of the likelihoods, scaled by exp(max - 100).
    const QvlFlt a = maxValue - 100.0;
    *mean = a + std::log(MeanOfKeptTerms(values, n, stride, column, 1.0, -a, &leftOut));
    // Harmonic mean: the mean of the inverse likelihoods, scaled likewise.
    const QvlFlt c = -minValue - 100.0;
    *harmonicMean = -std::log(MeanOfKeptTerms(values, n, stride, column, -1.0, -c, &leftOut)) - c;
    return leftOut ? 1 : 0;
}

// Runs {1, 3} and {2, 4} give W = 4 / 2 = 2 and B = 0.5, hence sqrt(0.5 + 1.5 * 0.5 / 2), about
// 0.935. B is the variance of the run means, so at least two runs are needed.
QvlFlt PotentialScaleReduction(const QvlFlt* values, int n, int stride, int runs, int column) {
    RunningMoments between;
    QvlFlt withinSum = 0.0;
    for (int r = 0; r < runs; r++) {
        RunningMoments run;
        for (int i = 0; i < n; i++) run.Add(values[(static_cast<long long>(r) * n + i) * stride + column]);
        withinSum += run.sumSq;
        between.Add(run.mean);
    }
    const QvlFlt m = runs;
    const QvlFlt dn = n;
    const QvlFlt W = withinSum / (m * dn - m);
    const QvlFlt B = between.sumSq / (m - 1.0);
    // A column that is constant within every run has W = 0, and one sample per run makes it 0 / 0;
    // both fail this test and give -1.0.
    if (W > 0.0) return std::sqrt((dn - 1.0) / dn + ((m + 1.0) / m) * B / W);
    return -1.0;
}

}  // namespace qv

// Goodness-of-fit helpers of the prior-sampling tests: chi-square statistics
// of counts against expected probabilities, equiprobable bins of a
// continuous distribution, and the critical value at p = 0.001.
#pragma once

#include "numerics/beta_distribution.h"
#include "numerics/special_functions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace movetest {

// sum (observed - expected)^2 / expected.
inline double ChiSquare(const std::vector<double>& counts, const std::vector<double>& probs) {
    double n = 0.0;
    for (double c : counts) n += c;
    double stat = 0.0;
    for (std::size_t i = 0; i < counts.size(); i++) {
        const double e = n * probs[i];
        stat += (counts[i] - e) * (counts[i] - e) / e;
    }
    return stat;
}

// The chi-square value that df degrees of freedom exceed with probability 0.001.
inline double Critical(int df) { return qv::PointChi2(0.999, df); }

// Counts of samples in `bins` bins of equal probability under the
// distribution with the given CDF.
inline std::vector<double> EquiprobableCounts(const std::vector<double>& samples,
                                              const std::function<double(double)>& cdf, int bins) {
    std::vector<double> counts(static_cast<std::size_t>(bins), 0.0);
    for (double x : samples) {
        int k = static_cast<int>(cdf(x) * bins);
        if (k < 0) k = 0;
        if (k >= bins) k = bins - 1;
        counts[static_cast<std::size_t>(k)] += 1.0;
    }
    return counts;
}

// Expects the samples to fit the distribution (chi-square over 10 bins).
inline void ExpectFits(const std::vector<double>& samples, const std::function<double(double)>& cdf,
                       const std::string& what) {
    const int bins = 10;
    const std::vector<double> counts = EquiprobableCounts(samples, cdf, bins);
    const std::vector<double> probs(bins, 1.0 / bins);
    const double stat = ChiSquare(counts, probs);
    EXPECT_LT(stat, Critical(bins - 1)) << what << ": chi-square " << stat << " over " << samples.size() << " samples";
}

// CDFs of the target distributions.
inline std::function<double(double)> UniformCdf(double lo, double hi) {
    return [lo, hi](double x) { return (x - lo) / (hi - lo); };
}

// Exponential with the given rate, truncated to [lo, hi].
inline std::function<double(double)> ExponentialCdf(double rate, double lo = 0.0,
                                                    double hi = std::numeric_limits<double>::infinity()) {
    return [rate, lo, hi](double x) {
        const double mass = std::exp(-rate * lo) - std::exp(-rate * hi);
        return (std::exp(-rate * lo) - std::exp(-rate * x)) / mass;
    };
}

inline std::function<double(double)> BetaCdf(double a, double b) {
    return [a, b](double x) { return qv::IncompleteBetaFunction(a, b, x); };
}

// The Monte Carlo standard error of the mean of a correlated series by
// batch means (25 batches), never below `independent`, the standard error of
// as many independent draws.
inline double BatchMeansError(const std::vector<double>& x, double independent) {
    const std::size_t batches = 25, size = x.size() / batches;
    if (size == 0) return independent;
    std::vector<double> means(batches, 0.0);
    for (std::size_t b = 0; b < batches; b++)
        for (std::size_t i = 0; i < size; i++) means[b] += x[b * size + i] / static_cast<double>(size);
    double mean = 0.0, var = 0.0;
    for (double m : means) mean += m / static_cast<double>(batches);
    for (double m : means) var += (m - mean) * (m - mean) / static_cast<double>(batches - 1);
    return std::max(std::sqrt(var / static_cast<double>(batches)), independent);
}

}  // namespace movetest

// Equal-probability rate categories of the gamma and beta distributions and
// the category transition matrix of the autocorrelated discrete gamma model.
#include "numerics/rate_categories.h"

#include "base/print.h"
#include "base/settings.h"
#include "numerics/beta_distribution.h"
#include "numerics/normal_distributions.h"
#include "numerics/special_functions.h"

#include <cmath>

namespace qv {

int DiscreteGamma(QvlFlt* rK, QvlFlt alpha, QvlFlt beta, int K, int median) {
    const QvlFlt factor = K * alpha / beta;
    if (median != 0) {
        QvlFlt t = 0.0;
        for (int i = 0; i < K; i++) {
            rK[i] = PointChi2((i * 2.0 + 1.0) / (2.0 * K), 2.0 * alpha) / (2.0 * beta);
            t += rK[i];
        }
        for (int i = 0; i < K; i++) rK[i] = rK[i] * factor / t;
        return 0;
    }
    // Category i gets factor times the share of the gamma mean that lies
    // between its cut points, from P(alpha + 1, beta x) at the cut points x.
    const QvlFlt lnga1 = LnGamma(alpha + 1.0);
    for (int i = 0; i < K - 1; i++) rK[i] = PointChi2((i + 1.0) / K, 2.0 * alpha) / (2.0 * beta);
    for (int i = 0; i < K - 1; i++) rK[i] = IncompleteGamma(rK[i] * beta, alpha + 1.0, lnga1);
    rK[K - 1] = 1.0;
    for (int i = K - 1; i > 0; i--) rK[i] = (rK[i] - rK[i - 1]) * factor;
    rK[0] = rK[0] * factor;
    return 0;
}

int BetaBreaks(QvlFlt alpha, QvlFlt beta, QvlFlt* values, int K) {
    if (!(alpha > 0.0 && beta > 0.0 && std::isfinite(alpha) && std::isfinite(beta))) {
        QuorvelPrint("%s   Error: No beta categories for Beta(%g,%g): both parameters must be finite and above 0.\n",
                     spacer, alpha, beta);
        return 1;
    }
    for (int i = 0; i < K; i++) {
        values[i] = BetaQuantile(alpha, beta, (i + 0.5) / K);
        if (std::isnan(values[i])) return 1;
    }
    return 0;
}

int AutodGamma(QvlFlt* M, QvlFlt rho, int K) {
    const QvlFlt upperLimit = 20.0;
    auto cutPoint = [K, upperLimit](int i) { return i < K - 1 ? PointNormal((i + 1.0) / K) : upperLimit; };

    // Cumulative cells P(X < u_i, Y < u_j).
    for (int i = 0; i < K; i++) {
        const QvlFlt ui = cutPoint(i);
        for (int j = 0; j < K; j++) {
            const QvlFlt uj = cutPoint(j);
            M[i * K + j] = LBinormal(ui, uj, rho) + CdfNormal(ui) + CdfNormal(uj) - 1.0;
        }
    }

    // Cell masses, visiting the cells in decreasing order of i + j so that
    // every neighbour used still holds its cumulative value.
    for (int sum = 2 * (K - 1); sum >= 0; sum--) {
        for (int i = 0; i < K; i++) {
            for (int j = 0; j < K; j++) {
                if (AreDoublesEqual(i + j, sum, 1e-30) == 0) continue;
                QvlFlt cell = M[i * K + j];
                if (i > 0) cell -= M[(i - 1) * K + j];
                if (j > 0) cell -= M[i * K + j - 1];
                if (i > 0 && j > 0) cell += M[(i - 1) * K + j - 1];
                M[i * K + j] = cell * K;
            }
        }
    }

    for (int i = 0; i < K; i++) {
        QvlFlt rowSum = 0.0;
        for (int j = 0; j < K; j++) {
            if (M[i * K + j] < 0.0) M[i * K + j] = 0.0;
            rowSum += M[i * K + j];
        }
        for (int j = 0; j < K; j++) M[i * K + j] /= rowSum;
    }
    return 0;
}

}  // namespace qv

// ln Gamma, the incomplete gamma function, the chi-square and gamma
// quantiles, the factorial and the tolerance comparison of reals.
//
// The constants, thresholds and iteration limits below fix the results of
// the rate categories and priors, which must reproduce exactly.
#include "numerics/special_functions.h"

#include "base/print.h"
#include "base/settings.h"
#include "numerics/normal_distributions.h"

#include <cmath>
#include <limits>

namespace qv {

int AreDoublesEqual(QvlFlt x, QvlFlt y, QvlFlt tol) {
    const QvlFlt d = x - y;
    // Both comparisons are false for a NaN, which therefore falls through to 1.
    if (-tol > d || d > tol) return 0;
    return 1;
}

QvlFlt LnGamma(QvlFlt x) {
    // Far below the domain the shift would take practically for ever.
    if (x < -1e6) return std::numeric_limits<QvlFlt>::quiet_NaN();
    QvlFlt s = 0.0;
    if (x < 7.0) {
        QvlFlt f = 1.0;
        // The shift uses Gamma(x + 1) = x Gamma(x) and collects the factors in f. For x = 5, f = 5
        // * 6 = 30 and x ends at 7, so the result is ln(720 / 30) = ln 24.
        while (x < 7.0) {
            f *= x;
            x += 1.0;
        }
        s = -std::log(f);
    }
    const QvlFlt z = 1.0 / (x * x);
    return s + (x - 0.5) * std::log(x) - x + 0.918938533204673 +
           (((-0.000595238095238 * z + 0.000793650793651) * z - 0.002777777777778) * z + 0.083333333333333) / x;
}

QvlFlt IncompleteGamma(QvlFlt x, QvlFlt alpha, QvlFlt lnGammaAlpha) {
    const QvlFlt accurate = 1e-8;
    const QvlFlt overflow = 1e30;
    // This must precede the logarithm below. It also takes a negative x of rounding size as 0
    // instead of reporting -1.0.
    if (std::fabs(x) < 1e-30) return 0.0;
    if (x < 0.0 || alpha <= 0.0) return -1.0;

    // x^alpha e^-x / Gamma(alpha), formed in logarithms because the separate powers and Gamma
    // could overflow before they cancel.
    const QvlFlt factor = std::exp(alpha * std::log(x) - x - lnGammaAlpha);

    // The fraction yields the upper tail, hence the subtraction from 1 on return. Everything else
    // goes to the series, where x / rn is then below 1 from the first term, so the terms shrink
    // steadily.
    if (x > 1.0 && x >= alpha) {
        // Continued fraction.
        QvlFlt pn1 = 1.0, pn2 = x, pn3 = x + 1.0;
        QvlFlt a = 1.0 - alpha;
        QvlFlt b = a + x + 1.0;
        QvlFlt pn4 = x * b;
        QvlFlt gin = pn3 / pn4;
        QvlFlt term = 0.0;
        for (;;) {
            a += 1.0;
            b += 2.0;
            term += 1.0;
            const QvlFlt an = a * term;
            const QvlFlt pn5 = b * pn3 - an * pn1;
            const QvlFlt pn6 = b * pn4 - an * pn2;
            // A denominator near 0 gives no usable ratio, so this round keeps the previous gin and
            // only advances the recurrence.
            if (std::fabs(pn6) >= 1e-30) {
                const QvlFlt rn = pn5 / pn6;
                const QvlFlt dif = std::fabs(gin - rn);
                if (dif <= accurate && dif <= accurate * rn) return 1.0 - factor * gin;
                gin = rn;
            }
            pn1 = pn3;
            pn2 = pn4;
            pn3 = pn5;
            pn4 = pn6;
            // Only ratios of these values matter, so dividing all four by the same number prevents
            // overflow without changing the result.
            if (std::fabs(pn5) >= overflow) {
                pn1 /= overflow;
                pn2 /= overflow;
                pn3 /= overflow;
                pn4 /= overflow;
            }
        }
    }

    // Series.
    QvlFlt gin = 1.0, term = 1.0, rn = alpha;
    // For alpha = 1 and x = 1 the sum is 1 + 1/2 + 1/6 + ... = e - 1, and factor is 1/e, giving 1
    // - 1/e = 0.632.
    do {
        rn += 1.0;
        term = term * x / rn;
        gin += term;
    } while (term > accurate);
    return factor / alpha * gin;
}

QvlFlt PointChi2(QvlFlt p, QvlFlt v) {
    const QvlFlt e = 5e-7;
    const QvlFlt aa = 0.6931471805;
    if (p < 0.000002 || p > 0.999998 || v <= 0.0) return -1.0;

    const QvlFlt xx = v / 2.0;
    const QvlFlt c = xx - 1.0;
    const QvlFlt g = LnGamma(xx);
    QvlFlt ch;

    if (v < -1.24 * std::log(p)) {
        // Starting value from the first term of the series, solved for ch. With p = 0.01 and v = 2
        // it gives 0.02, against the exact 0.0201. A start below e is returned unrefined.
        ch = std::pow(p * xx * std::exp(g + xx * aa), 1.0 / xx);
        if (ch - e < 0.0) return ch;
    } else if (v > 0.32) {
        const QvlFlt x = PointNormal(p);
        const QvlFlt p1 = 0.222222 / v;
        // The Wilson-Hilferty cube of a normal quantile; far in the upper tail the next line
        // replaces it with a start derived from 1 - p.
        ch = v * std::pow(x * std::sqrt(p1) + 1.0 - p1, 3.0);
        if (ch > 2.2 * v + 6.0) ch = -2.0 * (std::log(1.0 - p) - c * std::log(0.5 * ch) + g);
    } else {
        ch = 0.4;
        const QvlFlt a = std::log(1.0 - p);
        QvlFlt q;
        // Newton steps for small v. A change of 1% is enough to stop, since the loop below refines
        // the result.
        do {
            q = ch;
            const QvlFlt p1 = 1.0 + ch * (4.67 + ch);
            const QvlFlt p2 = ch * (6.73 + ch * (6.66 + ch));
            const QvlFlt t = -0.5 + (4.67 + 2.0 * ch) / p1 - (6.73 + ch * (13.32 + 3.0 * ch)) / p2;
            ch -= (1.0 - std::exp(a + g + 0.5 * ch + c * aa) * p2 / p1) / t;
        } while (std::fabs(q / ch - 1.0) - 0.01 > 0.0);
    }

    QvlFlt q;
    do {
        q = ch;
        const QvlFlt p1 = 0.5 * ch;
        const QvlFlt pLower = IncompleteGamma(p1, xx, g);
        if (pLower < 0.0) {
            QuorvelPrint("%s   Error: Problem in PointChi2", spacer);
            return -1.0;
        }
        const QvlFlt p2 = p - pLower;
        // The error in probability divided by the chi-square density at ch, which is the Newton
        // step. The s1 to s6 terms add higher-order corrections to it, so few rounds are needed.
        const QvlFlt t = p2 * std::exp(xx * aa + g + p1 - c * std::log(ch));
        const QvlFlt b = t / ch;
        const QvlFlt a = 0.5 * t - b * c;
        const QvlFlt s1 = (210.0 + a * (140.0 + a * (105.0 + a * (84.0 + a * (70.0 + 60.0 * a))))) / 420.0;
        const QvlFlt s2 = (420.0 + a * (735.0 + a * (966.0 + a * (1141.0 + 1278.0 * a)))) / 2520.0;
        const QvlFlt s3 = (210.0 + a * (462.0 + a * (707.0 + 932.0 * a))) / 2520.0;
        const QvlFlt s4 = (252.0 + a * (672.0 + 1182.0 * a) + c * (294.0 + a * (889.0 + 1740.0 * a))) / 5040.0;
        const QvlFlt s5 = (84.0 + 264.0 * a + c * (175.0 + 606.0 * a)) / 2520.0;
        const QvlFlt s6 = (120.0 + c * (346.0 + 127.0 * c)) / 5040.0;
        ch += t * (1.0 + 0.5 * t * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
    } while (std::fabs(q / ch - 1.0) > e);
    return ch;
}

// A chi-square with 2 alpha degrees of freedom is 2 beta times this gamma variable. For p = 0.5,
// alpha = 1 and beta = 2, 1.386 / 4 = 0.347. The -1.0 of PointChi2 is divided as well, so test for
// a negative value.
QvlFlt QuantileGamma(QvlFlt p, QvlFlt alpha, QvlFlt beta) { return PointChi2(p, 2.0 * alpha) / (2.0 * beta); }

// The product is a double, so it becomes infinite above n = 170.
QvlFlt Factorial(int n) {
    QvlFlt f = 1.0;
    for (int i = 2; i <= n; i++) f *= i;
    return f;
}

}  // namespace qv

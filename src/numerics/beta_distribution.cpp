// The incomplete beta function and its quantiles.
//
// Both tails are built on the power terms x^a (1 - x)^b / B(a, b), written
// relative to the mean so that they keep their precision for shapes of any
// size. While a shape is below kLargeShape the tails come from the continued
// fraction, which then converges within a few hundred terms (or, just above
// the mean of very unequal shapes, from the power series). With both shapes
// at or above it the fraction would need ever more terms (about a million
// for shapes of 1e12), but the distribution is then close to a normal one:
// the tails are integrated numerically over a window of kWindow standard
// deviations on either side of the mean, beyond which the density falls
// below 1e-70 of its peak.
//
// Quantiles are found by Newton steps kept inside a bracket, on the side of
// the distribution where the quantile is below 1/2 (I_x(a, b) = 1 - I_1-x(b, a)):
// in ln x for the continued fraction, so that tiny quantiles keep their
// relative precision, and as an offset from the mean for the quadrature.
#include "numerics/beta_distribution.h"

#include "base/print.h"
#include "base/settings.h"
#include "numerics/normal_distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr QvlFlt kNaN = std::numeric_limits<QvlFlt>::quiet_NaN();
constexpr QvlFlt kSmallest = std::numeric_limits<QvlFlt>::min();
constexpr QvlFlt kLnSqrt2Pi = 0.91893853320467274178;
// Both shapes at least this: the tails by quadrature.
constexpr QvlFlt kLargeShape = 1e4;
// Half-width of the quadrature window, in standard deviations.
constexpr QvlFlt kWindow = 20.0;
constexpr int kMaxSteps = 200;

QvlFlt QuantileFailed() {
    QuorvelPrint("%s   Error: Problem in BetaQuantile.\n", spacer);
    return kNaN;
}

bool ValidShapes(QvlFlt a, QvlFlt b) { return a > 0.0 && b > 0.0 && std::isfinite(a) && std::isfinite(b); }

// With a + b beyond the largest double the standard deviation is below
// 1e-154: the distribution is its mean as far as doubles go.
bool PointMass(QvlFlt a, QvlFlt b) { return !std::isfinite(a + b); }

QvlFlt MeanOfPointMass(QvlFlt a, QvlFlt b) { return a >= b ? 1.0 / (1.0 + b / a) : (a / b) / (1.0 + a / b); }

bool ByQuadrature(QvlFlt a, QvlFlt b) { return a >= kLargeShape && b >= kLargeShape; }

// ln Gamma(z) - ((z - 1/2) ln z - z + ln sqrt(2 pi)), the remainder of
// Stirling's formula.
QvlFlt StirlingRemainder(QvlFlt z) {
    if (z < 10.0) return std::lgamma(z) - ((z - 0.5) * std::log(z) - z + kLnSqrt2Pi);
    // The Bernoulli series B_2k / (2k (2k - 1) z^(2k - 1)) to B_12; for
    // z >= 10 the first term left out is below 1e-15.
    static constexpr QvlFlt coefficient[] = {1.0 / 12.0,    -1.0 / 360.0, 1.0 / 1260.0,
                                             -1.0 / 1680.0, 1.0 / 1188.0, -691.0 / 360360.0};
    const QvlFlt w = 1.0 / (z * z);
    QvlFlt series = 0.0;
    for (int k = 5; k >= 0; k--) series = series * w + coefficient[k];
    return series / z;
}

// ln(1 + y) - y for y > -1, without the cancellation near 0 (at most 0).
QvlFlt Log1pmx(QvlFlt y) {
    if (std::fabs(y) >= 0.5) return std::log1p(y) - y;
    // ln(1 + y) = 2 atanh(s) with s = y / (2 + y), and 2 s - y = -s y.
    const QvlFlt s = y / (2.0 + y), s2 = s * s;
    QvlFlt sum = 0.0, power = s2 * s;
    for (int k = 3;; k += 2) {
        const QvlFlt term = power / k;
        sum += term;
        if (std::fabs(term) <= 1e-17 * std::fabs(sum)) break;
        power *= s2;
    }
    return 2.0 * sum - s * y;
}

struct BetaShape {
    QvlFlt a, b, r;  // r = a + b
    QvlFlt x0, y0;   // the mean a / r and 1 - a / r
    QvlFlt lnNorm;   // ln(x0^a y0^b / B(a, b))
    QvlFlt sigma;    // the standard deviation
    BetaShape(QvlFlt a_, QvlFlt b_) : a(a_), b(b_), r(a_ + b_), x0(a_ / r), y0(b_ / r) {
        lnNorm = 0.5 * (std::log(a) + std::log(b) - std::log(r)) - kLnSqrt2Pi + StirlingRemainder(r) -
                 StirlingRemainder(a) - StirlingRemainder(b);
        sigma = std::sqrt(x0 * y0 / (r + 1.0));
    }
};

// The offset of x from the mean, from the nearer end of (0, 1).
QvlFlt Offset(const BetaShape& s, QvlFlt x, QvlFlt y) { return s.x0 <= 0.5 ? x - s.x0 : s.y0 - y; }

// ln(x^a y^b / B(a, b)) with y = 1 - x and d = x - x0: the power terms as
// a ln(x / x0) + b ln(y / y0), each share less its linear part, which
// cancel, so that near the mean no large terms cancel.
QvlFlt LnPowerTerms(const BetaShape& s, QvlFlt x, QvlFlt y, QvlFlt d) {
    const QvlFlt u = d / s.x0, v = -d / s.y0;
    const bool nearX = std::fabs(u) < 0.5, nearY = std::fabs(v) < 0.5;
    const QvlFlt lnX = std::log(x) - std::log(s.x0), lnY = std::log(y) - std::log(s.y0);
    QvlFlt e;
    if (!nearX && !nearY)
        e = s.a * lnX + s.b * lnY;
    else
        e = (nearX ? s.a * Log1pmx(u) : s.a * lnX - s.r * d) + (nearY ? s.b * Log1pmx(v) : s.b * lnY + s.r * d);
    return e + s.lnNorm;
}

// ---------------------------------------------------------------- fraction

struct LowerTail {
    QvlFlt lnLower;  // ln I_x(a, b)
    QvlFlt lnPower;  // ln(x^a (1 - x)^b / B(a, b))
};

// The power series of the lower tail, x^a (1 - x)^b / (a B(a, b)) times
// sum_k (a + b)_k / (a + 1)_k x^k: its terms are positive, so nothing
// cancels. They grow up to k* = ((a + b) x - a - 1) / (1 - x) and fall off
// after it, each ratio below max(x, the last one) once it is below 1, which
// bounds the rest. NaN when that takes more than kMaxSeriesTerms.
constexpr QvlFlt kMaxSeriesPeak = 500.0;
constexpr int kMaxSeriesTerms = 5000;

QvlFlt LnLowerTailBySeries(const BetaShape& s, QvlFlt x, QvlFlt lnPower) {
    QvlFlt term = 1.0, sum = 1.0;
    for (int k = 0; k < kMaxSeriesTerms; k++) {
        const QvlFlt ratio = (s.r + k) * x / (s.a + 1.0 + k);
        term *= ratio;
        sum += term;
        const QvlFlt bound = std::max(ratio, x);
        if (bound < 1.0 && term * bound / (1.0 - bound) <= 1e-17 * sum) return lnPower + std::log(sum / s.a);
    }
    return kNaN;
}

// The lower tail at x: below (a + 1) / (a + b + 2) from the continued
// fraction of the lower tail, which converges fastest there; above it from
// the fraction of the upper tail at 1 - x, except for x up to 1/2 near the
// peak of the series: 1 - x loses the digits of x that the upper tail needs
// when a + b is large. False (after the message of BetaCf) when the
// fraction fails.
bool LnLowerTailByFraction(const BetaShape& s, QvlFlt x, LowerTail* t) {
    const QvlFlt y = 1.0 - x;
    t->lnPower = LnPowerTerms(s, x, y, Offset(s, x, y));
    if (x < (s.a + 1.0) / (s.r + 2.0)) {
        const QvlFlt cf = BetaCf(s.a, s.b, x);
        t->lnLower = t->lnPower + std::log(cf / s.a);
        return !std::isnan(cf);
    }
    if (x <= 0.5 && (s.r * x - s.a - 1.0) / y <= kMaxSeriesPeak) {
        t->lnLower = LnLowerTailBySeries(s, x, t->lnPower);
        if (!std::isnan(t->lnLower)) return true;
    }
    const QvlFlt cf = BetaCf(s.b, s.a, y);
    t->lnLower = std::log1p(-std::exp(t->lnPower) * cf / s.b);
    return !std::isnan(cf);
}

// x in (0, 1/2] with I_x(a, b) = q, for q at most I_1/2(a, b): Newton steps
// on ln I in u = ln x, bisecting the bracket when a step leaves it. A
// quantile below the smallest normal double gives that double.
QvlFlt LowerQuantileByFraction(const BetaShape& s, QvlFlt q) {
    const QvlFlt target = std::log(q);
    LowerTail t{};
    if (!LnLowerTailByFraction(s, kSmallest, &t)) return kNaN;
    if (t.lnLower >= target) return kSmallest;
    QvlFlt lo = std::log(kSmallest), hi = std::log(0.5), u = hi;
    for (int step = 0; step < kMaxSteps; step++) {
        const QvlFlt x = std::exp(u);
        if (!LnLowerTailByFraction(s, x, &t)) return kNaN;
        const QvlFlt f = t.lnLower - target;
        if (f == 0.0) return x;
        (f < 0.0 ? lo : hi) = u;
        // d ln I / d ln x = x density / I = power terms / ((1 - x) I).
        const QvlFlt slope = std::exp(t.lnPower - std::log1p(-x) - t.lnLower);
        QvlFlt next = u - f / slope;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const QvlFlt tol = 1e-15 * std::max(1.0, std::fabs(u));
        if (std::fabs(next - u) <= tol || hi - lo <= tol) return std::exp(next);
        u = next;
    }
    return QuantileFailed();
}

QvlFlt QuantileByFraction(QvlFlt a, QvlFlt b, QvlFlt p) {
    const BetaShape s(a, b);
    LowerTail half{};
    if (!LnLowerTailByFraction(s, 0.5, &half)) return kNaN;
    if (p <= std::exp(half.lnLower)) return LowerQuantileByFraction(s, p);
    return 1.0 - LowerQuantileByFraction(BetaShape(b, a), 1.0 - p);
}

// ---------------------------------------------------------------- quadrature

// The density at x0 + d.
QvlFlt DensityAt(const BetaShape& s, QvlFlt d) {
    const QvlFlt x = s.x0 + d, y = s.y0 - d;
    return std::exp(LnPowerTerms(s, x, y, d)) / (x * y);
}

// The integral of the density from x0 + from to x0 + to (negative when to
// is below from): 8-point Gauss-Legendre on panels no wider than sigma.
QvlFlt IntegrateDensity(const BetaShape& s, QvlFlt from, QvlFlt to) {
    static constexpr QvlFlt node[4] = {0.18343464249564980, 0.52553240991632899, 0.79666647741362674,
                                       0.96028985649753623};
    static constexpr QvlFlt weight[4] = {0.36268378337836198, 0.31370664587788729, 0.22238103445337447,
                                         0.10122853629037626};
    const int panels = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / s.sigma)));
    const QvlFlt h = (to - from) / panels;
    QvlFlt sum = 0.0;
    for (int k = 0; k < panels; k++) {
        const QvlFlt mid = from + (k + 0.5) * h;
        for (int i = 0; i < 4; i++)
            sum += weight[i] * (DensityAt(s, mid - 0.5 * h * node[i]) + DensityAt(s, mid + 0.5 * h * node[i]));
    }
    return 0.5 * h * sum;
}

// I_x(a, b) for the offset d = x - x0, both shapes large.
QvlFlt LowerTailByQuadrature(const BetaShape& s, QvlFlt d) {
    const QvlFlt edge = kWindow * s.sigma;
    if (d <= -edge) return 0.0;
    if (d >= edge) return 1.0;
    if (d <= 0.0) return IntegrateDensity(s, -edge, d);
    return 1.0 - IntegrateDensity(s, d, edge);
}

// x with I_x(a, b) = p, both shapes large and a <= b (the mean at most 1/2):
// Newton steps on the offset from the mean, from the normal approximation,
// each adding the integral over the step to the tail. The tail on the side
// of p keeps p near 1 precise.
QvlFlt QuantileByQuadrature(const BetaShape& s, QvlFlt p) {
    const QvlFlt edge = kWindow * s.sigma;
    const bool lower = p <= 0.5;
    const QvlFlt target = lower ? p : 1.0 - p;
    QvlFlt lo = -edge, hi = edge;
    QvlFlt d = std::clamp(s.sigma * PointNormal(p), lo, hi);
    QvlFlt tail = lower ? IntegrateDensity(s, -edge, d) : IntegrateDensity(s, d, edge);
    for (int step = 0; step < kMaxSteps; step++) {
        // f grows with d in either case; its slope is the density.
        const QvlFlt f = lower ? tail - target : target - tail;
        if (f == 0.0) return s.x0 + d;
        (f < 0.0 ? lo : hi) = d;
        QvlFlt next = d - f / DensityAt(s, d);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const QvlFlt change = IntegrateDensity(s, d, next);
        tail += lower ? change : -change;
        const bool done = std::fabs(next - d) <= 1e-14 * s.sigma;
        d = next;
        if (done) return s.x0 + d;
    }
    return QuantileFailed();
}

}  // namespace

QvlFlt BetaCf(QvlFlt a, QvlFlt b, QvlFlt x) {
    const int maxIterations = 1000;
    const QvlFlt eps = 1e-15;
    const QvlFlt fpMin = 1e-30;
    auto floor = [fpMin](QvlFlt v) { return std::fabs(v) < fpMin ? fpMin : v; };

    const QvlFlt qab = a + b;
    const QvlFlt qap = a + 1.0;
    const QvlFlt qam = a - 1.0;
    QvlFlt c = 1.0;
    QvlFlt d = floor(1.0 - qab * x / qap);
    d = 1.0 / d;
    QvlFlt h = d;
    for (int m = 1; m <= maxIterations; m++) {
        const QvlFlt em = m;
        const QvlFlt m2 = 2.0 * em;
        QvlFlt aa = em * (b - em) * x / ((qam + m2) * (a + m2));
        d = floor(1.0 + aa * d);
        c = floor(1.0 + aa / c);
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + em) * (qab + em) * x / ((a + m2) * (qap + m2));
        d = floor(1.0 + aa * d);
        c = floor(1.0 + aa / c);
        d = 1.0 / d;
        const QvlFlt del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < eps) return h;
    }
    QuorvelPrint("%s   Error in BetaCf.\n", spacer);
    return kNaN;
}

QvlFlt IncompleteBetaFunction(QvlFlt a, QvlFlt b, QvlFlt x) {
    if (!(x >= 0.0 && x <= 1.0) || !ValidShapes(a, b)) {
        QuorvelPrint("%s   Error: Problem in IncompleteBetaFunction.\n", spacer);
        return kNaN;
    }
    if (x == 0.0 || x == 1.0) return x;
    if (PointMass(a, b)) {
        const QvlFlt mean = MeanOfPointMass(a, b);
        return x < mean ? 0.0 : (x > mean ? 1.0 : 0.5);
    }
    const BetaShape s(a, b);
    if (ByQuadrature(a, b)) return LowerTailByQuadrature(s, Offset(s, x, 1.0 - x));
    LowerTail t{};
    if (!LnLowerTailByFraction(s, x, &t)) return kNaN;
    return std::exp(t.lnLower);
}

QvlFlt BetaQuantile(QvlFlt a, QvlFlt b, QvlFlt p) {
    if (!ValidShapes(a, b) || !(p > 0.0 && p < 1.0)) return QuantileFailed();
    if (PointMass(a, b)) return MeanOfPointMass(a, b);
    if (!ByQuadrature(a, b)) return QuantileByFraction(a, b, p);
    if (a <= b) return QuantileByQuadrature(BetaShape(a, b), p);
    return 1.0 - QuantileByQuadrature(BetaShape(b, a), 1.0 - p);
}

}  // namespace qv

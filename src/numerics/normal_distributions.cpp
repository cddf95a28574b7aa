// The standard normal distribution (quantile and distribution function),
// the bivariate standard normal and Owen's T function.
#include "numerics/normal_distributions.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Five-point Gauss-Legendre rule on (0, 1) of the bivariate normal.
const QvlFlt kBinormalNodes[5] = {0.04691008, 0.23076534, 0.5, 0.76923466, 0.95308992};
const QvlFlt kBinormalWeights[5] = {0.018854042, 0.038088059, 0.0452707394, 0.038088059, 0.018854042};

// exp(e), with an exponent below -100 giving 0.
QvlFlt CutExp(QvlFlt e) { return e < -100.0 ? 0.0 : std::exp(e); }

// |r| >= 0.7 in the form that multiplies every term by exp(-h1 h2 / 2) first
// and then divides it out again. For large h1 h2 that exponential is cut to
// 0 and the quotient is undefined; see BinormalHighCorrelationScaled.
QvlFlt BinormalHighCorrelation(QvlFlt h1, QvlFlt h2, QvlFlt r) {
    const QvlFlt r2 = 1.0 - r * r;
    const QvlFlt r3 = std::sqrt(r2);
    if (r < 0.0) h2 = -h2;
    const QvlFlt hk = h1 * h2;
    const QvlFlt bcs = CutExp(-hk / 2.0);
    QvlFlt sum = 0.0;
    if (std::fabs(r - 1.0) > 1e-30) {
        const QvlFlt d = std::fabs(h1 - h2);
        const QvlFlt d2 = d * d / 2.0;
        const QvlFlt xs = d / r3;
        const QvlFlt c = 0.5 - hk / 8.0;
        const QvlFlt dd = 3.0 - 2.0 * c * d2;
        sum = 0.13298076 * xs * dd * (1.0 - CdfNormal(xs)) - 0.053051647 * CutExp(-d2 / r2) * (dd + r2 * c);
        for (int i = 0; i < 5; i++) {
            const QvlFlt rs = (r3 * kBinormalNodes[i]) * (r3 * kBinormalNodes[i]);
            const QvlFlt sq = std::sqrt(1.0 - rs);
            sum -= kBinormalWeights[i] * CutExp(-d2 / rs) * (CutExp(-hk / (1.0 + sq)) / sq / bcs - 1.0 - rs * c);
        }
    }
    if (r > 0.0) return sum * r3 * bcs + 1.0 - CdfNormal(std::max(h1, h2));
    QvlFlt result = -sum * r3 * bcs;
    if (h2 > h1) result += CdfNormal(h2) - CdfNormal(h1);
    return result;
}

// The same quantity with exp(-h1 h2 / 2) folded into the exponent of every
// term, so that nothing is divided by an exponential that underflowed, and
// with the correlations -1 and 1 (no spread about the line X = +-Y) taken
// without the quadrature.
QvlFlt BinormalHighCorrelationScaled(QvlFlt h1, QvlFlt h2, QvlFlt r) {
    if (r > 1.0) r = 1.0;
    if (r < -1.0) r = -1.0;
    const QvlFlt r2 = 1.0 - r * r;
    const QvlFlt r3 = std::sqrt(r2);
    if (r < 0.0) h2 = -h2;
    const QvlFlt hk = h1 * h2;
    QvlFlt scaledSum = 0.0;  // sum x exp(-hk / 2)
    if (r2 > 0.0 && std::fabs(r - 1.0) > 1e-30) {
        const QvlFlt d = std::fabs(h1 - h2);
        const QvlFlt d2 = d * d / 2.0;
        const QvlFlt xs = d / r3;
        const QvlFlt c = 0.5 - hk / 8.0;
        const QvlFlt dd = 3.0 - 2.0 * c * d2;
        const QvlFlt tail = 1.0 - CdfNormal(xs);
        if (tail > 0.0) scaledSum = 0.13298076 * xs * dd * CutExp(std::log(tail) - hk / 2.0);
        scaledSum -= 0.053051647 * CutExp(-d2 / r2 - hk / 2.0) * (dd + r2 * c);
        for (int i = 0; i < 5; i++) {
            const QvlFlt rs = (r3 * kBinormalNodes[i]) * (r3 * kBinormalNodes[i]);
            const QvlFlt sq = std::sqrt(1.0 - rs);
            scaledSum -= kBinormalWeights[i] *
                         (CutExp(-d2 / rs - hk / (1.0 + sq)) / sq - CutExp(-d2 / rs - hk / 2.0) * (1.0 + rs * c));
        }
    }
    if (r > 0.0) return scaledSum * r3 + 1.0 - CdfNormal(std::max(h1, h2));
    QvlFlt result = -scaledSum * r3;
    if (h2 > h1) result += CdfNormal(h2) - CdfNormal(h1);
    return result;
}

// Owen's T by the 10-point Gauss-Legendre rule over (0, a), a > 0, with the
// range cut where the integrand falls below exp(-15).
QvlFlt OwenTQuadrature(QvlFlt h, QvlFlt a) {
    const QvlFlt halfNodes[5] = {0.0744372, 0.2166977, 0.3397048, 0.4325317, 0.4869533};
    const QvlFlt weights[5] = {0.1477621, 0.1346334, 0.1095432, 0.0747257, 0.0333357};
    const QvlFlt cut = 15.0;
    const QvlFlt xs = -0.5 * h * h;
    QvlFlt upper = a;
    QvlFlt fxs = a * a;
    if (std::log(1.0 + fxs) - xs * fxs >= cut) {
        // Newton steps towards the point where the integrand is exp(-15).
        QvlFlt x1 = 0.5 * a;
        fxs = 0.25 * fxs;
        for (int iteration = 0; iteration < 100; iteration++) {
            const QvlFlt rt = fxs + 1.0;
            upper = x1 + (xs * fxs + cut - std::log(rt)) / (2.0 * x1 * (1.0 / rt - xs));
            fxs = upper * upper;
            if (std::fabs(upper - x1) < 1e-5) break;
            x1 = upper;
        }
    }
    QvlFlt rt = 0.0;
    for (int i = 0; i < 5; i++) {
        const QvlFlt r1 = 1.0 + fxs * (0.5 + halfNodes[i]) * (0.5 + halfNodes[i]);
        const QvlFlt r2 = 1.0 + fxs * (0.5 - halfNodes[i]) * (0.5 - halfNodes[i]);
        rt += weights[i] * (std::exp(xs * r1) / r1 + std::exp(xs * r2) / r2);
    }
    return rt * upper / 6.283185307;
}

// Owen's T for small h >= 0 and large a > 0, from
// T(h, a) = (Phi(h) + Phi(a h)) / 2 - Phi(h) Phi(a h) - T(a h, 1 / a)
// with the series of T(g, b) for small b:
// exp(-g^2 / 2) (b / (2 pi) - b^3 (2 + g^2) / (12 pi)).
QvlFlt OwenTLargeA(QvlFlt h, QvlFlt a) {
    const QvlFlt sqrtTwoPi = 2.5066282745951782;
    const QvlFlt twelvePi = 37.699111842;
    const QvlFlt g = a * h;
    const QvlFlt b = 1.0 / a;
    const QvlFlt phiH = CdfNormal(h);
    const QvlFlt phiG = CdfNormal(g);
    const QvlFlt e = std::exp(-0.5 * g * g);
    const QvlFlt tSmall = e * b / (sqrtTwoPi * sqrtTwoPi) - e * b * b * b * (2.0 + g * g) / twelvePi;
    return 0.5 * (phiH + phiG) - phiH * phiG - tSmall;
}

}  // namespace

QvlFlt PointNormal(QvlFlt p) {
    const QvlFlt p0 = -0.322232431088, p1 = -1.0, p2 = -0.342242088547, p3 = -0.0204231210245, p4 = -4.53642210148e-5;
    const QvlFlt q0 = 0.099348462606, q1 = 0.588581570495, q2 = 0.531103462366, q3 = 0.10353775285,
                 q4 = 0.0038560700634;
    const QvlFlt q = p < 0.5 ? p : 1.0 - p;
    if (q < 1e-20) return -9999.0;
    const QvlFlt y = std::sqrt(std::log(1.0 / (q * q)));
    const QvlFlt z =
        y + ((((y * p4 + p3) * y + p2) * y + p1) * y + p0) / ((((y * q4 + q3) * y + q2) * y + q1) * y + q0);
    return p < 0.5 ? -z : z;
}

QvlFlt CdfNormal(QvlFlt x) {
    const QvlFlt z = std::fabs(x);
    if (z > 10.0) return x < 0.0 ? 0.0 : 1.0;
    const QvlFlt y = x * x / 2.0;
    QvlFlt q;
    if (z < 1.28) {
        q = 0.5 -
            z * (0.398942280444 -
                 0.399903438504 * y /
                     (y + 5.75885480458 - 29.8213557808 / (y + 2.62433121679 + 48.6959930692 / (y + 5.92885724438))));
    } else {
        q = 0.398942280385 * std::exp(-y) /
            (z - 3.8052e-8 +
             1.00000615302 /
                 (z + 0.000398064794 +
                  1.98615381364 /
                      (z - 0.151679116635 +
                       5.29330324926 / (z + 4.8385912808 -
                                        15.1508972451 / (z + 0.742380924027 + 30.789933034 / (z + 3.99019417011))))));
    }
    return x < 0.0 ? q : 1.0 - q;
}

QvlFlt LBinormal(QvlFlt h1, QvlFlt h2, QvlFlt r) {
    if (std::fabs(r) < 0.7) {
        const QvlFlt hs = (h1 * h1 + h2 * h2) / 2.0;
        const QvlFlt hk = h1 * h2;
        QvlFlt sum = 0.0;
        if (std::fabs(r) > 1e-30) {
            for (int i = 0; i < 5; i++) {
                const QvlFlt rr = r * kBinormalNodes[i];
                const QvlFlt d = 1.0 - rr * rr;
                sum += kBinormalWeights[i] * CutExp((rr * hk - hs) / d) / std::sqrt(d);
            }
        }
        return (1.0 - CdfNormal(h1)) * (1.0 - CdfNormal(h2)) + r * sum;
    }
    const QvlFlt value = BinormalHighCorrelation(h1, h2, r);
    if (std::isfinite(value)) return value;
    return BinormalHighCorrelationScaled(h1, h2, r);
}

QvlFlt CdfBinormal(QvlFlt h1, QvlFlt h2, QvlFlt r) {
    return LBinormal(h1, h2, r) + CdfNormal(h1) + CdfNormal(h2) - 1.0;
}

QvlFlt Tha(QvlFlt h1, QvlFlt h2, QvlFlt a1, QvlFlt a2) {
    const QvlFlt tiny = 1e-35;
    if (std::fabs(h2) < tiny) return 0.0;
    const QvlFlt h = h1 / h2;
    if (std::fabs(a2) < tiny) {
        // T(h, infinity) = (1 - Phi(|h|)) / 2, with the sign of a1.
        const QvlFlt limit = h >= 0.0 ? (1.0 - CdfNormal(h)) / 2.0 : CdfNormal(h) / 2.0;
        return a1 < 0.0 ? -limit : limit;
    }
    const QvlFlt a = a1 / a2;
    if (std::fabs(h) > 15.0 || std::fabs(a) < tiny) return 0.0;
    const QvlFlt absA = std::fabs(a);
    const QvlFlt absH = std::fabs(h);
    QvlFlt t;
    if (absH < tiny)
        t = std::atan(absA) / 6.283185307;
    else if (absH < 0.3 && absA > 7.0)
        t = OwenTLargeA(absH, absA);
    else
        t = OwenTQuadrature(absH, absA);
    if (t < 0.0) t = 0.0;
    return a < 0.0 ? -t : t;
}

}  // namespace qv

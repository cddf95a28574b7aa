// Complex arithmetic on {re, im} records.
#include "numerics/complex_numbers.h"

#include "numerics/special_functions.h"

#include <cmath>

namespace qv {

bool IsComplexPartZero(QvlFlt part) { return AreDoublesEqual(part, 0.0, 1e-30) == 1; }

complex Complex(QvlFlt re, QvlFlt im) {
    complex c;
    c.re = re;
    c.im = im;
    return c;
}

complex ComplexAddition(complex a, complex b) { return Complex(a.re + b.re, a.im + b.im); }

complex ComplexSubtraction(complex a, complex b) { return Complex(a.re - b.re, a.im - b.im); }

complex ComplexMultiplication(complex a, complex b) {
    return Complex(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
}

complex ComplexConjugate(complex a) { return Complex(a.re, -a.im); }

complex ProductOfRealAndComplex(QvlFlt r, complex a) { return Complex(r * a.re, r * a.im); }

// Dividing through by the larger part of b keeps |r| at most 1 and avoids squaring b, which could
// overflow. For (1 + 2i) / (3 + 4i), r = 0.75 and den = 6.25, giving 0.44 + 0.08i. A zero b gives
// NaN in both parts.
complex ComplexDivision(complex a, complex b) {
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const QvlFlt r = b.im / b.re;
        const QvlFlt den = b.re + r * b.im;
        return Complex((a.re + r * a.im) / den, (a.im - r * a.re) / den);
    }
    const QvlFlt r = b.re / b.im;
    const QvlFlt den = b.im + r * b.re;
    return Complex((a.re * r + a.im) / den, (a.im * r - a.re) / den);
}

void ComplexDivision2(complex a, complex b, QvlFlt* re, QvlFlt* im) {
    // After scaling by s the parts of b have magnitudes that add up to 1, so t lies between 0.5
    // and 1 up to rounding; for b = 3 + 4i, s = 7 and t = 25/49.
    const QvlFlt s = std::fabs(b.re) + std::fabs(b.im);
    const QvlFlt ars = a.re / s;
    const QvlFlt ais = a.im / s;
    const QvlFlt brs = b.re / s;
    const QvlFlt bis = b.im / s;
    const QvlFlt t = brs * brs + bis * bis;
    *re = (ars * brs + ais * bis) / t;
    *im = (ais * brs - ars * bis) / t;
}

QvlFlt ComplexAbsoluteValue(complex a) {
    const QvlFlt x = std::fabs(a.re);
    const QvlFlt y = std::fabs(a.im);
    // These two returns also keep 0/0 out of the ratios below.
    if (IsComplexPartZero(x)) return y;
    if (IsComplexPartZero(y)) return x;
    if (x > y) {
        const QvlFlt t = y / x;
        return x * std::sqrt(1.0 + t * t);
    }
    // The ratio is at most 1, so its square cannot overflow: for 3 + 4i, t = 0.75 and the result
    // is 4 * 1.25 = 5.
    const QvlFlt t = x / y;
    return y * std::sqrt(1.0 + t * t);
}

complex ComplexSquareRoot(complex a) {
    // Zero is handled first, since w would be 0 and the divisions by 2w below would fail.
    if (IsComplexPartZero(a.re) && IsComplexPartZero(a.im)) return Complex(0.0, 0.0);
    const QvlFlt x = std::fabs(a.re);
    const QvlFlt y = std::fabs(a.im);
    // w is sqrt((|a| + |a.re|) / 2), computed from the ratio of the parts so that no part is
    // squared.
    QvlFlt w;
    if (x >= y) {
        const QvlFlt r = y / x;
        w = std::sqrt(x) * std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + r * r)));
    } else {
        const QvlFlt r = x / y;
        w = std::sqrt(y) * std::sqrt(0.5 * (r + std::sqrt(1.0 + r * r)));
    }
    // w is the real part of the root when a.re >= 0, else the size of its imaginary part. The real
    // part of the result is never negative: 3 + 4i gives 2 + i, and -3 - 4i gives 1 - 2i.
    if (a.re >= 0.0) return Complex(w, a.im / (2.0 * w));
    if (a.im >= 0.0) return Complex(a.im / (2.0 * w), w);
    return Complex(a.im / (-2.0 * w), -w);
}

complex ComplexExponentiation(complex a) {
    const QvlFlt e = std::exp(a.re);
    if (IsComplexPartZero(a.im)) return Complex(e, 0.0);
    return Complex(e * std::cos(a.im), e * std::sin(a.im));
}

complex ComplexLog(complex a) {
    // For a zero a this is log(0), minus infinity, and the branch below then gives +pi/2 as the
    // argument.
    const QvlFlt re = std::log(ComplexAbsoluteValue(a));
    // On the imaginary axis the argument is +pi/2 above and -pi/2 below 0.
    if (IsComplexPartZero(a.re)) {
        const QvlFlt halfPi = 1.5707963267948966;
        return Complex(re, a.im < 0.0 ? -halfPi : halfPi);
    }
    // atan2 uses the signs of both parts to find the quadrant, so the argument runs from -pi to
    // pi; -1 + 0i gives pi.
    return Complex(re, std::atan2(a.im, a.re));
}

}  // namespace qv

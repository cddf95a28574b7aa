// Eigenvalues and eigenvectors of a real upper Hessenberg matrix by the
// shifted double-step QR algorithm (EISPACK hqr2, with relative tests for
// negligible subdiagonal elements).
#include "numerics/complex_numbers.h"
#include "numerics/eigen.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

bool IsZero(QvlFlt x) { return std::fabs(x) < 1e-30; }

// True when b adds nothing to a (a >= 0): the relative test of a negligible term.
bool AddsNothing(QvlFlt a, QvlFlt b) { return std::fabs((a + b) - a) < 1e-30; }

// The divisor that replaces a zero one: base x 0.01^k for the smallest k for
// which reference + base x 0.01^k no longer exceeds reference.
QvlFlt SmallDivisor(QvlFlt reference, QvlFlt base) {
    QvlFlt t = base;
    do {
        t *= 0.01;
    } while (reference + t > reference);
    return t;
}

// Divides column entries rows i .. en of the given columns by their largest
// magnitude t when 1 / t no longer registers beside t.
void ControlOverflow(QvlFlt** h, int i, int en, int col1, int col2) {
    QvlFlt t = std::fabs(h[i][col1]);
    if (col2 >= 0) t = std::max(t, std::fabs(h[i][col2]));
    if (IsZero(t)) return;
    if (t + 1.0 / t > t) return;
    for (int j = i; j <= en; j++) {
        h[j][col1] /= t;
        if (col2 >= 0) h[j][col2] /= t;
    }
}

// One double QR step on rows l .. en and columns m .. en, with the shift
// given by x, y and w; the transformations are accumulated in z.
void DoubleQrStep(int n, int low, int high, int l, int m, int en, QvlFlt x, QvlFlt y, QvlFlt w, QvlFlt** h,
                  QvlFlt** z) {
    const int na = en - 1;
    QvlFlt p = 0.0, q = 0.0, r = 0.0;
    {
        // The first column of the shifted double step.
        const QvlFlt zz = h[m][m];
        const QvlFlt rr = x - zz;
        const QvlFlt ss = y - zz;
        p = (rr * ss - w) / h[m + 1][m] + h[m][m + 1];
        q = h[m + 1][m + 1] - zz - rr - ss;
        r = h[m + 2][m + 1];
        const QvlFlt s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
    }
    for (int i = m + 2; i <= en; i++) {
        h[i][i - 2] = 0.0;
        if (i != m + 2) h[i][i - 3] = 0.0;
    }
    for (int k = m; k <= na; k++) {
        const bool notLast = (k != na);
        if (k != m) {
            p = h[k][k - 1];
            q = h[k + 1][k - 1];
            r = notLast ? h[k + 2][k - 1] : 0.0;
            x = std::fabs(p) + std::fabs(q) + std::fabs(r);
            if (IsZero(x)) continue;
            p /= x;
            q /= x;
            r /= x;
        }
        const QvlFlt s = D_sign(std::sqrt(p * p + q * q + r * r), p);
        if (k != m)
            h[k][k - 1] = -s * x;
        else if (l != m)
            h[k][k - 1] = -h[k][k - 1];
        p += s;
        x = p / s;
        y = q / s;
        const QvlFlt zz = r / s;
        q /= p;
        r /= p;
        const int jmax = std::min(en, k + 3);
        if (!notLast) {
            for (int j = k; j < n; j++) {
                const QvlFlt pp = h[k][j] + q * h[k + 1][j];
                h[k][j] -= pp * x;
                h[k + 1][j] -= pp * y;
            }
            for (int i = 0; i <= jmax; i++) {
                const QvlFlt pp = x * h[i][k] + y * h[i][k + 1];
                h[i][k] -= pp;
                h[i][k + 1] -= pp * q;
            }
            for (int i = low; i <= high; i++) {
                const QvlFlt pp = x * z[i][k] + y * z[i][k + 1];
                z[i][k] -= pp;
                z[i][k + 1] -= pp * q;
            }
        } else {
            for (int j = k; j < n; j++) {
                const QvlFlt pp = h[k][j] + q * h[k + 1][j] + r * h[k + 2][j];
                h[k][j] -= pp * x;
                h[k + 1][j] -= pp * y;
                h[k + 2][j] -= pp * zz;
            }
            for (int i = 0; i <= jmax; i++) {
                const QvlFlt pp = x * h[i][k] + y * h[i][k + 1] + zz * h[i][k + 2];
                h[i][k] -= pp;
                h[i][k + 1] -= pp * q;
                h[i][k + 2] -= pp * r;
            }
            for (int i = low; i <= high; i++) {
                const QvlFlt pp = x * z[i][k] + y * z[i][k + 1] + zz * z[i][k + 2];
                z[i][k] -= pp;
                z[i][k + 1] -= pp * q;
                z[i][k + 2] -= pp * r;
            }
        }
    }
}

// The 2 x 2 block at rows na, en: a real pair is rotated to triangular form,
// a complex pair is stored as it is.
void SplitTwoByTwo(int n, int low, int high, int en, QvlFlt x, QvlFlt y, QvlFlt w, QvlFlt t, QvlFlt** h, QvlFlt* wr,
                   QvlFlt* wi, QvlFlt** z) {
    const int na = en - 1;
    QvlFlt p = (y - x) / 2.0;
    QvlFlt q = p * p + w;
    QvlFlt zz = std::sqrt(std::fabs(q));
    h[en][en] = x + t;
    x = h[en][en];
    h[na][na] = y + t;
    if (q < -1e-12) {
        wr[na] = x + p;
        wr[en] = x + p;
        wi[na] = zz;
        wi[en] = -zz;
        return;
    }
    zz = p + D_sign(zz, p);
    wr[na] = x + zz;
    wr[en] = wr[na];
    if (!IsZero(zz)) wr[en] = x - w / zz;
    wi[na] = 0.0;
    wi[en] = 0.0;
    x = h[en][na];
    const QvlFlt s = std::fabs(x) + std::fabs(zz);
    p = x / s;
    q = zz / s;
    const QvlFlt r = std::sqrt(p * p + q * q);
    p /= r;
    q /= r;
    for (int j = na; j < n; j++) {
        zz = h[na][j];
        h[na][j] = q * zz + p * h[en][j];
        h[en][j] = q * h[en][j] - p * zz;
    }
    for (int i = 0; i <= en; i++) {
        zz = h[i][na];
        h[i][na] = q * zz + p * h[i][en];
        h[i][en] = q * h[i][en] - p * zz;
    }
    for (int i = low; i <= high; i++) {
        zz = z[i][na];
        z[i][na] = q * zz + p * z[i][en];
        z[i][en] = q * z[i][en] - p * zz;
    }
}

// Back substitution for the vector of the real eigenvalue p at en of the
// upper triangular form.
void RealVector(int en, QvlFlt p, QvlFlt norm, QvlFlt** h, const QvlFlt* wr, const QvlFlt* wi) {
    int m = en;
    h[en][en] = 1.0;
    QvlFlt zz = 0.0, s = 0.0;
    for (int i = en - 1; i >= 0; i--) {
        const QvlFlt w = h[i][i] - p;
        QvlFlt r = 0.0;
        for (int j = m; j <= en; j++) r += h[i][j] * h[j][en];
        if (wi[i] < 0.0) {
            zz = w;
            s = r;
            continue;
        }
        m = i;
        if (IsZero(wi[i])) {
            QvlFlt t = w;
            if (IsZero(t)) t = SmallDivisor(norm, norm);
            h[i][en] = -r / t;
        } else {
            // Solve the real 2 x 2 equations.
            const QvlFlt x = h[i][i + 1];
            const QvlFlt y = h[i + 1][i];
            const QvlFlt q = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i];
            const QvlFlt t = (x * s - zz * r) / q;
            h[i][en] = t;
            if (std::fabs(x) > std::fabs(zz))
                h[i + 1][en] = (-r - w * t) / x;
            else
                h[i + 1][en] = (-s - y * t) / zz;
        }
        ControlOverflow(h, i, en, en, -1);
    }
}

// Back substitution for the vector of the complex eigenvalue p + i q at
// na = en - 1 (q < 0 at en); real part in column na, imaginary part in en.
void ComplexVector(int en, QvlFlt p, QvlFlt q, QvlFlt norm, QvlFlt** h, const QvlFlt* wr, const QvlFlt* wi) {
    const int na = en - 1;
    int m = na;
    // The last component is chosen imaginary so that the eigenvector matrix
    // is triangular.
    if (std::fabs(h[en][na]) > std::fabs(h[na][en])) {
        h[na][na] = q / h[en][na];
        h[na][en] = -(h[en][en] - p) / h[en][na];
    } else {
        ComplexDivision2(Complex(0.0, -h[na][en]), Complex(h[na][na] - p, q), &h[na][na], &h[na][en]);
    }
    h[en][na] = 0.0;
    h[en][en] = 1.0;
    QvlFlt zz = 0.0, r = 0.0, s = 0.0;
    for (int i = na - 1; i >= 0; i--) {
        const QvlFlt w = h[i][i] - p;
        QvlFlt ra = 0.0, sa = 0.0;
        for (int j = m; j <= en; j++) {
            ra += h[i][j] * h[j][na];
            sa += h[i][j] * h[j][en];
        }
        if (wi[i] < 0.0) {
            zz = w;
            r = ra;
            s = sa;
            continue;
        }
        m = i;
        if (IsZero(wi[i])) {
            ComplexDivision2(Complex(-ra, -sa), Complex(w, q), &h[i][na], &h[i][en]);
        } else {
            // Solve the complex 2 x 2 equations.
            const QvlFlt x = h[i][i + 1];
            const QvlFlt y = h[i + 1][i];
            QvlFlt vr = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i] - q * q;
            const QvlFlt vi = (wr[i] - p) * 2.0 * q;
            if (IsZero(vr) && IsZero(vi)) {
                const QvlFlt tst1 = norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(zz));
                vr = SmallDivisor(tst1, tst1);
            }
            ComplexDivision2(Complex(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra), Complex(vr, vi), &h[i][na],
                             &h[i][en]);
            if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                h[i + 1][na] = (-ra - w * h[i][na] + q * h[i][en]) / x;
                h[i + 1][en] = (-sa - w * h[i][en] - q * h[i][na]) / x;
            } else {
                ComplexDivision2(Complex(-r - y * h[i][na], -s - y * h[i][en]), Complex(zz, q), &h[i + 1][na],
                                 &h[i + 1][en]);
            }
        }
        ControlOverflow(h, i, en, na, en);
    }
}

}  // namespace

int Hqr2(int n, int low, int high, QvlFlt** h, QvlFlt* wr, QvlFlt* wi, QvlFlt** z) {
    // Roots isolated by the balancing, and the norm of the Hessenberg matrix.
    QvlFlt norm = 0.0;
    for (int i = 0; i < n; i++) {
        for (int j = std::max(i - 1, 0); j < n; j++) norm += std::fabs(h[i][j]);
        if (i < low || i > high) {
            wr[i] = h[i][i];
            wi[i] = 0.0;
        }
    }

    int en = high;
    QvlFlt t = 0.0;
    int itn = 30 * n;  // iterations left for all eigenvalues together
    while (en >= low) {
        int its = 0;
        const int na = en - 1;
        const int enm2 = na - 1;
        for (;;) {
            // Look for a single small subdiagonal element.
            int l;
            for (l = en; l > low; l--) {
                QvlFlt s = std::fabs(h[l - 1][l - 1]) + std::fabs(h[l][l]);
                if (IsZero(s)) s = norm;
                if (AddsNothing(s, std::fabs(h[l][l - 1]))) break;
            }
            QvlFlt x = h[en][en];
            if (l == en) {
                // One root found.
                h[en][en] = x + t;
                wr[en] = h[en][en];
                wi[en] = 0.0;
                en = na;
                break;
            }
            QvlFlt y = h[na][na];
            QvlFlt w = h[en][na] * h[na][en];
            if (l == na) {
                // Two roots found.
                SplitTwoByTwo(n, low, high, en, x, y, w, t, h, wr, wi, z);
                en = enm2;
                break;
            }
            if (its >= itn) return en;
            if (its == 10 || its == 20) {
                // Exceptional shift.
                t += x;
                for (int i = low; i <= en; i++) h[i][i] -= x;
                const QvlFlt s = std::fabs(h[en][na]) + std::fabs(h[na][enm2]);
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            its++;
            itn--;
            // Look for two consecutive small subdiagonal elements.
            int m;
            for (m = enm2; m > l; m--) {
                const QvlFlt zz = h[m][m];
                const QvlFlt r = x - zz;
                const QvlFlt s = y - zz;
                QvlFlt p = (r * s - w) / h[m + 1][m] + h[m][m + 1];
                QvlFlt q = h[m + 1][m + 1] - zz - r - s;
                QvlFlt rr = h[m + 2][m + 1];
                const QvlFlt scale = std::fabs(p) + std::fabs(q) + std::fabs(rr);
                p /= scale;
                q /= scale;
                rr /= scale;
                const QvlFlt tst1 =
                    std::fabs(p) * (std::fabs(h[m - 1][m - 1]) + std::fabs(zz) + std::fabs(h[m + 1][m + 1]));
                if (AddsNothing(tst1, std::fabs(h[m][m - 1]) * (std::fabs(q) + std::fabs(rr)))) break;
            }
            DoubleQrStep(n, low, high, l, m, en, x, y, w, h, z);
        }
    }

    // All roots found: back substitution for the vectors of the upper
    // triangular form.
    if (IsZero(norm)) return 0;
    for (en = n - 1; en >= 0; en--) {
        const QvlFlt p = wr[en];
        const QvlFlt q = wi[en];
        if (IsZero(q))
            RealVector(en, p, norm, h, wr, wi);
        else if (q < -1e-12)
            ComplexVector(en, p, q, norm, h, wr, wi);
    }

    // Vectors of the isolated roots.
    for (int i = 0; i < n; i++) {
        if (i >= low && i <= high) continue;
        for (int j = i; j < n; j++) z[i][j] = h[i][j];
    }
    // Multiply by the transformation matrix to give the vectors of the
    // original full matrix.
    for (int j = n - 1; j >= low; j--) {
        const int m = std::min(j, high);
        for (int i = low; i <= high; i++) {
            QvlFlt zz = 0.0;
            for (int k = low; k <= m; k++) zz += z[i][k] * h[k][j];
            z[i][j] = zz;
        }
    }
    return 0;
}

}  // namespace qv

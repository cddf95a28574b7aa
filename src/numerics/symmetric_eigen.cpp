// Householder tridiagonalisation and implicit QL iteration for symmetric
// matrices.
#include "numerics/symmetric_eigen.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace qv {

namespace {

constexpr int kMaxIterations = 30;  // per eigenvalue

// Reduces the symmetric matrix held in v to tridiagonal form by Householder
// reflections and accumulates them in v: on return d holds the diagonal,
// e[1 .. n-1] the subdiagonal (e[0] = 0) and v the orthogonal transformation.
void Tridiagonalise(int n, QvlFlt** v, QvlFlt* d, QvlFlt* e) {
    // d carries the row being reduced, starting with the last; each pass loads the next row up
    // before it ends.
    for (int j = 0; j < n; j++) d[j] = v[n - 1][j];
    for (int i = n - 1; i > 0; i--) {
        QvlFlt scale = 0.0, h = 0.0;
        for (int k = 0; k < i; k++) scale += std::fabs(d[k]);
        // The row is already zero, so no reflection is needed. h stays 0, which tells the
        // accumulation below to skip this step.
        if (scale == 0.0) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; j++) {
                d[j] = v[i - 1][j];
                v[i][j] = 0.0;
                v[j][i] = 0.0;
            }
        } else {
            for (int k = 0; k < i; k++) {
                // Scaling keeps the squares from overflowing or vanishing; e[i] gets the scale
                // back below.
                d[k] /= scale;
                h += d[k] * d[k];
            }
            QvlFlt f = d[i - 1];
            QvlFlt g = std::sqrt(h);
            // g takes the sign opposite to f so that f - g does not cancel. Leaving the scale
            // aside, d = (3, 4) gives g = -5, the vector (3, 9) and h = 25 + 20 = 45, half its
            // squared length.
            if (f > 0.0) g = -g;
            e[i] = scale * g;
            h -= f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; j++) e[j] = 0.0;
            for (int j = 0; j < i; j++) {
                f = d[j];
                // The reflection vector is kept in column i, where the accumulation reads it
                // later.
                v[j][i] = f;
                g = e[j] + v[j][j] * f;
                // Only the lower triangle is current, so each stored element contributes to two
                // entries of the matrix-vector product in e.
                for (int k = j + 1; k < i; k++) {
                    g += v[k][j] * d[k];
                    e[k] += v[k][j] * f;
                }
                e[j] = g;
            }
            f = 0.0;
            for (int j = 0; j < i; j++) {
                e[j] /= h;
                f += e[j] * d[j];
            }
            const QvlFlt hh = f / (h + h);
            for (int j = 0; j < i; j++) e[j] -= hh * d[j];
            for (int j = 0; j < i; j++) {
                f = d[j];
                g = e[j];
                // The two-sided reflection as a symmetric rank-two update, again on the lower
                // triangle only.
                for (int k = j; k < i; k++) v[k][j] -= f * e[k] + g * d[k];
                d[j] = v[i - 1][j];
                v[i][j] = 0.0;
            }
        }
        d[i] = h;
    }
    // Accumulate the transformations.
    for (int i = 0; i < n - 1; i++) {
        // The finished diagonal is parked in the last row, which the accumulation does not touch,
        // before v[i][i] is overwritten. The loop after this one moves it to d.
        v[n - 1][i] = v[i][i];
        v[i][i] = 1.0;
        const QvlFlt h = d[i + 1];
        if (h != 0.0) {
            for (int k = 0; k <= i; k++) d[k] = v[k][i + 1] / h;
            for (int j = 0; j <= i; j++) {
                QvlFlt g = 0.0;
                for (int k = 0; k <= i; k++) g += v[k][i + 1] * v[k][j];
                for (int k = 0; k <= i; k++) v[k][j] -= g * d[k];
            }
        }
        for (int k = 0; k <= i; k++) v[k][i + 1] = 0.0;
    }
    for (int j = 0; j < n; j++) {
        d[j] = v[n - 1][j];
        v[n - 1][j] = 0.0;
    }
    v[n - 1][n - 1] = 1.0;
    e[0] = 0.0;
}

// Diagonalises the tridiagonal matrix (d, e) by the implicit QL algorithm
// with Wilkinson-type shifts, applying the rotations to the columns of v.
bool DiagonaliseTridiagonal(int n, QvlFlt* d, QvlFlt* e, QvlFlt** v) {
    // After this move e[i] couples rows i and i + 1, and the final 0 marks the end of the matrix.
    for (int i = 1; i < n; i++) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    const QvlFlt eps = std::numeric_limits<QvlFlt>::epsilon();
    QvlFlt f = 0.0, tst1 = 0.0;
    for (int l = 0; l < n; l++) {
        tst1 = std::fmax(tst1, std::fabs(d[l]) + std::fabs(e[l]));
        // Finds the first negligible coupling at or after l. If that is l itself, d[l] needs no
        // iteration.
        int m = l;
        while (m < n - 1 && !(std::fabs(e[m]) <= eps * tst1)) m++;
        if (m > l) {
            int iterations = 0;
            do {
                if (++iterations > kMaxIterations) return false;
                // The shift from the leading 2 x 2 block.
                QvlFlt g = d[l];
                QvlFlt p = (d[l + 1] - g) / (2.0 * e[l]);
                QvlFlt r = std::hypot(p, 1.0);
                // Matching the sign of p avoids cancellation in p + r. For d = (2, 2) and e = 1, p
                // = 0 and r = 1, so the shift h is 1, one of the block's eigenvalues 1 and 3.
                if (p < 0.0) r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                const QvlFlt dl1 = d[l + 1];
                QvlFlt h = g - d[l];
                for (int i = l + 2; i < n; i++) d[i] -= h;
                // f sums every shift taken off the diagonal so far; it carries over to later l and
                // is added back once d[l] has converged.
                f += h;
                // The QL sweep from m up to l.
                p = d[m];
                QvlFlt c = 1.0, c2 = 1.0, c3 = 1.0, s = 0.0, s2 = 0.0;
                const QvlFlt el1 = e[l + 1];
                for (int i = m - 1; i >= l; i--) {
                    // c3 and s2 trail the current rotation because the closing formula for p needs
                    // values from earlier rotations.
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = std::hypot(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    // Applying each rotation to columns i and i + 1 turns the columns of v into
                    // the eigenvectors.
                    for (int k = 0; k < n; k++) {
                        h = v[k][i + 1];
                        v[k][i + 1] = s * v[k][i] + c * h;
                        v[k][i] = c * v[k][i] - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (!(std::fabs(e[l]) <= eps * tst1));
        }
        d[l] += f;
        e[l] = 0.0;
    }
    return true;
}

}  // namespace

// Reads only the lower triangle of a. w and v double as working storage, so after false they hold
// partial results. The eigenvalues are not sorted; column k of v belongs to w[k].
bool SymmetricEigens(int n, const QvlFlt* const* a, QvlFlt* w, QvlFlt** v) {
    if (n <= 0) return true;
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++) v[i][j] = v[j][i] = a[i][j];
    std::vector<QvlFlt> e(static_cast<std::size_t>(n));
    Tridiagonalise(n, v, w, e.data());
    if (!DiagonaliseTridiagonal(n, w, e.data(), v)) return false;
    // An infinite diagonal entry can pass through without any iteration, as with n = 1, so
    // convergence alone does not prove the values finite.
    for (int i = 0; i < n; i++)
        if (!std::isfinite(w[i])) return false;
    return true;
}

}  // namespace qv

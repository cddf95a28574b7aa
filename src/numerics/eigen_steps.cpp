// The steps of the eigen decomposition around the QR iteration: balancing,
// reduction to Hessenberg form, accumulation of the transformations and the
// back-transformation of the eigenvectors.
#include "numerics/eigen.h"

#include <cmath>

namespace qv {

namespace {

// The bound is absolute, not relative to the matrix norm. A NaN compares false and so counts as
// nonzero, which keeps its row or column from being isolated.
bool IsZero(QvlFlt x) { return std::fabs(x) < 1e-30; }

}  // namespace

QvlFlt D_sign(QvlFlt a, QvlFlt b) {
    const QvlFlt x = std::fabs(a);
    return b < 0.0 ? -x : x;
}

void Exchange(int j, int k, int l, int m, int n, QvlFlt** a, QvlFlt* scale) {
    // The index is stored as a floating-point value even when nothing moves, because BalBak reads
    // an entry for every isolated position.
    scale[m] = j;
    if (j == m) return;
    // Shorter ranges suffice: rows below l are already zero in columns j and m, and so are columns
    // left of k in rows j and m.
    for (int i = 0; i <= l; i++) {
        const QvlFlt f = a[i][j];
        a[i][j] = a[i][m];
        a[i][m] = f;
    }
    for (int i = k; i < n; i++) {
        const QvlFlt f = a[j][i];
        a[j][i] = a[m][i];
        a[m][i] = f;
    }
}

// On return scale has two meanings: inside low .. high it holds scale factors, outside it holds
// the row index exchanged with that position. BalBak relies on this split.
void Balanc(int n, QvlFlt** a, int* low, int* high, QvlFlt* scale) {
    const QvlFlt radix = 2.0;
    const QvlFlt sqrdx = radix * radix;
    int k = 0;
    int l = n - 1;

    // Rows isolating an eigenvalue go to the bottom. After each one the
    // search goes on with the row above it.
    bool lastRowLeft = false;
    for (int j = l; j >= 0; j--) {
        bool isolated = true;
        for (int i = 0; i <= l && isolated; i++)
            if (i != j && !IsZero(a[j][i])) isolated = false;
        if (!isolated) continue;
        Exchange(j, k, l, l, n, a, scale);
        // Every row has been isolated, so low and high both end as 0 and scale[0] holds an index,
        // not a factor.
        if (l == 0) {
            lastRowLeft = true;
            break;
        }
        l--;
    }

    if (!lastRowLeft) {
        // Columns isolating an eigenvalue go to the left. After each one the
        // search goes on with the next column.
        for (int j = k; j <= l; j++) {
            bool isolated = true;
            for (int i = k; i <= l && isolated; i++)
                if (i != j && !IsZero(a[i][j])) isolated = false;
            if (!isolated) continue;
            Exchange(j, k, l, k, n, a, scale);
            k++;
        }

        // Balance the submatrix in rows and columns k .. l.
        for (int i = k; i <= l; i++) scale[i] = 1.0;
        bool noconv;
        do {
            noconv = false;
            for (int i = k; i <= l; i++) {
                QvlFlt c = 0.0;
                QvlFlt r = 0.0;
                for (int j = k; j <= l; j++) {
                    if (j == i) continue;
                    c += std::fabs(a[j][i]);
                    r += std::fabs(a[i][j]);
                }
                // Guard against zero sums, and against sums that no power of
                // 2 can balance (an infinite or undefined entry).
                if (IsZero(c) || IsZero(r) || !std::isfinite(c) || !std::isfinite(r)) continue;
                QvlFlt g = r / radix;
                QvlFlt f = 1.0;
                const QvlFlt s = c + r;
                // c grows by f squared, so (c + r) / f below is the sum of both norms after
                // scaling. With c = 1 and r = 16, f becomes 4 and c 16; the sum falls from 17 to
                // 8, and column and row both end at 4.
                while (c < g) {
                    f *= radix;
                    c *= sqrdx;
                }
                g = r * radix;
                while (c >= g) {
                    f /= radix;
                    c /= sqrdx;
                }
                // Demanding a gain of more than 5 percent keeps the sweeps from repeating for
                // negligible improvements.
                if ((c + r) / f < 0.95 * s) {
                    g = 1.0 / f;
                    scale[i] *= f;
                    noconv = true;
                    // Row times 1 / f and column times f form a similarity transformation, so the
                    // eigenvalues stay the same.
                    for (int j = k; j < n; j++) a[i][j] *= g;
                    for (int j = 0; j <= l; j++) a[j][i] *= f;
                }
            }
        } while (noconv);
    }
    *low = k;
    *high = l;
}

void ElmHes(int n, int low, int high, QvlFlt** a, int* perm) {
    for (int m = low + 1; m <= high - 1; m++) {
        const int mm1 = m - 1;
        QvlFlt x = 0.0;
        int i = m;
        for (int j = m; j <= high; j++) {
            // Taking the largest entry as pivot keeps the multipliers y at magnitude 1 or less.
            if (std::fabs(a[j][mm1]) > std::fabs(x)) {
                x = a[j][mm1];
                i = j;
            }
        }
        // Recorded before the zero-pivot skip, since ElTran reads perm[m] for every m in this
        // range.
        perm[m] = i;
        if (i != m) {
            for (int j = mm1; j < n; j++) {
                const QvlFlt y = a[i][j];
                a[i][j] = a[m][j];
                a[m][j] = y;
            }
            for (int j = 0; j <= high; j++) {
                const QvlFlt y = a[j][i];
                a[j][i] = a[j][m];
                a[j][m] = y;
            }
        }
        if (IsZero(x)) continue;
        for (i = m + 1; i <= high; i++) {
            QvlFlt y = a[i][mm1];
            if (IsZero(y)) continue;
            y /= x;
            // The eliminated entry's place keeps the multiplier for ElTran, so the row update
            // starts at column m.
            a[i][mm1] = y;
            for (int j = m; j < n; j++) a[i][j] -= y * a[m][j];
            // The inverse operation on the columns completes the similarity transformation.
            for (int j = 0; j <= high; j++) a[j][m] += y * a[j][i];
        }
    }
}

void ElTran(int n, int low, int high, QvlFlt** a, int* perm, QvlFlt** z) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) z[i][j] = 0.0;
        z[i][i] = 1.0;
    }
    // The steps are taken last to first, so row mp is still a unit row here and can be overwritten
    // instead of exchanged. The multipliers must be in column mp first, because the move carries
    // one of them to the diagonal.
    for (int mp = high - 1; mp >= low + 1; mp--) {
        for (int i = mp + 1; i <= high; i++) z[i][mp] = a[i][mp - 1];
        const int i = perm[mp];
        if (i == mp) continue;
        for (int j = mp; j <= high; j++) {
            z[mp][j] = z[i][j];
            z[i][j] = 0.0;
        }
        z[i][mp] = 1.0;
    }
}

void BalBak(int n, int low, int high, QvlFlt* scale, int m, QvlFlt** z) {
    if (m <= 0) return;
    // A single remaining row needs no scaling, and its scale entry may be the index 0, which would
    // erase the row.
    if (high != low) {
        for (int i = low; i <= high; i++) {
            const QvlFlt s = scale[i];
            for (int j = 0; j < m; j++) z[i][j] *= s;
        }
    }
    auto swapRows = [m, z, scale](int i) {
        const int k = static_cast<int>(scale[i]);
        if (k == i) return;
        for (int j = 0; j < m; j++) {
            const QvlFlt s = z[i][j];
            z[i][j] = z[k][j];
            z[k][j] = s;
        }
    };
    // Undoes the exchanges in reverse order: Balanc filled the bottom upwards first, then the left
    // side rightwards.
    for (int i = low - 1; i >= 0; i--) swapRows(i);
    for (int i = high + 1; i < n; i++) swapRows(i);
}

}  // namespace qv

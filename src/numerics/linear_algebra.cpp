// LU decomposition, back substitution, inversion and Gaussian elimination.
//
// The real and the complex routines run the same Crout algorithm; the
// element arithmetic comes from the two trait records below.
#include "numerics/linear_algebra.h"

#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/matrices.h"
#include "numerics/scratch.h"

#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// Solves dense square linear systems by factoring the matrix once and then substituting each
// right-hand side. One route exchanges rows and writes both triangles over the input matrix; a
// solve needs that matrix together with the recorded exchanges, so a successful decomposition has
// to come first. Inversion applies this pair to the columns of the identity. The other route, for
// reals, factors without row exchanges, copies the triangles into separate matrices and solves
// column by column.
struct RealCells {
    using T = QvlFlt;
    static constexpr const char* kFailure = "%s   Error: Problem in LUDecompose\n";
    static T Zero() { return 0.0; }
    static T One() { return 1.0; }
    static QvlFlt Abs(T x) { return std::fabs(x); }
    static bool RowIsZero(QvlFlt big) { return big < 1e-30; }
    static bool PivotIsZero(T p) { return std::fabs(p) < 1e-30; }
    static T TinyPivot() { return 1e-20; }
    static T MinusProduct(T acc, T a, T b) { return acc - a * b; }
    // The entries below a pivot are divided by it.
    static T PivotFactor(T pivot) { return pivot; }
    static T ApplyPivot(T x, T factor) { return x / factor; }
    static bool SumStartsSubstitution(T sum) { return std::fabs(sum) > 1e-30; }
    static T Divide(T a, T b) { return a / b; }
};

struct ComplexCells {
    using T = complex;
    static constexpr const char* kFailure = "%s   Error: Problem in ComplexLUDecompose\n";
    static T Zero() { return Complex(0.0, 0.0); }
    static T One() { return Complex(1.0, 0.0); }
    static QvlFlt Abs(T x) { return ComplexAbsoluteValue(x); }
    static bool RowIsZero(QvlFlt big) { return IsComplexPartZero(big); }
    // Both parts have to vanish: 0 + 2i is a usable pivot although its real part is zero.
    static bool PivotIsZero(T p) { return IsComplexPartZero(p.re) && IsComplexPartZero(p.im); }
    static T TinyPivot() { return Complex(1e-20, 1e-20); }
    static T MinusProduct(T acc, T a, T b) { return ComplexSubtraction(acc, ComplexMultiplication(a, b)); }
    // The entries below a pivot are multiplied by its reciprocal.
    static T PivotFactor(T pivot) { return ComplexDivision(One(), pivot); }
    static T ApplyPivot(T x, T factor) { return ComplexMultiplication(x, factor); }
    static bool SumStartsSubstitution(T sum) { return !PivotIsZero(sum); }
    static T Divide(T a, T b) { return ComplexDivision(a, b); }
};

// Works column by column: entries above the diagonal first, then those from the diagonal down,
// among which the pivot is chosen. For {{1, 2}, {3, 4}} the scales are 1/2 and 1/4, so column 0
// compares 0.5 with 0.75 and exchanges the rows. The result is {{3, 4}, {1/3, 2/3}} with indx {1,
// 1} and parity -1; the unit diagonal of the lower triangle is not stored.
template <class Cells>
int DecomposeLU(int n, typename Cells::T** a, QvlFlt* vv, int* indx, QvlFlt* d, int* numTinyPivots) {
    using T = typename Cells::T;
    if (numTinyPivots != nullptr) *numTinyPivots = 0;
    for (int i = 0; i < n; i++) {
        QvlFlt big = 0.0;
        for (int j = 0; j < n; j++) {
            const QvlFlt temp = Cells::Abs(a[i][j]);
            if (temp > big) big = temp;
        }
        // Up to here a has only been read, so this return leaves the matrix intact and d unset.
        if (Cells::RowIsZero(big)) {
            QuorvelPrint(Cells::kFailure, spacer);
            return ERROR;
        }
        vv[i] = 1.0 / big;
    }
    QvlFlt parity = 1.0;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            T sum = a[i][j];
            for (int k = 0; k < i; k++) sum = Cells::MinusProduct(sum, a[i][k], a[k][j]);
            a[i][j] = sum;
        }
        QvlFlt big = 0.0;
        int imax = j;
        for (int i = j; i < n; i++) {
            T sum = a[i][j];
            for (int k = 0; k < j; k++) sum = Cells::MinusProduct(sum, a[i][k], a[k][j]);
            a[i][j] = sum;
            const QvlFlt dum = vv[i] * Cells::Abs(sum);
            // A tie goes to the later row, because an equal value also replaces imax.
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            // Whole rows move, including the multipliers already stored left of column j, so the
            // lower triangle stays matched to the exchanged rows.
            for (int k = 0; k < n; k++) {
                const T dum = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = dum;
            }
            parity = -parity;
            // The scale follows the row that moved down. vv[j] needs no update, since later
            // columns search only below row j.
            vv[imax] = vv[j];
        }
        // Records one exchange per column, to be replayed in order; it is not a finished
        // permutation.
        indx[j] = imax;
        if (Cells::PivotIsZero(a[j][j])) {
            a[j][j] = Cells::TinyPivot();
            if (numTinyPivots != nullptr) (*numTinyPivots)++;
        }
        if (j < n - 1) {
            const T factor = Cells::PivotFactor(a[j][j]);
            for (int i = j + 1; i < n; i++) a[i][j] = Cells::ApplyPivot(a[i][j], factor);
        }
    }
    if (d != nullptr) *d = parity;
    return NO_ERROR;
}

// Replays the exchanges during the forward pass, then solves the upper triangle from the last row
// up. With the factors {{3, 4}, {1/3, 2/3}} and indx {1, 1}, b = {0, 1} becomes {1, -1/3} and then
// {1, -0.5}.
template <class Cells>
void BackSubstituteLU(int n, typename Cells::T** a, const int* indx, typename Cells::T* b) {
    using T = typename Cells::T;
    // First row with a non-zero value, or -1 while there is none. Skipping leading zeros shortens
    // the solves for the unit columns in InvertByLU.
    int ii = -1;
    for (int i = 0; i < n; i++) {
        const int ip = indx[i];
        T sum = b[ip];
        b[ip] = b[i];
        if (ii >= 0) {
            for (int j = ii; j <= i - 1; j++) sum = Cells::MinusProduct(sum, a[i][j], b[j]);
        } else if (Cells::SumStartsSubstitution(sum)) {
            ii = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        T sum = b[i];
        for (int j = i + 1; j < n; j++) sum = Cells::MinusProduct(sum, a[i][j], b[j]);
        b[i] = Cells::Divide(sum, a[i][i]);
    }
}

// Decomposes a once, then solves for each column of the identity.
template <class Cells>
int InvertByLU(int n, typename Cells::T** a, QvlFlt* vv, int* indx, typename Cells::T** aInv, typename Cells::T* col,
               int* numTinyPivots) {
    const int status = DecomposeLU<Cells>(n, a, vv, indx, nullptr, numTinyPivots);
    if (status != NO_ERROR) return status;
    for (int j = 0; j < n; j++) {
        // The previous solve left its solution in col, so the unit vector is rebuilt in full for
        // each column.
        for (int i = 0; i < n; i++) col[i] = Cells::Zero();
        col[j] = Cells::One();
        BackSubstituteLU<Cells>(n, a, indx, col);
        for (int i = 0; i < n; i++) aInv[i][j] = col[i];
    }
    return NO_ERROR;
}

}  // namespace

int LUDecompose(int n, QvlFlt** a, QvlFlt* vv, int* indx, QvlFlt* d, int* numTinyPivots) {
    return DecomposeLU<RealCells>(n, a, vv, indx, d, numTinyPivots);
}

void LUBackSubstitution(int n, QvlFlt** a, int* indx, QvlFlt* b) { BackSubstituteLU<RealCells>(n, a, indx, b); }

// One array can serve both roles because the row scales are last read in the pivot search, before
// the first unit column is written.
int InvertMatrix(int n, QvlFlt** a, QvlFlt* col, int* indx, QvlFlt** aInv, int* numTinyPivots) {
    // col holds the row scales during the decomposition, then each solution.
    return InvertByLU<RealCells>(n, a, col, indx, aInv, col, numTinyPivots);
}

int ComplexLUDecompose(int n, complex** a, QvlFlt* vv, int* indx, QvlFlt* d, int* numTinyPivots) {
    return DecomposeLU<ComplexCells>(n, a, vv, indx, d, numTinyPivots);
}

void ComplexLUBackSubstitution(int n, complex** a, int* indx, complex* b) {
    BackSubstituteLU<ComplexCells>(n, a, indx, b);
}

int ComplexInvertMatrix(int n, complex** a, QvlFlt* vv, int* indx, complex** aInv, complex* col, int* numTinyPivots) {
    return InvertByLU<ComplexCells>(n, a, vv, indx, aInv, col, numTinyPivots);
}

// Eliminates below each diagonal element and keeps the multipliers in the freed cells. {{2, 1},
// {4, 5}} becomes {{2, 1}, {2, 3}}, which splits into l = {{1, 0}, {2, 1}} and u = {{2, 1}, {0,
// 3}}. Rows are not exchanged, so each a[k][k] must be non-zero when its turn comes.
void ComputeLandU(int n, QvlFlt** a, QvlFlt** l, QvlFlt** u) {
    for (int k = 0; k < n; k++) {
        for (int i = k + 1; i < n; i++) {
            a[i][k] = a[i][k] / a[k][k];
            for (int j = k + 1; j < n; j++) a[i][j] = a[i][j] - a[i][k] * a[k][j];
        }
    }
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            if (i > j) {
                l[i][j] = a[i][j];
                u[i][j] = 0.0;
            } else if (i == j) {
                l[i][j] = 1.0;
                u[i][j] = a[i][j];
            } else {
                l[i][j] = 0.0;
                u[i][j] = a[i][j];
            }
        }
    }
}

// Entries of b before i already hold the solution when row i uses them. The diagonal is divided
// out, so l need not have a unit diagonal.
void ForwardSubstitutionRow(int n, QvlFlt** l, QvlFlt* b) {
    if (n <= 0) return;
    b[0] = b[0] / l[0][0];
    for (int i = 1; i < n; i++) {
        QvlFlt dotProduct = 0.0;
        for (int j = 0; j < i; j++) dotProduct += l[i][j] * b[j];
        b[i] = (b[i] - dotProduct) / l[i][i];
    }
}

void BackSubstitutionRow(int n, QvlFlt** u, QvlFlt* b) {
    if (n <= 0) return;
    b[n - 1] = b[n - 1] / u[n - 1][n - 1];
    for (int i = n - 2; i >= 0; i--) {
        QvlFlt dotProduct = 0.0;
        for (int j = i + 1; j < n; j++) dotProduct += u[i][j] * b[j];
        b[i] = (b[i] - dotProduct) / u[i][i];
    }
}

// Factors once and reuses both triangles for each column. A column of bMat is copied out before
// the same column of xMat is written, so the two may be one matrix.
void GaussianElimination(int n, QvlFlt** a, QvlFlt** bMat, QvlFlt** xMat) {
    QvlFlt** lMat = AllocateSquareDoubleMatrix(n);
    QvlFlt** uMat = AllocateSquareDoubleMatrix(n);
    // Asks for at least one cell, since a request for zero bytes may yield null and would look
    // like exhausted memory.
    QvlFlt* bVec = static_cast<QvlFlt*>(SafeMalloc(static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(QvlFlt)));
    if (bVec == nullptr) EndProgramAfterMessage("Error: Problem allocating bVec\n");
    ComputeLandU(n, a, lMat, uMat);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) bVec[j] = bMat[j][i];
        ForwardSubstitutionRow(n, lMat, bVec);
        BackSubstitutionRow(n, uMat, bVec);
        for (int j = 0; j < n; j++) xMat[j][i] = bVec[j];
    }
    FreeSquareDoubleMatrix(lMat);
    FreeSquareDoubleMatrix(uMat);
    std::free(bVec);
}

}  // namespace qv

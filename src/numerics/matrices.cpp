// Square dense matrices: allocation, element-wise operations, products,
// powers and printers.
#include "numerics/matrices.h"

#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/scratch.h"

#include <cstdlib>
#include <utility>

namespace qv {

namespace {

// Provides square matrices as row-pointer tables over a single block of cells, with arithmetic and
// printing on top. Allocation and release are shared templates behind typed wrappers, and a matrix
// has to be released through the wrapper family that created it, because both pieces are found
// from the table. Element-wise work goes straight into the output, whereas products are formed in
// scratch matrices and copied out last, which lets callers reuse an input as the result.
const char* const kDoubleMatrixFailure = "Error: Problem allocating a square matrix of doubles.\n";
const char* const kComplexMatrixFailure = "Error: Problem allocating a square complex matrix.\n";
const char* const kIntegerMatrixFailure = "Error: Problem allocating a square matrix of integers.\n";

// n row pointers into one zero-filled block of n x n cells.
template <class T>
T** AllocateSquare(int n, const char* failureText) {
    // A dimension of 0 or less still gets one cell, so m[0] exists when FreeSquare reads it.
    const std::size_t dim = n > 0 ? static_cast<std::size_t>(n) : 1;
    T** rows = static_cast<T**>(SafeMalloc(dim * sizeof(T*)));
    T* cells = static_cast<T*>(SafeMalloc(dim * dim * sizeof(T)));
    // Either request may have failed alone; freeing a null pointer does nothing, so both can be
    // released without a test.
    if (rows == nullptr || cells == nullptr) {
        std::free(rows);
        std::free(cells);
        EndProgramAfterMessage(failureText);
    }
    // With n = 4, rows[2] points at cell 8.
    for (std::size_t i = 0; i < dim; i++) rows[i] = cells + i * dim;
    return rows;
}

// m[0] is the start of the cell block and has to be read before the table is freed. Callers must
// therefore leave the first row pointer in place; exchanging row pointers would free the wrong
// address.
template <class T>
void FreeSquare(T** m) {
    if (m == nullptr) return;
    std::free(m[0]);
    std::free(m);
}

// out = a x b, each element accumulated from 0 in order k = 0 .. n-1;
// out must differ from a and b.
void MultiplyInto(int n, QvlFlt* const* a, QvlFlt* const* b, QvlFlt** out) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            QvlFlt sum = 0.0;
            for (int k = 0; k < n; k++) sum += a[i][k] * b[k][j];
            out[i][j] = sum;
        }
    }
}

void CopyRows(int n, QvlFlt* const* from, QvlFlt** to) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) to[i][j] = from[i][j];
}

using SquareScratch = ScratchMatrix<QvlFlt, SCRATCH_INLINE_DIM>;

// Elements of one complex vector or row: "%lf + %lfi, " for all but the last
// element, with a line break and indent after the second; the last element is
// left to the caller, which closes the brackets.
void PrintComplexElements(int n, const complex* v) {
    for (int i = 0; i < n - 1; i++) {
        QuorvelPrint("%lf + %lfi, ", v[i].re, v[i].im);
        // Splits a row of four into two lines of two elements; with one or two elements the loop
        // ends before this break.
        if (i == 1) QuorvelPrint("\n    ");
    }
}

}  // namespace

QvlFlt** AllocateSquareDoubleMatrix(int n) { return AllocateSquare<QvlFlt>(n, kDoubleMatrixFailure); }

complex** AllocateSquareComplexMatrix(int n) { return AllocateSquare<complex>(n, kComplexMatrixFailure); }

int** AllocateSquareIntegerMatrix(int n) { return AllocateSquare<int>(n, kIntegerMatrixFailure); }

void FreeSquareDoubleMatrix(QvlFlt** m) { FreeSquare(m); }
void FreeSquareComplexMatrix(complex** m) { FreeSquare(m); }
void FreeSquareIntegerMatrix(int** m) { FreeSquare(m); }

void CopyDoubleMatrices(int n, QvlFlt** from, QvlFlt** to) { CopyRows(n, from, to); }

void CopyComplexMatrices(int n, complex** from, complex** to) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) to[i][j] = from[i][j];
}

void SetToIdentity(int n, QvlFlt** m) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) m[i][j] = (i == j) ? 1.0 : 0.0;
}

// Each output cell depends only on the input cells at the same position, so overwriting an input
// in place loses nothing.
void AddTwoMatrices(int n, QvlFlt** a, QvlFlt** b, QvlFlt** result) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) result[i][j] = a[i][j] + b[i][j];
}

void MultiplyMatrixByScalar(int n, QvlFlt** a, QvlFlt scalar, QvlFlt** result) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) result[i][j] = a[i][j] * scalar;
}

// Cells of a and b are read again for later elements, so writing straight into a shared result
// would corrupt the rest of the product.
void MultiplyMatrices(int n, QvlFlt** a, QvlFlt** b, QvlFlt** result) {
    SquareScratch temp(n, kDoubleMatrixFailure);
    MultiplyInto(n, a, b, temp.rows());
    CopyRows(n, temp.rows(), result);
}

// For power 5 (binary 101), acc first takes a, base is squared to a^2 and then a^4, and acc
// becomes a^5: three products instead of four.
int MultiplyMatrixNTimes(int n, QvlFlt** a, int power, QvlFlt** result) {
    if (power < 0) {
        QuorvelPrint("%s   Error: Power cannot be a negative number.\n", spacer);
        return ERROR;
    }
    // Handled apart because the loop below would not run and acc would never be filled.
    if (power == 0) {
        SetToIdentity(n, result);
        return NO_ERROR;
    }
    // Repeated squaring: acc collects the squares of a that the binary digits
    // of power select.
    SquareScratch base(n, kDoubleMatrixFailure);
    SquareScratch acc(n, kDoubleMatrixFailure);
    SquareScratch temp(n, kDoubleMatrixFailure);
    QvlFlt** basePtr = base.rows();
    QvlFlt** accPtr = acc.rows();
    QvlFlt** tempPtr = temp.rows();
    CopyRows(n, a, basePtr);
    bool haveAcc = false;
    while (power > 0) {
        if (power & 1) {
            if (haveAcc) {
                MultiplyInto(n, accPtr, basePtr, tempPtr);
                // Only the local pointers change places; the three scratch objects keep their own
                // storage, and the old contents become the next work area.
                std::swap(accPtr, tempPtr);
            } else {
                // The first selected square is copied, which saves a multiplication by the
                // identity.
                CopyRows(n, basePtr, accPtr);
                haveAcc = true;
            }
        }
        power >>= 1;
        // Once no digits are left, another squaring would be wasted work.
        if (power > 0) {
            MultiplyInto(n, basePtr, basePtr, tempPtr);
            std::swap(basePtr, tempPtr);
        }
    }
    // result is first written here, after the last use of a.
    CopyRows(n, accPtr, result);
    return NO_ERROR;
}

void PrintSquareDoubleMatrix(int n, QvlFlt** m) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) QuorvelPrint("%1.6lf ", m[i][j]);
        QuorvelPrint("\n");
    }
}

void PrintSquareIntegerMatrix(int n, int** m) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) QuorvelPrint("%d ", m[i][j]);
        QuorvelPrint("\n");
    }
}

void PrintComplexVector(int n, complex* v) {
    // The last element is printed separately through v[n - 1], which needs at least one element.
    if (n <= 0) return;
    QuorvelPrint("{");
    PrintComplexElements(n, v);
    QuorvelPrint("%lf + %lfi}\n", v[n - 1].re, v[n - 1].im);
}

void PrintSquareComplexMatrix(int n, complex** m) {
    if (n <= 0) return;
    QuorvelPrint("{");
    for (int i = 0; i < n; i++) {
        QuorvelPrint("{");
        PrintComplexElements(n, m[i]);
        // Rows before the last close their own brace and add a comma; the last one closes the
        // outer brace too.
        if (i < n - 1)
            QuorvelPrint("%lf + %lfi},\n", m[i][n - 1].re, m[i][n - 1].im);
        else
            QuorvelPrint("%lf + %lfi}}", m[i][n - 1].re, m[i][n - 1].im);
    }
    QuorvelPrint("\n");
}

}  // namespace qv

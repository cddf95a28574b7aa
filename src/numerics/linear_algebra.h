// LU decomposition with back substitution, inversion and Gaussian
// elimination of real and complex square matrices.
#pragma once

#include "include/qv_types.h"
#include "numerics/complex_numbers.h"

namespace qv {

// Replaces a by its LU decomposition (Crout, partial pivoting with implicit
// row scaling). vv: n scratch doubles (row scales); indx receives the pivot
// row of each column; d (may be null) receives +1 or -1 for an even or odd
// number of row exchanges. Returns 1 after a message when a row is zero.
// A zero pivot is replaced by 1e-20 and the decomposition goes on; when
// numTinyPivots is given it receives the number of such replacements (a
// non-zero count means the matrix is singular).
int LUDecompose(int n, QvlFlt** a, QvlFlt* vv, int* indx, QvlFlt* d, int* numTinyPivots = nullptr);
// Solves a x = b in place in b, with a and indx from LUDecompose.
void LUBackSubstitution(int n, QvlFlt** a, int* indx, QvlFlt* b);
// aInv = inverse of a (a is overwritten by its decomposition); col and indx
// are n scratch cells. Returns the error of LUDecompose, else 0.
int InvertMatrix(int n, QvlFlt** a, QvlFlt* col, int* indx, QvlFlt** aInv, int* numTinyPivots = nullptr);

// LU factorization without pivoting (Doolittle), computed in place in a, then
// split into the unit lower triangle l and the upper triangle u.
void ComputeLandU(int n, QvlFlt** a, QvlFlt** l, QvlFlt** u);
// Solve l y = b and u x = y in place in b.
void ForwardSubstitutionRow(int n, QvlFlt** l, QvlFlt* b);
void BackSubstitutionRow(int n, QvlFlt** u, QvlFlt* b);
// Solves a X = B for all n columns of B (a is overwritten).
void GaussianElimination(int n, QvlFlt** a, QvlFlt** bMat, QvlFlt** xMat);

// Complex counterparts, pivoting by complex absolute value; a zero pivot
// becomes (1e-20, 1e-20).
int ComplexLUDecompose(int n, complex** a, QvlFlt* vv, int* indx, QvlFlt* d, int* numTinyPivots = nullptr);
void ComplexLUBackSubstitution(int n, complex** a, int* indx, complex* b);
int ComplexInvertMatrix(int n, complex** a, QvlFlt* vv, int* indx, complex** aInv, complex* col,
                        int* numTinyPivots = nullptr);

}  // namespace qv

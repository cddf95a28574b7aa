// Square dense matrices of reals, complex numbers and ints: allocation,
// element-wise operations, products and powers, and printers.
//
// A square matrix of dimension n is an array of n row pointers into one
// zero-filled block of n x n cells; row i starts at cell i x n.
#pragma once

#include "include/qv_types.h"
#include "numerics/complex_numbers.h"

namespace qv {

// The allocators end the program (status 1) after their message when memory
// is exhausted, so they never return null.
QvlFlt** AllocateSquareDoubleMatrix(int n);
complex** AllocateSquareComplexMatrix(int n);
int** AllocateSquareIntegerMatrix(int n);
void FreeSquareDoubleMatrix(QvlFlt** m);
void FreeSquareComplexMatrix(complex** m);
void FreeSquareIntegerMatrix(int** m);

// Element-wise routines; the output may be one of the inputs.
void CopyDoubleMatrices(int n, QvlFlt** from, QvlFlt** to);
void CopyComplexMatrices(int n, complex** from, complex** to);
void SetToIdentity(int n, QvlFlt** m);
void AddTwoMatrices(int n, QvlFlt** a, QvlFlt** b, QvlFlt** result);
void MultiplyMatrixByScalar(int n, QvlFlt** a, QvlFlt scalar, QvlFlt** result);

// result = a x b; result may be a or b.
void MultiplyMatrices(int n, QvlFlt** a, QvlFlt** b, QvlFlt** result);
// result = a^power for power >= 1 (the identity for 0); result may be a.
// A negative power prints a message and returns ERROR without touching result.
int MultiplyMatrixNTimes(int n, QvlFlt** a, int power, QvlFlt** result);

// Printers for inspection (through QuorvelPrint).
void PrintSquareDoubleMatrix(int n, QvlFlt** m);
void PrintSquareIntegerMatrix(int n, int** m);
void PrintComplexVector(int n, complex* v);
void PrintSquareComplexMatrix(int n, complex** m);

}  // namespace qv

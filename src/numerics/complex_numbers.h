// Complex numbers as plain records of two doubles, and their arithmetic.
#pragma once

#include "include/qv_types.h"

namespace qv {

// One complex number: real part first (16 bytes, the cell of complex matrices).
struct complex {
    QvlFlt re;
    QvlFlt im;
};

complex Complex(QvlFlt re, QvlFlt im);
complex ComplexAddition(complex a, complex b);
complex ComplexSubtraction(complex a, complex b);
complex ComplexMultiplication(complex a, complex b);
complex ComplexConjugate(complex a);
complex ProductOfRealAndComplex(QvlFlt r, complex a);
// a / b by Smith's method (no overflow for large parts of b).
complex ComplexDivision(complex a, complex b);
// a / b with both operands scaled by |b.re| + |b.im|; results through re and im.
void ComplexDivision2(complex a, complex b, QvlFlt* re, QvlFlt* im);
QvlFlt ComplexAbsoluteValue(complex a);
complex ComplexSquareRoot(complex a);
complex ComplexExponentiation(complex a);
complex ComplexLog(complex a);

// A part of a complex number counts as zero within 1e-30.
bool IsComplexPartZero(QvlFlt part);

}  // namespace qv

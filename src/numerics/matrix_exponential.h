// Transition probabilities of a continuous-time Markov model: from an eigen
// system (c_ijk and eigenvalues), or from the rate matrix itself by the
// diagonal Pade approximation with scaling and squaring.
#pragma once

#include "include/qv_types.h"

namespace qv {

// P_ij = sum_k cijk[(i n + j) n + k] exp(lambda_k t) for the n x n matrix of
// branch time t, stored row by row in p as single-precision values; a
// negative sum (a rounding error) is stored as 0. The sums are those in use
// (numerics/cijk_sums.h), the same bits in every variant. Allocates nothing
// for n up to 64.
void CalcTiProbsFromCijk(int n, const QvlFlt* cijk, const QvlFlt* eigenValues, QvlFlt t, CLFlt* p);
// The matrices of the two times t0 and t1 into p0 and p1 (two rate
// categories), each the same as from CalcTiProbsFromCijk, with one pass
// over the c_ijk.
void CalcTiProbsFromCijkPair(int n, const QvlFlt* cijk, const QvlFlt* eigenValues, QvlFlt t0, QvlFlt t1, CLFlt* p0,
                             CLFlt* p1);

// p[i][j] = sum_k cijk[(i n + j) n + k] exp(lambda_k v r), negative sums set
// to 0; when f1 and f2 are both given, they receive the first and second
// derivatives with respect to v (not clipped).
void TiProbsUsingEigens(int n, QvlFlt* cijk, QvlFlt* eigenValues, QvlFlt v, QvlFlt r, QvlFlt** p, QvlFlt** f1,
                        QvlFlt** f2);

// The smallest Pade degree q >= 1 whose error bound
// 2^(3 - 2q) (q!)^2 / ((2q)! (2q + 1)!) is at most tol; 0 for tol >= 8.
int SetQvalue(QvlFlt tol);
// f = exp(a) by the diagonal Pade approximation of degree q with scaling and
// squaring; a is scaled in place.
void ComputeMatrixExponential(int n, QvlFlt** a, int q, QvlFlt** f);
// p = exp(qMat v r); when f1 and f2 are both given, f1 = qMat p and
// f2 = qMat f1.
void TiProbsUsingPadeApprox(int n, QvlFlt** qMat, QvlFlt v, QvlFlt r, QvlFlt** p, QvlFlt** f1, QvlFlt** f2);
// The number of halvings that bring x to 0.9999999 or below (0 when it is
// already there).
int LogBase2Plus1(QvlFlt x);
// Divides every element of a by 2^k.
void DivideByTwos(int n, QvlFlt** a, int k);

}  // namespace qv

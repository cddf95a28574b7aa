// Eigen systems of real square matrices (the EISPACK sequence balanc, elmhes,
// eltran, hqr2, balbak) and the products c_ijk that turn a decomposition
// Q = U diag(lambda) U^-1 into transition probabilities
// P_ij(t) = sum_k c_ijk exp(lambda_k t).
#pragma once

#include "include/qv_types.h"
#include "numerics/complex_numbers.h"

namespace qv {

// Results of GetEigens.
inline constexpr int EIGENS_REAL = 0;     // all eigenvalues real; u and uInv valid
inline constexpr int EIGENS_COMPLEX = 1;  // some eigenvalue complex; cu and cuInv valid
inline constexpr int EIGENS_FAILED = -1;  // no valid decomposition (see GetEigens)

// Eigen decomposition of the real n x n matrix q, which is destroyed.
// wr and wi receive the real and imaginary parts of the eigenvalues; a
// complex conjugate pair occupies positions j, j + 1 with wi[j] > 0. u
// receives the eigenvectors (for a complex pair, columns j and j + 1 hold the
// real and imaginary parts of the vector of eigenvalue j).
// EIGENS_REAL: uInv = u^-1. EIGENS_COMPLEX: cu holds the complex
// eigenvectors and cuInv their inverse (uInv untouched).
// EIGENS_FAILED: the QR iteration did not converge (after the message
// "Error in ComputeEigenSystem."), the eigenvector matrix is singular, or the
// decomposition does not reproduce q; uInv or cuInv are then filled as far as
// the inversion went, and must not be used.
int GetEigens(int n, QvlFlt** q, QvlFlt* wr, QvlFlt* wi, QvlFlt** u, QvlFlt** uInv, complex** cu, complex** cuInv);
// The whole EISPACK sequence on a (destroyed), eigenvectors in z; iwork (n
// ints) and dwork (n doubles) are scratch. 0 on success, else the result of Hqr2.
int EigensForRealMatrix(int n, QvlFlt** a, QvlFlt* wr, QvlFlt* wi, QvlFlt** z, int* iwork, QvlFlt* dwork);
// EigensForRealMatrix; 1 after a message when it fails, 2 when some
// eigenvalue is complex, else 0.
int ComputeEigenSystem(int n, QvlFlt** a, QvlFlt* wr, QvlFlt* wi, QvlFlt** z, int* iwork, QvlFlt* dwork);

// The single steps.
// Balances a (radix 2) and isolates eigenvalues by permutation; rows and
// columns low .. high remain to be reduced; scale records the permutations
// and scale factors.
void Balanc(int n, QvlFlt** a, int* low, int* high, QvlFlt* scale);
// Reduces rows and columns low .. high to upper Hessenberg form by stabilized
// elementary similarity transformations; perm records the interchanges.
void ElmHes(int n, int low, int high, QvlFlt** a, int* perm);
// Accumulates the transformations of ElmHes into z.
void ElTran(int n, int low, int high, QvlFlt** a, int* perm, QvlFlt** z);
// Eigenvalues and eigenvectors of the upper Hessenberg matrix h by the
// shifted QR algorithm; 0, or the 0-based index of the eigenvalue that did
// not converge within 30 x n iterations.
int Hqr2(int n, int low, int high, QvlFlt** h, QvlFlt* wr, QvlFlt* wi, QvlFlt** z);
// Back-transforms the first m columns of z to the eigenvectors of the
// unbalanced matrix.
void BalBak(int n, int low, int high, QvlFlt* scale, int m, QvlFlt** z);
// Records scale[m] = j and, when j != m, exchanges columns j and m in rows
// 0 .. l and rows j and m in columns k .. n-1.
void Exchange(int j, int k, int l, int m, int n, QvlFlt** a, QvlFlt* scale);
// |a| with the sign of b.
QvlFlt D_sign(QvlFlt a, QvlFlt b);

// cijk[(i n + j) n + k] = u[i][k] x uInv[k][j] (n^3 values, k fastest).
void CalcCijk(int n, QvlFlt* cijk, QvlFlt** u, QvlFlt** uInv);

}  // namespace qv

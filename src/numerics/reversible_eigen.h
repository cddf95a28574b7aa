// Eigen systems of time-reversible rate matrices through their symmetric
// form. With D = diag(pi) for the stationary frequencies pi, a reversible
// rate matrix Q (pi_i Q[i][j] = pi_j Q[j][i]) is similar to the symmetric
// matrix S = D^1/2 Q D^-1/2; S = V diag(lambda) V^T with V orthogonal gives
// Q = U diag(lambda) U^-1 with U = D^-1/2 V and U^-1 = V^T D^1/2, and every
// eigenvalue is real, however many of them coincide.
#pragma once

#include "include/qv_types.h"

namespace qv {

// Relative tolerance of the detailed-balance test of IsReversible.
inline constexpr QvlFlt kReversibilityTolerance = 1e-8;

// Whether every pi_i is positive and finite and, for every pair i != j,
// pi_i Q[i][j] and pi_j Q[j][i] are finite and agree to
// kReversibilityTolerance of the larger of the two.
bool IsReversible(int n, const QvlFlt* const* q, const QvlFlt* pi);

// The decomposition of the n x n rate matrix q (not changed), reversible
// with the stationary frequencies pi, in the layout of GetEigens
// (numerics/eigen.h): wr the eigenvalues, wi zeros, u the eigenvectors and
// uInv their inverse. EIGENS_REAL, or EIGENS_FAILED (nothing usable
// written) when q is not reversible with pi or the symmetric solver does
// not converge.
int GetReversibleEigens(int n, const QvlFlt* const* q, const QvlFlt* pi, QvlFlt* wr, QvlFlt* wi, QvlFlt** u,
                        QvlFlt** uInv);

}  // namespace qv

// Eigen systems of real symmetric matrices: Householder reduction to
// tridiagonal form followed by the implicit QL algorithm with shifts. The
// eigenvalues are real and the eigenvectors orthonormal, also when
// eigenvalues are repeated.
#pragma once

#include "include/qv_types.h"

namespace qv {

// A = V diag(w) V^T for the symmetric n x n matrix a (read, not changed; only
// its lower triangle is used). v receives the orthonormal eigenvectors as
// columns, w the eigenvalues in no particular order. true on success; false
// when the QL iteration did not converge within 30 iterations for some
// eigenvalue (w and v must then not be used).
bool SymmetricEigens(int n, const QvlFlt* const* a, QvlFlt* w, QvlFlt** v);

}  // namespace qv

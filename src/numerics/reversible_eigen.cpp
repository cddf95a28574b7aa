// Reversible rate matrices decomposed through D^1/2 Q D^-1/2.
#include "numerics/reversible_eigen.h"

#include "numerics/eigen.h"
#include "numerics/matrices.h"
#include "numerics/symmetric_eigen.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace qv {

namespace {

// An n x n scratch matrix in the row-pointer layout.
class ScratchMatrix {
public:
    // The storage belongs to this object, so every return of GetReversibleEigens, including the
    // one after a failed solve, releases it.
    explicit ScratchMatrix(int n) : m_(AllocateSquareDoubleMatrix(n)) {}
    // A copy would hold the same pointer and free it a second time.
    ScratchMatrix(const ScratchMatrix&) = delete;
    ScratchMatrix& operator=(const ScratchMatrix&) = delete;
    ~ScratchMatrix() { FreeSquareDoubleMatrix(m_); }
    QvlFlt** get() const { return m_; }

private:
    QvlFlt** m_;
};

}  // namespace

bool IsReversible(int n, const QvlFlt* const* q, const QvlFlt* pi) {
    // This runs before the pair test and ensures that GetReversibleEigens takes roots of, and
    // divides by, positive finite numbers only. The negated comparison also rejects NaN.
    for (int i = 0; i < n; i++)
        if (!(pi[i] > 0.0) || !std::isfinite(pi[i])) return false;
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            const QvlFlt forward = pi[i] * q[i][j], backward = pi[j] * q[j][i];
            if (!std::isfinite(forward) || !std::isfinite(backward)) return false;
            const QvlFlt larger = std::fmax(std::fabs(forward), std::fabs(backward));
            // The tolerance is relative, so two zero flows pass (0 <= 0) while a zero against any
            // nonzero flow fails.
            if (!(std::fabs(forward - backward) <= kReversibilityTolerance * larger)) return false;
        }
    }
    return true;
}

int GetReversibleEigens(int n, const QvlFlt* const* q, const QvlFlt* pi, QvlFlt* wr, QvlFlt* wi, QvlFlt** u,
                        QvlFlt** uInv) {
    if (n <= 0) return EIGENS_REAL;
    if (!IsReversible(n, q, pi)) return EIGENS_FAILED;
    std::vector<QvlFlt> root(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) root[static_cast<std::size_t>(i)] = std::sqrt(pi[i]);
    // S[i][j] = sqrt(pi_i) Q[i][j] / sqrt(pi_j); the two triangles agree up
    // to rounding, and their mean makes S exactly symmetric.
    ScratchMatrix s(n), v(n);
    for (int i = 0; i < n; i++) {
        const QvlFlt ri = root[static_cast<std::size_t>(i)];
        s.get()[i][i] = q[i][i];
        for (int j = 0; j < i; j++) {
            const QvlFlt rj = root[static_cast<std::size_t>(j)];
            // With pi = (0.2, 0.8), Q[0][1] = 0.8 and Q[1][0] = 0.2, the root ratio is 2, so both
            // terms are 0.4 and S[1][0] = S[0][1] = 0.4.
            const QvlFlt x = 0.5 * (ri * q[i][j] / rj + rj * q[j][i] / ri);
            s.get()[i][j] = s.get()[j][i] = x;
        }
    }
    std::vector<QvlFlt> w(static_cast<std::size_t>(n));
    // The solver works in w and v, so a failure here leaves the caller's arrays untouched.
    if (!SymmetricEigens(n, s.get(), w.data(), v.get())) return EIGENS_FAILED;
    for (int k = 0; k < n; k++) {
        wr[k] = w[static_cast<std::size_t>(k)];
        wi[k] = 0.0;
    }
    for (int i = 0; i < n; i++) {
        const QvlFlt ri = root[static_cast<std::size_t>(i)];
        for (int k = 0; k < n; k++) {
            // V is orthogonal, so its transpose serves as the inverse and no linear system is
            // solved. The swapped indices of uInv make that transpose, and multiplying by ri
            // undoes the division in u.
            u[i][k] = v.get()[i][k] / ri;
            uInv[k][i] = v.get()[i][k] * ri;
        }
    }
    return EIGENS_REAL;
}

}  // namespace qv

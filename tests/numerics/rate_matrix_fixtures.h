// Rate matrices for the tests and benchmarks of the eigen systems: time-
// reversible matrices built from exchangeabilities and state frequencies,
// scaled to mean rate 1, and a few dense helpers on row-pointer matrices.
#pragma once

#include "include/qv_types.h"
#include "numerics/matrices.h"
#include "numerics/random.h"

#include <vector>

namespace qv_test {

using qv::QvlFlt;

// Owns an n x n matrix from AllocateSquareDoubleMatrix.
class SquareMatrix {
public:
    explicit SquareMatrix(int n) : n_(n), m_(qv::AllocateSquareDoubleMatrix(n)) {}
    SquareMatrix(int n, const std::vector<QvlFlt>& rowMajor) : SquareMatrix(n) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) m_[i][j] = rowMajor[static_cast<std::size_t>(i * n + j)];
    }
    SquareMatrix(const SquareMatrix& other) : SquareMatrix(other.n_) { qv::CopyDoubleMatrices(n_, other.m_, m_); }
    SquareMatrix(SquareMatrix&& other) noexcept : n_(other.n_), m_(other.m_) { other.m_ = nullptr; }
    SquareMatrix& operator=(const SquareMatrix&) = delete;
    ~SquareMatrix() { qv::FreeSquareDoubleMatrix(m_); }
    QvlFlt** get() const { return m_; }
    QvlFlt* operator[](int i) const { return m_[i]; }
    int size() const { return n_; }

private:
    int n_;
    QvlFlt** m_;
};

// Owns an n x n complex matrix from AllocateSquareComplexMatrix.
class ComplexSquareMatrix {
public:
    explicit ComplexSquareMatrix(int n) : m_(qv::AllocateSquareComplexMatrix(n)) {}
    ComplexSquareMatrix(const ComplexSquareMatrix&) = delete;
    ComplexSquareMatrix(ComplexSquareMatrix&& other) noexcept : m_(other.m_) { other.m_ = nullptr; }
    ComplexSquareMatrix& operator=(const ComplexSquareMatrix&) = delete;
    ~ComplexSquareMatrix() { qv::FreeSquareComplexMatrix(m_); }
    qv::complex** get() const { return m_; }
    qv::complex* operator[](int i) const { return m_[i]; }

private:
    qv::complex** m_;
};

// Q[i][j] = r_ij pi_j for i != j (r symmetric, given for i < j in row order),
// rows summing to 0, scaled so that sum_i pi_i sum_{j != i} Q[i][j] = 1.
inline SquareMatrix ReversibleRateMatrix(int n, const std::vector<QvlFlt>& exchangeabilities,
                                         const std::vector<QvlFlt>& pi) {
    SquareMatrix q(n);
    std::size_t index = 0;
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            const QvlFlt r = exchangeabilities[index++];
            q[i][j] = r * pi[static_cast<std::size_t>(j)];
            q[j][i] = r * pi[static_cast<std::size_t>(i)];
        }
    }
    QvlFlt meanRate = 0.0;
    for (int i = 0; i < n; i++) {
        QvlFlt rowSum = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i) rowSum += q[i][j];
        q[i][i] = -rowSum;
        meanRate += pi[static_cast<std::size_t>(i)] * rowSum;
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) q[i][j] /= meanRate;
    return q;
}

// A reversible rate matrix with exchangeabilities in (0.05, 5) and
// frequencies in proportion to values in (0.2, 1.2), drawn from seed.
inline SquareMatrix RandomReversibleRateMatrix(int n, int seed) {
    std::vector<QvlFlt> r, pi;
    for (int k = 0; k < n * (n - 1) / 2; k++) r.push_back(0.05 + 4.95 * qv::RandomNumber(&seed));
    QvlFlt total = 0.0;
    for (int k = 0; k < n; k++) {
        pi.push_back(0.2 + qv::RandomNumber(&seed));
        total += pi.back();
    }
    for (QvlFlt& p : pi) p /= total;
    return ReversibleRateMatrix(n, r, pi);
}

// The HKY rate matrix with transition/transversion ratio kappa and
// frequencies pi (A, C, G, T), scaled to mean rate 1.
inline SquareMatrix HkyRateMatrix(QvlFlt kappa, const std::vector<QvlFlt>& pi) {
    // Pairs AC, AG, AT, CG, CT, GT: AG and CT are transitions.
    return ReversibleRateMatrix(4, {1.0, kappa, 1.0, 1.0, kappa, 1.0}, pi);
}

}  // namespace qv_test

// References for the transition probabilities of restriction sites and
// standard characters: their rate matrices built by hand from the model
// definitions, exp(Q v) by the Pade approximation, and the checks of a
// single-precision matrix against it.
#pragma once

#include "include/qv_types.h"
#include "numerics/matrix_exponential.h"

#include "rate_matrix_refs.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace std_refs {

using qv::CLFlt;
using qv::QvlFlt;
using qv_test::SquareMatrix;

// Single-precision storage: each entry within this of the reference.
inline constexpr double kFloatTol = 1e-6;

inline std::vector<QvlFlt> EqualFreqs(int k) { return std::vector<QvlFlt>(static_cast<std::size_t>(k), 1.0 / k); }

// Rates into state j proportional to pi_j, between any two states or only
// between neighbours, mean rate 1.
inline SquareMatrix EqualInputQ(int k, const std::vector<QvlFlt>& pi, bool ordered) {
    return rate_refs::FromRates(k, pi,
                                [ordered](int i, int j) { return !ordered || std::abs(i - j) == 1 ? 1.0 : 0.0; });
}

inline SquareMatrix Expm(const SquareMatrix& q, QvlFlt v) {
    const int n = q.size();
    SquareMatrix a(n), p(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = q[i][j] * v;
    qv::ComputeMatrixExponential(n, a.get(), qv::SetQvalue(1e-18), p.get());
    return p;
}

// The k x k floats at tiP equal exp(Q v), lie in [0, 1] and have rows
// summing to 1.
inline void ExpectMatrix(const CLFlt* tiP, const SquareMatrix& q, QvlFlt v, const std::string& what) {
    const int k = q.size();
    const SquareMatrix want = Expm(q, v);
    for (int i = 0; i < k; i++) {
        double row = 0.0;
        for (int j = 0; j < k; j++) {
            const CLFlt x = tiP[i * k + j];
            EXPECT_NEAR(x, want[i][j], kFloatTol) << what << " v=" << v << " [" << i << "][" << j << "]";
            EXPECT_GE(x, 0.0f) << what << " v=" << v << " [" << i << "][" << j << "]";
            EXPECT_LE(x, 1.0f) << what << " v=" << v << " [" << i << "][" << j << "]";
            row += x;
        }
        EXPECT_NEAR(row, 1.0, 1e-5) << what << " v=" << v << " row " << i;
    }
}

}  // namespace std_refs

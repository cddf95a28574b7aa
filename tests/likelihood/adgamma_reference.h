// The double-precision reference of the autocorrelated gamma model: the
// likelihood of each character given each rate category by plain pruning,
// the transition matrix of the categories from a bivariate normal cut into
// K classes of equal probability (by quadrature), and the forward algorithm
// of the hidden Markov model along the characters of the data matrix.
#pragma once

#include "gen_test_support.h"

#include <cmath>
#include <vector>

namespace adgamma_test {

using qv::QvlFlt;
using Matrix = std::vector<std::vector<QvlFlt>>;

inline QvlFlt NormalCdf(QvlFlt x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The p-quantile of the standard normal, by bisection.
inline QvlFlt NormalQuantile(QvlFlt p) {
    QvlFlt lo = -12.0, hi = 12.0;
    for (int i = 0; i < 200; i++) {
        const QvlFlt mid = 0.5 * (lo + hi);
        (NormalCdf(mid) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// M[i][j] = P(Y in class j | X in class i) for a standard bivariate normal
// (X, Y) with correlation rho (|rho| < 1), both cut into K classes of
// probability 1/K: K times the mass of the cell, the integral over x of
// phi(x) P(Y in class j | X = x), by Simpson's rule.
inline Matrix BinormalClasses(QvlFlt rho, int K) {
    std::vector<QvlFlt> cut(static_cast<std::size_t>(K) + 1);
    cut[0] = -10.0;
    cut[static_cast<std::size_t>(K)] = 10.0;
    for (int i = 1; i < K; i++) cut[static_cast<std::size_t>(i)] = NormalQuantile(static_cast<QvlFlt>(i) / K);
    const QvlFlt s = std::sqrt(1.0 - rho * rho);
    Matrix M(static_cast<std::size_t>(K), std::vector<QvlFlt>(static_cast<std::size_t>(K), 0.0));
    const int steps = 4000;
    for (int i = 0; i < K; i++) {
        const QvlFlt a = cut[static_cast<std::size_t>(i)], b = cut[static_cast<std::size_t>(i) + 1];
        const QvlFlt h = (b - a) / steps;
        for (int j = 0; j < K; j++) {
            const QvlFlt lo = cut[static_cast<std::size_t>(j)], hi = cut[static_cast<std::size_t>(j) + 1];
            auto f = [&](QvlFlt x) {
                const QvlFlt phi = std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI);
                const QvlFlt upper = j == K - 1 ? 1.0 : NormalCdf((hi - rho * x) / s);
                const QvlFlt lower = j == 0 ? 0.0 : NormalCdf((lo - rho * x) / s);
                return phi * (upper - lower);
            };
            QvlFlt sum = f(a) + f(b);
            for (int t = 1; t < steps; t++) sum += f(a + t * h) * (t % 2 == 1 ? 4.0 : 2.0);
            M[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = K * sum * h / 3.0;
        }
    }
    return M;
}

// like[x][k]: the probability of character x given rate category k,
// sum_i pi_i L_k(i) at the top node, by plain pruning (the categories of the
// model md are its matrices or its rates).
inline Matrix CategoryLikes(const gen_test::TestTree& tree, const gen_test::Alignment& aln, const gen_test::Model& md) {
    const int n = md.n, m = md.m, K = md.NumCats(), numNodes = 2 * tree.numTaxa - 2;
    // P[v][k]: the matrix of the branch above node v in category k.
    std::vector<std::vector<qv_test::SquareMatrix>> P(static_cast<std::size_t>(numNodes));
    for (int v = 1; v < numNodes; ++v)
        for (int k = 0; k < K; ++k) {
            qv_test::SquareMatrix pm(n), f1(n), f2(n);
            qv::TiProbsUsingPadeApprox(n, md.Q(k).get(), md.Time(tree.length[static_cast<std::size_t>(v)], k), 1.0,
                                       pm.get(), f1.get(), f2.get());
            P[static_cast<std::size_t>(v)].push_back(std::move(pm));
        }
    Matrix like(static_cast<std::size_t>(aln.NumChars()), std::vector<QvlFlt>(static_cast<std::size_t>(K), 0.0));
    for (int x = 0; x < aln.NumChars(); ++x)
        for (int k = 0; k < K; ++k) {
            Matrix cl(static_cast<std::size_t>(numNodes), std::vector<QvlFlt>(static_cast<std::size_t>(n), 1.0));
            for (int v = 0; v < tree.numTaxa; ++v)
                for (int i = 0; i < n; ++i)
                    cl[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)] = static_cast<QvlFlt>(
                        aln.sets[static_cast<std::size_t>(v)][static_cast<std::size_t>(x)] >> (i % m) & 1);
            // The values of node v's side of the branch, seen from its ancestor.
            auto through = [&](int v, int i) {
                QvlFlt s = 0.0;
                for (int j = 0; j < n; ++j)
                    s += P[static_cast<std::size_t>(v)][static_cast<std::size_t>(k)][i][j] *
                         cl[static_cast<std::size_t>(v)][static_cast<std::size_t>(j)];
                return s;
            };
            for (int v : tree.postOrder)
                for (int i = 0; i < n; ++i)
                    cl[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)] =
                        through(tree.left[static_cast<std::size_t>(v)], i) *
                        through(tree.right[static_cast<std::size_t>(v)], i);
            // The root tip hangs from the top node by the top node's branch.
            QvlFlt sum = 0.0;
            for (int i = 0; i < n; ++i) {
                QvlFlt toRoot = 0.0;
                for (int j = 0; j < n; ++j)
                    toRoot += P[static_cast<std::size_t>(tree.top)][static_cast<std::size_t>(k)][i][j] *
                              cl[0][static_cast<std::size_t>(j)];
                sum += md.freqs[static_cast<std::size_t>(i)] *
                       cl[static_cast<std::size_t>(tree.top)][static_cast<std::size_t>(i)] * toRoot;
            }
            like[static_cast<std::size_t>(x)][static_cast<std::size_t>(k)] = sum;
        }
    return like;
}

inline Matrix Product(const Matrix& a, const Matrix& b) {
    const std::size_t K = a.size();
    Matrix c(K, std::vector<QvlFlt>(K, 0.0));
    for (std::size_t i = 0; i < K; i++)
        for (std::size_t l = 0; l < K; l++)
            for (std::size_t j = 0; j < K; j++) c[i][j] += a[i][l] * b[l][j];
    return c;
}

// One character of a hidden Markov model: its place in the data matrix and
// its likelihood given each category.
struct HmmChar {
    int position;
    std::vector<QvlFlt> like;
};

// The log likelihood of a hidden Markov model whose characters (in matrix
// order) are `chars`: the first category is drawn from the stationary
// distribution 1/K, each next one from row `previous category` of M^d for a
// distance d, or afresh when a data break lies after a character from the
// previous one of the model on (breakAfter[i]: a break after character i).
inline QvlFlt ForwardLnL(const std::vector<HmmChar>& chars, const std::vector<bool>& breakAfter, const Matrix& M) {
    const std::size_t K = M.size();
    std::vector<QvlFlt> alpha(K);
    QvlFlt lnL = 0.0;
    for (std::size_t c = 0; c < chars.size(); c++) {
        std::vector<QvlFlt> next(K, 0.0);
        bool broken = c == 0;
        for (int i = c == 0 ? 0 : chars[c - 1].position; c > 0 && i < chars[c].position; i++)
            if (breakAfter[static_cast<std::size_t>(i)]) broken = true;
        if (broken) {
            QvlFlt carried = 1.0;
            if (c > 0) {
                carried = 0.0;
                for (QvlFlt a : alpha) carried += a;
            }
            for (std::size_t k = 0; k < K; k++) next[k] = chars[c].like[k] * carried / static_cast<QvlFlt>(K);
        } else {
            Matrix power = M;
            for (int d = 1; d < chars[c].position - chars[c - 1].position; d++) power = Product(power, M);
            for (std::size_t k = 0; k < K; k++) {
                QvlFlt sum = 0.0;
                for (std::size_t l = 0; l < K; l++) sum += alpha[l] * power[l][k];
                next[k] = chars[c].like[k] * sum;
            }
        }
        QvlFlt total = 0.0;
        for (QvlFlt v : next) total += v;
        for (std::size_t k = 0; k < K; k++) alpha[k] = next[k] / total;
        lnL += std::log(total);
    }
    return lnL;
}

}  // namespace adgamma_test

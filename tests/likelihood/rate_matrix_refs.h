// Rate matrices built by hand for the tests, written from the model
// definitions independently of the program's builders: doublets, codons,
// covarion models and the fixed amino-acid models from their published
// tables. Helpers that check the properties every rate matrix has.
#pragma once

#include "numerics/rate_matrix_fixtures.h"
#include "model/aa_models.h"
#include "model/genetic_code.h"

#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace rate_refs {

using qv::QvlFlt;
using qv_test::SquareMatrix;

// Nucleotide pair rates in the order AC, AG, AT, CG, CT, GT.
inline QvlFlt PairRate(const std::vector<QvlFlt>& r6, int a, int b) {
    if (a > b) std::swap(a, b);
    static const int index[4][4] = {{-1, 0, 1, 2}, {-1, -1, 3, 4}, {-1, -1, -1, 5}, {-1, -1, -1, -1}};
    return r6[static_cast<std::size_t>(index[a][b])];
}

inline std::vector<QvlFlt> HkyPairRates(QvlFlt kappa) { return {1.0, kappa, 1.0, 1.0, kappa, 1.0}; }

// Off-diagonal rates r_ij pi_j, rows summing to 0, scaled to mean rate 1
// under pi (or left unscaled).
inline SquareMatrix FromRates(int n, const std::vector<QvlFlt>& pi, const std::function<QvlFlt(int, int)>& rate,
                              bool scale = true) {
    SquareMatrix q(n);
    QvlFlt mean = 0.0;
    for (int i = 0; i < n; i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i) {
                q[i][j] = rate(i, j) * pi[static_cast<std::size_t>(j)];
                row += q[i][j];
            }
        q[i][i] = -row;
        mean += pi[static_cast<std::size_t>(i)] * row;
    }
    if (scale)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) q[i][j] /= mean;
    return q;
}

// Doublets 4 x + y: one changed position gets its nucleotide pair's rate.
inline SquareMatrix DoubletRef(const std::vector<QvlFlt>& pi16, const std::vector<QvlFlt>& r6) {
    return FromRates(16, pi16, [&](int i, int j) {
        const int x1 = i / 4, y1 = i % 4, x2 = j / 4, y2 = j % 4;
        if (x1 == x2 && y1 != y2) return PairRate(r6, y1, y2);
        if (y1 == y2 && x1 != x2) return PairRate(r6, x1, x2);
        return 0.0;
    });
}

// The sense codons of a genetic code in codon-index order.
struct CodonTable {
    std::vector<std::array<int, 3>> nucs;
    std::vector<int> aas;
    int codonNucs[64][3] = {};
    int codonAAs[64] = {};
    int senseIndex[64];  // sense codon of each codon index, -1 for a stop
    int Size() const { return static_cast<int>(aas.size()); }
};

inline CodonTable MakeCodonTable(const char* code = "Universal") {
    CodonTable t;
    int codon[64];
    qv::FillGeneticCode(code, codon);
    for (int c = 0; c < 64; c++) {
        t.senseIndex[c] = -1;
        if (codon[c] == 21) continue;
        t.senseIndex[c] = t.Size();
        t.codonNucs[t.Size()][0] = c / 16;
        t.codonNucs[t.Size()][1] = (c / 4) % 4;
        t.codonNucs[t.Size()][2] = c % 4;
        t.codonAAs[t.Size()] = codon[c];
        t.nucs.push_back({c / 16, (c / 4) % 4, c % 4});
        t.aas.push_back(codon[c]);
    }
    return t;
}

// Codons: one changed position, its nucleotide pair's rate, times omega
// when the amino acid changes.
inline SquareMatrix CodonRef(const CodonTable& t, const std::vector<QvlFlt>& pi, const std::vector<QvlFlt>& r6,
                             QvlFlt omega, bool scale = true) {
    return FromRates(
        t.Size(), pi,
        [&](int i, int j) {
            int diff = 0, pos = 0;
            for (int k = 0; k < 3; k++)
                if (t.nucs[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] !=
                    t.nucs[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)]) {
                    diff++;
                    pos = k;
                }
            if (diff != 1) return 0.0;
            const QvlFlt r = PairRate(r6, t.nucs[static_cast<std::size_t>(i)][static_cast<std::size_t>(pos)],
                                      t.nucs[static_cast<std::size_t>(j)][static_cast<std::size_t>(pos)]);
            return t.aas[static_cast<std::size_t>(i)] == t.aas[static_cast<std::size_t>(j)] ? r : r * omega;
        },
        scale);
}

// A covarion matrix of 2m states: substitutions within the "on" class at
// the rates of `on` (mean rate 1 under phi, per unit of time spent on),
// times rate; switches off->on at a and on->off at b.
inline SquareMatrix CovarionRef(const SquareMatrix& on, const std::vector<QvlFlt>& phi, QvlFlt a, QvlFlt b,
                                QvlFlt rate) {
    const int m = on.size(), n = 2 * m;
    QvlFlt mean = 0.0;
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++)
            if (i != j) mean += phi[static_cast<std::size_t>(i)] * on[i][j];
    const QvlFlt pOn = a / (a + b);
    SquareMatrix q(n);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++)
            if (i != j) q[i][j] = on[i][j] / (mean * pOn) * rate;
    for (int k = 0; k < m; k++) {
        q[k][m + k] = b;
        q[m + k][k] = a;
    }
    for (int i = 0; i < n; i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < n; j++)
            if (j != i) row += q[i][j];
        q[i][i] = -row;
    }
    return q;
}

// A fixed amino-acid model from its published lower triangle and
// frequencies.
inline SquareMatrix FixedAaRef(const qv::FixedAaModel& model, std::vector<QvlFlt>* piOut = nullptr) {
    std::vector<QvlFlt> pi(model.frequencies, model.frequencies + 20);
    QvlFlt sum = 0.0;
    for (QvlFlt f : pi) sum += f;
    for (QvlFlt& f : pi) f /= sum;
    if (piOut != nullptr) *piOut = pi;
    return FromRates(20, pi, [&](int i, int j) { return model.exchangeabilities[qv::AaPairIndex(i, j)]; });
}

inline const qv::FixedAaModel& FixedModel(int id) {
    for (const qv::FixedAaModel& m : qv::fixedAaModels)
        if (m.id == id) return m;
    ADD_FAILURE() << "no fixed model " << id;
    return qv::fixedAaModels[0];
}

// Normalised frequencies from a seed, in proportion to values in (0.2, 1.2).
inline std::vector<QvlFlt> RandomFreqs(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<QvlFlt> u(0.2, 1.2);
    std::vector<QvlFlt> pi(static_cast<std::size_t>(n));
    QvlFlt sum = 0.0;
    for (QvlFlt& f : pi) sum += f = u(rng);
    for (QvlFlt& f : pi) f /= sum;
    return pi;
}

// Every row sums to 0 and the mean rate under pi is `mean`.
inline void ExpectRateMatrix(const SquareMatrix& q, const std::vector<QvlFlt>& pi, QvlFlt mean,
                             const std::string& what) {
    QvlFlt rate = 0.0;
    for (int i = 0; i < q.size(); i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < q.size(); j++) row += q[i][j];
        EXPECT_NEAR(row, 0.0, 1e-12) << what << " row " << i;
        rate -= pi[static_cast<std::size_t>(i)] * q[i][i];
    }
    EXPECT_NEAR(rate, mean, 1e-12) << what;
}

// pi_i Q[i][j] = pi_j Q[j][i] for every pair.
inline void ExpectReversible(const SquareMatrix& q, const std::vector<QvlFlt>& pi, const std::string& what) {
    for (int i = 0; i < q.size(); i++)
        for (int j = i + 1; j < q.size(); j++)
            EXPECT_NEAR(pi[static_cast<std::size_t>(i)] * q[i][j], pi[static_cast<std::size_t>(j)] * q[j][i], 1e-13)
                << what << " " << i << "," << j;
}

inline void ExpectSameMatrix(const SquareMatrix& a, const SquareMatrix& b, QvlFlt tol, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (int i = 0; i < a.size(); i++)
        for (int j = 0; j < a.size(); j++) EXPECT_NEAR(a[i][j], b[i][j], tol) << what << " [" << i << "][" << j << "]";
}

}  // namespace rate_refs

// The double-precision reference of the restriction-site and standard
// likelihoods: characters of their own number of states (2 to 10) read
// from rows of digits ('?' missing), an unrooted tree in the plain form of
// nuc4_test::TestTree, the equal-input models (unordered or neighbour-only)
// with gamma categories, beta categories of binary characters and the
// frequencies of each character, plain pruning with exp(Q v), and the
// conditioning of each character on being observable under its coding, by
// summing the probabilities of its unobservable patterns directly.
#pragma once

#include "numerics/matrix_exponential.h"

#include "support/nuc4_reference.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace std_ref {

using qv::QvlFlt;

enum class Coding { All, Variable, NoAbsence, NoPresence, Informative };

// One character: its number of states and the state set of each taxon.
struct Character {
    int k = 2;
    bool ordered = false;
    std::vector<int> sets;
};

// Characters of rows of digits; k is one more than the largest state seen
// (at least 2).
inline std::vector<Character> ReadRows(const std::vector<std::string>& rows) {
    std::vector<Character> chars(rows.empty() ? 0 : rows[0].size());
    for (std::size_t x = 0; x < chars.size(); ++x) {
        for (const std::string& r : rows) {
            const char c = r[x];
            const int set = c >= '0' && c <= '9' ? 1 << (c - '0') : -1;
            chars[x].sets.push_back(set);
            if (set > 0 && c - '0' + 1 > chars[x].k) chars[x].k = c - '0' + 1;
        }
    }
    for (Character& c : chars)
        for (int& s : c.sets)
            if (s < 0) s = (1 << c.k) - 1;
    return chars;
}

// Rates into state j proportional to pi_j, between any two states or only
// between neighbours, mean rate 1.
inline qv_test::SquareMatrix EqualInputQ(int k, const std::vector<QvlFlt>& pi, bool ordered) {
    qv_test::SquareMatrix q(k);
    QvlFlt mean = 0.0;
    for (int i = 0; i < k; i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < k; j++)
            if (j != i && (!ordered || std::abs(i - j) == 1)) {
                q[i][j] = pi[static_cast<std::size_t>(j)];
                row += q[i][j];
            }
        q[i][i] = -row;
        mean += pi[static_cast<std::size_t>(i)] * row;
    }
    for (int i = 0; i < k; i++)
        for (int j = 0; j < k; j++) q[i][j] /= mean;
    return q;
}

inline qv_test::SquareMatrix Expm(const qv_test::SquareMatrix& q, QvlFlt v) {
    const int n = q.size();
    qv_test::SquareMatrix a(n), p(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = q[i][j] * v;
    qv::ComputeMatrixExponential(n, a.get(), qv::SetQvalue(1e-18), p.get());
    return p;
}

// The model of the division.
struct Model {
    std::vector<QvlFlt> catRates = {1.0};
    // Frequency pairs of the beta categories of binary characters (one pair:
    // no beta categories).
    std::vector<std::vector<QvlFlt>> betaFreqs = {{0.5, 0.5}};
    // Frequencies of each character of more than two states (empty: equal).
    std::vector<std::vector<QvlFlt>> charFreqs;
    QvlFlt rateMult = 1.0;
};

// The probability of a pattern (state sets per taxon) of a character under
// frequencies pi, at category rate r.
inline QvlFlt PatternLike(const nuc4_test::TestTree& t, const std::vector<int>& sets, int k, bool ordered,
                          const std::vector<QvlFlt>& pi, QvlFlt r) {
    const qv_test::SquareMatrix q = EqualInputQ(k, pi, ordered);
    auto tipVec = [&](int v) {
        std::vector<QvlFlt> out(static_cast<std::size_t>(k));
        for (int i = 0; i < k; ++i) out[static_cast<std::size_t>(i)] = (sets[static_cast<std::size_t>(v)] >> i) & 1;
        return out;
    };
    // Through the branch of node v: sum_j P[i][j] below[j].
    auto through = [&](int v, const std::vector<QvlFlt>& below) {
        const qv_test::SquareMatrix p = Expm(q, t.length[static_cast<std::size_t>(v)] * r);
        std::vector<QvlFlt> out(static_cast<std::size_t>(k), 0.0);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                out[static_cast<std::size_t>(i)] += p[i][j] * below[static_cast<std::size_t>(j)];
        return out;
    };
    std::function<std::vector<QvlFlt>(int)> cl = [&](int v) {
        if (t.left[static_cast<std::size_t>(v)] < 0) return tipVec(v);
        std::vector<QvlFlt> a = through(t.left[static_cast<std::size_t>(v)], cl(t.left[static_cast<std::size_t>(v)]));
        const std::vector<QvlFlt> b =
            through(t.right[static_cast<std::size_t>(v)], cl(t.right[static_cast<std::size_t>(v)]));
        for (int i = 0; i < k; ++i) a[static_cast<std::size_t>(i)] *= b[static_cast<std::size_t>(i)];
        return a;
    };
    const std::vector<QvlFlt> top = cl(t.top), root = through(t.top, tipVec(0));
    QvlFlt like = 0.0;
    for (int i = 0; i < k; ++i)
        like += pi[static_cast<std::size_t>(i)] * top[static_cast<std::size_t>(i)] * root[static_cast<std::size_t>(i)];
    return like;
}

// The probability of a pattern of character x (index among the multistate
// characters for its frequencies: multi) averaged over its categories.
inline QvlFlt CharLike(const nuc4_test::TestTree& t, const std::vector<int>& sets, const Character& c, int multi,
                       const Model& m) {
    std::vector<std::vector<QvlFlt>> freqs;
    if (c.k == 2)
        freqs = m.betaFreqs;
    else if (m.charFreqs.empty())
        freqs.push_back(std::vector<QvlFlt>(static_cast<std::size_t>(c.k), 1.0 / c.k));
    else
        freqs.push_back(m.charFreqs[static_cast<std::size_t>(multi)]);
    QvlFlt like = 0.0;
    for (const auto& pi : freqs)
        for (QvlFlt r : m.catRates)
            like += PatternLike(t, sets, c.k, c.ordered, pi, r * m.rateMult) /
                    static_cast<QvlFlt>(freqs.size() * m.catRates.size());
    return like;
}

// The patterns of a character of k states that its coding leaves out.
inline std::vector<std::vector<int>> Unobservable(int numTaxa, int k, Coding coding) {
    std::vector<std::vector<int>> out;
    auto constant = [&](int s) { return std::vector<int>(static_cast<std::size_t>(numTaxa), 1 << s); };
    switch (coding) {
        case Coding::All: break;
        case Coding::NoAbsence: out.push_back(constant(0)); break;
        case Coding::NoPresence: out.push_back(constant(1)); break;
        case Coding::Variable:
            for (int s = 0; s < k; ++s) out.push_back(constant(s));
            break;
        case Coding::Informative:
            for (int s = 0; s < 2; ++s) {
                out.push_back(constant(s));
                for (int t = 0; t < numTaxa; ++t) {
                    std::vector<int> p = constant(s);
                    p[static_cast<std::size_t>(t)] = 1 << (1 - s);
                    out.push_back(p);
                }
            }
            break;
    }
    return out;
}

// Whether the data of character c contradict the coding (the character is
// left out of the analysis): missing cells do not count.
inline bool Contradicts(const Character& c, Coding coding) {
    std::vector<int> count(static_cast<std::size_t>(c.k), 0);
    int seen = 0;
    for (int s : c.sets)
        if (s != (1 << c.k) - 1) {
            ++seen;
            for (int i = 0; i < c.k; ++i)
                if (s == 1 << i) ++count[static_cast<std::size_t>(i)];
        }
    auto all = [&](int i) { return count[static_cast<std::size_t>(i)] == seen; };
    switch (coding) {
        case Coding::All: return false;
        case Coding::NoAbsence: return all(0);
        case Coding::NoPresence: return all(1);
        case Coding::Variable:
            for (int i = 0; i < c.k; ++i)
                if (all(i)) return true;
            return false;
        case Coding::Informative: {
            int twice = 0;
            for (int i = 0; i < c.k; ++i) twice += count[static_cast<std::size_t>(i)] >= 2 ? 1 : 0;
            return twice < 2;
        }
    }
    return false;
}

// The log likelihood of the characters kept under the coding, each
// conditioned on being observable.
inline QvlFlt ReferenceLnL(const nuc4_test::TestTree& t, const std::vector<Character>& chars, const Model& m,
                           Coding coding) {
    QvlFlt lnL = 0.0;
    int multi = 0;
    for (const Character& c : chars) {
        const int index = multi;
        if (c.k > 2) ++multi;
        if (Contradicts(c, coding)) continue;
        QvlFlt unobserved = 0.0;
        for (const auto& u : Unobservable(t.numTaxa, c.k, coding)) unobserved += CharLike(t, u, c, index, m);
        lnL += std::log(CharLike(t, c.sets, c, index, m)) - std::log(1.0 - unobserved);
    }
    return lnL;
}

}  // namespace std_ref

// The double-precision likelihood reference of the four-state tests: state
// sets, alignments (read from a NEXUS data block or random), unrooted trees
// hanging from tip 0, the HKY family with gamma categories and invariable
// sites, and the log likelihood by plain pruning with transition
// probabilities from the matrix exponential. It needs only the numerics
// library, so the end-to-end tests use it too.
#pragma once

#include "numerics/matrix_exponential.h"
#include "numerics/rate_categories.h"
#include "numerics/rate_matrix_fixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nuc4_test {

using qv::QvlFlt;

// Nucleotide state sets: A 1, C 2, G 4, T 8.
inline int StateSetOf(char c) {
    switch (c) {
        case 'A':
        case 'a': return 1;
        case 'C':
        case 'c': return 2;
        case 'G':
        case 'g': return 4;
        case 'T':
        case 't':
        case 'U':
        case 'u': return 8;
        case 'R':
        case 'r': return 5;
        case 'Y':
        case 'y': return 10;
        case 'M':
        case 'm': return 3;
        case 'K':
        case 'k': return 12;
        case 'S':
        case 's': return 6;
        case 'W':
        case 'w': return 9;
        case 'H':
        case 'h': return 11;
        case 'B':
        case 'b': return 14;
        case 'V':
        case 'v': return 7;
        case 'D':
        case 'd': return 13;
        default: return 15;  // N, gap, missing
    }
}

struct Alignment {
    int numTaxa = 0;
    int numChars = 0;
    std::vector<std::vector<int>> sets;  // [taxon][char] state sets
};

// The rows of a NEXUS data block with one line per taxon, in file order;
// `.` in a later row repeats the first row's character.
inline std::vector<std::string> NexusMatrixRows(const std::string& path) {
    std::vector<std::string> rows;
    std::ifstream in(path);
    std::string line;
    bool inMatrix = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, seq;
        words >> name;
        if (!inMatrix) {
            if (name == "matrix" || name == "MATRIX") inMatrix = true;
            continue;
        }
        if (name.empty()) continue;
        if (name[0] == ';') break;
        words >> seq;
        if (!rows.empty())
            for (std::size_t i = 0; i < seq.size() && i < rows[0].size(); ++i)
                if (seq[i] == '.') seq[i] = rows[0][i];
        rows.push_back(seq);
    }
    return rows;
}

// The matrix of a plain NEXUS data block with one line per taxon.
inline Alignment ReadNexusMatrix(const std::string& path) {
    Alignment a;
    for (const std::string& seq : NexusMatrixRows(path)) {
        std::vector<int> row;
        for (char c : seq) row.push_back(StateSetOf(c));
        a.sets.push_back(row);
    }
    a.numTaxa = static_cast<int>(a.sets.size());
    a.numChars = a.numTaxa > 0 ? static_cast<int>(a.sets[0].size()) : 0;
    return a;
}

// Random characters; a fraction of the cells are ambiguity codes or gaps.
inline Alignment RandomAlignment(int numTaxa, int numChars, unsigned seed, double ambiguous) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> base(0, 3), anySet(1, 15);
    Alignment a;
    a.numTaxa = numTaxa;
    a.numChars = numChars;
    a.sets.assign(static_cast<std::size_t>(numTaxa), std::vector<int>(static_cast<std::size_t>(numChars)));
    for (auto& row : a.sets)
        for (int& s : row) s = unit(rng) < ambiguous ? anySet(rng) : 1 << base(rng);
    return a;
}

// An unrooted tree hanging from tip 0: tips 0 .. n-1, interior nodes
// n .. 2n-3; `top` is the interior node whose ancestor is tip 0. length[v]
// is the branch between v and its ancestor (for `top`: the branch to tip 0).
struct TestTree {
    int numTaxa = 0;
    std::vector<int> left, right, anc;
    std::vector<QvlFlt> length;
    std::vector<int> postOrder;  // interior nodes, children first
    int top = -1;
};

// Joins random pairs of subtrees over tips 1 .. n-1 (or always the last
// subtree with the next tip, for a caterpillar).
inline TestTree MakeTree(int numTaxa, unsigned seed, double meanLength, bool caterpillar = false) {
    std::mt19937 rng(seed);
    std::exponential_distribution<double> len(1.0 / meanLength);
    TestTree t;
    t.numTaxa = numTaxa;
    const int numNodes = 2 * numTaxa - 2;
    t.left.assign(static_cast<std::size_t>(numNodes), -1);
    t.right.assign(static_cast<std::size_t>(numNodes), -1);
    t.anc.assign(static_cast<std::size_t>(numNodes), -1);
    t.length.assign(static_cast<std::size_t>(numNodes), 0.0);
    std::vector<int> active;
    for (int i = 1; i < numTaxa; ++i) active.push_back(i);
    int next = numTaxa;
    while (active.size() > 1) {
        std::size_t a = 0, b = 1;
        if (!caterpillar) {
            a = std::uniform_int_distribution<std::size_t>(0, active.size() - 1)(rng);
            do b = std::uniform_int_distribution<std::size_t>(0, active.size() - 1)(rng);
            while (b == a);
        }
        const int u = active[a], v = active[b];
        t.left[static_cast<std::size_t>(next)] = u;
        t.right[static_cast<std::size_t>(next)] = v;
        t.anc[static_cast<std::size_t>(u)] = next;
        t.anc[static_cast<std::size_t>(v)] = next;
        t.postOrder.push_back(next);
        if (a > b) std::swap(a, b);
        active.erase(active.begin() + static_cast<long>(b));
        active[a] = next;
        ++next;
    }
    t.top = active[0];
    t.anc[static_cast<std::size_t>(t.top)] = 0;
    for (int v = 1; v < numNodes; ++v) t.length[static_cast<std::size_t>(v)] = 0.001 + len(rng);
    return t;
}

enum class ModelKind { JC, F81, HKY };

struct Model {
    ModelKind kind = ModelKind::HKY;
    std::vector<QvlFlt> freqs = {0.25, 0.25, 0.25, 0.25};
    QvlFlt kappa = 1.0;
    int numCats = 1;
    QvlFlt alpha = 0.5;
    bool hasPInvar = false;
    QvlFlt pInvar = 0.0;

    std::vector<QvlFlt> Rates() const {
        std::vector<QvlFlt> r(static_cast<std::size_t>(numCats), 1.0);
        if (numCats > 1) qv::DiscreteGamma(r.data(), alpha, alpha, numCats, 0);
        return r;
    }
    std::vector<QvlFlt> Freqs() const {
        return kind == ModelKind::JC ? std::vector<QvlFlt>{0.25, 0.25, 0.25, 0.25} : freqs;
    }
    QvlFlt Kappa() const { return kind == ModelKind::HKY ? kappa : 1.0; }
    QvlFlt BaseTime(QvlFlt length) const { return hasPInvar ? length / (1.0 - pInvar) : length; }
};

// Whether every taxon's state set of character x contains state s.
inline bool InvariableIn(const Alignment& a, int x, int s) {
    for (int t = 0; t < a.numTaxa; ++t)
        if ((a.sets[static_cast<std::size_t>(t)][static_cast<std::size_t>(x)] & (1 << s)) == 0) return false;
    return true;
}

// Log likelihood by plain double-precision pruning, with transition
// probabilities from the matrix exponential of the rate matrix.
inline QvlFlt ReferenceLnL(const TestTree& tree, const Alignment& aln, const Model& m) {
    const std::vector<QvlFlt> pi = m.Freqs(), rates = m.Rates();
    const int K = m.numCats, numNodes = 2 * tree.numTaxa - 2;
    qv_test::SquareMatrix q = qv_test::HkyRateMatrix(m.Kappa(), pi);
    // p[v][k] = matrix of the branch above node v in category k.
    std::vector<std::vector<std::vector<QvlFlt>>> p(static_cast<std::size_t>(numNodes));
    for (int v = 1; v < numNodes; ++v) {
        for (int k = 0; k < K; ++k) {
            qv_test::SquareMatrix pm(4), f1(4), f2(4);
            qv::TiProbsUsingPadeApprox(4, q.get(), m.BaseTime(tree.length[static_cast<std::size_t>(v)]),
                                       rates[static_cast<std::size_t>(k)], pm.get(), f1.get(), f2.get());
            std::vector<QvlFlt> flat(16);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) flat[static_cast<std::size_t>(4 * i + j)] = pm[i][j];
            p[static_cast<std::size_t>(v)].push_back(flat);
        }
    }
    QvlFlt lnL = 0.0;
    std::vector<QvlFlt> cl(static_cast<std::size_t>(numNodes * K * 4));
    auto at = [&](int v, int k, int i) -> QvlFlt& { return cl[static_cast<std::size_t>((v * K + k) * 4 + i)]; };
    for (int x = 0; x < aln.numChars; ++x) {
        for (int v = 0; v < tree.numTaxa; ++v)
            for (int k = 0; k < K; ++k)
                for (int i = 0; i < 4; ++i)
                    at(v, k, i) = (aln.sets[static_cast<std::size_t>(v)][static_cast<std::size_t>(x)] >> i) & 1;
        auto factor = [&](int child, int k, int i) {
            const std::vector<QvlFlt>& pm = p[static_cast<std::size_t>(child)][static_cast<std::size_t>(k)];
            QvlFlt s = 0.0;
            for (int j = 0; j < 4; ++j) s += pm[static_cast<std::size_t>(4 * i + j)] * at(child, k, j);
            return s;
        };
        for (int v : tree.postOrder)
            for (int k = 0; k < K; ++k)
                for (int i = 0; i < 4; ++i)
                    at(v, k, i) = factor(tree.left[static_cast<std::size_t>(v)], k, i) *
                                  factor(tree.right[static_cast<std::size_t>(v)], k, i);
        QvlFlt like = 0.0;
        for (int k = 0; k < K; ++k)
            for (int i = 0; i < 4; ++i) {
                const std::vector<QvlFlt>& pm = p[static_cast<std::size_t>(tree.top)][static_cast<std::size_t>(k)];
                QvlFlt toRoot = 0.0;
                for (int j = 0; j < 4; ++j) toRoot += pm[static_cast<std::size_t>(4 * i + j)] * at(0, k, j);
                like += pi[static_cast<std::size_t>(i)] * at(tree.top, k, i) * toRoot / K;
            }
        if (m.hasPInvar) {
            QvlFlt inv = 0.0;
            for (int s = 0; s < 4; ++s)
                if (InvariableIn(aln, x, s)) inv += pi[static_cast<std::size_t>(s)];
            like = (1.0 - m.pInvar) * like + m.pInvar * inv;
        }
        lnL += std::log(like);
    }
    return lnL;
}

// The tolerance on a whole log likelihood computed with float conditional
// likelihoods.
inline QvlFlt LnLTolerance(QvlFlt lnL) { return std::max(1e-4, 1e-7 * std::fabs(lnL)); }

}  // namespace nuc4_test

// Helpers of the n-state likelihood tests: alignments of any state count,
// hand-built reference rate matrices, an independent double-precision
// pruning computation with transition probabilities from the matrix
// exponential, and a driver that computes a tree's log likelihood the way
// the likelihood slots do it (eigen systems, float transition
// probabilities, float kernels, scalers).
#pragma once

#include "numerics/matrix_exponential.h"
#include "numerics/rate_categories.h"
#include "numerics/rate_matrix_fixtures.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/tiprobs/eigen_systems.h"
#include "likelihood/tiprobs/tiprobs_gen.h"

#include "nuc4_test_support.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace gen_test {

using nuc4_test::TestTree;
using qv::CLFlt;
using qv::QvlFlt;

// The kernel variants, each test run once per variant.
class PerGenKernel : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        kernels_ = qv::FindGenKernels(GetParam().c_str());
        if (kernels_ == nullptr) GTEST_SKIP() << GetParam() << " kernels are not available here";
    }
    const qv::GenKernelTable& K() const { return *kernels_; }
    const qv::GenKernelTable* kernels_ = nullptr;
};

// Observable state sets as bit masks (bit s: state s possible).
struct Alignment {
    int numStates = 0;                             // observable states m
    std::vector<std::vector<std::uint64_t>> sets;  // [taxon][char]
    int NumTaxa() const { return static_cast<int>(sets.size()); }
    int NumChars() const { return sets.empty() ? 0 : static_cast<int>(sets[0].size()); }
    std::uint64_t All() const { return numStates >= 64 ? ~0ull : (1ull << numStates) - 1; }
};

inline std::uint64_t AminoAcidSet(char c) {
    static const std::string order = "ARNDCQEGHILKMFPSTWYV";
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t k = order.find(u);
    if (k != std::string::npos) return 1ull << k;
    if (u == 'B') return (1ull << 2) | (1ull << 3);  // N or D
    if (u == 'Z') return (1ull << 5) | (1ull << 6);  // Q or E
    return (1ull << 20) - 1;                         // X, gap, missing
}

// The matrix of a NEXUS data block with one line per taxon; `.` repeats the
// first taxon's state.
inline Alignment ReadMatrix(const std::string& path, bool protein) {
    Alignment a;
    a.numStates = protein ? 20 : 4;
    for (const std::string& seq : nuc4_test::NexusMatrixRows(path)) {
        std::vector<std::uint64_t> row;
        for (char c : seq)
            row.push_back(protein ? AminoAcidSet(c) : static_cast<std::uint64_t>(nuc4_test::StateSetOf(c)));
        a.sets.push_back(row);
    }
    return a;
}

// Random characters over m states; a fraction are ambiguous (a random
// subset) and a fraction missing (all states).
inline Alignment RandomAlignment(int numTaxa, int numChars, int m, unsigned seed, double ambiguous, double missing) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> state(0, m - 1);
    Alignment a;
    a.numStates = m;
    a.sets.assign(static_cast<std::size_t>(numTaxa), std::vector<std::uint64_t>(static_cast<std::size_t>(numChars)));
    for (auto& row : a.sets)
        for (std::uint64_t& s : row) {
            const double u = unit(rng);
            if (u < missing) {
                s = a.All();
            } else if (u < missing + ambiguous) {
                s = (1ull << state(rng)) | (1ull << state(rng)) | (1ull << state(rng));
            } else {
                s = 1ull << state(rng);
            }
        }
    return a;
}

// A model of n states: its rate matrices (one, or one per category for
// covarion models whose category rates sit inside the matrices), root
// frequencies, category rates and invariable sites.
struct Model {
    int n = 0;                             // model states
    int m = 0;                             // observable states
    std::vector<qv_test::SquareMatrix> q;  // reference matrices: one, or one per category
    // The matrices as the program builds them (the same models); the
    // reference ones when empty.
    std::vector<qv_test::SquareMatrix> programQ;
    std::vector<QvlFlt> freqs;             // n root frequencies
    std::vector<QvlFlt> catRates = {1.0};  // rates applied to the branch time (all 1 with per-category matrices)
    bool hasPInvar = false;
    QvlFlt pInvar = 0.0;

    int NumCats() const { return static_cast<int>(catRates.size()); }
    const qv_test::SquareMatrix& Q(int k) const { return q[q.size() == 1 ? 0 : static_cast<std::size_t>(k)]; }
    QvlFlt Time(QvlFlt length, int k) const {
        return (hasPInvar ? length / (1.0 - pInvar) : length) * catRates[static_cast<std::size_t>(k)];
    }
};

inline std::vector<QvlFlt> GammaRates(int k, QvlFlt alpha) {
    std::vector<QvlFlt> r(static_cast<std::size_t>(k), 1.0);
    if (k > 1) qv::DiscreteGamma(r.data(), alpha, alpha, k, 0);
    return r;
}

// Whether every taxon's set of character x holds observable state s.
inline bool InvariableIn(const Alignment& a, int x, int s) {
    for (const auto& row : a.sets)
        if ((row[static_cast<std::size_t>(x)] >> s & 1) == 0) return false;
    return true;
}

// The matrices P = exp(Q t) (Pade approximation) of every branch and
// category: [node][category] n x n values, row = the ancestor's state.
using BranchMatrices = std::vector<std::vector<std::vector<QvlFlt>>>;

inline BranchMatrices ReferenceMatrices(const TestTree& tree, const Model& md) {
    const int n = md.n, K = md.NumCats(), numNodes = 2 * tree.numTaxa - 2;
    BranchMatrices p(static_cast<std::size_t>(numNodes));
    for (int v = 1; v < numNodes; ++v)
        for (int k = 0; k < K; ++k) {
            qv_test::SquareMatrix pm(n), f1(n), f2(n);
            qv::TiProbsUsingPadeApprox(n, md.Q(k).get(), md.Time(tree.length[static_cast<std::size_t>(v)], k), 1.0,
                                       pm.get(), f1.get(), f2.get());
            std::vector<QvlFlt> flat(static_cast<std::size_t>(n * n));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) flat[static_cast<std::size_t>(i * n + j)] = pm[i][j];
            p[static_cast<std::size_t>(v)].push_back(flat);
        }
    return p;
}

// The likelihood of character x in each category (not yet weighted by the
// category probability) by plain pruning. With clampNode >= 0 the interior
// node clampNode is held in state clampState: the joint probability of that
// state and the data.
inline std::vector<QvlFlt> ReferenceCategoryLikes(const TestTree& tree, const Alignment& aln, const Model& md,
                                                  const BranchMatrices& p, int x, int clampNode = -1,
                                                  int clampState = 0) {
    const int n = md.n, m = md.m, K = md.NumCats(), numNodes = 2 * tree.numTaxa - 2;
    std::vector<QvlFlt> cl(static_cast<std::size_t>(numNodes) * K * n);
    auto at = [&](int v, int k, int i) -> QvlFlt& { return cl[(static_cast<std::size_t>(v) * K + k) * n + i]; };
    auto factor = [&](int child, int k, int i) {
        const std::vector<QvlFlt>& pm = p[static_cast<std::size_t>(child)][static_cast<std::size_t>(k)];
        QvlFlt s = 0.0;
        for (int j = 0; j < n; ++j) s += pm[static_cast<std::size_t>(i * n + j)] * at(child, k, j);
        return s;
    };
    for (int v = 0; v < tree.numTaxa; ++v)
        for (int k = 0; k < K; ++k)
            for (int i = 0; i < n; ++i)
                at(v, k, i) = static_cast<QvlFlt>(
                    aln.sets[static_cast<std::size_t>(v)][static_cast<std::size_t>(x)] >> (i % m) & 1);
    for (int v : tree.postOrder)
        for (int k = 0; k < K; ++k)
            for (int i = 0; i < n; ++i)
                at(v, k, i) = v == clampNode && i != clampState
                                  ? 0.0
                                  : factor(tree.left[static_cast<std::size_t>(v)], k, i) *
                                        factor(tree.right[static_cast<std::size_t>(v)], k, i);
    std::vector<QvlFlt> likes(static_cast<std::size_t>(K), 0.0);
    for (int k = 0; k < K; ++k)
        for (int i = 0; i < n; ++i) {
            const std::vector<QvlFlt>& pm = p[static_cast<std::size_t>(tree.top)][static_cast<std::size_t>(k)];
            QvlFlt toRoot = 0.0;
            for (int j = 0; j < n; ++j) toRoot += pm[static_cast<std::size_t>(i * n + j)] * at(0, k, j);
            likes[static_cast<std::size_t>(k)] += md.freqs[static_cast<std::size_t>(i)] * at(tree.top, k, i) * toRoot;
        }
    return likes;
}

// The probability of character x under the invariable class: the
// frequencies of the states every taxon can have.
inline QvlFlt ReferenceInvariableLike(const Alignment& aln, const Model& md, int x) {
    QvlFlt inv = 0.0;
    for (int s = 0; s < md.n; ++s)
        if (InvariableIn(aln, x, s % md.m)) inv += md.freqs[static_cast<std::size_t>(s)];
    return inv;
}

// Log likelihood by plain double-precision pruning with P = exp(Q t) from
// the Pade approximation.
inline QvlFlt ReferenceLnL(const TestTree& tree, const Alignment& aln, const Model& md) {
    const BranchMatrices p = ReferenceMatrices(tree, md);
    const int K = md.NumCats();
    QvlFlt lnL = 0.0;
    for (int x = 0; x < aln.NumChars(); ++x) {
        QvlFlt like = 0.0;
        for (QvlFlt l : ReferenceCategoryLikes(tree, aln, md, p, x)) like += l / K;
        if (md.hasPInvar) like = (1.0 - md.pInvar) * like + md.pInvar * ReferenceInvariableLike(aln, md, x);
        lnL += std::log(like);
    }
    return lnL;
}

// The eigen system of each distinct rate matrix of a model.
inline std::vector<std::vector<QvlFlt>> EigenSystems(const Model& md) {
    std::vector<std::vector<QvlFlt>> systems;
    for (const qv_test::SquareMatrix& q : md.programQ.empty() ? md.q : md.programQ) {
        qv_test::SquareMatrix copy(q);
        std::vector<QvlFlt> part(static_cast<std::size_t>(md.n * (md.n * md.n + 2)));
        EXPECT_EQ(qv::BuildEigenSystem(md.n, copy.get(), part.data()), qv::NO_ERROR);
        systems.push_back(part);
    }
    return systems;
}

// The operations a tree evaluation needs from one kernel family.
struct KernelCalls {
    // out from the operands (2 or 3), each a simple tip (tipState) or not.
    std::function<void(const std::vector<qv::GenOperand>&, int numChars, int numCats, CLFlt* out)> condLike;
    std::function<void(CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler)> scale;
    std::function<int(const qv::SiteLikeArgs&, qv::SiteLikeResult*)> likelihood;
};

inline KernelCalls GenCalls(const qv::GenKernelTable& k, int n, int m) {
    KernelCalls c;
    c.condLike = [&k, n, m](const std::vector<qv::GenOperand>& ops, int numChars, int numCats, CLFlt* out) {
        const qv::GenShape shape{n, m, numChars, numCats};
        if (ops.size() == 2)
            k.condLikeDown(ops[0], ops[1], shape, out);
        else
            k.condLikeRoot(ops[0], ops[1], ops[2], shape, out);
    };
    c.scale = [&k, n](CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler) {
        k.condLikeScale(cl, numChars, numCats * n, nodeScaler, treeScaler);
    };
    c.likelihood = k.likelihood;
    return c;
}

// A whole tree evaluated the way the likelihood slots do: transition
// probabilities in float from the eigen systems, conditional likelihoods
// with the float kernels, rescaling at the scaler nodes, the site
// likelihood in double.
inline int FloatTreeLnL(const KernelCalls& calls, const TestTree& tree, const Alignment& aln, const Model& md,
                        QvlFlt* lnL) {
    const int n = md.n, m = md.m, K = md.NumCats(), L = aln.NumChars(), nt = tree.numTaxa;
    const int numNodes = 2 * nt - 2;
    const std::vector<std::vector<QvlFlt>> systems = EigenSystems(md);
    std::vector<std::vector<CLFlt>> tiP(static_cast<std::size_t>(numNodes),
                                        std::vector<CLFlt>(static_cast<std::size_t>(K * n * n)));
    for (int v = 1; v < numNodes; ++v)
        for (int k = 0; k < K; ++k) {
            const std::vector<QvlFlt>& sys = systems[systems.size() == 1 ? 0 : static_cast<std::size_t>(k)];
            if (qv::FillTiProbsFromEigenSystem(tiP[static_cast<std::size_t>(v)].data() + k * n * n, n, sys.data(),
                                               md.Time(tree.length[static_cast<std::size_t>(v)], k)) != qv::NO_ERROR)
                return qv::ERROR;
        }
    // Tip rows, tip offsets and the simple-tip flags.
    const std::size_t row = static_cast<std::size_t>(L) * K * n;
    std::vector<std::vector<CLFlt>> tipRow(static_cast<std::size_t>(nt), std::vector<CLFlt>(row));
    std::vector<std::vector<int>> tipState(static_cast<std::size_t>(nt), std::vector<int>(static_cast<std::size_t>(L)));
    std::vector<bool> simple(static_cast<std::size_t>(nt), true);
    for (int t = 0; t < nt; ++t)
        for (int x = 0; x < L; ++x) {
            const std::uint64_t set = aln.sets[static_cast<std::size_t>(t)][static_cast<std::size_t>(x)];
            int code = -1;
            for (int s = 0; s < m; ++s)
                if (set == 1ull << s) code = s;
            if (set == aln.All()) code = m;
            if (code < 0) simple[static_cast<std::size_t>(t)] = false;
            tipState[static_cast<std::size_t>(t)][static_cast<std::size_t>(x)] = code < 0 ? 0 : code * n;
            for (int k = 0; k < K; ++k)
                for (int i = 0; i < n; ++i)
                    tipRow[static_cast<std::size_t>(t)][(static_cast<std::size_t>(x) * K + k) * n + i] =
                        static_cast<CLFlt>(set >> (i % m) & 1);
        }
    std::vector<std::vector<CLFlt>> cl(static_cast<std::size_t>(numNodes), std::vector<CLFlt>(row));
    std::vector<CLFlt> treeScaler(static_cast<std::size_t>(L), 0.0f), nodeScaler(static_cast<std::size_t>(L));
    std::vector<int> count(static_cast<std::size_t>(numNodes), 0);
    auto operand = [&](int v, int through, bool tables) {
        qv::GenOperand op;
        op.tiP = tiP[static_cast<std::size_t>(through)].data();
        if (v < nt && tables && simple[static_cast<std::size_t>(v)])
            op.tipState = tipState[static_cast<std::size_t>(v)].data();
        else
            op.cl = v < nt ? tipRow[static_cast<std::size_t>(v)].data() : cl[static_cast<std::size_t>(v)].data();
        return op;
    };
    for (int v : tree.postOrder) {
        const int l = tree.left[static_cast<std::size_t>(v)], r = tree.right[static_cast<std::size_t>(v)];
        // At the top node a partially ambiguous root tip makes all three
        // factors full sums.
        const bool tables = v != tree.top || simple[0];
        std::vector<qv::GenOperand> ops = {operand(l, l, tables), operand(r, r, tables)};
        if (v == tree.top) ops.push_back(operand(0, v, tables));
        calls.condLike(ops, L, K, cl[static_cast<std::size_t>(v)].data());
        const int c = count[static_cast<std::size_t>(l)] + count[static_cast<std::size_t>(r)] + 1;
        count[static_cast<std::size_t>(v)] = c > 1 ? 0 : c;
        if (c > 1) calls.scale(cl[static_cast<std::size_t>(v)].data(), L, K, nodeScaler.data(), treeScaler.data());
    }
    std::vector<QvlFlt> inv;
    if (md.hasPInvar) {
        inv.assign(static_cast<std::size_t>(L) * n, 0.0);
        for (int x = 0; x < L; ++x)
            for (int s = 0; s < n; ++s) inv[static_cast<std::size_t>(x) * n + s] = InvariableIn(aln, x, s % m);
    }
    const std::vector<CLFlt> weights(static_cast<std::size_t>(L), 1.0f);
    qv::SiteLikeArgs a;
    a.cl = cl[static_cast<std::size_t>(tree.top)].data();
    a.numChars = L;
    a.numCats = K;
    a.numStates = n;
    a.freqs = md.freqs.data();
    a.pInvar = md.pInvar;
    a.invCondLikes = md.hasPInvar ? inv.data() : nullptr;
    a.treeScaler = treeScaler.data();
    a.weights = weights.data();
    qv::SiteLikeResult result;
    const int status = calls.likelihood(a, &result);
    *lnL = result.lnL;
    return status;
}

}  // namespace gen_test

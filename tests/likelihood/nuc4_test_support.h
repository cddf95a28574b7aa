// Helpers of the four-state likelihood tests: the kernel variants, small
// trees, alignments, an independent double-precision pruning reference and a
// driver that computes a tree's log likelihood with the float kernels the
// way the likelihood slots use them.
#pragma once

#include "base/kernel_registry.h"
#include "numerics/matrix_exponential.h"
#include "numerics/rate_categories.h"
#include "numerics/rate_matrix_fixtures.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/tiprobs/tiprobs_nuc4.h"

#include "support/nuc4_reference.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nuc4_test {

using qv::CLFlt;
using qv::QvlFlt;

// The names of the kernel variants of the registry, plainest first.
inline const std::vector<std::string>& KernelNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < qv::NUM_KERNEL_VARIANTS; ++i) v.push_back(qv::KernelVariantName(i));
        return v;
    }();
    return names;
}

// The storage of one tree evaluated with the float kernels: what the
// likelihood slots keep per node, with two copies of each interior node's
// conditional likelihoods and scalers as in the run storage. With
// scaleInDownPass, scaler nodes are rescaled by the Scaled kernels, after
// their old scalers have left the tree scalers, as the slots do it; else by
// the separate pass.
class FloatTreeLikelihood {
public:
    FloatTreeLikelihood(const qv::Nuc4KernelTable& kernels, const TestTree& tree, const Alignment& aln,
                        const Model& model, bool useScalers, bool scaleInDownPass = false)
        : k_(kernels), tree_(tree), aln_(aln), m_(model), scaleInDownPass_(scaleInDownPass) {
        const int n = tree.numTaxa, L = aln.numChars, K = model.numCats, numNodes = 2 * n - 2;
        const std::size_t row = static_cast<std::size_t>(L) * static_cast<std::size_t>(qv::Nuc4CharSize(K));
        tipRows_.assign(static_cast<std::size_t>(n), std::vector<CLFlt>(row));
        tipStates_.assign(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(L)));
        partAmbig_.assign(static_cast<std::size_t>(n), false);
        for (int t = 0; t < n; ++t) {
            for (int x = 0; x < L; ++x) {
                const int set = aln.sets[static_cast<std::size_t>(t)][static_cast<std::size_t>(x)];
                int state = -1;
                for (int s = 0; s < 4; ++s)
                    if (set == 1 << s) state = s;
                if (set == 15) state = 4;
                if (state < 0) partAmbig_[static_cast<std::size_t>(t)] = true;
                tipStates_[static_cast<std::size_t>(t)][static_cast<std::size_t>(x)] = state < 0 ? 0 : 4 * state;
                for (int c = 0; c < K; ++c)
                    for (int i = 0; i < 4; ++i)
                        tipRows_[static_cast<std::size_t>(t)][static_cast<std::size_t>((x * K + c) * 4 + i)] =
                            static_cast<CLFlt>((set >> i) & 1);
            }
        }
        for (int b = 0; b < 2; ++b) {
            cl_[b].assign(static_cast<std::size_t>(numNodes), std::vector<CLFlt>(row));
            nodeScaler_[b].assign(static_cast<std::size_t>(numNodes), std::vector<CLFlt>(static_cast<std::size_t>(L)));
        }
        copy_.assign(static_cast<std::size_t>(numNodes), 0);
        scalersSet_.assign(static_cast<std::size_t>(numNodes), false);
        tiP_.assign(static_cast<std::size_t>(numNodes), std::vector<CLFlt>(static_cast<std::size_t>(16 * K)));
        treeScaler_.assign(static_cast<std::size_t>(L), 0.0f);
        weights_.assign(static_cast<std::size_t>(L), 1.0f);
        for (auto& t : tables_) t.assign(static_cast<std::size_t>(qv::Nuc4TipTableSize(K)), 0.0f);
        if (model.hasPInvar) {
            inv_.assign(static_cast<std::size_t>(4 * L), 0.0);
            for (int x = 0; x < L; ++x)
                for (int s = 0; s < 4; ++s) inv_[static_cast<std::size_t>(4 * x + s)] = InvariableIn(aln, x, s);
        }
        // Scaler nodes: a node rescales when an interior node below it, since
        // the last scaler on that path, does not.
        isScaler_.assign(static_cast<std::size_t>(numNodes), false);
        std::vector<int> count(static_cast<std::size_t>(numNodes), 0);
        for (int v : tree.postOrder) {
            const int c = count[static_cast<std::size_t>(tree.left[static_cast<std::size_t>(v)])] +
                          count[static_cast<std::size_t>(tree.right[static_cast<std::size_t>(v)])] + 1;
            isScaler_[static_cast<std::size_t>(v)] = useScalers && c > 1;
            count[static_cast<std::size_t>(v)] = c > 1 ? 0 : c;
        }
    }

    // Transition probabilities of every branch and conditional likelihoods
    // of every interior node, then the log likelihood.
    int Full(QvlFlt* lnL) {
        for (int v = 1; v < 2 * tree_.numTaxa - 2; ++v)
            if (UpdateTiProbs(v) != qv::NO_ERROR) return qv::ERROR;
        for (int v : tree_.postOrder) UpdateNode(v);
        return LnL(lnL);
    }

    // A new length of the branch above v: its matrices and the nodes from
    // v's ancestor (or v itself, at the branch to the root tip) down to the
    // top node, as after a branch-length proposal.
    int ChangeBranch(int v, QvlFlt newLength, QvlFlt* lnL) {
        tree_.length[static_cast<std::size_t>(v)] = newLength;
        if (UpdateTiProbs(v) != qv::NO_ERROR) return qv::ERROR;
        for (int u = v == tree_.top ? v : tree_.anc[static_cast<std::size_t>(v)]; u >= tree_.numTaxa;
             u = tree_.anc[static_cast<std::size_t>(u)]) {
            UpdateNode(u);
            if (u == tree_.top) break;
        }
        return LnL(lnL);
    }

    const std::vector<CLFlt>& TreeScaler() const { return treeScaler_; }

private:
    int UpdateTiProbs(int v) {
        const std::vector<QvlFlt> pi = m_.Freqs(), rates = m_.Rates();
        CLFlt* out = tiP_[static_cast<std::size_t>(v)].data();
        const QvlFlt length = tree_.length[static_cast<std::size_t>(v)];
        // Jukes-Cantor divisions use the F81 function with equal frequencies.
        const QvlFlt base = qv::Nuc4BaseTime(length, 1.0, m_.hasPInvar, m_.pInvar);
        if (m_.kind == ModelKind::HKY)
            return qv::FillTiProbsHky(out, pi.data(), m_.kappa, base, rates.data(), m_.numCats);
        return qv::FillTiProbsFels(out, pi.data(), base, rates.data(), m_.numCats);
    }

    bool SimpleTip(int v) const { return v < tree_.numTaxa && !partAmbig_[static_cast<std::size_t>(v)]; }

    // The neighbour v reached through the branch above `through`.
    qv::Nuc4Operand Operand(int v, int through, int slot, bool allowTables) {
        qv::Nuc4Operand op;
        op.tiP = tiP_[static_cast<std::size_t>(through)].data();
        if (allowTables && SimpleTip(v)) {
            op.tipState = tipStates_[static_cast<std::size_t>(v)].data();
            op.tipTable = tables_[slot].data();
        } else if (v < tree_.numTaxa) {
            op.cl = tipRows_[static_cast<std::size_t>(v)].data();
        } else {
            op.cl = cl_[copy_[static_cast<std::size_t>(v)]][static_cast<std::size_t>(v)].data();
        }
        return op;
    }

    // The node is written into its spare copy, which then becomes current;
    // its old scalers leave the tree scalers first.
    void UpdateNode(int v) {
        const int L = aln_.numChars, K = m_.numCats;
        const int l = tree_.left[static_cast<std::size_t>(v)], r = tree_.right[static_cast<std::size_t>(v)];
        const int old = copy_[static_cast<std::size_t>(v)], now = 1 - old;
        CLFlt* out = cl_[now][static_cast<std::size_t>(v)].data();
        CLFlt* nodeScaler = nodeScaler_[now][static_cast<std::size_t>(v)].data();
        copy_[static_cast<std::size_t>(v)] = now;
        const bool scaler = isScaler_[static_cast<std::size_t>(v)];
        const bool scaled = scaleInDownPass_ && scaler;
        // The old scalers leave the tree scalers first, or in the down pass
        // that rescales.
        const CLFlt* oldScalers = nullptr;
        if (scalersSet_[static_cast<std::size_t>(v)]) {
            oldScalers = nodeScaler_[old][static_cast<std::size_t>(v)].data();
            if (!scaled) qv::Nuc4RemoveNodeScalers(treeScaler_.data(), oldScalers, L);
            scalersSet_[static_cast<std::size_t>(v)] = false;
        }
        if (v == tree_.top) {
            const bool tables = SimpleTip(0);
            const qv::Nuc4Operand a = Operand(l, l, 0, tables), b = Operand(r, r, 1, tables),
                                  c = Operand(0, v, 2, tables);
            if (scaled)
                k_.condLikeRootScaled(a, b, c, L, K, out, nodeScaler, treeScaler_.data(), oldScalers);
            else
                k_.condLikeRoot(a, b, c, L, K, out);
        } else {
            const qv::Nuc4Operand a = Operand(l, l, 0, true), b = Operand(r, r, 1, true);
            if (scaled)
                k_.condLikeDownScaled(a, b, L, K, out, nodeScaler, treeScaler_.data(), oldScalers);
            else
                k_.condLikeDown(a, b, L, K, out);
        }
        if (scaler && !scaled) k_.condLikeScale(out, L, K, nodeScaler, treeScaler_.data());
        scalersSet_[static_cast<std::size_t>(v)] = scaler;
    }

    int LnL(QvlFlt* lnL) {
        const std::vector<QvlFlt> pi = m_.Freqs();
        qv::SiteLikeArgs a;
        a.cl = cl_[copy_[static_cast<std::size_t>(tree_.top)]][static_cast<std::size_t>(tree_.top)].data();
        a.numChars = aln_.numChars;
        a.numCats = m_.numCats;
        a.freqs = pi.data();
        a.pInvar = m_.pInvar;
        a.invCondLikes = m_.hasPInvar ? inv_.data() : nullptr;
        a.treeScaler = treeScaler_.data();
        a.weights = weights_.data();
        qv::SiteLikeResult result;
        const int status = k_.likelihood(a, &result);
        *lnL = result.lnL;
        return status;
    }

    const qv::Nuc4KernelTable& k_;
    TestTree tree_;
    const Alignment& aln_;
    Model m_;
    bool scaleInDownPass_;
    std::vector<std::vector<CLFlt>> tipRows_;
    std::vector<std::vector<int>> tipStates_;
    std::vector<bool> partAmbig_;
    std::vector<std::vector<CLFlt>> cl_[2], nodeScaler_[2];
    std::vector<int> copy_;
    std::vector<bool> scalersSet_, isScaler_;
    std::vector<std::vector<CLFlt>> tiP_;
    std::vector<CLFlt> treeScaler_, weights_;
    std::vector<CLFlt> tables_[3];
    std::vector<QvlFlt> inv_;
};

// Units in the last place between two floats of the same sign.
inline long long UlpDistance(float a, float b) {
    std::int32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return std::llabs(static_cast<long long>(x) - y);
}

// Whether the named variant fuses multiplies and adds: its sums then differ
// from those of the portable kernels by rounding.
inline bool FusesMultiplyAdd(const std::string& variant) {
    return qv::KernelVariantByName(variant.c_str()) >= qv::KERNEL_AVX2;
}

// Sums of products of a few positive terms with and without fused
// multiply-add stay this close.
inline constexpr long long kFusedUlp = 32;

// Expects `got` to hold the values of the portable kernels: the same bits,
// or within maxUlp units in the last place.
inline void ExpectAsGeneric(const std::vector<CLFlt>& generic, const std::vector<CLFlt>& got, long long maxUlp,
                            const std::string& what) {
    ASSERT_EQ(got.size(), generic.size()) << what;
    int failures = 0;
    for (std::size_t i = 0; i < got.size() && failures < 5; ++i)
        if (UlpDistance(got[i], generic[i]) > maxUlp) {
            ADD_FAILURE() << what << " at " << i << ": " << got[i] << " vs " << generic[i] << " ("
                          << UlpDistance(got[i], generic[i]) << " units in the last place)";
            ++failures;
        }
}

// Runs each test of a suite once per kernel variant; variants that this
// processor (or build) lacks are skipped.
class PerKernel : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        kernels_ = qv::FindNuc4Kernels(GetParam().c_str());
        if (kernels_ == nullptr) GTEST_SKIP() << GetParam() << " kernels are not available here";
    }
    const qv::Nuc4KernelTable& K() const { return *kernels_; }
    const qv::Nuc4KernelTable* kernels_ = nullptr;
};

}  // namespace nuc4_test

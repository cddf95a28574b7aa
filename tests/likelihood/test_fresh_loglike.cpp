// The log likelihood rebuilt from nothing in a chain's spare slot: it leaves
// the current slot and every later value as they were, and it does not
// inherit what a move left stale (a branch, a node, an eigen system, a tree
// scaler). Two chains hold the same state; one of them is checked or made
// stale, the other is the reference.
#include "include/model_settings.h"
#include "run/run_params.h"
#include "likelihood/fresh_loglike.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/eigen_systems.h"

#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

// Everything of a chain's current slot that the likelihood reads or keeps.
struct SlotContents {
    int slot = 0;
    std::vector<QvlFlt> values;
    std::vector<int> nodeBits;  // per node: clSpace, tiSpace, scalersSet, scalerNode
    std::vector<QvlFlt> lengths;
    std::vector<CLFlt> condLikes, nodeScalers, tiProbs, treeScalers;
    std::vector<QvlFlt> cijks;
    QvlFlt lnLike = 0.0;
    int cijkIndex = 0;
    bool operator==(const SlotContents&) const = default;
};

template <typename T>
void Append(std::vector<T>& to, const T* from, long n) {
    to.insert(to.end(), from, from + n);
}

class FreshLogLike : public liketest::LikeRunTest {
protected:
    void SetUp() override {
        LikeRunTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")),
                                         {"mcmcp nruns=1 nchains=2;", "lset nst=6 rates=gamma;"}));
        std::vector<QvlFlt> r = {0.1, 0.3, 0.08, 0.12, 0.3, 0.1};
        SetEigenModel(r, rate_refs::RandomFreqs(4, 3u), 0.6,
                      gen_test::GammaRates(qv::modelSettings[0].numGammaCats, 0.6), 0.0);
        lnL_[0] = FullLnL(0);
        lnL_[1] = FullLnL(1);
        ASSERT_EQ(lnL_[0], lnL_[1]);
    }

    static SlotContents Contents(int chain) {
        const qv::ModelSettings& m = qv::modelSettings[0];
        const int s = qv::state[chain];
        SlotContents c;
        c.slot = s;
        Append(c.values, qv::paramValues + static_cast<long>(2 * chain + s) * qv::paramValsRowSize,
               qv::paramValsRowSize);
        const qv::Tree* t = TreeOf(chain);
        for (int i = 0; i < t->nNodes; i++) {
            const qv::TreeNode* p = t->allDownPass[i];
            c.nodeBits.insert(c.nodeBits.end(), {p->clSpace[0], p->tiSpace[0], p->scalersSet[0], p->scalerNode});
            c.lengths.push_back(p->length);
            Append(c.tiProbs, qv::CurrentTiProbs(p, 0, chain), qv::tiProbRowSize);
            if (p->index < qv::numLocalTaxa) continue;  // a tip or the root tip
            const int b = qv::DivisionBit(p->clSpace, 0);
            Append(c.condLikes, qv::CondLikesOf(p, 0, chain, b), qv::condLikeRowSize);
            Append(c.nodeScalers, qv::NodeScalersOf(p, 0, chain, b, qv::numLocalTaxa), qv::numCompressedChars);
        }
        Append(c.treeScalers, qv::TreeScalersOf(0, chain), qv::numCompressedChars);
        Append(c.cijks, qv::CurrentCijks(0, chain), m.cijkLength);
        c.lnLike = m.lnLike[2 * chain + s];
        c.cijkIndex = m.cijkIndex[2 * chain + s];
        return c;
    }

    // The exchangeabilities of the chain's current slot changed as a
    // proposal would change them, the eigen systems flagged or not.
    static void ChangeExchangeabilities(int chain, bool flagged) {
        qv::ModelSettings& m = qv::modelSettings[0];
        qv::GetParamVals(m.revMat, chain, qv::state[chain])[1] *= 4.0;
        if (flagged) m.upDateCijk[2 * chain + qv::state[chain]] = 1;
        qv::TouchAllTreeNodes(TreeOf(chain));
        m.touched = 1;
    }

    QvlFlt lnL_[2] = {0.0, 0.0};
};

// Branch-length and exchangeability moves on both chains, accepted or
// rejected alike, with the scaler nodes placed again every 20 moves; chain 1
// is recomputed after every move. Its current slot is left as it was, the
// recomputed value is its incremental one, and every later value of chain 1
// equals that of the unchecked chain 0 to the bit.
TEST_F(FreshLogLike, LeavesTheCurrentSlotAndEveryLaterValueAsTheyWere) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int move = 0; move < 60; move++) {
        if (move % 20 == 0) qv::ResetScalers();
        const int node = static_cast<int>(unit(rng) * (TreeOf(0)->nNodes - 1));  // not the root tip
        const double factor = std::exp(unit(rng) - 0.5);
        const bool accept = unit(rng) < 0.6;
        QvlFlt proposed[2];
        for (int c = 0; c < 2; c++) {
            StartMove(c);
            if (move % 5 == 2) {
                ChangeExchangeabilities(c, true);
            } else {
                qv::TreeNode* p = TreeOf(c)->allDownPass[node];
                ChangeBranch(p, p->length * factor);
            }
            proposed[c] = qv::LogLike(c);
            if (accept)
                lnL_[c] = proposed[c];
            else
                qv::state[c] ^= 1;
        }
        ASSERT_EQ(proposed[0], proposed[1]) << "move " << move;
        const SlotContents before = Contents(1);
        const QvlFlt fresh = qv::RecomputedLogLike(1);
        ASSERT_TRUE(Contents(1) == before) << "move " << move;
        // The tree scalers of the incremental value carry the rounding of their
        // updates by differences.
        EXPECT_NEAR(fresh, lnL_[1], 1e-7 * std::fabs(lnL_[1])) << "move " << move;
    }
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 0;
    EXPECT_EQ(qv::LogLike(1), lnL_[1]);
}

// A move that a proposal can get wrong, made right or with the fault.
enum class Fault { BranchWithoutMarks, AncestorLeftOut, EigenSystemNotFlagged, TreeScalerOff };
const char* const kFaultNames[] = {"BranchWithoutMarks", "AncestorLeftOut", "EigenSystemNotFlagged", "TreeScalerOff"};

class FreshLogLikeFaults : public FreshLogLike, public ::testing::WithParamInterface<int> {
protected:
    // An interior node whose ancestor is neither the top node nor the root.
    static qv::TreeNode* BelowTheTop(int chain) {
        qv::Tree* t = TreeOf(chain);
        for (int i = 0; i < t->nIntNodes; i++) {
            qv::TreeNode* p = t->intDownPass[i];
            if (p->anc->anc != nullptr && p->anc->anc->anc != nullptr) return p;
        }
        return nullptr;
    }

    static void Move(Fault f, int chain, bool faulty) {
        qv::TreeNode* p = BelowTheTop(chain);
        switch (f) {
            case Fault::BranchWithoutMarks:
                if (!faulty) return ChangeBranch(p, 3.0 * p->length + 0.05);
                p->length = 3.0 * p->length + 0.05;
                qv::modelSettings[0].touched = 1;
                return;
            case Fault::AncestorLeftOut:
                ChangeBranch(p, 3.0 * p->length + 0.05);
                if (faulty) p->anc->upDateCl = 0;
                return;
            case Fault::EigenSystemNotFlagged: return ChangeExchangeabilities(chain, !faulty);
            case Fault::TreeScalerOff:
                if (faulty) qv::TreeScalersOf(0, chain)[0] -= 1.0f;
                qv::modelSettings[0].touched = 1;
                return;
        }
    }
};

// Chain 0 makes the move right, chain 1 with the fault: chain 1's
// incremental value is far off, its recomputed value is chain 0's.
TEST_P(FreshLogLikeFaults, TheRecomputationDoesNotInheritTheFault) {
    const Fault f = static_cast<Fault>(GetParam());
    for (int c = 0; c < 2; c++) {
        StartMove(c);
        Move(f, c, c == 1);
        lnL_[c] = qv::LogLike(c);
    }
    EXPECT_GT(std::fabs(lnL_[1] - lnL_[0]), 0.1);
    EXPECT_NEAR(qv::RecomputedLogLike(1), lnL_[0], 1e-8 * std::fabs(lnL_[0]));
}

INSTANTIATE_TEST_SUITE_P(Stale, FreshLogLikeFaults, ::testing::Range(0, static_cast<int>(std::size(kFaultNames))),
                         [](const ::testing::TestParamInfo<int>& test) { return kFaultNames[test.param]; });

}  // namespace

// The topology proposals of clock trees (extending SPR, clock LOCAL, clock
// SPR): well-formed clock trees with flags on every change, locks and dated
// nodes that survive, and the prior each samples alone when the chain runs
// without data: under the uniform clock prior every ranked labelled history
// is equally likely (the 5-taxon shapes 1/2, 1/3, 1/6), the relative depths
// are uniform order statistics and the tree height follows its prior.
#include "run/random_index.h"
#include "tree/prior_terms.h"
#include "moves/clock_topology.h"

#include "clock_fixture.h"
#include "support/capture.h"

#include <cstring>

namespace movetest {
namespace {

QvlFlt ExtSprTuning[1] = {0.7};
QvlFlt LocalTuning[1] = {0.0};
QvlFlt SprTuning[2] = {10.0, 10.0};

// The three clock topology moves with their tuning values.
struct ClockMove {
    const char* what;
    qv::MoveFxn fxn;
    QvlFlt* tuning;
};
const ClockMove kClockMoves[] = {{"extending SPR", qv::Move_ExtSPRClock, ExtSprTuning},
                                 {"clock LOCAL", qv::Move_LocalClock, LocalTuning},
                                 {"clock SPR", qv::Move_SPRClock, SprTuning}};

class ClockTopologyMoves : public ClockRun {
protected:
    // No parameters and no trees, before the next case builds its own.
    void ClearRun() {
        ClearParams();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
    }

    struct Proposal {
        QvlFlt lnPrior = 0.0;
        QvlFlt lnProposal = 0.0;
        bool aborted = false;
        int status = qv::NO_ERROR;
    };
    // Copies the chain's state to the spare slot, flips and proposes once;
    // the tree before the move stays in the other slot.
    Proposal ProposeOnce(qv::MoveFxn fxn, QvlFlt* tuning, int* seed) {
        CopyRows(0);
        qv::CopyTrees(0);
        qv::state[0] ^= 1;
        Proposal r;
        qv::abortMove = 0;
        r.status = fxn(topology_, 0, seed, &r.lnPrior, &r.lnProposal, tuning);
        r.aborted = qv::abortMove == 1;
        return r;
    }
    Tree* Before() { return qv::GetTreeFromIndex(0, 0, 1 - qv::state[0]); }

    // The interior nodes from the oldest down, as their clades: a ranked
    // labelled history.
    static std::vector<std::vector<int>> RankedHistory(Tree* t) {
        std::vector<const TreeNode*> nodes(t->intDownPass, t->intDownPass + t->nIntNodes);
        std::sort(nodes.begin(), nodes.end(),
                  [](const TreeNode* x, const TreeNode* y) { return x->nodeDepth > y->nodeDepth; });
        std::vector<std::vector<int>> history;
        for (const TreeNode* p : nodes) history.push_back(Clade(p));
        return history;
    }

    // The shape of a 5-taxon rooted tree: 0 for (((x,x),x),(x,x)), 1 for the
    // caterpillar, 2 for (((x,x),(x,x)),x).
    static int Shape5(Tree* t) {
        const TreeNode* crown = t->root->left;
        const int left = static_cast<int>(Clade(crown->left).size());
        if (left == 2 || left == 3) return 0;
        const TreeNode* four = left == 4 ? crown->left : crown->right;
        const int inner = static_cast<int>(Clade(four->left).size());
        return inner == 2 ? 2 : 1;
    }

    // The depths of the interior nodes below the crown, relative to the height.
    static void AppendRelativeDepths(Tree* t, std::vector<double>& out) {
        const TreeNode* crown = t->root->left;
        for (int i = 0; i < t->nIntNodes; i++)
            if (t->intDownPass[i] != crown) out.push_back(t->intDownPass[i]->nodeDepth / crown->nodeDepth);
    }

    static void ExpectChiSquare(const std::vector<double>& counts, const std::vector<double>& probs,
                                const std::string& what) {
        const double stat = ChiSquare(counts, probs);
        EXPECT_LT(stat, Critical(static_cast<int>(counts.size()) - 1)) << what << ": chi-square " << stat;
    }

    // Samples the chain driven by one move: the shapes, the ranked
    // histories, the relative depths and the height.
    struct Samples {
        std::vector<double> shapes = std::vector<double>(3, 0.0);
        std::map<std::vector<std::vector<int>>, double> histories;
        std::vector<double> relativeDepths;
        std::vector<double> heights;
        int errors = 0;
    };
    struct Use {
        qv::MoveFxn fxn;
        QvlFlt* tuning;
    };
    // `samples` samples, each after `thin` proposals of moves drawn uniformly
    // from `uses`.
    Samples Run(const std::vector<Use>& uses, int samples, int thin, int seed) {
        Samples s;
        for (int i = 0; i < samples; i++) {
            for (int k = 0; k < thin; k++) {
                const Use& m = uses[static_cast<std::size_t>(qv::RandomIndex(static_cast<int>(uses.size()), &seed))];
                if (!StepChecked(m.fxn, m.tuning, &seed)) s.errors++;
            }
            Tree* t = ClockTree();
            if (t->nNodes == 10) s.shapes[static_cast<std::size_t>(Shape5(t))] += 1.0;
            s.histories[RankedHistory(t)] += 1.0;
            AppendRelativeDepths(t, s.relativeDepths);
            s.heights.push_back(t->root->left->nodeDepth);
        }
        return s;
    }
    // One step of the sampler; false when the move failed.
    bool StepChecked(qv::MoveFxn fxn, QvlFlt* tuning, int* seed) {
        const Proposal r = ProposeOnce(fxn, tuning, seed);
        bool accept = false;
        if (!r.aborted && r.status == qv::NO_ERROR) {
            const QvlFlt x = r.lnPrior + r.lnProposal;
            accept = x > 0.0 || (x >= -100.0 && qv::RandomNumber(seed) < std::exp(x));
        }
        if (!accept) qv::state[0] ^= 1;
        return r.status == qv::NO_ERROR;
    }

    void ExpectUniformClockPrior(const Samples& s, int nHistories, const std::string& what) {
        EXPECT_EQ(s.errors, 0) << what;
        if (s.shapes[0] + s.shapes[1] + s.shapes[2] > 0.0)
            ExpectChiSquare(s.shapes, {0.5, 1.0 / 3.0, 1.0 / 6.0}, what + ", shapes");
        EXPECT_EQ(static_cast<int>(s.histories.size()), nHistories) << what;
        std::vector<double> counts;
        for (const auto& [h, n] : s.histories) counts.push_back(n);
        ExpectChiSquare(counts, std::vector<double>(counts.size(), 1.0 / nHistories), what + ", histories");
        ExpectFits(s.relativeDepths, UniformCdf(0.0, 1.0), what + ", relative depths");
    }

    void UseExponentialHeightPrior(double rate) {
        std::snprintf(qv::modelParams[0].treeHeightPr, qv::MODEL_TEXT_SIZE, "%s", "Exponential");
        qv::modelParams[0].treeHeightExp = rate;
    }
};

const char* const kFiveTaxa = "((1,2),(3,(4,5)))";
const char* const kSevenTaxa = "(((1,2),3),((4,5),(6,7)))";

// A tree-height multiplier written for these tests: every interior depth
// times f = exp(0.8 (U - 0.5)). As a density of the depths the uniform and
// birth-death priors carry h^-(nIntNodes - 1) besides the height prior,
// against the Jacobian f^nIntNodes: their ratio is the height term plus
// ln f. The coalescent is a density of the depths themselves: its ratio is
// the change of the tree prior plus nIntNodes ln f.
int ScaleHeight(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt*) {
    const Param* brlens = param->subParams[0];
    Tree* t = qv::CurrentTree(param, chain);
    QvlFlt before = 0.0, after = 0.0;
    if (qv::LnCurrentClockTreePrior(brlens, chain, t, &before) == qv::ERROR) return qv::ERROR;
    const QvlFlt h = qv::TreeHeight(t);
    const QvlFlt f = std::exp(0.8 * (qv::RandomNumber(seed) - 0.5));
    for (int i = 0; i < t->nIntNodes; i++) t->intDownPass[i]->nodeDepth *= f;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        p->upDateTi = p->upDateCl = 1;
        p->length = p->anc == nullptr || p->anc->anc == nullptr ? 0.0 : p->anc->nodeDepth - p->nodeDepth;
    }
    if (qv::LnCurrentClockTreePrior(brlens, chain, t, &after) == qv::ERROR) return qv::ERROR;
    *lnPriorRatio = after - before;
    if (qv::IsCoalescentClock(brlens->paramId)) {
        *lnProposalRatio = t->nIntNodes * std::log(f);
    } else {
        *lnPriorRatio += qv::TreeHeightPriorRatio(qv::FirstDivisionModel(brlens), h, h * f);
        *lnProposalRatio = std::log(f);
    }
    return qv::NO_ERROR;
}

// Each move alone keeps the uniform clock prior of topology and depths; the
// two moves that leave the height alone sample given the height of the start.
// The clock SPR changes the height but moves it slowly, so it runs beside the
// height multiplier, and the height must follow its prior. Its proposals are
// often refused, so its samples are thinned more.
TEST_F(ClockTopologyMoves, EachMoveSamplesTheUniformClockPrior) {
    const struct {
        const char* what;
        std::vector<Use> uses;
        bool heightMoves;
        int thin;
    } cases[] = {
        {"extending SPR", {{qv::Move_ExtSPRClock, ExtSprTuning}}, false, 20},
        {"clock LOCAL", {{qv::Move_LocalClock, LocalTuning}}, false, 20},
        {"clock SPR", {{qv::Move_SPRClock, SprTuning}, {ScaleHeight, nullptr}}, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        Build(5, kFiveTaxa, qv::BRLENS_CLOCK_UNIFORM);
        UseExponentialHeightPrior(2.0);
        const Samples s = Run(c.uses, 4000, c.thin, 4242);
        ExpectUniformClockPrior(s, 180, c.what);
        if (c.heightMoves) {
            ExpectFits(s.heights, ExponentialCdf(2.0), std::string(c.what) + ", height");
        } else {
            for (double h : s.heights) ASSERT_EQ(h, 1.0);
        }
    }
}

// The three 5-taxon shapes with many samples: a reverse room taken as
// s.length + a.length (wrong when p is older than s) gives the shape
// (((x,x),x),(x,x)) about 0.513 instead of 1/2.
TEST_F(ClockTopologyMoves, ExtendingSprGivesTheShapesTheirProbabilities) {
    Build(5, kFiveTaxa, qv::BRLENS_CLOCK_UNIFORM);
    const Samples s = Run({{qv::Move_ExtSPRClock, ExtSprTuning}}, 40000, 10, 515);
    EXPECT_EQ(s.errors, 0);
    ExpectChiSquare(s.shapes, {0.5, 1.0 / 3.0, 1.0 / 6.0}, "shapes");
}

// On three taxa the cherry moves by the Dirichlet step whenever it is the
// subtree, with the crown as its attachment node: the ratio must follow the
// room that changes with the crown (T' against T), or the height drifts.
TEST_F(ClockTopologyMoves, ClockSprDirichletStepKeepsTheHeightPrior) {
    Build(3, "((1,2),3)", qv::BRLENS_CLOCK_UNIFORM);
    UseExponentialHeightPrior(2.0);
    QvlFlt tuning[2] = {3.0, 5.0};
    const Samples s = Run({{qv::Move_SPRClock, tuning}, {ScaleHeight, nullptr}}, 10000, 50, 1234);
    EXPECT_EQ(s.errors, 0);
    ExpectFits(s.relativeDepths, UniformCdf(0.0, 1.0), "relative depth of the cherry");
    ExpectFits(s.heights, ExponentialCdf(2.0), "height");
}

// The same with a Gamma tree-height prior, whose first number is the rate.
TEST_F(ClockTopologyMoves, ClockSprKeepsAGammaHeightPrior) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_UNIFORM);
    std::snprintf(qv::modelParams[0].treeHeightPr, qv::MODEL_TEXT_SIZE, "%s", "Gamma");
    qv::modelParams[0].treeHeightGamma[0] = 4.0;
    qv::modelParams[0].treeHeightGamma[1] = 3.0;
    const Samples s = Run({{qv::Move_SPRClock, SprTuning}, {ScaleHeight, nullptr}}, 4000, 100, 77);
    ExpectUniformClockPrior(s, 18, "4 taxa");
    ExpectFits(
        s.heights, [](double x) { return qv::IncompleteGamma(4.0 * x, 3.0, qv::LnGamma(3.0)); }, "Gamma(4, 3) height");
}

// Under the coalescent (theta 1, 4 taxa) the height is the sum of
// exponentials of rates 12, 6 and 2 and every ranked history has 1/18.
TEST_F(ClockTopologyMoves, ClockSprSamplesTheCoalescent) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_COALESCENCE, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
    qv::modelParams[0].growthFix = 0.0;
    std::snprintf(qv::modelParams[0].growthPr, qv::MODEL_TEXT_SIZE, "%s", "Fixed");
    const Samples s = Run({{qv::Move_SPRClock, SprTuning}, {ScaleHeight, nullptr}}, 4000, 300, 99);
    EXPECT_EQ(s.errors, 0);
    std::vector<double> counts;
    for (const auto& [h, n] : s.histories) counts.push_back(n);
    EXPECT_EQ(counts.size(), 18u);
    ExpectChiSquare(counts, std::vector<double>(counts.size(), 1.0 / 18.0), "histories");
    const double rates[3] = {12.0, 6.0, 2.0};
    ExpectFits(
        s.heights,
        [&](double x) {
            double survive = 0.0;
            for (int i = 0; i < 3; i++) {
                double w = 1.0;
                for (int j = 0; j < 3; j++)
                    if (j != i) w *= rates[j] / (rates[j] - rates[i]);
                survive += w * std::exp(-rates[i] * x);
            }
            return 1.0 - survive;
        },
        "coalescent height");
}

// The two moves that keep the height, beside the height multiplier, sample
// the coalescent (theta 1, 4 taxa): the height as above, the first
// coalescence (the youngest node) Exp(12), each ranked history 1/18.
TEST_F(ClockTopologyMoves, HeightKeepingMovesSampleTheCoalescentWithTheMultiplier) {
    const std::vector<ClockMove> cases = {kClockMoves[0], kClockMoves[1]};
    const double rates[3] = {12.0, 6.0, 2.0};
    const auto heightCdf = [&](double x) {
        double survive = 0.0;
        for (int i = 0; i < 3; i++) {
            double w = 1.0;
            for (int j = 0; j < 3; j++)
                if (j != i) w *= rates[j] / (rates[j] - rates[i]);
            survive += w * std::exp(-rates[i] * x);
        }
        return 1.0 - survive;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_COALESCENCE, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
        std::snprintf(qv::modelParams[0].growthPr, qv::MODEL_TEXT_SIZE, "%s", "Fixed");
        qv::modelParams[0].growthFix = 0.0;
        std::vector<double> youngest;
        Samples s;
        int seed = 2024;
        for (int i = 0; i < 4000; i++) {
            for (int k = 0; k < 40; k++) {
                const bool scale = qv::RandomNumber(&seed) < 0.5;
                if (!StepChecked(scale ? ScaleHeight : c.fxn, c.tuning, &seed)) s.errors++;
            }
            Tree* t = ClockTree();
            s.histories[RankedHistory(t)] += 1.0;
            s.heights.push_back(qv::TreeHeight(t));
            double y = s.heights.back();
            for (int k = 0; k < t->nIntNodes; k++) y = std::min(y, t->intDownPass[k]->nodeDepth);
            youngest.push_back(y);
        }
        EXPECT_EQ(s.errors, 0);
        std::vector<double> counts;
        for (const auto& [h, n] : s.histories) counts.push_back(n);
        EXPECT_EQ(counts.size(), 18u);
        ExpectChiSquare(counts, std::vector<double>(counts.size(), 1.0 / 18.0), "histories");
        ExpectFits(s.heights, heightCdf, "coalescent height");
        ExpectFits(youngest, ExponentialCdf(12.0), "first coalescence");
    }
}

// The constraint {1,2,3} of 5 taxa allows 15 ranked histories (9 with the
// crown (C,(4,5)), 6 with ((C,4),5) or ((C,5),4)); the moves keep the clade
// locked and sample those 15 equally.
TEST_F(ClockTopologyMoves, ConstrainedTreesKeepTheirLocksAndSampleTheirPrior) {
    const std::vector<ClockMove> cases = {kClockMoves[0], kClockMoves[1]};
    const std::vector<int> clade = {0, 1, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        Build(5, "(((1,2),3),(4,5))", qv::BRLENS_CLOCK_UNIFORM, qv::TOPOLOGY_CLOCK_CONSTRAINED);
        Lock(0, clade, 0);
        int seed = 31;
        for (int i = 0; i < 2000; i++) {
            const Proposal r = ProposeOnce(c.fxn, c.tuning, &seed);
            ASSERT_EQ(r.status, qv::NO_ERROR);
            int locked = 0;
            Tree* t = ClockTree();
            for (int k = 0; k < t->nNodes; k++) {
                const TreeNode* p = t->allDownPass[k];
                if (p->isLocked == 0) continue;
                locked++;
                EXPECT_EQ(p->lockID, 0);
                EXPECT_EQ(Clade(p), clade);
            }
            EXPECT_EQ(locked, 1);
            if (r.aborted || qv::RandomNumber(&seed) < 0.5) qv::state[0] ^= 1;
            if (HasFailure()) return;
        }
        const Samples s = Run({{c.fxn, c.tuning}}, 3000, 20, 4343);
        EXPECT_EQ(s.errors, 0);
        std::vector<double> counts;
        for (const auto& [h, n] : s.histories) {
            EXPECT_TRUE(std::find(h.begin(), h.end(), clade) != h.end());
            counts.push_back(n);
        }
        EXPECT_EQ(counts.size(), 15u);
        ExpectChiSquare(counts, std::vector<double>(counts.size(), 1.0 / 15.0), "histories");
        ExpectFits(s.relativeDepths, UniformCdf(0.0, 1.0), "relative depths");
    }
}

// The shape of a subtree with the lengths of its branches.
std::string ShapeOf(const TreeNode* p) {
    std::ostringstream s;
    s.precision(17);
    if (p->left != nullptr) s << "(" << ShapeOf(p->left) << ":" << p->left->length << ",";
    if (p->right != nullptr) s << ShapeOf(p->right) << ":" << p->right->length << ")";
    s << p->memoryIndex;
    return s.str();
}

// Every proposal leaves a clock tree whose flags name every change: upDateTi
// where a branch changed, upDateCl on every interior node whose subtree did.
TEST_F(ClockTopologyMoves, ProposalsKeepClockTreesAndFlagEveryChange) {
    const std::vector<ClockMove> cases = {kClockMoves[0], kClockMoves[1], kClockMoves[2]};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        Build(7, kSevenTaxa, qv::BRLENS_CLOCK_UNIFORM);
        int seed = 5;
        int changed = 0;
        for (int i = 0; i < 2000; i++) {
            const std::vector<std::vector<int>> old = RankedHistory(ClockTree());
            const Proposal r = ProposeOnce(c.fxn, c.tuning, &seed);
            ASSERT_EQ(r.status, qv::NO_ERROR);
            if (r.aborted) {
                qv::state[0] ^= 1;
                continue;
            }
            Tree* t = ClockTree();
            Tree* before = Before();
            qvtest::ExpectConsistentTree(t);
            ExpectClockTree(t);
            for (int k = 0; k < t->nNodes; k++) {
                const TreeNode* p = t->allDownPass[k];
                const TreeNode* was = &before->nodes[p->memoryIndex];
                if (p->anc == nullptr) continue;
                if (p->length != was->length) {
                    EXPECT_EQ(p->upDateTi, 1) << "branch of " << p->index;
                }
                if (p->left != nullptr && p->anc != nullptr && ShapeOf(p) != ShapeOf(was)) {
                    EXPECT_EQ(p->upDateCl, 1) << "node " << p->index;
                }
            }
            if (RankedHistory(t) != old) changed++;
            // Keep half the proposals, so that the walk goes on.
            if (qv::RandomNumber(&seed) < 0.5) qv::state[0] ^= 1;
            if (HasFailure()) return;
        }
        EXPECT_GT(changed, 200);
    }
}

// The extending SPR's ratio: ln L_new - ln L_old after a change, where L is
// the room of the attachment node on its branch above both the branch's
// lower node and p, plus or minus ln(1 - pExt) for the stops; 0 without a
// change (always so when pExt is tiny).
TEST_F(ClockTopologyMoves, ExtendingSprRatioIsTheRatioOfTheRooms) {
    for (QvlFlt pExt : {0.7, 1.0e-5}) {
        SCOPED_TRACE(pExt);
        ClearRun();
        Build(7, kSevenTaxa, qv::BRLENS_CLOCK_UNIFORM);
        QvlFlt tuning[1] = {pExt};
        const double lnStop = std::log(1.0 - pExt);
        int seed = 8;
        int withOlderP = 0;
        for (int i = 0; i < 3000; i++) {
            const Proposal r = ProposeOnce(qv::Move_ExtSPRClock, tuning, &seed);
            if (r.aborted) {
                qv::state[0] ^= 1;
                continue;
            }
            Tree* t = ClockTree();
            Tree* before = Before();
            // a is the one node whose depth changed; p its child of both times.
            const TreeNode* a = nullptr;
            for (int k = 0; k < t->nIntNodes; k++) {
                const TreeNode* n = t->intDownPass[k];
                if (n->nodeDepth != before->nodes[n->memoryIndex].nodeDepth) a = n;
            }
            if (a == nullptr) {
                qv::state[0] ^= 1;
                continue;
            }
            const TreeNode* was = &before->nodes[a->memoryIndex];
            const int l = was->left->memoryIndex, rr = was->right->memoryIndex;
            const TreeNode* p = a->left->memoryIndex == l || a->left->memoryIndex == rr ? a->left : a->right;
            if (p->memoryIndex != l && p->memoryIndex != rr) p = a->right;
            const TreeNode* pWas = &before->nodes[p->memoryIndex];
            const TreeNode* sWas = pWas->anc->left == pWas ? pWas->anc->right : pWas->anc->left;
            const TreeNode* v = a->left == p ? a->right : a->left;
            const bool same = RankedHistory(t) == RankedHistory(before) || v->memoryIndex == sWas->memoryIndex;
            const double lOld = was->anc->nodeDepth - std::max(sWas->nodeDepth, pWas->nodeDepth);
            const double lNew = a->anc->nodeDepth - std::max(v->nodeDepth, p->nodeDepth);
            if (sWas->nodeDepth < pWas->nodeDepth) withOlderP++;
            if (v->memoryIndex == sWas->memoryIndex) {
                EXPECT_EQ(r.lnProposal, 0.0);
            } else {
                const double rest = r.lnProposal - (std::log(lNew) - std::log(lOld));
                EXPECT_TRUE(std::fabs(rest) < 1e-9 || std::fabs(rest - lnStop) < 1e-9 ||
                            std::fabs(rest + lnStop) < 1e-9)
                    << rest;
            }
            (void)same;
            if (qv::RandomNumber(&seed) < 0.5) qv::state[0] ^= 1;
            if (HasFailure()) return;
        }
        EXPECT_GT(withOlderP, 50);
    }
}

// The clock LOCAL's proposal ratio, worked by hand from the densities of the
// two new distances: below H_min u may take any pair of subtrees (density
// 2/3 of the two draws; 1/3 when only u is drawn, with v the crown or dated),
// above it the pair is forced (density 1). A move from a u below c's top
// (old u.length > old c.length) to a u above all three subtrees gains ln 1.5
// (ln 3), the reverse crossing ln(2/3) (ln 1/3). A locked u
// keeps its pair; its second draw lies in the room below min(h_a, h_b) that
// v's distance leaves, ln(m - x_v') - ln(m - x_v).
TEST_F(ClockTopologyMoves, LocalRatiosFollowTheDensitiesOfTheDraws) {
    const struct {
        const char* what;
        const char* newick;
        std::vector<int> locked;  // the clade of a lock, if any
    } cases[] = {
        {"caterpillar", "((((1,2),3),4),5)", {}},
        {"balanced", "(((1,2),(3,4)),((5,6),7))", {}},
        {"locked cherry", "((((1,2),3),4),5)", {0, 1}},
        {"locked inner clade", "(((1,2),3),(4,5))", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        Build(qvtest::CountTaxa(c.newick), c.newick, qv::BRLENS_CLOCK_UNIFORM,
              c.locked.empty() ? qv::TOPOLOGY_CLOCK_UNIFORM : qv::TOPOLOGY_CLOCK_CONSTRAINED);
        if (!c.locked.empty()) Lock(0, c.locked, 0);
        std::set<long> seen;
        int seed = 606;
        for (int i = 0; i < 3000; i++) {
            const Proposal r = ProposeOnce(qv::Move_LocalClock, LocalTuning, &seed);
            ASSERT_EQ(r.status, qv::NO_ERROR);
            if (r.aborted) {
                qv::state[0] ^= 1;
                continue;
            }
            Tree* t = ClockTree();
            Tree* before = Before();
            // u and v are the nodes whose depths changed, u the younger; with
            // the crown as v only u changes.
            std::vector<const TreeNode*> moved;
            for (int k = 0; k < t->nIntNodes; k++)
                if (t->intDownPass[k]->nodeDepth != before->nodes[t->intDownPass[k]->memoryIndex].nodeDepth)
                    moved.push_back(t->intDownPass[k]);
            if (moved.empty()) {
                qv::state[0] ^= 1;
                continue;
            }
            std::sort(moved.begin(), moved.end(),
                      [](const TreeNode* x, const TreeNode* y) { return x->nodeDepth < y->nodeDepth; });
            const TreeNode* uWas = &before->nodes[moved[0]->memoryIndex];
            const TreeNode* vWas = uWas->anc;
            const TreeNode* cWas = vWas->left == uWas ? vWas->right : vWas->left;
            const bool crown = vWas->anc->anc == nullptr;
            const TreeNode* rWas = crown ? vWas : vWas->anc;
            const double hA = rWas->nodeDepth - uWas->left->nodeDepth;
            const double hB = rWas->nodeDepth - uWas->right->nodeDepth;
            const double hC = rWas->nodeDepth - cWas->nodeDepth;
            const double hMin = std::min({hA, hB, hC});
            const double d = rWas->nodeDepth - moved[0]->nodeDepth;
            double expected = 0.0;
            if (uWas->isLocked == 1) {
                const double m = std::min(hA, hB);
                if (!crown)
                    expected = std::log(m - (rWas->nodeDepth - moved[1]->nodeDepth)) -
                               std::log(m - (rWas->nodeDepth - vWas->nodeDepth));
            } else if (uWas->length > cWas->length && d < hMin) {
                expected = std::log(crown ? 3.0 : 1.5);
            } else if (cWas->length > uWas->length && d > hMin) {
                expected = std::log(crown ? 1.0 / 3.0 : 2.0 / 3.0);
            }
            EXPECT_NEAR(r.lnProposal, expected, 1e-9);
            seen.insert(std::lround(expected * 1000.0));
            if (qv::RandomNumber(&seed) < 0.5) qv::state[0] ^= 1;
            if (HasFailure()) return;
        }
        if (c.locked.empty()) {
            EXPECT_GE(seen.size(), 4u) << "every crossing case met";
        }
    }
}

// Trees in which no subtree can go (every attachment node dated, or only
// the crown) and the clock LOCAL on two taxa refuse the proposal.
TEST_F(ClockTopologyMoves, NoEligibleNodeAbortsTheProposal) {
    Build(3, "((1,2),3)", qv::BRLENS_CALIBRATED_UNIFORM, qv::TOPOLOGY_CALIBRATED_CONSTRAINED);
    qv::Calibration cal{};
    cal.prior = qv::CAL_FIXED;
    for (int s = 0; s < 2; s++) {
        TreeNode* cherry = qv::GetTreeFromIndex(0, 0, s)->intDownPass[0];
        cherry->isDated = 1;
        cherry->isLocked = 1;
        cherry->lockID = 0;
        cherry->calibration = &cal;
    }
    int seed = 3;
    const std::string shape = ShapeOf(ClockTree()->root);
    Proposal r = ProposeOnce(qv::Move_ExtSPRClock, ExtSprTuning, &seed);
    EXPECT_EQ(r.status, qv::NO_ERROR);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(ShapeOf(ClockTree()->root), shape);
    EXPECT_EQ(seed, 3) << "no number drawn";

    ClearParams();
    qv::FreeMcmcTrees();
    Build(2, "(1,2)", qv::BRLENS_CLOCK_UNIFORM);
    for (qv::MoveFxn fxn : {qv::Move_ExtSPRClock, qv::Move_LocalClock}) {
        r = ProposeOnce(fxn, ExtSprTuning, &seed);
        EXPECT_EQ(r.status, qv::NO_ERROR);
        EXPECT_TRUE(r.aborted);
        qv::state[0] ^= 1;
    }
}

// A dated interior node keeps its depth and its clade under both moves.
TEST_F(ClockTopologyMoves, DatedNodesKeepTheirDepthsAndClades) {
    qv::Calibration cal{};
    cal.prior = qv::CAL_UNIFORM;
    cal.min = 0.1;
    cal.max = 0.9;
    for (qv::MoveFxn fxn : {qv::Move_ExtSPRClock, qv::Move_LocalClock}) {
        ClearRun();
        Build(7, kSevenTaxa, qv::BRLENS_CALIBRATED_UNIFORM, qv::TOPOLOGY_CALIBRATED_CONSTRAINED);
        Lock(0, {3, 4, 5, 6}, 0);
        for (int s = 0; s < 2; s++) {
            Tree* t = qv::GetTreeFromIndex(0, 0, s);
            TreeNode* n = NodeOfClade(t, {3, 4, 5, 6});
            n->isDated = 1;
            n->calibration = &cal;
        }
        const double depth = NodeOfClade(ClockTree(), {3, 4, 5, 6})->nodeDepth;
        int seed = 12;
        for (int i = 0; i < 2000; i++) {
            const Proposal r = ProposeOnce(fxn, ExtSprTuning, &seed);
            ASSERT_EQ(r.status, qv::NO_ERROR);
            Tree* t = ClockTree();
            for (int k = 0; k < t->nNodes; k++) {
                const TreeNode* p = t->allDownPass[k];
                if (p->isDated == 0) continue;
                EXPECT_EQ(p->nodeDepth, depth);
                EXPECT_EQ(Clade(p), (std::vector<int>{3, 4, 5, 6}));
                EXPECT_EQ(p->isLocked, 1);
            }
            if (r.aborted || qv::RandomNumber(&seed) < 0.3) qv::state[0] ^= 1;
            if (HasFailure()) return;
        }
    }
}

// The prior ratio of every clock topology move is the change of the log
// prior the chain keeps (which swaps between heated chains compare), also
// when the clock SPR changes the tree height; the factor of the depths
// relative to the height belongs to the unheated proposal ratio.
TEST_F(ClockTopologyMoves, PriorRatiosAreChangesOfTheChainLogPrior) {
    const std::vector<ClockMove> cases = {kClockMoves[0], kClockMoves[1], kClockMoves[2]};
    const auto lnPrior = [&](Tree* t) {
        qv::ClockPriorValues clock{};
        QvlFlt term = 0.0;
        EXPECT_EQ(qv::LnPriorTerm(brlens_->paramId, &qv::modelParams[0], nullptr, 0, nullptr, 0, t, &clock, &term),
                  qv::NO_ERROR);
        return term;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        Build(7, kSevenTaxa, qv::BRLENS_CLOCK_UNIFORM);
        UseExponentialHeightPrior(2.0);
        int seed = 9;
        int heightChanges = 0;
        for (int i = 0; i < 400; i++) {
            const double h = qv::TreeHeight(ClockTree());
            const Proposal r = ProposeOnce(c.fxn, c.tuning, &seed);
            ASSERT_EQ(r.status, qv::NO_ERROR);
            if (!r.aborted) {
                EXPECT_NEAR(lnPrior(ClockTree()) - lnPrior(Before()), r.lnPrior, 1e-9);
                if (qv::TreeHeight(ClockTree()) != h) heightChanges++;
            }
            // Keep every other proposal, so that the tree goes on changing.
            if (r.aborted || i % 2 == 0) qv::state[0] ^= 1;
        }
        if (c.fxn == qv::Move_SPRClock) {
            EXPECT_GT(heightChanges, 10);
        }
    }
}

// The clock SPR on two taxa moves the crown alone: down by an exponential
// truncated to the height h, the ratio ln(1 - e^-lambda h); up without
// truncation, -ln(1 - e^-lambda h'). The prior ratio is the height term.
TEST_F(ClockTopologyMoves, ClockSprRatiosOfTwoTaxa) {
    Build(2, "(1,2)", qv::BRLENS_CLOCK_UNIFORM);
    UseExponentialHeightPrior(2.0);
    int seed = 21;
    int down = 0, up = 0;
    for (int i = 0; i < 200; i++) {
        const double h = qv::TreeHeight(ClockTree());
        const Proposal r = ProposeOnce(qv::Move_SPRClock, SprTuning, &seed);
        ASSERT_EQ(r.status, qv::NO_ERROR);
        if (r.aborted) {
            qv::state[0] ^= 1;
            continue;
        }
        const double hNew = qv::TreeHeight(ClockTree());
        EXPECT_NEAR(r.lnPrior, 2.0 * (h - hNew), 1e-12);
        if (hNew < h) {
            down++;
            EXPECT_NEAR(r.lnProposal, std::log(1.0 - std::exp(-10.0 * h)), 1e-12);
        } else {
            up++;
            EXPECT_NEAR(r.lnProposal, -std::log(1.0 - std::exp(-10.0 * hNew)), 1e-12);
        }
    }
    EXPECT_GT(down, 50);
    EXPECT_GT(up, 50);
}

// The diagnostic dump: the tree before the move, then one line per working
// quantity, node quantities only when set, the node marks after pathEndB.
TEST_F(ClockTopologyMoves, ClockSprDumpListsTheWorkingQuantities) {
    Build(3, "((1,2),3)", qv::BRLENS_CLOCK_UNIFORM);
    Tree* t = ClockTree();
    qv::SprClockState q;
    q.nodeToMove = t->allDownPass[0];
    q.nodeToDetach = q.nodeToMove->anc;
    q.nTipsOnSideA = 1;
    q.nTipsOnSideB = 2;
    q.pathLengthA = 0.5;
    q.sideBUnbounded = true;
    q.pathEndB = t->root;
    q.distanceDrawn = true;
    q.towardsA = true;
    q.distance = 0.25;
    for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->marked = i % 2;
    qvtest::StdoutCapture capture;
    qv::ShowSprClockState(t->root, t, q);
    const std::string out = capture.Text();
    EXPECT_EQ(out.rfind("Before:\n", 0), 0u) << out;
    EXPECT_NE(out.find("nodeToDetach      = " + std::to_string(q.nodeToDetach->index) + "\n"), std::string::npos);
    for (const char* line : {"nodeToMove        = 0\n", "nTipsOnSideA      = 1\n", "nTipsOnSideB      = 2\n",
                             "pathLengthA       = 0.500000\n", "pathLengthB       = infinity\n",
                             "pathEndB          = 5\n", "   0 -- 0\n", "   5 -- 1\n", "dist up           = 0.250000\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_EQ(out.find("oldAttachmentNode"), std::string::npos);
    EXPECT_EQ(out.find("pathEndA "), std::string::npos);
    EXPECT_LT(out.find("pathEndB"), out.find("   0 -- 0"));
}

}  // namespace
}  // namespace movetest

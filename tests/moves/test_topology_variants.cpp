// The developer-level topology proposals, one proposal at a time: well-formed
// trees, update flags, locks, the lengths that may change, the stop and count
// terms of their ratios, and the smallest trees, on which every call ends.
#include "topology_variants_fixture.h"

namespace movetest {
namespace {

// Every proposal, accepted or not: a well-formed tree, flags on whatever
// changed, the tree length changed only by the multipliers (under the
// exponential prior the log prior ratio is 10 x (old - new tree length)), and
// every lock on its clade. Trees of four taxa have no target for the random
// SPR variants and no walk far to go: every call ends.
TEST_F(TopologyVariants, ProposalsKeepTreesWellFormedFlaggedAndLocked) {
    const struct {
        const char* what;
        int taxa;
        const char* newick;
        std::vector<std::vector<int>> clades;
    } trees[] = {
        {"4 taxa", 4, kFourTaxa, {}},
        {"4 taxa, a clade", 4, kFourTaxa, {{1, 2}}},
        {"7 taxa", 7, kSevenTaxa, {}},
        {"8 taxa, three clades", 8, "(((((2,3),4),5),(6,7)),8,1)", {{1, 2}, {1, 2, 3, 4}, {5, 6}}},
    };
    for (const auto& tr : trees) {
        for (const Variant& v : kVariants) {
            SCOPED_TRACE(std::string(v.name) + ", " + tr.what);
            Rebuild(tr.taxa, tr.newick,
                    tr.clades.empty() ? qv::TOPOLOGY_NONCLOCK_UNIFORM : qv::TOPOLOGY_NONCLOCK_CONSTRAINED);
            for (std::size_t k = 0; k < tr.clades.size(); k++) Lock(0, tr.clades[k], static_cast<int>(k));
            QvlFlt tuning[2] = {0.8, 2.0 * std::log(1.6)};
            int seed = 271;
            int changed = 0;
            for (int i = 0; i < 3000; i++) {
                const std::set<std::vector<int>> old = Topology(TreeOf());
                const Proposal r = ProposeOnce(v.fxn, tuning, &seed);
                if (r.aborted) {
                    qv::state[0] ^= 1;
                    continue;
                }
                Tree* after = TreeOf();
                qvtest::ExpectConsistentTree(after);
                ExpectFlagsCover(Before(), after);
                ExpectLocks(after, tr.clades);
                EXPECT_NEAR(r.lnPrior, 10.0 * (TreeLengthOf(Before()) - TreeLengthOf(after)), 1e-9);
                if (Topology(after) != old) changed++;
                // Accept every other proposal so that the chain moves on.
                if (i % 2 == 1) qv::state[0] ^= 1;
                if (HasFailure()) return;
            }
            if (tr.taxa > 4) {
                EXPECT_GT(changed, 100);
            }
        }
    }
}

// With a walk that stops at once (extension probability near 0) or a failed
// move-probability draw (move probability near 0) the topology stays, the
// down passes are those of the old tree, exactly `changed` lengths differ
// (eSS: p's branch and at most one neighbour) and the log proposal ratio is
// the sum of the multiplier terms ln(new / old): the start and end terms in
// ln(1 - pExt) cancel and no count term arises.
TEST_F(TopologyVariants, WithoutStepsOnlyTheMultipliedLengthsChange) {
    const struct {
        const char* name;
        qv::MoveFxn fxn;
        int changed;   // -1: at most two
        int permuted;  // the shuffled lengths of eTBR4
    } cases[] = {
        {"eTBR1", qv::Move_ExtTBR1, 3, 0}, {"eTBR2", qv::Move_ExtTBR2, 3, 0}, {"eTBR3", qv::Move_ExtTBR3, 3, 0},
        {"eTBR4", qv::Move_ExtTBR4, 3, 5}, {"eSPR1", qv::Move_ExtSPR1, 3, 0}, {"eSPR2", qv::Move_ExtSPR2, 2, 0},
        {"eSS", qv::Move_ExtSS, -1, 0},    {"rSPR1", qv::Move_RanSPR1, 3, 0}, {"rSPR2", qv::Move_RanSPR2, 3, 0},
        {"rSPR3", qv::Move_RanSPR3, 3, 0}, {"rSPR4", qv::Move_RanSPR4, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild(7, kSevenTaxa);
        // Distinct lengths, so that a moved value shows.
        for (int s = 0; s < 2; s++) {
            Tree* t = qv::GetTreeFromIndex(0, 0, s);
            for (int k = 0; k < t->nNodes; k++) t->nodes[k].length = 0.05 + 0.01 * k;
        }
        QvlFlt tuning[2] = {1.0e-5, 2.0 * std::log(1.6)};
        int seed = 1234;
        for (int i = 0; i < 300; i++) {
            const Proposal r = ProposeOnce(c.fxn, tuning, &seed);
            ASSERT_FALSE(r.aborted);
            Tree* after = TreeOf();
            Tree* before = Before();
            EXPECT_EQ(Topology(after), Topology(before));
            for (int k = 0; k < after->nNodes; k++)
                EXPECT_EQ(after->allDownPass[k]->memoryIndex, before->allDownPass[k]->memoryIndex);
            std::vector<double> oldLengths, newLengths;
            int changed = 0;
            double lnRatio = 0.0;
            for (int k = 0; k < after->nNodes; k++) {
                const double x = before->nodes[k].length, y = after->nodes[k].length;
                if (after->nodes[k].anc == nullptr) continue;
                oldLengths.push_back(x);
                newLengths.push_back(y);
                if (x != y) {
                    changed++;
                    lnRatio += std::log(y / x);
                }
            }
            if (c.permuted > 0) {
                // Five lengths shuffled, three of them multiplied: the other
                // values are all still there.
                std::sort(oldLengths.begin(), oldLengths.end());
                std::sort(newLengths.begin(), newLengths.end());
                std::vector<double> kept;
                std::set_intersection(oldLengths.begin(), oldLengths.end(), newLengths.begin(), newLengths.end(),
                                      std::back_inserter(kept));
                EXPECT_EQ(static_cast<int>(kept.size()), static_cast<int>(oldLengths.size()) - 3);
                EXPECT_LE(changed, c.permuted);
            } else if (c.changed < 0) {
                EXPECT_GE(changed, 1);
                EXPECT_LE(changed, 2);
                EXPECT_NEAR(r.lnProposal, lnRatio, 1e-12);
            } else {
                EXPECT_EQ(changed, c.changed);
                EXPECT_NEAR(r.lnProposal, lnRatio, 1e-12);
            }
            qv::state[0] ^= i % 2;  // accept every other proposal
            if (HasFailure()) return;
        }
    }
}

// On this constrained tree no walk of the subtree swapper can take a step:
// the tip of taxon 2 has its ancestor and its sibling locked (both
// directions blocked), and every other node can only walk onto a tip, onto
// the root tip or into a locked clade. So every proposal keeps the topology
// and rescales p's branch and at most one neighbouring branch.
TEST_F(TopologyVariants, SubtreeSwapperWithEveryWalkBlockedOnlyRescales) {
    Rebuild(5, "(((3,4),2),5,1)", qv::TOPOLOGY_NONCLOCK_CONSTRAINED);
    Lock(0, {2, 3}, 0);
    Lock(0, {1, 2, 3}, 1);
    QvlFlt tuning[2] = {0.99999, 2.0 * std::log(1.6)};
    int seed = 88;
    std::set<int> rescaledAlone;
    for (int i = 0; i < 2000; i++) {
        const Proposal r = ProposeOnce(qv::Move_ExtSS, tuning, &seed);
        ASSERT_FALSE(r.aborted);
        Tree* after = TreeOf();
        Tree* before = Before();
        EXPECT_EQ(Topology(after), Topology(before));
        ExpectLocks(after, {{2, 3}, {1, 2, 3}});
        std::vector<int> changed;
        double lnRatio = 0.0;
        for (int k = 0; k < after->nNodes; k++) {
            if (before->nodes[k].length == after->nodes[k].length) continue;
            changed.push_back(after->nodes[k].index);
            lnRatio += std::log(after->nodes[k].length / before->nodes[k].length);
        }
        ASSERT_GE(changed.size(), 1u);
        ASSERT_LE(changed.size(), 2u);
        EXPECT_NEAR(r.lnProposal, lnRatio, 1e-12);
        if (changed.size() == 1) rescaledAlone.insert(changed[0]);
        qv::state[0] ^= i % 2;
    }
    // Alone, without a second branch: only a p whose chosen neighbour is
    // absent (a tip's child) or the root tip; the blocked tip of taxon 2
    // (node 1) is among them.
    EXPECT_EQ(rescaledAlone.count(1), 1u);
}

// rSPR1 never takes a target next to the cut branch, so with the move
// probability near 1 every proposal changes the topology. rSPR2 to rSPR4
// change it too whenever their side has a candidate, which it always has here.
TEST_F(TopologyVariants, RandomSprWithATargetAlwaysChangesTheTopology) {
    for (qv::MoveFxn fxn : {qv::Move_RanSPR1, qv::Move_RanSPR2, qv::Move_RanSPR3, qv::Move_RanSPR4}) {
        Rebuild(8, "(((((2,3),4),5),(6,7)),8,1)");
        QvlFlt tuning[2] = {0.99999, 2.0 * std::log(1.6)};
        int seed = 77;
        int kept = 0;
        for (int i = 0; i < 2000; i++) {
            const std::set<std::vector<int>> old = Topology(TreeOf());
            ProposeOnce(fxn, tuning, &seed);
            if (Topology(TreeOf()) == old) kept++;
        }
        EXPECT_LE(kept, 2);
    }
}

// rSPR3 and rSPR4 reach the branch above the root tip too: q then becomes
// the root tip's neighbour.
TEST_F(TopologyVariants, RandomSprReachesTheBranchAboveTheRootTip) {
    for (qv::MoveFxn fxn : {qv::Move_RanSPR3, qv::Move_RanSPR4}) {
        Rebuild(7, kSevenTaxa);
        QvlFlt tuning[2] = {0.99999, 2.0 * std::log(1.6)};
        int seed = 5;
        int reached = 0;
        for (int i = 0; i < 2000; i++) {
            const int before = TreeOf()->root->left->memoryIndex;
            ProposeOnce(fxn, tuning, &seed);
            if (TreeOf()->root->left->memoryIndex != before) reached++;
        }
        EXPECT_GT(reached, 20);
    }
}

// Hand-worked stop terms. With lambda at its floor the multipliers add less
// than 1e-8, so the log proposal ratio is k ln(1 - pExt) for a whole k: 0 on
// four taxa and on the balanced tree of five (no start or end branch is ever
// open there: a and b are tips, and a root-side branch ends at the root tip or
// at a tip), within -2..2 for the two walks of the extending TBR variants,
// -1..1 for one walk, and 0 for the moves without such terms.
TEST_F(TopologyVariants, StopTermsAreWholeMultiplesOfTheStopLogarithm) {
    const struct {
        const char* name;
        qv::MoveFxn fxn;
        int taxa;
        const char* newick;
        int maxK;
    } cases[] = {
        {"eTBR1, 4 taxa", qv::Move_ExtTBR1, 4, kFourTaxa, 0},  {"eTBR4, 5 taxa", qv::Move_ExtTBR4, 5, kFiveTaxa, 0},
        {"eSPR1, 5 taxa", qv::Move_ExtSPR1, 5, kFiveTaxa, 0},  {"eTBR2, 7 taxa", qv::Move_ExtTBR2, 7, kSevenTaxa, 2},
        {"eTBR3, 7 taxa", qv::Move_ExtTBR3, 7, kSevenTaxa, 2}, {"eSPR1, 7 taxa", qv::Move_ExtSPR1, 7, kSevenTaxa, 1},
        {"eSPR2, 7 taxa", qv::Move_ExtSPR2, 7, kSevenTaxa, 1}, {"eSS, 7 taxa", qv::Move_ExtSS, 7, kSevenTaxa, 0},
        {"rSPR1, 7 taxa", qv::Move_RanSPR1, 7, kSevenTaxa, 0}, {"rSPR2, 7 taxa", qv::Move_RanSPR2, 7, kSevenTaxa, 0},
    };
    const double lnStop = std::log(0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild(c.taxa, c.newick);
        QvlFlt tuning[2] = {0.5, 1.0e-8};
        int seed = 31;
        std::set<int> seen;
        for (int i = 0; i < 1000; i++) {
            const Proposal r = ProposeOnce(c.fxn, tuning, &seed);
            const double k = r.lnProposal / lnStop;
            const int whole = static_cast<int>(std::lround(k));
            EXPECT_NEAR(k, whole, 1e-7) << r.lnProposal;
            EXPECT_LE(std::abs(whole), c.maxK);
            seen.insert(whole);
            if (HasFailure()) return;
        }
        // Where terms can arise, both signs do.
        if (c.maxK > 0) {
            EXPECT_GT(seen.count(1) + seen.count(-1), 0u);
        }
    }
}

// The count term of rSPR3, against the candidate branches counted here from
// scratch: branches 2 to 5 branches away from the cut branch (its
// neighbours 1 away), each branch once. With lambda at its floor the
// multipliers add almost nothing, so the log proposal ratio is
// ln(old count / new count) for the cut branch of the move.
class DistanceCounts : public TopologyVariants {
protected:
    // Branch of node n: (n, n->anc). Distance in nodes between two nodes.
    static int NodeDistance(const TreeNode* u, const TreeNode* v) {
        std::map<const TreeNode*, int> depthU;
        int k = 0;
        for (const TreeNode* n = u; n != nullptr; n = n->anc) depthU[n] = k++;
        k = 0;
        for (const TreeNode* n = v; n != nullptr; n = n->anc, k++)
            if (depthU.count(n) != 0) return depthU[n] + k;
        return -1;
    }
    // Branches 2..5 away from the branch above p.
    static int CountCandidates(Tree* t, const TreeNode* p) {
        int count = 0;
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* n = t->allDownPass[i];
            if (n->anc == nullptr || n == p) continue;
            int best = 1000;
            for (const TreeNode* u : {n, static_cast<const TreeNode*>(n->anc)})
                for (const TreeNode* v : {p, static_cast<const TreeNode*>(p->anc)})
                    best = std::min(best, NodeDistance(u, v) + 1);
            if (best >= 2 && best <= 5) count++;
        }
        return count;
    }
};

TEST_F(DistanceCounts, RandomSpr3CountTermMatchesCandidatesCountedFromScratch) {
    const char* trees[] = {"((((((2,3),4),5),6),7),(8,9),1)", "(((2,3),(4,5)),((6,7),(8,9)),1)"};
    for (const char* newick : trees) {
        SCOPED_TRACE(newick);
        Rebuild(9, newick);
        QvlFlt tuning[2] = {0.99999, 1.0e-8};
        int seed = 4711;
        int checked = 0;
        for (int i = 0; i < 400; i++) {
            const Proposal r = ProposeOnce(qv::Move_RanSPR3, tuning, &seed);
            Tree* before = Before();
            Tree* after = TreeOf();
            if (Topology(before) == Topology(after)) continue;
            // The cut branch: an interior p whose clade stays and whose count
            // ratio explains the term.
            bool explained = false;
            for (int k = 0; k < before->nIntNodes && !explained; k++) {
                const TreeNode* p = before->intDownPass[k];
                if (p->anc->anc == nullptr) continue;
                const TreeNode* pAfter = &after->nodes[p->memoryIndex];
                if (Clade(p) != Clade(pAfter) || pAfter->anc->anc == nullptr) continue;
                const double term = std::log(static_cast<double>(CountCandidates(before, p)) /
                                             static_cast<double>(CountCandidates(after, pAfter)));
                explained = std::fabs(r.lnProposal - term) < 1e-6;
            }
            EXPECT_TRUE(explained) << "proposal " << i << ": ln proposal ratio " << r.lnProposal;
            checked++;
            if (HasFailure()) return;
        }
        EXPECT_GT(checked, 300);
    }
}

}  // namespace
}  // namespace movetest

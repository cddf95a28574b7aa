// The developer-level topology proposals of unrooted trees (extending TBR
// variants, extending SPR variants, the extending subtree swapper and the
// random SPR variants), each driven alone on a chain without data: it must
// sample the prior (uniform topologies, exponential branch lengths), keep
// locked clades, end on the smallest trees, and flag whatever it changed.
#include "topology_fixture.h"

#include "moves/topology_variants.h"

namespace movetest {
namespace {

const char* const kFourTaxa = "((2,3),4,1)";
const char* const kFiveTaxa = "((2,3),(4,5),1)";
const char* const kSevenTaxa = "((((2,3),4),5),(6,7),1)";

struct Variant {
    const char* name;
    qv::MoveFxn fxn;
};

const Variant kVariants[] = {
    {"eTBR1", qv::Move_ExtTBR1}, {"eTBR2", qv::Move_ExtTBR2}, {"eTBR3", qv::Move_ExtTBR3},
    {"eTBR4", qv::Move_ExtTBR4}, {"eSPR1", qv::Move_ExtSPR1}, {"eSPR2", qv::Move_ExtSPR2},
    {"eSS", qv::Move_ExtSS},     {"rSPR1", qv::Move_RanSPR1}, {"rSPR2", qv::Move_RanSPR2},
    {"rSPR3", qv::Move_RanSPR3}, {"rSPR4", qv::Move_RanSPR4},
};

class TopologyVariants : public TopologyRun {
protected:
    struct Proposal {
        QvlFlt lnPrior = 0.0;
        QvlFlt lnProposal = 0.0;
        bool aborted = false;
    };
    // Proposes once by hand (copy, flip, propose) and returns the ratios.
    Proposal ProposeOnce(qv::MoveFxn fxn, QvlFlt* tuning, int* seed) {
        CopyRows(0);
        qv::CopyTrees(0);
        qv::state[0] ^= 1;
        Proposal r;
        qv::abortMove = 0;
        EXPECT_EQ(fxn(topology_, 0, seed, &r.lnPrior, &r.lnProposal, tuning), qv::NO_ERROR);
        r.aborted = qv::abortMove == 1;
        return r;
    }
    Tree* Before() { return qv::GetTreeFromIndex(0, 0, 1 - qv::state[0]); }

    void Rebuild(int taxa, const char* newick, int topologyId = qv::TOPOLOGY_NONCLOCK_UNIFORM) {
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(taxa, newick, 1, topologyId);
    }

    static void ExpectUniform(const std::map<std::set<std::vector<int>>, double>& counts, int expected,
                              const std::string& what) {
        EXPECT_EQ(static_cast<int>(counts.size()), expected) << what;
        std::vector<double> c;
        for (const auto& [topology, n] : counts) c.push_back(n);
        const double stat = ChiSquare(c, std::vector<double>(c.size(), 1.0 / static_cast<double>(c.size())));
        EXPECT_LT(stat, Critical(expected - 1)) << what << ": chi-square " << stat;
    }

    static double TreeLengthOf(Tree* t) {
        double sum = 0.0;
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr) sum += t->allDownPass[i]->length;
        return sum;
    }
};

// Each move alone, without data: the 15 topologies of 5 taxa 1/15 each, each
// branch Exp(10), and the tree length (7 branches) with mean 0.7 within four
// Monte Carlo standard errors of nearly independent samples.
TEST_F(TopologyVariants, EachMoveAloneSamplesThePriorOfFiveTaxa) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        Rebuild(5, kFiveTaxa);
        std::vector<MoveUse> uses = {{v.fxn, topology_, {0.8, 2.0 * std::log(1.6)}, 1.0}};
        std::map<std::set<std::vector<int>>, double> topologies;
        std::vector<double> lengths;
        double sum = 0.0, sumSq = 0.0;
        const int samples = 4000;
        Sample(uses, samples, 150, 4242, [&] {
            Tree* t = TreeOf();
            topologies[Topology(t)] += 1.0;
            AppendLengths(t, lengths);
            const double len = TreeLengthOf(t);
            sum += len;
            sumSq += len * len;
        });
        ExpectUniform(topologies, 15, v.name);
        ExpectFits(lengths, ExponentialCdf(10.0), std::string(v.name) + " branch lengths");
        // Gamma(7, 10): mean 0.7, standard deviation sqrt(7) / 10.
        const double se = std::sqrt(7.0) / 10.0 / std::sqrt(static_cast<double>(samples));
        EXPECT_NEAR(sum / samples, 0.7, 4.0 * se) << v.name << " tree length";
    }
}

// Six taxa: 105 topologies 1/105 each. Candidates far from the cut branch
// exist here, and a move whose reverse cannot be proposed shows.
TEST_F(TopologyVariants, EachMoveAloneSamplesTheTopologiesOfSixTaxa) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        Rebuild(6, "(((2,3),4),(5,6),1)");
        std::vector<MoveUse> uses = {{v.fxn, topology_, {0.8, 2.0 * std::log(1.6)}, 1.0}};
        std::map<std::set<std::vector<int>>, double> topologies;
        Sample(uses, 6000, 40, 99, [&] { topologies[Topology(TreeOf())] += 1.0; });
        ExpectUniform(topologies, 105, v.name);
    }
}

// With the clade of taxa 1 and 2 constrained: the 3 topologies that hold it,
// 1/3 each, and the lock on the clade after every sample.
TEST_F(TopologyVariants, EachMoveAloneSamplesTheConstrainedPrior) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        Rebuild(5, kFiveTaxa, qv::TOPOLOGY_NONCLOCK_CONSTRAINED);
        Lock(0, {1, 2}, 0);
        std::vector<MoveUse> uses = {{v.fxn, topology_, {0.8, 2.0 * std::log(1.6)}, 1.0}};
        std::map<std::set<std::vector<int>>, double> topologies;
        std::vector<double> lengths;
        Sample(uses, 3000, 200, 515, [&] {
            Tree* t = TreeOf();
            topologies[Topology(t)] += 1.0;
            AppendLengths(t, lengths);
            ExpectLocks(t, {{1, 2}});
        });
        if (HasFailure()) return;
        ExpectUniform(topologies, 3, v.name);
        ExpectFits(lengths, ExponentialCdf(10.0), std::string(v.name) + " branch lengths");
    }
}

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
            if (tr.taxa > 4) { EXPECT_GT(changed, 100); }
        }
    }
}

}  // namespace
}  // namespace movetest

// The developer-level topology proposals, each driven alone on a chain
// without data: it must sample the prior (uniform topologies, exponential
// branch lengths), with and without constrained clades.
#include "topology_variants_fixture.h"

namespace movetest {
namespace {

// Each move alone, without data: the 15 topologies of 5 taxa 1/15 each, each
// branch Exp(10), and the tree length (7 branches) Gamma(7, 10), its mean 0.7
// within four Monte Carlo standard errors of nearly independent samples.
TEST_F(TopologyVariants, EachMoveAloneSamplesThePriorOfFiveTaxa) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        Rebuild(5, kFiveTaxa);
        std::vector<MoveUse> uses = {{v.fxn, topology_, {0.8, 2.0 * std::log(1.6)}, 1.0}};
        std::map<std::set<std::vector<int>>, double> topologies;
        std::vector<double> lengths, treeLengths;
        double sum = 0.0;
        const int samples = 4000;
        Sample(uses, samples, 150, 4242, [&] {
            Tree* t = TreeOf();
            topologies[Topology(t)] += 1.0;
            AppendLengths(t, lengths);
            const double len = TreeLengthOf(t);
            sum += len;
            treeLengths.push_back(len);
        });
        ExpectUniform(topologies, 15, v.name);
        ExpectFits(lengths, ExponentialCdf(10.0), std::string(v.name) + " branch lengths");
        // Gamma(7, 10): mean 0.7, standard deviation sqrt(7) / 10.
        const double se = std::sqrt(7.0) / 10.0 / std::sqrt(static_cast<double>(samples));
        EXPECT_NEAR(sum / samples, 0.7, 4.0 * se) << v.name << " tree length";
        // The tree length fits Gamma(7, 10) only if the lengths are independent.
        const double lnGamma7 = qv::LnGamma(7.0);
        ExpectFits(
            treeLengths, [lnGamma7](double x) { return qv::IncompleteGamma(10.0 * x, 7.0, lnGamma7); },
            std::string(v.name) + " tree length");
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

// With constraints: the topologies that hold the constrained clades, each
// equally likely, and every lock on its clade after every sample. On six
// taxa the random SPR variants meet targets they can reach only through a
// locked node, and abort; with two clades the locks open fewer directions to
// the subtree swapper at some nodes than at others.
TEST_F(TopologyVariants, EachMoveAloneSamplesTheConstrainedPrior) {
    const struct {
        const char* what;
        int taxa;
        const char* newick;
        std::vector<std::vector<int>> clades;
        int topologies;
        bool lengths;
    } cases[] = {
        {"clade of taxa 1 and 2", 5, kFiveTaxa, {{1, 2}}, 3, true},
        {"clade of three, six taxa", 6, "(((2,3),4),(5,6),1)", {{1, 2, 3}}, 9, false},
        {"two clades, six taxa", 6, "(((2,3),4),(5,6),1)", {{1, 2}, {4, 5}}, 3, false},
    };
    for (const auto& c : cases) {
        for (const Variant& v : kVariants) {
            SCOPED_TRACE(std::string(v.name) + ", " + c.what);
            Rebuild(c.taxa, c.newick, qv::TOPOLOGY_NONCLOCK_CONSTRAINED);
            for (std::size_t k = 0; k < c.clades.size(); k++) Lock(0, c.clades[k], static_cast<int>(k));
            std::vector<MoveUse> uses = {{v.fxn, topology_, {0.8, 2.0 * std::log(1.6)}, 1.0}};
            std::map<std::set<std::vector<int>>, double> topologies;
            std::vector<double> lengths;
            Sample(uses, 3000, c.lengths ? 200 : 50, 515, [&] {
                Tree* t = TreeOf();
                topologies[Topology(t)] += 1.0;
                if (c.lengths) AppendLengths(t, lengths);
                ExpectLocks(t, c.clades);
            });
            if (HasFailure()) return;
            ExpectUniform(topologies, c.topologies, v.name);
            if (c.lengths) ExpectFits(lengths, ExponentialCdf(10.0), std::string(v.name) + " branch lengths");
        }
    }
}

}  // namespace
}  // namespace movetest

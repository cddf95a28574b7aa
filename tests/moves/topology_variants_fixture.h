// The developer-level topology proposals of unrooted trees (extending TBR
// variants, extending SPR variants, the extending subtree swapper and the
// random SPR variants) under test: the moves, a few trees, and a run that
// proposes by hand.
#pragma once

#include "moves/proposals.h"

#include "topology_fixture.h"

namespace movetest {

inline const char* const kFourTaxa = "((2,3),4,1)";
inline const char* const kFiveTaxa = "((2,3),(4,5),1)";
inline const char* const kSevenTaxa = "((((2,3),4),5),(6,7),1)";

struct Variant {
    const char* name;
    qv::MoveFxn fxn;
};

inline const Variant kVariants[] = {
    {"eTBR1", qv::Move_ExtTBR1}, {"eTBR2", qv::Move_ExtTBR2}, {"eTBR3", qv::Move_ExtTBR3}, {"eTBR4", qv::Move_ExtTBR4},
    {"eSPR1", qv::Move_ExtSPR1}, {"eSPR2", qv::Move_ExtSPR2}, {"eSS", qv::Move_ExtSS},     {"rSPR1", qv::Move_RanSPR1},
    {"rSPR2", qv::Move_RanSPR2}, {"rSPR3", qv::Move_RanSPR3}, {"rSPR4", qv::Move_RanSPR4},
};

class TopologyVariants : public TopologyRun {
protected:
    // Proposes once by hand on the topology.
    using MoveRun::ProposeOnce;
    Proposal ProposeOnce(qv::MoveFxn fxn, QvlFlt* tuning, int* seed) {
        return MoveRun::ProposeOnce(fxn, topology_, tuning, seed);
    }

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

}  // namespace movetest

// Building a run up to and including its trees from a small data block, as
// mcmc does, with the printed text captured.
#pragma once

#include "include/param_ids.h"
#include "tree/run_trees.h"

#include "support/capture.h"
#include "support/run_fixture.h"
#include "tree_test_support.h"

#include <set>
#include <string>
#include <vector>

namespace runtest {

// Six taxa of DNA, enough for several topologies and constraints.
inline std::string SixTaxa(const std::string& format = "datatype=dna") {
    return DataBlock(format, {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT", "GCAGCATTTT", "GGAGCATTAT"});
}

inline void SetText(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }

class RunTreesBuild : public RunTest {
protected:
    void Chains(int runs, int chains) {
        qv::chainParams.nRuns = runs;
        qv::chainParams.nChains = chains;
    }

    // The parameters and their values, then FillTreeParams, both from seed;
    // what FillTreeParams printed is also kept in treesOut_.
    Captured BuildTrees(int* seed) {
        Captured c = Build(Step::Values, seed);
        if (c.status == qv::ERROR) return c;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        c.status = qv::FillTreeParams(seed);
        treesOut_ = capture.Text();
        c.out += treesOut_;
        qv::echoQV = 0;
        return c;
    }

    Captured BuildTrees(int seed = 11) {
        int s = seed;
        return BuildTrees(&s);
    }

    std::string treesOut_;

    static qv::Param* Topology(int index = 0) { return FindParam(qv::PARAM_TOPOLOGY, index); }
    static qv::Param* Brlens(int index = 0) { return FindParam(qv::PARAM_BRLENS, index); }
};

}  // namespace runtest

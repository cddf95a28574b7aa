// The parsimony state sets of a hand-built unrooted run for the proposals
// that use Fitch parsimony: one division of compressed patterns with their
// weights, the chains' interior sets (two copies per node, as the run keeps
// them) and the spare sets of the SPR move. The blocks belong to the
// fixture; only the SPR sets come from the program's own allocation (the
// test reset releases them and clears the pointers).
#pragma once

#include "run/compress.h"
#include "likelihood/pars_like.h"
#include "likelihood/storage/like_storage.h"
#include "moves/pars_tools.h"

#include "topology_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movetest {

class ParsRun : public TopologyRun {
protected:
    // rows[t][j]: the state set of taxon t (from 0) at pattern j; weights[j]
    // its weight. numChars: the characters of the division before
    // compression.
    void SetParsData(const std::vector<std::vector<qv::SafeLong>>& rows, const std::vector<float>& weights,
                     int numChars) {
        const int n = static_cast<int>(rows.size());
        const int J = static_cast<int>(weights.size());
        ASSERT_EQ(n, qv::numLocalTaxa);
        matrix_.clear();
        for (const auto& r : rows) matrix_.insert(matrix_.end(), r.begin(), r.end());
        weights_ = weights;
        sets_.assign(static_cast<std::size_t>(n - 1) * 2 * J * qv::numLocalChains, 0);
        ptrSpace_.assign(static_cast<std::size_t>(2 * n - 1) * qv::numLocalChains, nullptr);
        ptrs_.assign(static_cast<std::size_t>(qv::numLocalChains), nullptr);
        for (int c = 0; c < qv::numLocalChains; c++) {
            ptrs_[static_cast<std::size_t>(c)] = ptrSpace_.data() + static_cast<std::size_t>(c) * (2 * n - 1);
            for (int t = 0; t < n; t++)
                ptrs_[static_cast<std::size_t>(c)][t] = matrix_.data() + static_cast<std::size_t>(t) * J;
            for (int i = n; i < 2 * n - 1; i++)
                ptrs_[static_cast<std::size_t>(c)][i] =
                    sets_.data() + (static_cast<std::size_t>(c) * (n - 1) + static_cast<std::size_t>(i - n)) * 2 * J;
        }
        qv::parsMatrix = matrix_.data();
        qv::parsMatrixRowSize = J;
        qv::parsPtr = ptrs_.data();
        qv::numSitesOfPat = weights_.data();
        qv::numCompressedChars = J;
        qv::ModelSettings& m = qv::modelSettings[0];
        m.numChars = J;
        m.numUncompressedChars = numChars;
        m.parsMatrixStart = 0;
        m.parsMatrixStop = J;
        m.nParsIntsPerSite = 1;
        m.compCharStart = 0;
        m.touched = 1;
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                Tree* t = qv::GetTreeFromIndex(0, c, s);
                t->nRelParts = topology_->nRelParts;
                t->relParts = topology_->relParts;
            }
        ASSERT_EQ(qv::InitSprParsSets(), qv::NO_ERROR);
    }

    // A plainly written Fitch length of the chain's current tree.
    static double FitchLength(const Tree* t) {
        const qv::ModelSettings& m = qv::modelSettings[0];
        double len = 0.0;
        for (int j = 0; j < m.numChars; j++) {
            qv::SafeLong top = 0;
            len += Steps(t->root->left, j, &top) * qv::numSitesOfPat[j];
            if ((top & qv::parsMatrix[static_cast<std::size_t>(t->root->index) * m.numChars + j]) == 0)
                len += qv::numSitesOfPat[j];
        }
        return len;
    }

private:
    static int Steps(const TreeNode* p, int j, qv::SafeLong* set) {
        if (p->left == nullptr) {
            *set = qv::parsMatrix[static_cast<std::size_t>(p->index) * qv::modelSettings[0].numChars + j];
            return 0;
        }
        qv::SafeLong l = 0, r = 0;
        int steps = Steps(p->left, j, &l) + Steps(p->right, j, &r);
        *set = l & r;
        if (*set == 0) {
            *set = l | r;
            steps++;
        }
        return steps;
    }

    std::vector<qv::SafeLong> matrix_, sets_;
    std::vector<qv::SafeLong*> ptrSpace_;
    std::vector<qv::SafeLong**> ptrs_;
    std::vector<float> weights_;
};

}  // namespace movetest

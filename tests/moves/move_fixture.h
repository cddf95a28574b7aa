// A small hand-built run for the proposal tests: parameters with their value
// rows, the trees of the chains, and the part of the chain loop that wraps a
// proposal (copy to the spare slot, flip, propose, accept or flip back) with
// no data, so that a chain samples from the prior. Every test ends with the
// program reset.
#pragma once

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "include/param.h"
#include "include/param_ids.h"
#include "include/tree.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"
#include "moves/move_list.h"
#include "moves/move_types.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include "support/program_reset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace movetest {

using qv::Param;
using qv::QvlFlt;
using qv::Tree;
using qv::TreeNode;

// One move of a mixed set driven by the sampler.
struct MoveUse {
    qv::MoveFxn fxn;
    Param* param;
    std::vector<QvlFlt> tuning;
    QvlFlt weight = 1.0;
};

class MoveRun : public ::testing::Test {
protected:
    // Four DNA divisions, one of them in use; the parameters are added by
    // the test.
    void SetUp() override {
        for (int d = 0; d < 4; d++) {
            qv::modelParams[d].dataType = qv::DNA;
            qv::modelParams[d].nStates = 4;
            qv::modelSettings[d].dataType = qv::DNA;
            qv::modelSettings[d].nCijkParts = 1;
        }
        qv::numCurrentDivisions = 1;
        params_.reserve(32);
        qv::echoQV = 0;
    }

    void TearDown() override { qvtest::ResetProgram(); }

    // A parameter of a kind and id over the given divisions (from 0); its
    // number in the list is its position.
    Param* AddParam(int kind, int id, int nValues, int nSubValues, std::vector<int> divisions = {0}) {
        divisions_.push_back(divisions);
        params_.push_back(Param{});
        Param& p = params_.back();
        p.index = static_cast<int>(params_.size()) - 1;
        p.paramType = kind;
        p.paramId = id;
        p.nValues = nValues;
        p.nSubValues = nSubValues;
        p.nRelParts = static_cast<int>(divisions.size());
        p.relProbMult = 1.0;
        for (std::size_t i = 0; i < params_.size(); i++) params_[i].relParts = divisions_[i].data();
        for (int d : divisions) qv::numCurrentDivisions = std::max(qv::numCurrentDivisions, d + 1);
        qv::params = params_.data();
        qv::numParams = static_cast<int>(params_.size());
        return &p;
    }

    void ClearParams() {
        params_.clear();
        divisions_.clear();
        qv::numParams = 0;
    }

    // The value rows of `chains` chains (one run): parameters one after the
    // other, values before sub-values, all zero.
    void Layout(int chains = 1) {
        int row = 0;
        for (Param& p : params_) row += p.nValues + p.nSubValues;
        qv::paramValsRowSize = row;
        values_.assign(static_cast<std::size_t>(2 * chains * (row > 0 ? row : 1)), 0.0);
        qv::paramValues = values_.data();
        QvlFlt* next = values_.data();
        for (Param& p : params_) {
            p.values = next;
            p.subValues = next + p.nValues;
            next += p.nValues + p.nSubValues;
        }
        qv::numLocalChains = chains;
        qv::chainParams.nRuns = 1;
        qv::chainParams.nChains = chains;
        for (int c = 0; c < chains; c++) qv::state[c] = 0;
    }

    // Current values of a parameter of chain 0.
    static QvlFlt* Vals(const Param* p, int chain = 0) { return qv::GetParamVals(p, chain, qv::state[chain]); }
    static QvlFlt* SubVals(const Param* p, int chain = 0) { return qv::GetParamSubVals(p, chain, qv::state[chain]); }

    // The trees of the run: nTrees unrooted trees of nTaxa taxa per chain slot.
    void Trees(int nTaxa, int nTrees) {
        qv::numLocalTaxa = nTaxa;
        ASSERT_EQ(qv::AllocateMcmcTrees(nTrees), qv::NO_ERROR);
    }

    // Gives tree treeIndex of every chain and slot the topology of a Newick
    // text (taxa from 1, the root tip last at the top level) and every branch
    // the given length.
    void SetTree(int treeIndex, const std::string& newick, QvlFlt length) {
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                Tree* t = qv::GetTreeFromIndex(treeIndex, c, s);
                ASSERT_EQ(qv::RecreateTree(t, newick.c_str()), qv::NO_ERROR) << newick;
                for (int i = 0; i < t->nNodes; i++) {
                    t->nodes[i].length = length;
                    t->nodes[i].isLocked = 0;
                    t->nodes[i].lockID = -1;
                }
            }
    }

    // Locks the node whose descendant taxa (from 0) are exactly `clade` in
    // tree treeIndex of every chain and slot.
    void Lock(int treeIndex, const std::vector<int>& clade, int lockID) {
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                Tree* t = qv::GetTreeFromIndex(treeIndex, c, s);
                TreeNode* node = NodeOfClade(t, clade);
                ASSERT_NE(node, nullptr);
                node->isLocked = 1;
                node->lockID = lockID;
            }
    }

    static Tree* Current(const Param* p, int chain = 0) {
        return qv::GetTreeFromIndex(p->treeIndex, chain, qv::state[chain]);
    }

    // The sorted taxa above a node.
    static std::vector<int> Clade(const TreeNode* p) {
        std::vector<int> taxa;
        CollectTaxa(p, taxa);
        std::sort(taxa.begin(), taxa.end());
        return taxa;
    }

    static TreeNode* NodeOfClade(Tree* t, const std::vector<int>& clade) {
        for (int i = 0; i < t->nIntNodes; i++)
            if (Clade(t->intDownPass[i]) == clade) return t->intDownPass[i];
        return nullptr;
    }

    // The splits of an unrooted tree hanging from root tip 0: the clade of
    // every interior node (each names one split).
    static std::set<std::vector<int>> Topology(Tree* t) {
        std::set<std::vector<int>> splits;
        for (int i = 0; i < t->nIntNodes; i++)
            if (t->intDownPass[i]->anc->anc != nullptr) splits.insert(Clade(t->intDownPass[i]));
        return splits;
    }

    // One proposal by hand on chain 0 (copy, flip, propose), its ratios and
    // whether it aborted; Before() is the tree of the slot it left.
    struct Proposal {
        QvlFlt lnPrior = 0.0;
        QvlFlt lnProposal = 0.0;
        bool aborted = false;
    };
    static Proposal ProposeOnce(qv::MoveFxn fxn, Param* param, QvlFlt* tuning, int* seed) {
        CopyRows(0);
        qv::CopyTrees(0);
        qv::state[0] ^= 1;
        Proposal r;
        qv::abortMove = 0;
        EXPECT_EQ(fxn(param, 0, seed, &r.lnPrior, &r.lnProposal, tuning), qv::NO_ERROR);
        r.aborted = qv::abortMove == 1;
        return r;
    }
    static Tree* Before(int set = 0) { return qv::GetTreeFromIndex(set, 0, 1 - qv::state[0]); }

    // One step of the chain loop around a proposal, on the prior only:
    // copies the chain's state into the spare slot, flips to it, proposes, and
    // accepts with probability min(1, exp(lnPrior + lnProposal)) (0 below
    // -100 and after an abort), flipping back on rejection.
    static bool Step(qv::MoveFxn fxn, Param* param, QvlFlt* tuning, int* seed, int chain = 0) {
        CopyRows(chain);
        if (qv::mcmcTree != nullptr) qv::CopyTrees(chain);
        qv::state[chain] ^= 1;
        QvlFlt lnPrior = 0.0, lnProposal = 0.0;
        qv::abortMove = 0;
        EXPECT_EQ(fxn(param, chain, seed, &lnPrior, &lnProposal, tuning), qv::NO_ERROR);
        bool accept = false;
        if (qv::abortMove == 0) {
            const QvlFlt r = lnPrior + lnProposal;
            accept = r > 0.0 || (r >= -100.0 && qv::RandomNumber(seed) < std::exp(r));
        }
        if (!accept) qv::state[chain] ^= 1;
        return accept;
    }

    // A step of a move drawn from a mixed set by its weight.
    static bool Step(std::vector<MoveUse>& uses, int* seed) {
        QvlFlt total = 0.0;
        for (const MoveUse& m : uses) total += m.weight;
        QvlFlt u = qv::RandomNumber(seed) * total;
        for (MoveUse& m : uses) {
            if (u < m.weight || &m == &uses.back()) return Step(m.fxn, m.param, m.tuning.data(), seed);
            u -= m.weight;
        }
        return false;
    }

    // Copies chain's parameter rows from its current slot to the spare one.
    static void CopyRows(int chain) {
        const int s = qv::state[chain];
        const QvlFlt* from = qv::paramValues + static_cast<std::size_t>(2 * chain + s) * qv::paramValsRowSize;
        QvlFlt* to = qv::paramValues + static_cast<std::size_t>(2 * chain + 1 - s) * qv::paramValsRowSize;
        std::copy(from, from + qv::paramValsRowSize, to);
    }

    std::vector<Param> params_;

private:
    static void CollectTaxa(const TreeNode* p, std::vector<int>& taxa) {
        if (p->left == nullptr && p->right == nullptr) {
            taxa.push_back(p->index);
            return;
        }
        if (p->left != nullptr) CollectTaxa(p->left, taxa);
        if (p->right != nullptr) CollectTaxa(p->right, taxa);
    }

    std::vector<std::vector<int>> divisions_;
    std::vector<QvlFlt> values_;
};

}  // namespace movetest

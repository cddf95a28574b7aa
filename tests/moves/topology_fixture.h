// An unrooted run of one tree for the topology and branch-length tests: a
// topology parameter with its branch lengths (exponential prior, mean 0.1 by
// default), the sampler on the prior, and the checks every proposal must
// pass: a well-formed tree, update flags on everything that changed, and
// locks on the clades of their constraints.
#pragma once

#include "move_fixture.h"
#include "stat_support.h"
#include "support/tree_test_support.h"

#include <functional>
#include <sstream>

namespace movetest {

class TopologyRun : public MoveRun {
protected:
    // A run of nTaxa taxa with the topology of `newick`; nBrlensSets > 1 gives
    // the topology several trees of branch lengths (the heterogeneous form).
    void Build(int nTaxa, const std::string& newick, int nBrlensSets = 1,
               int topologyId = qv::TOPOLOGY_NONCLOCK_UNIFORM, int brlensId = qv::BRLENS_EXPONENTIAL) {
        std::vector<int> all;
        for (int i = 0; i < nBrlensSets; i++) all.push_back(i);
        topology_ = AddParam(qv::PARAM_TOPOLOGY, topologyId, 0, 0, all);
        for (int i = 0; i < nBrlensSets; i++) {
            brlens_.push_back(AddParam(qv::PARAM_BRLENS, brlensId, 0, 0, {i}));
            brlens_.back()->treeIndex = i;
            qv::modelSettings[i].brlens = brlens_.back();
        }
        subParams_ = brlens_;
        topology_->subParams = subParams_.data();
        topology_->nSubParams = nBrlensSets;
        topology_->treeIndex = 0;
        Layout();
        Trees(nTaxa, nBrlensSets);
        for (int i = 0; i < nBrlensSets; i++) SetTree(i, newick, 0.1);
    }

    Tree* TreeOf(int set = 0) { return Current(brlens_[static_cast<std::size_t>(set)]); }

    // Samples the chain: `samples` times `thin` proposals of the mixed set,
    // calling `sample` after every `thin` of them. Branch lengths of small
    // trees need a few hundred proposals between samples to be nearly
    // independent, which the chi-square tests assume.
    void Sample(std::vector<MoveUse> uses, int samples, int thin, int seed, const std::function<void()>& sample) {
        for (int i = 0; i < samples; i++) {
            for (int k = 0; k < thin; k++) Step(uses, &seed);
            sample();
        }
    }

    // Every branch length of the current tree.
    static void AppendLengths(Tree* t, std::vector<double>& out) {
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr) out.push_back(t->allDownPass[i]->length);
    }

    // Expects every lock of the tree to sit on the node of its clade, and
    // every clade to have exactly one locked node.
    static void ExpectLocks(Tree* t, const std::vector<std::vector<int>>& clades) {
        int locked = 0;
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->isLocked == 0) continue;
            locked++;
            ASSERT_GE(p->lockID, 0);
            ASSERT_LT(p->lockID, static_cast<int>(clades.size()));
            EXPECT_EQ(Clade(p), clades[static_cast<std::size_t>(p->lockID)]) << "lock " << p->lockID;
        }
        EXPECT_EQ(locked, static_cast<int>(clades.size()));
    }

    // The shape below every node, as text: children in order with the
    // lengths of their branches. Two copies of a tree compare node by node.
    static std::string Shape(const TreeNode* p) {
        std::ostringstream s;
        s.precision(17);
        if (p->left != nullptr) s << "(" << Shape(p->left) << ":" << p->left->length;
        if (p->right != nullptr) s << "," << Shape(p->right) << ":" << p->right->length;
        if (p->left != nullptr) s << ")";
        s << p->memoryIndex;
        return s.str();
    }

    // Expects the flags of the proposal that turned `before` into `after`
    // (copies of one tree) to name everything that changed: upDateTi where a
    // branch length changed, upDateCl on every interior node whose subtree
    // changed and on the node next to the root tip when its own branch did.
    static void ExpectFlagsCover(Tree* before, Tree* after) {
        for (int i = 0; i < after->nNodes; i++) {
            const TreeNode* p = after->allDownPass[i];
            const TreeNode* old = &before->nodes[p->memoryIndex];
            const bool lengthChanged = p->anc != nullptr && p->length != old->length;
            if (lengthChanged) {
                EXPECT_EQ(p->upDateTi, 1) << "branch of node " << p->index;
            }
            if (p->left == nullptr || p->anc == nullptr) continue;
            const bool subtreeChanged = Shape(p) != Shape(old);
            const bool nextToRoot = p->anc->anc == nullptr;
            if (subtreeChanged || (nextToRoot && lengthChanged)) {
                EXPECT_EQ(p->upDateCl, 1) << "node " << p->index;
            }
        }
    }

    Param* topology_ = nullptr;
    std::vector<Param*> brlens_;
    std::vector<Param*> subParams_;
};

}  // namespace movetest

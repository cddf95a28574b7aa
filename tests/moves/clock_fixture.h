// A clock run of one tree for the clock-tree proposal tests: a clock topology
// with its branch-length parameter (uniform, coalescent or birth-death tree
// prior, calibrated or not), the partner parameters its tree prior reads, and
// node depths that obey the clock-tree conventions.
#pragma once

#include "moves/clock_prior.h"

#include "move_fixture.h"
#include "stat_support.h"
#include "support/tree_test_support.h"

namespace movetest {

class ClockRun : public MoveRun {
protected:
    void SetUp() override {
        qv::SetModelDefaults();
        MoveRun::SetUp();
    }

    // A run of nTaxa taxa with the rooted topology of `newick` and depths by
    // level (the crown at height 1). The coalescent ids get a theta
    // parameter (fixed prior, value theta); the birth-death ids speciation
    // and extinction parameters (uniform priors, values 1 and 0.5).
    void Build(int nTaxa, const std::string& newick, int brlensId, int topologyId = qv::TOPOLOGY_CLOCK_UNIFORM,
               QvlFlt theta = 1.0) {
        topology_ = AddParam(qv::PARAM_TOPOLOGY, topologyId, 0, 0);
        brlens_ = AddParam(qv::PARAM_BRLENS, brlensId, 0, 0);
        brlens_->treeIndex = 0;
        topology_->treeIndex = 0;
        subParams_[0] = brlens_;
        topology_->subParams = subParams_;
        topology_->nSubParams = 1;
        qv::modelSettings[0].brlens = brlens_;
        switch (qv::ClockTreePriorOf(brlensId)) {
            case qv::ClockTreePrior::Coalescent:
                theta_ = AddParam(qv::PARAM_THETA, qv::THETA_FIXED, 1, 0);
                qv::modelSettings[0].theta = theta_;
                break;
            case qv::ClockTreePrior::BirthDeath:
                speciation_ = AddParam(qv::PARAM_SPECIATION, qv::SPECIATION_UNIFORM, 1, 0);
                extinction_ = AddParam(qv::PARAM_EXTINCTION, qv::EXTINCTION_UNIFORM, 1, 0);
                qv::modelSettings[0].speciationRates = speciation_;
                qv::modelSettings[0].extinctionRates = extinction_;
                break;
            case qv::ClockTreePrior::Uniform: break;
        }
        Layout();
        for (int s = 0; s < 2; s++) {
            if (theta_ != nullptr) qv::GetParamVals(theta_, 0, s)[0] = theta;
            if (speciation_ != nullptr) qv::GetParamVals(speciation_, 0, s)[0] = 1.0;
            if (extinction_ != nullptr) qv::GetParamVals(extinction_, 0, s)[0] = 0.5;
        }
        Trees(nTaxa, 1);
        ASSERT_EQ(qv::SetRunTreeShape(0, brlensId, brlens_->nRelParts, brlens_->relParts), qv::NO_ERROR);
        for (int s = 0; s < 2; s++) {
            Tree* t = qv::GetTreeFromIndex(0, 0, s);
            ASSERT_EQ(qv::RecreateTree(t, newick.c_str()), qv::NO_ERROR) << newick;
            DepthsByLevel(t);
            if (t->isCalibrated == 1) t->clockRate = 1.0;
        }
    }

    Tree* ClockTree() { return Current(brlens_); }

    // Depth = level / crown level, lengths from the depths; the root node at
    // depth 0 with length 0.
    static void DepthsByLevel(Tree* t) {
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->left == nullptr)
                p->x = 0;
            else
                p->x = 1 + std::max(p->left->x, p->right != nullptr ? p->right->x : 0);
        }
        TreeNode* crown = t->root->left;
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            p->nodeDepth = p == t->root ? 0.0 : static_cast<QvlFlt>(p->x) / crown->x;
        }
        SetLengthsFromDepths(t);
    }

    static void SetLengthsFromDepths(Tree* t) {
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr || p->anc->anc == nullptr)
                p->length = 0.0;
            else
                p->length = p->anc->nodeDepth - p->nodeDepth;
        }
    }

    // Expects the clock-tree conventions: every length below the crown is
    // the ancestor's depth minus the node's, and no node is below a child.
    static void ExpectClockTree(const Tree* t, double tolerance = 1e-9) {
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr || p->anc->anc == nullptr) continue;
            EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, tolerance);
            EXPECT_GE(p->length, 0.0);
        }
    }

    Param* topology_ = nullptr;
    Param* brlens_ = nullptr;
    Param* theta_ = nullptr;
    Param* speciation_ = nullptr;
    Param* extinction_ = nullptr;
    Param* subParams_[1] = {nullptr};
};

}  // namespace movetest

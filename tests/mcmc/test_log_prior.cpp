// The log prior of a chain's state in a built run: the sum of the terms of
// every parameter, read from the chain's current slot and its trees, worked
// out by hand for fixed states.
#include "run/run_state.h"
#include "tree/starting_tree.h"
#include "tree/tree_priors.h"
#include "mcmc/log_prior.h"

#include "support/run_trees_fixture.h"

#include <cmath>

namespace runtest {
namespace {

using qv::modelParams;
using qv::modelSettings;

constexpr double kMinBrlen = 9.999999974752427e-07;

class LogPriorTest : public RunTreesBuild {
protected:
    void BuildOk(int runs = 1, int chains = 1) {
        Chains(runs, chains);
        const Captured c = BuildTrees();
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        ASSERT_EQ(c.out.find("WARNING"), std::string::npos) << c.out;
    }

    static double Prior(int chain) {
        double lnPrior = 12345.0;
        EXPECT_EQ(qv::LogPrior(chain, &lnPrior), qv::NO_ERROR);
        return lnPrior;
    }

    static double* Vals(const qv::Param* p, int chain = 0) { return qv::GetParamVals(p, chain, qv::state[chain]); }
    static double* SubVals(const qv::Param* p, int chain = 0) {
        return qv::GetParamSubVals(p, chain, qv::state[chain]);
    }
    static qv::Tree* CurrentTree(int chain = 0) { return qv::GetTree(Brlens(), chain, qv::state[chain]); }

    // Gives the branches of an unrooted tree the lengths 0.1, 0.2, ... in
    // down-pass order; returns their sum.
    static double SetLengths(qv::Tree* t) {
        double sum = 0.0;
        double next = 0.1;
        for (int i = 0; i < t->nNodes; i++) {
            qv::TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr) continue;
            p->length = next;
            sum += next;
            next += 0.1;
        }
        return sum;
    }
};

TEST_F(LogPriorTest, NoParametersGiveZero) {
    ASSERT_EQ(qv::numParams, 0);
    EXPECT_EQ(Prior(0), 0.0);
}

TEST_F(LogPriorTest, ExponentialBranchLengthsAndDirichletFrequencies) {
    Load(SixTaxa());
    BuildOk();
    qv::Param* pi = modelSettings[0].stateFreq;
    ASSERT_EQ(pi->paramId, qv::PI_DIRICHLET);
    const double alpha[4] = {2, 3, 4, 5};
    const double freqs[4] = {0.1, 0.2, 0.3, 0.4};
    std::copy(alpha, alpha + 4, Vals(pi));
    std::copy(freqs, freqs + 4, SubVals(pi));
    const double sum = SetLengths(CurrentTree());

    // Nine branches of an exponential(10) prior; the Dirichlet density of the
    // frequencies; the topology and the fixed rate multiplier add nothing.
    const double brlens = 9.0 * std::log(10.0) - 10.0 * sum;
    const double dirichlet = std::lgamma(14.0) - std::lgamma(2.0) - std::lgamma(3.0) - std::lgamma(4.0) -
                             std::lgamma(5.0) + 1 * std::log(0.1) + 2 * std::log(0.2) + 3 * std::log(0.3) +
                             4 * std::log(0.4);
    EXPECT_NEAR(Prior(0), brlens + dirichlet, 1e-9);
}

TEST_F(LogPriorTest, TermsOfEveryParameterAreSummed) {
    Load(SixTaxa());
    ASSERT_EQ(Run("lset nst=6 rates=gamma;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("prset revmatpr=dirichlet(1,2,1,1,2,1) shapepr=exponential(2) statefreqpr=fixed(equal) "
                  "brlenspr=unconstrained:uniform(0,5);")
                  .status,
              qv::NO_ERROR);
    BuildOk();
    qv::Param* revmat = modelSettings[0].revMat;
    qv::Param* shape = modelSettings[0].shape;
    ASSERT_EQ(revmat->paramId, qv::REVMAT_DIRICHLET);
    ASSERT_EQ(shape->paramId, qv::SHAPE_EXPONENTIAL);
    ASSERT_EQ(modelSettings[0].stateFreq->paramId, qv::PI_EQUAL);
    ASSERT_EQ(Brlens()->paramId, qv::BRLENS_UNIFORM);
    const double rates[6] = {1, 2, 3, 4, 5, 6};
    std::copy(rates, rates + 6, Vals(revmat));
    Vals(shape)[0] = 0.5;
    SetLengths(CurrentTree());

    const double expected = std::log(2.0 / 21.0) + std::log(5.0 / 21.0)  // A<->G and C<->T
                            + std::log(2.0) - 1.0                        // shape 0.5 under exponential(2)
                            - 9.0 * std::log(5.0 - kMinBrlen);           // nine uniform branches
    EXPECT_NEAR(Prior(0), expected, 1e-9);
}

TEST_F(LogPriorTest, EachChainReadsItsCurrentSlot) {
    Load(SixTaxa());
    ASSERT_EQ(Run("lset nst=2;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("prset tratiopr=beta(2,2) statefreqpr=fixed(equal);").status, qv::NO_ERROR);
    BuildOk(1, 2);
    qv::Param* kappa = modelSettings[0].tRatio;
    ASSERT_EQ(kappa->paramId, qv::TRATIO_BETA);
    for (int chain = 0; chain < 2; chain++) {
        Vals(kappa, chain)[0] = 1.0;
        SetLengths(CurrentTree(chain));
    }
    const double lengths = 9.0 * std::log(10.0) - 10.0 * 4.5;
    const double atOne = lengths + 2.0 * std::log(0.5);
    EXPECT_NEAR(Prior(0), atOne, 1e-9);
    EXPECT_NEAR(Prior(1), atOne, 1e-9);

    // Chain 1 moves to its spare slot, which then differs: p = 3 / 4.
    qv::CopyTrees(1);
    const double* row = qv::paramValues + 2 * qv::paramValsRowSize;
    std::copy(row, row + qv::paramValsRowSize, qv::paramValues + 3 * qv::paramValsRowSize);
    qv::state[1] = 1;
    Vals(kappa, 1)[0] = 3.0;
    CurrentTree(1)->allDownPass[0]->length += 0.2;
    EXPECT_NEAR(Prior(1), lengths - 2.0 + std::log(0.75) + std::log(0.25), 1e-9);
    EXPECT_NEAR(Prior(0), atOne, 1e-9);
    qv::state[1] = 0;
    EXPECT_NEAR(Prior(1), atOne, 1e-9);
}

TEST_F(LogPriorTest, CoalescentTreeWithTheDivisionsTheta) {
    Load(DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG"}));
    ASSERT_EQ(Run("prset brlenspr=clock:coalescence statefreqpr=fixed(equal);").status, qv::NO_ERROR);
    BuildOk();
    ASSERT_EQ(Brlens()->paramId, qv::BRLENS_CLOCK_COALESCENCE);
    qv::Param* theta = modelSettings[0].theta;
    ASSERT_NE(theta, nullptr);
    ASSERT_EQ(theta->paramId, qv::THETA_UNIFORM);
    qv::Tree* t = CurrentTree();
    ASSERT_EQ(t->isRooted, 1);
    qv::TreeNode* top = t->root->left;
    qv::TreeNode* cherry = t->intDownPass[0];
    ASSERT_NE(cherry, top);
    top->nodeDepth = 0.3;
    cherry->nodeDepth = 0.1;

    // -(0.1 x 3 x 2) / theta - (0.2 x 2 x 1) / theta + 2 log(1 / theta), and
    // the uniform(0, 10) prior of theta.
    Vals(theta)[0] = 1.0;
    EXPECT_NEAR(Prior(0), -1.0 - std::log(10.0), 1e-9);
    Vals(theta)[0] = 2.0;
    EXPECT_NEAR(Prior(0), -0.5 + 2.0 * std::log(0.5) - std::log(10.0), 1e-9);
}

TEST_F(LogPriorTest, BirthDeathTreeWithTheDivisionsRates) {
    Load(DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT"}));
    ASSERT_EQ(Run("prset brlenspr=clock:birthdeath statefreqpr=fixed(equal);").status, qv::NO_ERROR);
    BuildOk();
    ASSERT_EQ(Brlens()->paramId, qv::BRLENS_CLOCK_BIRTHDEATH);
    qv::Param* lambda = modelSettings[0].speciationRates;
    qv::Param* mu = modelSettings[0].extinctionRates;
    ASSERT_EQ(lambda->paramId, qv::SPECIATION_UNIFORM);
    ASSERT_EQ(mu->paramId, qv::EXTINCTION_UNIFORM);
    qv::Tree* t = CurrentTree();
    qv::TreeNode* top = t->root->left;
    ASSERT_EQ(t->intDownPass[2], top);
    top->nodeDepth = 0.4;
    t->intDownPass[0]->nodeDepth = 0.1;
    t->intDownPass[1]->nodeDepth = 0.2;

    // Equal rates (mu = 1, sampling 1): the closed form over the relative
    // depths 0.25 and 0.5, the exponential(1) height prior, and the
    // uniform(0, 10) priors of both rates.
    Vals(lambda)[0] = Vals(mu)[0] = 1.0;
    const double closed = 2.0 * std::log(2.0) - 2.0 * std::log(1.25) - 2.0 * std::log(1.5);
    EXPECT_NEAR(Prior(0), closed - 0.4 - 2.0 * std::log(10.0), 1e-9);

    // The rates are read from the parameters: a different speciation rate
    // changes the tree term.
    Vals(lambda)[0] = 3.0;
    double bd = 0.0;
    ASSERT_EQ(qv::LnBirthDeathPriorPr(t, &bd, 3.0, 1.0, 1.0), qv::NO_ERROR);
    EXPECT_NEAR(Prior(0), bd - 0.4 - 2.0 * std::log(10.0), 1e-9);
}

TEST_F(LogPriorTest, AFailedTermIsAnErrorAndLeavesTheResultAlone) {
    Load(SixTaxa());
    BuildOk();
    qv::Param* brl = Brlens();
    brl->treeIndex = qv::numTrees;  // no tree for the branch lengths
    double lnPrior = 7.0;
    qv::echoQV = 1;
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(qv::LogPrior(0, &lnPrior), qv::ERROR); });
    qv::echoQV = 0;
    EXPECT_EQ(lnPrior, 7.0);
    EXPECT_EQ(out, "   Problem calculating the prior of chain 1\n");
}

}  // namespace
}  // namespace runtest

// The log prior terms of parameters and the clock-tree priors, against values
// worked out by hand.
#include "include/param_ids.h"
#include "tree/prior_terms.h"
#include "tree/starting_tree.h"
#include "tree/tree_priors.h"

#include "support/tree_test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

using qvtest::MakeTree;
using qvtest::NodeWithIndex;

// A clock tree of four taxa ((1,2),(3,4)) with the given depths of the two
// cherries and of the top node.
qvtest::TreePtr FourTaxonClockTree(double cherry12, double cherry34, double top) {
    // Tips are numbered from 0, so index 0 is taxon 1 and index 2 is taxon 3, and the ancestor of
    // each is its cherry.
    auto t = MakeTree("((1,2),(3,4))", 1);
    NodeWithIndex(t.get(), 0)->anc->nodeDepth = cherry12;
    NodeWithIndex(t.get(), 2)->anc->nodeDepth = cherry34;
    // The root of a rooted tree is an extra node above the top node, so the top node is reached as
    // its left child.
    t->root->left->nodeDepth = top;
    return t;
}

TEST(CoalescentPrior, ConstantSizeThreeTaxa) {
    // Depths 0.1 and 0.3, theta 1: -(0.1 * 6) - (0.2 * 2) + 2 log 1 = -1.
    auto t = MakeTree("((1,2),3)", 1);
    // Three lineages run up to depth 0.1 and two from there to 0.3. An interval with k lineages is
    // weighted by k(k - 1), which gives the factors 6 and 2.
    NodeWithIndex(t.get(), 0)->anc->nodeDepth = 0.1;
    t->root->left->nodeDepth = 0.3;
    double lnPr = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &lnPr, 1.0, 0.0), NO_ERROR);
    EXPECT_NEAR(lnPr, -1.0, 1e-12);

    // A growth rate within 0.000001 of 0 is constant size too.
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &lnPr, 1.0, 5e-7), NO_ERROR);
    EXPECT_NEAR(lnPr, -1.0, 1e-12);

    // Theta 2: every interval term halves, and 2 log(1/2) is added.
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &lnPr, 2.0, 0.0), NO_ERROR);
    // Each of the two coalescences adds log(1/theta). That term is 0 at theta 1, so the calls
    // above cannot show whether it is counted.
    EXPECT_NEAR(lnPr, -0.5 + 2.0 * std::log(0.5), 1e-12);
}

TEST(CoalescentPrior, SortsTheDepthsOfTheTree) {
    // Post-order gives 0.3, 0.1, 0.5; sorted 0.1, 0.3, 0.5 with 4, 3, 2
    // lineages: -(0.1 * 12) - (0.2 * 6) - (0.2 * 2) = -2.8.
    auto t = FourTaxonClockTree(0.3, 0.1, 0.5);
    // Taken in tree order, the same depths would give -(0.3 * 12) + (0.2 * 6) - (0.4 * 2) = -3.2,
    // so the expected -2.8 holds only if the depths are sorted first.
    double lnPr = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &lnPr, 1.0, 0.0), NO_ERROR);
    EXPECT_NEAR(lnPr, -2.8, 1e-12);
}

TEST(CoalescentPrior, ExponentialGrowth) {
    auto t = MakeTree("((1,2),3)", 1);
    NodeWithIndex(t.get(), 0)->anc->nodeDepth = 0.1;
    t->root->left->nodeDepth = 0.3;
    const double r = 0.5;
    const double theta = 2.0;
    // An interval from depth s to t with k lineages gives r t + k(k - 1) / (r theta) * (exp(r s) -
    // exp(r t)). The first interval starts at 0, so its first exponential is 1. With these rates r
    // * theta is 1, and the divisor shows why a growth rate near 0 needs the constant size
    // formula.
    const double expected = r * 0.1 + 6.0 / (r * theta) * (1.0 - std::exp(r * 0.1)) + r * 0.3 +
                            2.0 / (r * theta) * (std::exp(r * 0.1) - std::exp(r * 0.3)) + 2.0 * std::log(1.0 / theta);
    double lnPr = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &lnPr, theta, r), NO_ERROR);
    EXPECT_NEAR(lnPr, expected, 1e-12);
}

TEST(BirthDeathPrior, EqualRatesUseTheClosedForm) {
    // Height 2, relative depths 0.25 and 0.5; lambda = mu = 1, rho = 0.5.
    auto t = FourTaxonClockTree(0.5, 1.0, 2.0);
    // Each of the two nodes below the top gives log(1 + mr) - 2 log(1 + mr x) for its relative
    // depth x. The sum is 2 log 1.5 - 2 log 1.125 - 2 log 1.25, about 0.129. The top node sits at
    // relative depth 1 and adds no term.
    const double mr = 1.0 * 0.5;
    const double expected = 2.0 * std::log(1.0 + mr) - 2.0 * std::log(1.0 + mr * 0.25) - 2.0 * std::log(1.0 + mr * 0.5);
    double lnPr = 0.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t.get(), &lnPr, 1.0, 1.0, 0.5), NO_ERROR);
    EXPECT_NEAR(lnPr, expected, 1e-12);
}

TEST(BirthDeathPrior, DifferentRates) {
    // lambda 2, mu 0.5, complete sampling: with d = lambda - mu and
    // e(t) = exp(-d t), P1 = d^2 e / (lambda - mu e)^2 and
    // Vt(1) = 1 - d e(1) / (lambda - mu e(1)).
    auto t = FourTaxonClockTree(0.5, 1.0, 2.0);
    const double l = 2.0, m = 0.5, d = l - m;
    // The formula is written out again here, so that the expected value does not lean on the LnP1
    // under test.
    auto lnP1 = [&](double x) {
        const double e = std::exp(-d * x);
        return std::log(d * d * e / ((l - m * e) * (l - m * e)));
    };
    const double e1 = std::exp(-d);
    const double lnVt1 = std::log(1.0 - d * e1 / (l - m * e1));
    // Each of the two nodes below the top adds log(lambda) + lnP1(x) - lnVt1, which is why
    // log(lambda) counts twice and lnVt1 is taken off once per node.
    const double expected = 2.0 * std::log(l) + lnP1(0.25) - lnVt1 + lnP1(0.5) - lnVt1;
    double lnPr = 0.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t.get(), &lnPr, l, m, 1.0), NO_ERROR);
    EXPECT_NEAR(lnPr, expected, 1e-12);
    // The two building blocks are also checked alone, so a failure of the sum can be traced to one
    // of them or to the way they are put together.
    EXPECT_NEAR(LnP1(0.25, l, m, 1.0), lnP1(0.25), 1e-12);
    EXPECT_NEAR(LnVt(1.0, l, m, 1.0), lnVt1, 1e-12);
}

TEST(BirthDeathPrior, TwoTaxaHaveNoRelativeDepths) {
    auto t = MakeTree("(1,2)", 1);
    t->root->left->nodeDepth = 1.0;
    // Starting from 1 shows that the function writes its result even when there is no node to sum
    // over. The second call repeats this for unequal rates, which use the other formula.
    double lnPr = 1.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t.get(), &lnPr, 1.0, 1.0, 1.0), NO_ERROR);
    EXPECT_EQ(lnPr, 0.0);
    lnPr = 1.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t.get(), &lnPr, 2.0, 0.5, 1.0), NO_ERROR);
    EXPECT_EQ(lnPr, 0.0);
}

TEST(OmegaPrior, ClosedForm) {
    // The density is 36 / (1 + the three omegas)^4. Three ones make the base 4, and three zeros
    // make it 1, which leaves log(36).
    EXPECT_NEAR(LogOmegaPrior(1.0, 1.0, 1.0), std::log(36.0) - 4.0 * std::log(4.0), 1e-12);
    EXPECT_NEAR(LogOmegaPrior(0.0, 0.0, 0.0), std::log(36.0), 1e-12);
}

// Prior settings with the defaults of the system's priors where a term reads
// them.
ModelParams DefaultPriors() {
    // Value initialization zeroes every setting first. Lower bounds not set below therefore stay
    // 0, and a test that needs a nonzero setting must fill it in itself.
    ModelParams mp{};
    mp.tratioBeta[0] = mp.tratioBeta[1] = 1.0;
    for (double& a : mp.revmatDir) a = 1.0;
    for (double& a : mp.aaRevmatDir) a = 1.0;
    mp.omegaDir[0] = mp.omegaDir[1] = 1.0;
    mp.pinvarUni[1] = mp.ratecorrUni[1] = 1.0;
    mp.ratecorrUni[0] = -1.0;
    mp.brlensUni[1] = 10.0;
    mp.brlensExp = 10.0;
    SetModelText(mp.treeHeightPr, "Exponential");
    mp.treeHeightExp = 1.0;
    SetModelText(mp.growthPr, "Fixed");
    mp.sampleProb = 1.0;
    return mp;
}

double Term(int id, const ModelParams& mp, std::vector<double> v, std::vector<double> s = {}, Tree* tree = nullptr,
            const ClockPriorValues* clock = nullptr) {
    // No test expects 123, so a call that succeeds without writing its result still fails the
    // comparison. EXPECT is used below because ASSERT cannot be used in a function that returns a
    // value.
    double term = 123.0;
    EXPECT_EQ(LnPriorTerm(id, &mp, v.data(), static_cast<int>(v.size()), s.data(), static_cast<int>(s.size()), tree,
                          clock, &term),
              NO_ERROR)
        << id;
    return term;
}

TEST(PriorTerms, DefaultPriorsAddNothing) {
    const ModelParams mp = DefaultPriors();
    // With every Beta and Dirichlet parameter at 1 the exponents are 0, so the terms vanish
    // whatever values are passed.
    EXPECT_NEAR(Term(TRATIO_BETA, mp, {2.5}), 0.0, 1e-15);
    EXPECT_NEAR(Term(REVMAT_DIRICHLET, mp, {1, 2, 3, 4, 5, 6}), 0.0, 1e-15);
    EXPECT_NEAR(Term(OMEGA_DIRICHLET, mp, {0.3}), 0.0, 1e-15);
    EXPECT_NEAR(Term(PINVAR_FIXED, mp, {0.2}), 0.0, 1e-15);
    // The state frequency prior keeps its normalizing constant, so even the flat one is not 0:
    // Gamma(4) = 6.
    EXPECT_NEAR(Term(PI_DIRICHLET, mp, {1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.4}), std::log(6.0), 1e-9);  // LnGamma(4)
    // These ids succeed with a term of exactly 0 and without a tree, even the branch length id
    // among them. The bare numbers 0 and 99 are treated the same way.
    for (int id : {TRATIO_FIXED, REVMAT_FIXED, SYMPI_UNIFORM, PI_FIXED, SHAPE_FIXED, RATEMULT_DIRICHLET,
                   TOPOLOGY_NONCLOCK_UNIFORM, BRLENS_PARSIMONY, GROWTH_NORMAL, GROWTH_FIXED, 0, 99})
        EXPECT_EQ(Term(id, mp, {0.5}), 0.0) << id;
}

TEST(PriorTerms, ValuesWorkedOutByHand) {
    ModelParams mp = DefaultPriors();
    mp.speciationUni[1] = 10.0;
    mp.shapeExp = 2.0;
    mp.tratioBeta[0] = mp.tratioBeta[1] = 2.0;
    const double revmatDir[6] = {1, 2, 1, 1, 2, 1};
    std::copy(revmatDir, revmatDir + 6, mp.revmatDir);
    mp.covswitchUni[1] = 5.0;
    mp.covswitchExp = 3.0;
    mp.thetaExp = 4.0;
    mp.shapeUni[0] = 0.5;
    mp.shapeUni[1] = 50.0;

    // A uniform prior gives minus the log of its width, whatever the value: 10 - 0 here, and 50 -
    // 0.5 = 49.5 for the shape below.
    EXPECT_NEAR(Term(SPECIATION_UNIFORM, mp, {3.0}), -std::log(10.0), 1e-12);
    EXPECT_NEAR(Term(SHAPE_EXPONENTIAL, mp, {0.5}), std::log(2.0) - 1.0, 1e-12);
    EXPECT_NEAR(Term(SHAPE_UNIFORM, mp, {3.0}), -std::log(49.5), 1e-12);
    // A ratio of 1 is the proportion 1 / (1 + 1) = 0.5 against 0.5. Parameters of 2 give both an
    // exponent of 1, and no normalizing constant is added.
    EXPECT_NEAR(Term(TRATIO_BETA, mp, {1.0}), 2.0 * std::log(0.5), 1e-12);
    // The second and fifth rates (A<->G and C<->T) carry the weight.
    EXPECT_NEAR(Term(REVMAT_DIRICHLET, mp, {1, 2, 3, 4, 5, 6}), std::log(2.0 / 21.0) + std::log(5.0 / 21.0), 1e-12);
    // Four parameters of 2 give Gamma(8) = 5040 over Gamma(2)^4 = 1, and every exponent is 1, so
    // the frequencies multiply to 0.0024.
    EXPECT_NEAR(Term(PI_DIRICHLET, mp, {2, 2, 2, 2}, {0.1, 0.2, 0.3, 0.4}), std::log(5040.0 * 0.0024), 1e-9);
    // Two values are passed but one term is expected. In the exponential case below that term is
    // log(3) - 3 * 1, built from the first value.
    EXPECT_NEAR(Term(SWITCH_UNIFORM, mp, {1.0, 2.0}), -std::log(5.0), 1e-12);
    EXPECT_NEAR(Term(SWITCH_EXPONENTIAL, mp, {1.0, 2.0}), std::log(3.0) - 3.0, 1e-12);
    EXPECT_NEAR(Term(THETA_EXPONENTIAL, mp, {0.25}), std::log(4.0) - 1.0, 1e-12);
    // The value is a position in the second array: 2 picks the third entry, which is returned as
    // the log prior itself.
    EXPECT_NEAR(Term(AAMODEL_MIXED, mp, {2.0}, {-1.0, -2.0, -3.0}), -3.0, 1e-15);

    // Protein divisions read the amino-acid exchange priors.
    mp.dataType = PROTEIN;
    // Twenty amino acids make 20 * 19 / 2 = 190 pairs. With all rates equal, each has the share
    // 1/190.
    std::vector<double> rates(190, 1.0);
    // A parameter of 3 gives the first rate an exponent of 2, while the others stay at 1 and drop
    // out.
    mp.aaRevmatDir[0] = 3.0;
    EXPECT_NEAR(Term(REVMAT_DIRICHLET, mp, rates), 2.0 * std::log(1.0 / 190.0), 1e-12);
}

// The omega classes of the codon models: the densities of the free parts,
// without the constants common to every chain.
TEST(PriorTerms, OmegaClassesWorkedOutByHand) {
    ModelParams mp = DefaultPriors();
    mp.ny98omega1Beta[0] = 2.0;
    mp.ny98omega1Beta[1] = 5.0;
    mp.ny98omega3Exp = 0.7;
    mp.m10betaExp = 0.4;
    mp.numM10BetaCats = mp.numM10GammaCats = 4;
    const std::vector<double> ny98 = {0.2, 1.0, 2.5}, classes = {0.5, 0.3, 0.2, 2.0, 1.0, 1.0};
    // The offset from the base id says which parts are free. The first omega gives 0.2^1 * 0.8^4
    // under Beta(2, 5), and the third is exponential in its excess over 1, 2.5 - 1 = 1.5. The
    // first three class values are frequencies and the last three their Dirichlet parameters, so
    // only 0.5 has an exponent above 0.
    EXPECT_NEAR(Term(OMEGA_NY98 + 2, mp, ny98, classes),
                std::log(0.2) + 4.0 * std::log(0.8) + std::log(0.7) - 0.7 * 1.5 + std::log(0.5), 1e-12);
    EXPECT_EQ(Term(OMEGA_NY98 + 11, mp, ny98, classes), 0.0);  // every part fixed
    // All three omegas are free here, so the base of the omega density is 1 + 0.1 + 1 + 3 = 5.1.
    EXPECT_NEAR(Term(OMEGA_M3 + 0, mp, {0.1, 1.0, 3.0}, classes), std::log(36.0) - 4.0 * std::log(5.1) + std::log(0.5),
                1e-12);
    EXPECT_EQ(Term(OMEGA_M3 + 3, mp, {0.1, 1.0, 3.0}, classes), 0.0);
    // M10, exponential beta prior, uniform gamma prior, free class frequencies.
    std::vector<double> m10(16, 0.125);
    // In the expected sum, 0.3 and 0.7 are frequencies with Dirichlet parameters 1 and 2, which
    // leaves log(0.7). The next pair, 2 and 3, falls under the exponential prior: 2 log(0.4) - 0.4
    // * (2 + 3). The last pair has the uniform prior, whose constant is left out.
    const double tail[8] = {0.3, 0.7, 1.0, 2.0, 2.0, 3.0, 1.5, 0.5};
    std::copy(tail, tail + 8, m10.begin() + 8);
    EXPECT_NEAR(Term(OMEGA_M10 + 6, mp, std::vector<double>(8, 1.0), m10),
                2.0 * std::log(0.4) - 0.4 * 5.0 + std::log(0.7), 1e-12);
}

TEST(PriorTerms, UnrootedBranchLengths) {
    ModelParams mp = DefaultPriors();
    auto t = MakeTree("((1,2),3,4)", 0);  // five branches
    const double lengths[] = {0.1, 0.2, 0.3, 0.0, 0.4, 0.5};
    // Lengths are looked up by node number, not by position in storage. Number 3 is the root tip,
    // which carries no branch, so its 0 stands outside the five lengths that add up to 1.5.
    for (int i = 0; i < t->nNodes; i++) t->nodes[i].length = lengths[t->nodes[i].index];
    // The lower bound set in the parameters is 0, yet the width is short of 10 by about 0.000001.
    // Ignoring that would shift the sum by about 5e-7, far more than the tolerance.
    EXPECT_NEAR(Term(BRLENS_UNIFORM, mp, {}, {}, t.get()), -5.0 * std::log(10.0 - 9.999999974752427e-07), 1e-12);
    EXPECT_NEAR(Term(BRLENS_EXPONENTIAL, mp, {}, {}, t.get()), 5.0 * std::log(10.0) - 10.0 * 1.5, 1e-12);
}

TEST(PriorTerms, ClockTreesTakeTheHeightOfTheirTopNode) {
    ModelParams mp = DefaultPriors();
    auto t = FourTaxonClockTree(0.5, 1.0, 2.0);
    // The fields are positional: the calls below use them as theta, growth, lambda and mu.
    const ClockPriorValues clock{1.0, 0.0, 2.0, 0.5};

    mp.treeHeightExp = 0.5;
    // The top node has depth 2, so the exponential term is log(0.5) - 0.5 * 2.
    EXPECT_NEAR(Term(BRLENS_CLOCK_UNIFORM, mp, {}, {}, t.get(), &clock), std::log(0.5) - 1.0, 1e-12);
    SetModelText(mp.treeHeightPr, "Gamma");
    mp.treeHeightGamma[0] = 3.0;                                           // rate
    mp.treeHeightGamma[1] = 2.0;                                           // shape
    const double gamma = 2.0 * std::log(3.0) - 0.0 + std::log(2.0) - 6.0;  // LnGamma(2) = 0
    EXPECT_NEAR(Term(BRLENS_CALIBRATED_UNIFORM, mp, {}, {}, t.get(), &clock), gamma, 1e-9);
    EXPECT_NEAR(LnTreeHeightPrior(t.get(), &mp), gamma, 1e-9);

    double bd = 0.0;
    ASSERT_EQ(LnBirthDeathPriorPr(t.get(), &bd, 2.0, 0.5, 1.0), NO_ERROR);
    // The birth-death term covers only depths relative to the height, so the prior of the height
    // itself is added to it. The coalescence term further down works on the absolute depths and
    // takes no height prior.
    EXPECT_NEAR(Term(BRLENS_CLOCK_BIRTHDEATH, mp, {}, {}, t.get(), &clock), bd + gamma, 1e-9);

    double coal = 0.0;
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &coal, 1.0, 0.0), NO_ERROR);
    EXPECT_NEAR(Term(BRLENS_CLOCK_COALESCENCE, mp, {}, {}, t.get(), &clock), coal, 1e-12);

    // A growth rate that is not fixed comes from the division's parameter.
    SetModelText(mp.growthPr, "Exponential");
    const ClockPriorValues growing{1.0, 0.5, 2.0, 0.5};
    ASSERT_EQ(LnCoalescencePriorPr(t.get(), &coal, 1.0, 0.5), NO_ERROR);
    EXPECT_NEAR(Term(BRLENS_CALIBRATED_COALESCENCE, mp, {}, {}, t.get(), &growing), coal, 1e-12);
}

TEST(PriorTerms, BranchLengthsWithoutTheirTreeFail) {
    const ModelParams mp = DefaultPriors();
    auto rooted = FourTaxonClockTree(0.5, 1.0, 2.0);
    auto unrooted = MakeTree("((1,2),3,4)", 0);
    const ClockPriorValues clock{1.0, 0.0, 2.0, 0.5};
    struct Case {
        int id;
        Tree* tree;
        const ClockPriorValues* clock;
    };
    // In turn: no tree at all, a rooted tree for an unrooted prior, an unrooted tree for a clock
    // prior, and a clock tree without the values its prior needs.
    const Case cases[] = {
        {BRLENS_UNIFORM, nullptr, nullptr},
        {BRLENS_EXPONENTIAL, rooted.get(), nullptr},
        {BRLENS_CLOCK_UNIFORM, unrooted.get(), &clock},
        {BRLENS_CLOCK_BIRTHDEATH, rooted.get(), nullptr},
    };
    for (const Case& c : cases) {
        double term = 0.0;
        EXPECT_EQ(LnPriorTerm(c.id, &mp, nullptr, 0, nullptr, 0, c.tree, c.clock, &term), ERROR) << c.id;
    }
    double term = 0.0;
    const double x = 3.0;
    const double s[2] = {0.0, 0.0};
    // Position 3 lies beyond the two entries passed, so the lookup has to fail instead of reading
    // past the array.
    EXPECT_EQ(LnPriorTerm(AAMODEL_MIXED, &mp, &x, 1, s, 2, nullptr, nullptr, &term), ERROR);
}

}  // namespace
}  // namespace qv

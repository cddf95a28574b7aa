// The shared rules of the clock-tree proposals: which tree prior an id uses,
// the current-slot arguments it is evaluated with, the tree-height term and
// the calibration bounds in depth units.
#include "tree/prior_terms.h"
#include "tree/tree_priors.h"

#include "clock_fixture.h"

namespace movetest {
namespace {

TEST(ClockPriorRules, TreePriorAndHeightTermByParamId) {
    struct Case {
        int id;
        qv::ClockTreePrior prior;
        bool heightTerm;
    };
    const Case cases[] = {
        {qv::BRLENS_CLOCK_UNIFORM, qv::ClockTreePrior::Uniform, true},
        {qv::BRLENS_CALIBRATED_UNIFORM, qv::ClockTreePrior::Uniform, true},
        {qv::BRLENS_CLOCK_COALESCENCE, qv::ClockTreePrior::Coalescent, false},
        {qv::BRLENS_CALIBRATED_COALESCENCE, qv::ClockTreePrior::Coalescent, false},
        {qv::BRLENS_CLOCK_BIRTHDEATH, qv::ClockTreePrior::BirthDeath, true},
        {qv::BRLENS_CALIBRATED_BIRTHDEATH, qv::ClockTreePrior::BirthDeath, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv::ClockTreePriorOf(c.id), c.prior) << c.id;
        EXPECT_EQ(qv::HasTreeHeightTerm(c.id), c.heightTerm) << c.id;
        EXPECT_EQ(qv::IsCoalescentClock(c.id), !c.heightTerm) << c.id;
    }
}

// The term is the difference of the log tree-height densities, with the
// first Gamma number the rate and the second the shape.
TEST(ClockPriorRules, TreeHeightTermIsTheDensityDifference) {
    qv::ModelParams mp{};
    std::strcpy(mp.treeHeightPr, "Exponential");
    mp.treeHeightExp = 3.0;
    EXPECT_DOUBLE_EQ(qv::TreeHeightPriorRatio(mp, 2.0, 0.5), 3.0 * 1.5);

    std::strcpy(mp.treeHeightPr, "Gamma");
    mp.treeHeightGamma[0] = 4.0;  // rate
    mp.treeHeightGamma[1] = 2.5;  // shape
    const auto lnGamma = [](double x, double rate, double shape) {
        return shape * std::log(rate) - std::lgamma(shape) + (shape - 1.0) * std::log(x) - rate * x;
    };
    EXPECT_NEAR(qv::TreeHeightPriorRatio(mp, 0.7, 1.3), lnGamma(1.3, 4.0, 2.5) - lnGamma(0.7, 4.0, 2.5), 1e-12);
}

class ClockPriorArgsTest : public ClockRun {};

// The coalescent reads theta from the current slot, and growthFix under a
// fixed growth prior; the uniform ids give 0.
TEST_F(ClockPriorArgsTest, CoalescentReadsTheCurrentSlot) {
    Build(4, "(((1,2),3),4)", qv::BRLENS_CLOCK_COALESCENCE, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
    qv::state[0] = 1;
    Vals(theta_)[0] = 2.0;
    qv::GetParamVals(theta_, 0, 0)[0] = 7.0;
    qv::modelParams[0].growthFix = 0.0;
    Tree* t = ClockTree();
    QvlFlt lnPrior = 0.0;
    ASSERT_EQ(qv::LnCurrentClockTreePrior(brlens_, 0, t, &lnPrior), qv::NO_ERROR);
    QvlFlt expected = 0.0;
    ASSERT_EQ(qv::LnCoalescencePriorPr(t, &expected, 2.0, 0.0), qv::NO_ERROR);
    EXPECT_DOUBLE_EQ(lnPrior, expected);

    const qv::ClockPriorArgs args = qv::CurrentClockPriorArgs(brlens_, 0);
    EXPECT_DOUBLE_EQ(args.theta, 2.0);
    EXPECT_DOUBLE_EQ(args.growth, 0.0);

    ASSERT_EQ(qv::LnClockTreePriorWith(qv::BRLENS_CLOCK_UNIFORM, t, args, &lnPrior), qv::NO_ERROR);
    EXPECT_EQ(lnPrior, 0.0);
}

TEST_F(ClockPriorArgsTest, BirthDeathReadsItsPartnersAndSampleProb) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_BIRTHDEATH);
    Vals(speciation_)[0] = 2.0;
    Vals(extinction_)[0] = 0.25;
    qv::modelParams[0].sampleProb = 0.5;
    Tree* t = ClockTree();
    QvlFlt lnPrior = 0.0;
    ASSERT_EQ(qv::LnCurrentClockTreePrior(brlens_, 0, t, &lnPrior), qv::NO_ERROR);
    QvlFlt expected = 0.0;
    ASSERT_EQ(qv::LnBirthDeathPriorPr(t, &expected, 2.0, 0.25, 0.5), qv::NO_ERROR);
    EXPECT_DOUBLE_EQ(lnPrior, expected);
}

TEST(ClockPriorRules, CalibrationBoundsInDepthUnits) {
    qv::Calibration uniform{};
    uniform.prior = qv::CAL_UNIFORM;
    uniform.min = 2.0;
    uniform.max = 5.0;
    qv::Calibration offset{};
    offset.prior = qv::CAL_OFFSET_EXPONENTIAL;
    offset.offset = 3.0;
    qv::Calibration fixed{};
    fixed.prior = qv::CAL_FIXED;
    fixed.age = 4.0;
    fixed.offset = -1.0;

    struct Case {
        qv::Calibration* cal;
        int isDated;
        double lo, hi;          // before
        double wantLo, wantHi;  // after, with clock rate 0.5
    };
    const Case cases[] = {
        {&uniform, 1, 0.0, 100.0, 1.0, 2.5},   {&uniform, 1, 1.5, 2.0, 1.5, 2.0},  // already narrower
        {&offset, 1, 0.0, 100.0, 1.5, 100.0},  {&fixed, 1, 0.2, 9.0, 0.2, 9.0},    // unset offset changes nothing
        {&uniform, 0, 0.0, 100.0, 0.0, 100.0},
    };
    for (const Case& c : cases) {
        TreeNode p{};
        p.isDated = c.isDated;
        p.calibration = c.cal;
        QvlFlt lo = c.lo, hi = c.hi;
        qv::ApplyCalibrationBounds(&p, 0.5, &lo, &hi);
        EXPECT_DOUBLE_EQ(lo, c.wantLo);
        EXPECT_DOUBLE_EQ(hi, c.wantHi);
    }
    TreeNode p{};
    p.isDated = 1;
    p.calibration = &fixed;
    EXPECT_TRUE(qv::HasFixedAge(&p));
    p.calibration = &uniform;
    EXPECT_FALSE(qv::HasFixedAge(&p));
}

}  // namespace
}  // namespace movetest

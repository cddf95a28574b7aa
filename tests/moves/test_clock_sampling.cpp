// The clock moves checked by sampling: a chain without data, driven by the
// node slider, the tree-height multiplier and the tree-prior parameter
// moves, must sample the clock prior it was given. Samples are thinned and
// compared with the prior by chi-square over ten equiprobable bins at
// p = 0.001; means within five Monte Carlo standard errors.
#include "clock_fixture.h"

namespace movetest {
namespace {

class ClockSampling : public ClockRun {
protected:
    void Sample(std::vector<MoveUse> uses, int samples, int thin, int seed, const std::function<void()>& f) {
        for (int i = 0; i < samples; i++) {
            for (int k = 0; k < thin; k++) Step(uses, &seed);
            f();
        }
    }

    // The depth moves with windows wide enough for trees of height about 1.
    std::vector<MoveUse> DepthMoves() {
        return {{qv::Move_NodeSliderClock, brlens_, {0.5}, 1.0}, {qv::Move_TreeHeight, brlens_, {std::log(4.0)}, 1.0}};
    }

    TreeNode* Node(const std::vector<int>& clade) { return NodeOfClade(ClockTree(), clade); }

    static void SetText(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }

    static void ExpectMean(const std::vector<double>& x, double mean, double sd, const std::string& what) {
        double sum = 0.0;
        for (double v : x) sum += v;
        const double m = sum / static_cast<double>(x.size());
        EXPECT_NEAR(m, mean, 5.0 * sd / std::sqrt(static_cast<double>(x.size()))) << what;
    }
};

// The height of n - 1 coalescences with rates k (k - 1) / theta.
std::function<double(double)> CoalescentHeightCdf(int n, double theta) {
    std::vector<double> rates;
    for (int k = n; k >= 2; k--) rates.push_back(k * (k - 1) / theta);
    return [rates](double x) {
        double survive = 0.0;
        for (std::size_t i = 0; i < rates.size(); i++) {
            double w = 1.0;
            for (std::size_t j = 0; j < rates.size(); j++)
                if (j != i) w *= rates[j] / (rates[j] - rates[i]);
            survive += w * std::exp(-rates[i] * x);
        }
        return 1.0 - survive;
    };
}

std::function<double(double)> GammaCdf(double rate, double shape) {
    return [rate, shape](double x) { return qv::IncompleteGamma(rate * x, shape, qv::LnGamma(shape)); };
}

// Uniform clock prior on a caterpillar: the relative depths of the two lower
// nodes are the order statistics of two uniforms, the height follows the
// tree-height prior.
TEST_F(ClockSampling, UniformPriorGivesUniformOrderStatisticsAndTheHeightPrior) {
    struct Case {
        const char* prior;
        double a, b;  // Exponential(a), or Gamma(rate a, shape b)
    };
    for (const Case& c : {Case{"Exponential", 2.0, 0.0}, Case{"Gamma", 2.0, 3.0}}) {
        SCOPED_TRACE(c.prior);
        ClearParams();
        qv::FreeMcmcTrees();
        Build(4, "(((1,2),3),4)", qv::BRLENS_CLOCK_UNIFORM);
        SetText(qv::modelParams[0].treeHeightPr, c.prior);
        qv::modelParams[0].treeHeightExp = c.a;
        qv::modelParams[0].treeHeightGamma[0] = c.a;
        qv::modelParams[0].treeHeightGamma[1] = c.b;
        std::vector<double> height, low, mid;
        Sample(DepthMoves(), 4000, 40, 31, [&] {
            const double h = qv::TreeHeight(ClockTree());
            height.push_back(h);
            low.push_back(Node({0, 1})->nodeDepth / h);
            mid.push_back(Node({0, 1, 2})->nodeDepth / h);
            ExpectClockTree(ClockTree());
        });
        ExpectFits(height, std::strcmp(c.prior, "Gamma") == 0 ? GammaCdf(c.a, c.b) : ExponentialCdf(c.a), "height");
        ExpectFits(low, BetaCdf(1.0, 2.0), "lower relative depth");
        ExpectFits(mid, BetaCdf(2.0, 1.0), "upper relative depth");
    }
}

// On the balanced tree the two cherries are independent uniforms below the
// crown, so either is the older one half of the time.
TEST_F(ClockSampling, UniformPriorRanksTheCherriesEvenly) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_UNIFORM);
    std::vector<double> left;
    double older = 0.0;
    const int n = 4000;
    Sample(DepthMoves(), n, 40, 77, [&] {
        const double h = qv::TreeHeight(ClockTree());
        const double a = Node({0, 1})->nodeDepth, b = Node({2, 3})->nodeDepth;
        left.push_back(a / h);
        if (a > b) older += 1.0;
    });
    ExpectFits(left, UniformCdf(0.0, 1.0), "relative depth of a cherry");
    EXPECT_LT(ChiSquare({older, n - older}, {0.5, 0.5}), Critical(1));
}

// The coalescent is a density of absolute depths: with theta fixed at 1 the
// height of four taxa is Exp(12) + Exp(6) + Exp(2) (mean 0.75) and the first
// coalescence Exp(12), under the clock and the calibrated ids alike.
TEST_F(ClockSampling, CoalescentWithThetaFixedGivesTheCoalescentTimes) {
    for (int id : {qv::BRLENS_CLOCK_COALESCENCE, qv::BRLENS_CALIBRATED_COALESCENCE}) {
        SCOPED_TRACE(id);
        ClearParams();
        qv::FreeMcmcTrees();
        Build(4, "((1,2),(3,4))", id, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
        std::vector<double> height, first;
        Sample(DepthMoves(), 4000, 40, 5, [&] {
            height.push_back(qv::TreeHeight(ClockTree()));
            first.push_back(std::min(Node({0, 1})->nodeDepth, Node({2, 3})->nodeDepth));
        });
        ExpectFits(height, CoalescentHeightCdf(4, 1.0), "tree height");
        ExpectFits(first, ExponentialCdf(12.0), "first coalescence");
        ExpectMean(height, 0.75, std::sqrt(1.0 / 144 + 1.0 / 36 + 1.0 / 4), "mean height");
    }
}

// With theta estimated its marginal is its prior.
TEST_F(ClockSampling, EstimatedThetaFollowsItsPrior) {
    Build(4, "(((1,2),3),4)", qv::BRLENS_CLOCK_COALESCENCE, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
    theta_->paramId = qv::THETA_EXPONENTIAL;
    qv::modelParams[0].thetaExp = 2.0;
    std::vector<MoveUse> uses = DepthMoves();
    uses.push_back({qv::Move_Theta, theta_, {1.0}, 1.0});
    std::vector<double> theta;
    Sample(uses, 4000, 60, 11, [&] { theta.push_back(Vals(theta_)[0]); });
    ExpectFits(theta, ExponentialCdf(2.0, 1e-4), "theta");
}

// Birth-death rates under exponential(1) priors with extinction <= speciation:
// speciation has CDF (1 - e^-x)^2 (mean 1.5), extinction is Exp(2) (mean
// 0.5); under the default Uniform(0, 10) priors the pair is uniform on the
// triangle (means 20/3 and 10/3). Window and multiplier moves alike.
TEST_F(ClockSampling, BirthDeathRatesFollowTheirPriorsBelowEachOther) {
    struct Case {
        const char* what;
        bool exponential;
        bool multiplier;
    };
    const Case cases[] = {{"exponential, windows", true, false},
                          {"exponential, multipliers", true, true},
                          {"uniform, windows", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        qv::FreeMcmcTrees();
        Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_BIRTHDEATH);
        if (c.exponential) {
            speciation_->paramId = qv::SPECIATION_EXPONENTIAL;
            extinction_->paramId = qv::EXTINCTION_EXPONENTIAL;
        }
        std::vector<MoveUse> uses = DepthMoves();
        const QvlFlt w = c.exponential ? 1.0 : 5.0;
        if (c.multiplier) {
            uses.push_back({qv::Move_Speciation_M, speciation_, {2.0}, 1.0});
            uses.push_back({qv::Move_Extinction_M, extinction_, {2.0}, 1.0});
        } else {
            uses.push_back({qv::Move_Speciation, speciation_, {w}, 1.0});
            uses.push_back({qv::Move_Extinction, extinction_, {w}, 1.0});
        }
        std::vector<double> lambda, mu;
        bool ordered = true;
        Sample(uses, 4000, 40, 13, [&] {
            lambda.push_back(Vals(speciation_)[0]);
            mu.push_back(Vals(extinction_)[0]);
            ordered = ordered && mu.back() <= lambda.back();
        });
        EXPECT_TRUE(ordered);
        if (c.exponential) {
            ExpectFits(
                lambda, [](double x) { return std::pow(1.0 - std::exp(-x), 2.0); }, "speciation");
            ExpectFits(mu, ExponentialCdf(2.0), "extinction");
            ExpectMean(lambda, 1.5, std::sqrt(1.25), "mean speciation");
            ExpectMean(mu, 0.5, 0.5, "mean extinction");
        } else {
            ExpectFits(
                lambda, [](double x) { return x * x / 100.0; }, "speciation");
            ExpectFits(
                mu, [](double x) { return 1.0 - (1.0 - x / 10.0) * (1.0 - x / 10.0); }, "extinction");
        }
    }
}

// A calibrated tree keeps its fixed ages exactly and its uniform ages within
// their bounds under both depth moves, while depths and the clock rate move.
TEST_F(ClockSampling, CalibratedAgesHoldUnderTheDepthMoves) {
    Build(4, "(((1,2),3),4)", qv::BRLENS_CALIBRATED_UNIFORM);
    qv::Calibration uniform{}, fixed{};
    uniform.prior = qv::CAL_UNIFORM;
    uniform.min = 0.1;
    uniform.max = 0.3;
    uniform.offset = -1.0;
    fixed.prior = qv::CAL_FIXED;
    fixed.age = 0.6;
    fixed.offset = -1.0;
    for (int s = 0; s < 2; s++) {
        Tree* t = qv::GetTreeFromIndex(0, 0, s);
        TreeNode* tip = qvtest::NodeWithIndex(t, 0);
        tip->isDated = 1;
        tip->calibration = &uniform;
        tip->nodeDepth = 0.2;
        TreeNode* cherry = NodeOfClade(t, {0, 1});
        cherry->isDated = 1;
        cherry->calibration = &fixed;
        cherry->nodeDepth = 0.6;
        NodeOfClade(t, {0, 1, 2})->nodeDepth = 0.8;
        t->root->left->nodeDepth = 1.0;
        t->clockRate = 1.0;
        SetLengthsFromDepths(t);
    }
    double minRate = 1.0, maxRate = 1.0, minTip = 1.0, maxTip = 0.0;
    Sample(DepthMoves(), 2000, 20, 3, [&] {
        Tree* t = ClockTree();
        const double r = t->clockRate;
        EXPECT_NEAR(NodeOfClade(t, {0, 1})->nodeDepth / r, 0.6, 1e-9);
        const double tipAge = qvtest::NodeWithIndex(t, 0)->nodeDepth / r;
        EXPECT_GE(tipAge, 0.1 - 1e-12);
        EXPECT_LE(tipAge, 0.3 + 1e-12);
        ExpectClockTree(t);
        minRate = std::min(minRate, r);
        maxRate = std::max(maxRate, r);
        minTip = std::min(minTip, tipAge);
        maxTip = std::max(maxTip, tipAge);
    });
    EXPECT_LT(minRate, 0.5);
    EXPECT_GT(maxRate, 2.0);
    EXPECT_LT(minTip, 0.12);
    EXPECT_GT(maxTip, 0.28);
}

}  // namespace
}  // namespace movetest

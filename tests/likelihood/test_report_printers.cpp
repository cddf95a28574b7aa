// The ancestral-state and site-rate printers: the per-character formulas on
// hand-made values, and on whole runs the columns against the marginal
// posteriors of an independent double-precision pruning computation (the
// node held in each state in turn; the categories given the data).
#include "include/model_settings.h"
#include "likelihood/reports/report_printers.h"
#include "likelihood/storage/like_storage.h"

#include "gen_test_support.h"
#include "like_run_support.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

TEST(ReportFormulas, AncestralStatesWeighTheValuesByTheFrequencies) {
    // Up values 1 in every category: the probabilities are the frequencies.
    const std::vector<CLFlt> ones(16, 1.0f);
    const QvlFlt pi[] = {0.1, 0.2, 0.3, 0.4};
    CLFlt out[4];
    qv::AncStateProbs(ones.data(), 4, 4, pi, 4, out);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(out[i], pi[i], 1e-7);
    // Only state 2 possible in one category of two.
    const CLFlt one[] = {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    qv::AncStateProbs(one, 2, 4, pi, 2, out);
    EXPECT_EQ(std::vector<CLFlt>(out, out + 4), (std::vector<CLFlt>{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST(ReportFormulas, SiteRates) {
    const QvlFlt rates[] = {0.1, 0.5, 1.0, 2.4};
    const QvlFlt equal[] = {0.3, 0.3, 0.3, 0.3};
    // Equal category likelihoods: the mean of the rates, times mu.
    EXPECT_NEAR(qv::SiteRateOf(equal, rates, 4, 0.0, 0.0, 0.0f, 1.0), 1.0, 1e-6);
    EXPECT_NEAR(qv::SiteRateOf(equal, rates, 4, 0.0, 0.0, -3.0f, 2.0), 2.0, 1e-6);
    // All weight on the slowest category.
    const QvlFlt slow[] = {1.0, 0.0, 0.0, 0.0};
    EXPECT_NEAR(qv::SiteRateOf(slow, rates, 4, 0.0, 0.0, 0.0f, 1.0), 0.1, 1e-7);
    // A constant character with invariable sites: part of the mass is in the
    // invariable class (rate 0). Here f = 0.2, f sum L = 0.24, pinv likeI = 0.2.
    const QvlFlt mu = 1.0 / 0.8;
    EXPECT_NEAR(qv::SiteRateOf(equal, rates, 4, 0.2, 1.0, 0.0f, mu), mu * 0.24 / 0.44, 1e-6);
    // Scalers far below exp's range: no 0/0, no overflow.
    for (const CLFlt scaler : {-800.0f, -250.0f, -100.0f}) {
        SCOPED_TRACE(scaler);
        const QvlFlt variable = qv::SiteRateOf(equal, rates, 4, 0.2, 0.0, scaler, mu);
        EXPECT_NEAR(variable, mu, 1e-6);  // likeI = 0: the variable classes only
        const QvlFlt constant = qv::SiteRateOf(equal, rates, 4, 0.2, 1.0, scaler, mu);
        EXPECT_TRUE(std::isfinite(constant));
        EXPECT_GE(constant, 0.0);
        EXPECT_LT(constant, 1e-30);  // the invariable class takes it all
    }
}

struct RunCase {
    const char* name;
    const char* file;
    bool protein;
    std::vector<std::string> commands;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ReportPrinters : public liketest::LikeRunTest, public testing::WithParamInterface<RunCase> {
protected:
    // The model of the run, with its values set in every chain copy.
    gen_test::Model SetUpModel(const RunCase& c) {
        const qv::ModelSettings& ms = qv::modelSettings[0];
        gen_test::Model md;
        md.n = md.m = c.protein ? 20 : 4;
        std::vector<QvlFlt> revMat, pi;
        if (c.protein) {
            revMat.assign(190, 1.0);
            pi.assign(20, 0.05);
        } else {
            revMat = {1.3, 4.1, 0.7, 0.9, 5.2, 1.0};
            if (ms.nst == 2) revMat = {1.0, 3.5, 1.0, 1.0, 3.5, 1.0};
            pi = {0.32, 0.24, 0.16, 0.28};
        }
        md.q.push_back(qv_test::ReversibleRateMatrix(md.n, revMat, pi));
        md.freqs = pi;
        md.catRates = gen_test::GammaRates(ms.numGammaCats, 0.6);
        md.hasPInvar = ms.pInvar != nullptr;
        md.pInvar = md.hasPInvar ? 0.3 : 0.0;
        for (int ch = 0; ch < qv::numLocalChains; ch++)
            for (int s = 0; s < 2; s++) {
                if (ms.tRatio != nullptr) qv::GetParamVals(ms.tRatio, ch, s)[0] = 3.5;
                if (ms.stateFreq != nullptr) std::copy(pi.begin(), pi.end(), qv::GetParamSubVals(ms.stateFreq, ch, s));
            }
        SetEigenModel(ms.revMat != nullptr ? revMat : std::vector<QvlFlt>{}, pi, 0.6, md.catRates, md.pInvar);
        return md;
    }
};

TEST_P(ReportPrinters, ColumnsAreTheMarginalPosteriors) {
    const RunCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath(c.file)), c.commands, 0.2));
    const qv::ModelSettings& ms = qv::modelSettings[0];
    const gen_test::Model md = SetUpModel(c);
    ASSERT_TRUE(std::isfinite(FullLnL(0)));

    const gen_test::Alignment aln = gen_test::ReadMatrix(liketest::ExamplePath(c.file), c.protein);
    const nuc4_test::TestTree tree = ReferenceTree(0);
    const gen_test::BranchMatrices p = gen_test::ReferenceMatrices(tree, md);
    const int n = md.n, K = md.NumCats(), numChars = aln.NumChars();
    const int stride = numChars > 200 ? 97 : 7;

    // Site rates at the top node: the category rates weighted by the
    // posterior of each category (the invariable class has rate 0).
    qv::ReportColumns().clear();
    ASSERT_EQ(ms.PrintSiteRates(TreeOf(0)->root->left, 0, 0), qv::NO_ERROR);
    const std::vector<double> rates = liketest::TabbedValues(qv::ReportColumns());
    ASSERT_EQ(static_cast<int>(rates.size()), numChars);
    for (int x = 0; x < numChars; x += stride) {
        const std::vector<QvlFlt> likes = gen_test::ReferenceCategoryLikes(tree, aln, md, p, x);
        const QvlFlt f = (1.0 - md.pInvar) / K;
        QvlFlt total = md.pInvar * gen_test::ReferenceInvariableLike(aln, md, x), mean = 0.0;
        for (int k = 0; k < K; k++) total += f * likes[static_cast<std::size_t>(k)];
        for (int k = 0; k < K; k++)
            mean += f * likes[static_cast<std::size_t>(k)] / total * md.catRates[static_cast<std::size_t>(k)] /
                    (1.0 - md.pInvar);
        EXPECT_NEAR(rates[static_cast<std::size_t>(x)], mean, 1e-5) << "character " << x + 1;
    }

    // Ancestral states at the top node and at a node deep in the tree,
    // after the up pass from the top down.
    qv::Tree* t = TreeOf(0);
    for (int i = t->nIntNodes - 1; i >= 0; i--) ASSERT_EQ(ms.CondLikeUp(t->intDownPass[i], 0, 0), qv::NO_ERROR);
    for (qv::TreeNode* node : {t->root->left, t->intDownPass[0]}) {
        SCOPED_TRACE(node->index);
        qv::ReportColumns().clear();
        ASSERT_EQ(ms.PrintAncStates(node, 0, 0), qv::NO_ERROR);
        const std::vector<double> probs = liketest::TabbedValues(qv::ReportColumns());
        ASSERT_EQ(static_cast<int>(probs.size()), numChars * n);
        for (int x = 0; x < numChars; x += stride) {
            std::vector<QvlFlt> joint(static_cast<std::size_t>(n), 0.0);
            QvlFlt total = 0.0;
            for (int s = 0; s < n; s++) {
                for (QvlFlt l : gen_test::ReferenceCategoryLikes(tree, aln, md, p, x, node->index, s))
                    joint[static_cast<std::size_t>(s)] += l;
                total += joint[static_cast<std::size_t>(s)];
            }
            double sum = 0.0;
            for (int s = 0; s < n; s++) {
                const double got = probs[static_cast<std::size_t>(x * n + s)];
                sum += got;
                EXPECT_NEAR(got, joint[static_cast<std::size_t>(s)] / total, 1e-5)
                    << "character " << x + 1 << " state " << s;
            }
            EXPECT_NEAR(sum, 1.0, 1e-5);
        }
    }
    qv::ReportColumns().clear();
}

INSTANTIATE_TEST_SUITE_P(
    Models, ReportPrinters,
    testing::Values(RunCase{"HkyGamma", "lungfish.nex", false, {"lset nst=2 rates=gamma;"}},
                    RunCase{"GtrInvGamma", "lungfish.nex", false, {"lset nst=6 rates=invgamma;"}},
                    RunCase{
                        "PoissonGamma", "stewart.nex", true, {"prset aamodelpr=fixed(poisson);", "lset rates=gamma;"}}),
    [](const testing::TestParamInfo<RunCase>& test) { return std::string(test.param.name); });

}  // namespace

namespace {

class CondLikeDump : public liketest::LikeRunTest {};

// The debugging dump prints every value of every node in pages of columns
// and never reads the console; without storage it fails.
TEST_F(CondLikeDump, PrintsEveryNodeInPages) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")), {"prset aamodelpr=fixed(poisson);"}));
    ASSERT_TRUE(std::isfinite(FullLnL(0)));
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    const int status = qv::PrintChainCondLikes(0, 3);
    const std::string out = capture.Text();
    qv::echoQV = 0;
    ASSERT_EQ(status, qv::NO_ERROR);
    EXPECT_EQ(out.rfind("\nConditional likelihoods for chain 0 division 1\n\n", 0), 0u);
    const qv::ModelSettings& ms = qv::modelSettings[0];
    const int values = ms.condLikeStop - ms.condLikeStart, perPage = (79 - 8) / 6;
    const int pages = (values + perPage - 1) / perPage, nodes = 2 * qv::numLocalTaxa - 2;
    int lines = 0;
    for (char ch : out) lines += ch == '\n';
    EXPECT_EQ(lines, 3 + pages * (nodes + 1));
    qv::FreeChainMemory();
    EXPECT_EQ(qv::PrintChainCondLikes(0, 3), qv::ERROR);
}

}  // namespace

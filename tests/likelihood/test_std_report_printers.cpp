// The ancestral-state and site-rate printers of restriction-site and
// standard divisions, on whole runs, against an independent double-precision
// computation: each character with its own number of states and its own
// frequencies, binary characters with beta categories (each beta block
// weighted by its own pair, carrying the rate of its gamma category).
#include "include/model_settings.h"
#include "run/std_chars.h"
#include "likelihood/reports/report_printers.h"
#include "likelihood/storage/like_storage.h"

#include "gen_test_support.h"
#include "like_run_support.h"
#include "std_reference.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

// The probability of a character's pattern with interior node `clamp` held
// in state s (all states when s < 0), under frequencies pi at rate r.
QvlFlt ClampedLike(const nuc4_test::TestTree& t, const std_ref::Character& c, const std::vector<QvlFlt>& pi, QvlFlt r,
                   int clamp, int s) {
    const int k = c.k;
    // One rate matrix serves the whole tree; gamma rates enter only by scaling branch lengths
    // below.
    const qv_test::SquareMatrix q = std_ref::EqualInputQ(k, pi, c.ordered);
    // Bit i of the tip's state set becomes entry i, so set 5 (binary 101) with k = 3 gives {1, 0,
    // 1}. An ambiguous cell thus allows several states at full weight.
    auto tipVec = [&](int v) {
        std::vector<QvlFlt> out(static_cast<std::size_t>(k));
        for (int i = 0; i < k; ++i) out[static_cast<std::size_t>(i)] = (c.sets[static_cast<std::size_t>(v)] >> i) & 1;
        return out;
    };
    // Carries the values at node v to the upper end of its branch: entry i sums P[i][j] *
    // below[j], with the branch length multiplied by the rate.
    auto through = [&](int v, const std::vector<QvlFlt>& below) {
        const qv_test::SquareMatrix p = std_ref::Expm(q, t.length[static_cast<std::size_t>(v)] * r);
        std::vector<QvlFlt> out(static_cast<std::size_t>(k), 0.0);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                out[static_cast<std::size_t>(i)] += p[i][j] * below[static_cast<std::size_t>(j)];
        return out;
    };
    // Recursion from the tips upwards. It is a std::function because the lambda has to name
    // itself. A negative left child marks a tip, whose node number is also its index in c.sets.
    std::function<std::vector<QvlFlt>(int)> cl = [&](int v) {
        if (t.left[static_cast<std::size_t>(v)] < 0) return tipVec(v);
        std::vector<QvlFlt> a = through(t.left[static_cast<std::size_t>(v)], cl(t.left[static_cast<std::size_t>(v)]));
        const std::vector<QvlFlt> b =
            through(t.right[static_cast<std::size_t>(v)], cl(t.right[static_cast<std::size_t>(v)]));
        for (int i = 0; i < k; ++i) {
            a[static_cast<std::size_t>(i)] *= b[static_cast<std::size_t>(i)];
            // Zeroing after both children are multiplied in means every ancestor sees state s
            // only. Summing over s therefore gives back the unclamped likelihood. A tip returns
            // earlier, so clamping one would have no effect.
            if (v == clamp && s >= 0 && i != s) a[static_cast<std::size_t>(i)] = 0.0;
        }
        return a;
    };
    // Taxon 0 is the root tip: its vector crosses the branch stored at t.top, and the frequencies
    // are applied at the top node's end of that branch.
    const std::vector<QvlFlt> top = cl(t.top), root = through(t.top, tipVec(0));
    QvlFlt like = 0.0;
    for (int i = 0; i < k; ++i)
        like += pi[static_cast<std::size_t>(i)] * top[static_cast<std::size_t>(i)] * root[static_cast<std::size_t>(i)];
    return like;
}

struct Case {
    const char* name;
    const char* file;
    // Must agree with the two flags below: the commands configure the run, while the flags steer
    // the reference and the values written by hand.
    std::vector<std::string> commands;
    bool estimated;  // estimated frequencies: beta pairs and per-character frequencies
    bool ordered = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StdReportPrinters : public liketest::LikeRunTest, public testing::WithParamInterface<Case> {};

TEST_P(StdReportPrinters, ColumnsAreTheMarginalPosteriors) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath(c.file)), c.commands, 0.25));
    qv::ModelSettings& ms = qv::modelSettings[0];
    const bool restriction = ms.dataType == qv::RESTRICTION;
    const std::vector<QvlFlt> rates = gen_test::GammaRates(ms.numGammaCats, 0.5);
    // One pair per beta category; the equal-frequency cases keep the single even pair. The four
    // estimated pairs must match nbetacat=4 in the case's commands, since each is written to its
    // own slot below.
    std::vector<std::vector<QvlFlt>> betaFreqs = {{0.5, 0.5}};
    if (restriction) betaFreqs = {{0.35, 0.65}};
    if (c.estimated) betaFreqs = {{0.3, 0.7}, {0.45, 0.55}, {0.55, 0.45}, {0.7, 0.3}};
    // Unequal frequencies rising by state: k = 3 has weights 1, 1.3, 1.6 with sum 3.9, giving
    // about 0.256, 0.333, 0.410.
    auto freqsOf = [](int k) {
        std::vector<QvlFlt> f;
        QvlFlt sum = 0.0;
        for (int i = 0; i < k; i++) sum += 1.0 + 0.3 * i;
        for (int i = 0; i < k; i++) f.push_back((1.0 + 0.3 * i) / sum);
        return f;
    };
    // Both state copies of every chain get the same values, so it does not matter which copy is
    // current.
    for (int ch = 0; ch < qv::numLocalChains; ch++)
        for (int s = 0; s < 2; s++) {
            qv::GetParamVals(ms.shape, ch, s)[0] = 0.5;
            std::copy(rates.begin(), rates.end(), qv::GetParamSubVals(ms.shape, ch, s));
            QvlFlt* v = qv::GetParamSubVals(ms.stateFreq, ch, s);
            if (restriction || c.estimated) {
                for (std::size_t b = 0; b < betaFreqs.size(); b++) {
                    v[2 * b] = betaFreqs[b][0];
                    v[2 * b + 1] = betaFreqs[b][1];
                }
            }
            if (c.estimated)
                for (int x = 0; x < ms.numChars; x++)
                    if (qv::IsMultistateStdChar(ms, x)) {
                        // Multistate frequencies share the array with the beta pairs and start at
                        // the character's own bsIndex.
                        const std::vector<QvlFlt> f = freqsOf(ms.stateSize[x]);
                        std::copy(f.begin(), f.end(), v + ms.bsIndex[x]);
                    }
            // The frequencies were written directly, so the eigen system of this chain and state
            // has to be marked as outdated.
            ms.upDateCijk[2 * ch + s] = 1;
        }
    // The full evaluation comes after all parameters are set and before the printers, which report
    // on its conditional likelihoods.
    ASSERT_TRUE(std::isfinite(FullLnL(0)));

    std::vector<std_ref::Character> chars =
        std_ref::ReadRows(nuc4_test::NexusMatrixRows(liketest::ExamplePath(c.file)));
    for (std_ref::Character& ch : chars) ch.ordered = c.ordered;
    const nuc4_test::TestTree tree = ReferenceTree(0);
    // The frequency sets of a character: the beta pairs of a binary one.
    auto freqSets = [&](const std_ref::Character& ch) {
        if (ch.k == 2) return betaFreqs;
        return std::vector<std::vector<QvlFlt>>{
            c.estimated ? freqsOf(ch.k) : std::vector<QvlFlt>(static_cast<std::size_t>(ch.k), 1.0 / ch.k)};
    };
    // Each reference value needs matrix exponentials for every branch, so only a sample is
    // checked: every 23rd character of a large matrix, every third of a small one.
    const int stride = chars.size() > 150 ? 23 : 3;
    // The characters the coding kept, in matrix order.
    const std::vector<int> kept = qv::IncludedCharsOfDivision(0);

    qv::ReportColumns().clear();
    ASSERT_EQ(ms.PrintSiteRates(TreeOf(0)->root->left, 0, 0), qv::NO_ERROR);
    const std::vector<double> siteRates = liketest::TabbedValues(qv::ReportColumns());
    // One rate per kept character; this has to hold before siteRates is indexed by i.
    ASSERT_EQ(siteRates.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); i += static_cast<std::size_t>(stride)) {
        const std::size_t x = static_cast<std::size_t>(kept[i]);
        // Posterior mean rate. Categories are equally probable, so their weights cancel in the
        // ratio: likelihoods 0.02 and 0.06 at rates 0.5 and 1.5 give 0.10 / 0.08 = 1.25.
        QvlFlt total = 0.0, mean = 0.0;
        for (const std::vector<QvlFlt>& pi : freqSets(chars[x]))
            for (QvlFlt r : rates) {
                const QvlFlt l = ClampedLike(tree, chars[x], pi, r, -1, -1);
                total += l;
                mean += l * r;
            }
        EXPECT_NEAR(siteRates[i], mean / total, 1e-5) << "character " << x + 1;
    }

    qv::Tree* t = TreeOf(0);
    // Reversed down-pass order reaches each node after its ancestor, as an up pass requires.
    for (int i = t->nIntNodes - 1; i >= 0; i--) ASSERT_EQ(ms.CondLikeUp(t->intDownPass[i], 0, 0), qv::NO_ERROR);
    // The top node, the first node of the down pass and one from the middle of it.
    for (qv::TreeNode* node : {t->root->left, t->intDownPass[0], t->intDownPass[t->nIntNodes / 2]}) {
        SCOPED_TRACE(node->index);
        qv::ReportColumns().clear();
        ASSERT_EQ(ms.PrintAncStates(node, 0, 0), qv::NO_ERROR);
        const std::vector<double> probs = liketest::TabbedValues(qv::ReportColumns());
        // Characters fill k columns each, so the offset is accumulated: after characters of 2 and
        // 3 states the next starts at column 5.
        std::size_t at = 0;
        for (std::size_t i = 0; i < kept.size(); i++) {
            const std::size_t x = static_cast<std::size_t>(kept[i]);
            const int k = chars[x].k;
            ASSERT_LE(at + static_cast<std::size_t>(k), probs.size());
            if (i % static_cast<std::size_t>(stride) == 0) {
                std::vector<QvlFlt> joint(static_cast<std::size_t>(k), 0.0);
                QvlFlt total = 0.0;
                for (const std::vector<QvlFlt>& pi : freqSets(chars[x]))
                    for (QvlFlt r : rates)
                        for (int s = 0; s < k; s++) {
                            // The run's node index is used as the clamp, which relies on the
                            // reference tree numbering its nodes alike.
                            const QvlFlt l = ClampedLike(tree, chars[x], pi, r, node->index, s);
                            joint[static_cast<std::size_t>(s)] += l;
                            total += l;
                        }
                for (int s = 0; s < k; s++)
                    EXPECT_NEAR(probs[at + static_cast<std::size_t>(s)], joint[static_cast<std::size_t>(s)] / total,
                                1e-5)
                        << "character " << x + 1 << " state " << s;
            }
            // Advances for unsampled characters too; otherwise later columns would be read from
            // the wrong character.
            at += static_cast<std::size_t>(k);
        }
        // Catches surplus columns, which the bound check inside the loop cannot see.
        EXPECT_EQ(at, probs.size());
    }
    qv::ReportColumns().clear();
}

// The last argument turns each case's name into the test-name suffix, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Divisions, StdReportPrinters,
    testing::Values(Case{"RestrictionGamma", "lungfish_ry.nex", {"lset rates=gamma ngammacat=4;"}, false},
                    Case{"StandardEqualFreqs", "stewart_classes.nex", {"lset rates=gamma ngammacat=3;"}, false},
                    Case{"StandardOrderedEqualFreqs",
                         "stewart_classes.nex",
                         {"lset rates=gamma ngammacat=3;", "ctype ordered: all;"},
                         false,
                         true},
                    Case{"StandardBetaAndOwnFreqs",
                         "stewart_classes.nex",
                         {"lset rates=gamma ngammacat=3 nbetacat=4;", "prset symdirihyperpr=fixed(1.5);"},
                         true}),
    [](const testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

}  // namespace

// Clock and calibrated branch lengths: lengths by level, lengths by
// calibrated age, the clock test of given lengths and the clock rate and ages
// derived from them.
#include "include/records.h"
#include "run/run_state.h"
#include "tree/clock_brlens.h"

#include "support/tree_test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using qv::Calibration;
using qv::Tree;
using qv::TreeNode;
using qvtest::MakeTree;
using qvtest::NodeWithIndex;

class ClockBrlens : public ::testing::Test {
protected:
    void SetUp() override { qv::echoQV = 1; }
    void TearDown() override { qvtest::ResetProgram(); }

    // A rooted tree with the given lengths by taxon (tips, index from 0) and
    // by the sorted taxa of an interior node's clade.
    static qvtest::TreePtr Rooted(const std::string& text, const std::map<std::vector<int>, double>& lengths) {
        qvtest::TreePtr t = MakeTree(text, 1);
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr) continue;
            const auto it = lengths.find(Clade(p));
            p->length = it == lengths.end() ? 0.0 : it->second;
        }
        return t;
    }

    static std::vector<int> Clade(const TreeNode* p) {
        if (p->left == nullptr) return {p->index};
        std::vector<int> a = Clade(p->left), b = Clade(p->right);
        a.insert(a.end(), b.begin(), b.end());
        std::sort(a.begin(), a.end());
        return a;
    }

    static TreeNode* NodeOf(Tree* t, const std::vector<int>& clade) {
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr && Clade(t->allDownPass[i]) == clade) return t->allDownPass[i];
        return nullptr;
    }

    // Depths by clade, each branch below the top spanning them, the top's own
    // length 0.3.
    static void SetDepths(Tree* t, const std::map<std::vector<int>, double>& depths) {
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr) continue;
            const auto it = depths.find(Clade(p));
            p->nodeDepth = it == depths.end() ? 0.0 : it->second;
        }
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->anc != nullptr) p->length = p->anc->anc != nullptr ? p->anc->nodeDepth - p->nodeDepth : 0.3;
        }
    }

    static void Date(Tree* t, const std::vector<int>& clade, Calibration* cal) {
        TreeNode* p = NodeOf(t, clade);
        ASSERT_NE(p, nullptr);
        p->isDated = 1;
        p->calibration = cal;
    }

    static Calibration Fixed(double age) {
        Calibration c{};
        c.prior = qv::CAL_FIXED;
        c.age = age;
        c.min = c.max = c.offset = -1.0;
        return c;
    }
    static Calibration Uniform(double min, double max) {
        Calibration c{};
        c.prior = qv::CAL_UNIFORM;
        c.min = min;
        c.max = max;
        c.age = c.offset = -1.0;
        return c;
    }

    static void ExpectLengthsFromDepths(const Tree* t) {
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr) continue;
            if (p->anc->anc == nullptr)
                EXPECT_EQ(p->length, 0.0);
            else
                EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-12);
        }
    }

    qvtest::ScopedValue<Calibration**> noTable_{qv::localTaxonCalibration, nullptr};
};

TEST_F(ClockBrlens, InitClockBrlensSpacesNodesByLevel) {
    qvtest::TreePtr t = MakeTree("((1,2),3)", 1);
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(qv::InitClockBrlens(t.get()), qv::NO_ERROR); });
    EXPECT_EQ(out, "   Initializing branch lengths of clock-constrained tree\n");
    EXPECT_EQ(t->root->left->nodeDepth, 1.0);
    EXPECT_EQ(NodeOf(t.get(), {0, 1})->nodeDepth, 0.5);
    EXPECT_EQ(NodeWithIndex(t.get(), 2)->length, 1.0);
    EXPECT_EQ(NodeWithIndex(t.get(), 0)->nodeDepth, 0.0);
    ExpectLengthsFromDepths(t.get());

    qvtest::TreePtr u = MakeTree("((1,2),3,4)", 0);
    const std::string refused = qvtest::Captured([&] { EXPECT_EQ(qv::InitClockBrlens(u.get()), qv::ERROR); });
    EXPECT_EQ(refused, "   Tree is unrooted\n");
}

// The cases of placing nodes at calibrated ages: the depths, the clock rate,
// or the inconsistency that stops it.
TEST_F(ClockBrlens, InitCalibratedBrlensCases) {
    Calibration tipTen = Fixed(10.0), tipOne = Fixed(1.0), cherryOld = Uniform(3.0, 5.0), cherryYoung = Fixed(0.5),
                cherryTight = Uniform(0.5, 1.0005);
    struct Case {
        const char* what;
        std::vector<std::pair<std::vector<int>, Calibration*>> dated;
        bool ok;
        double clockRate;
        double cherryDepth;  // of the node of taxa 0 and 1
        double tipDepth;     // of taxon 0
    };
    const Case cases[] = {
        {"one tip fixed at 10", {{{0}, &tipTen}}, true, 0.1, 1.001, 1.0},
        {"cherry no younger than its uniform minimum",
         {{{0}, &tipOne}, {{0, 1}, &cherryOld}},
         true,
         1.0 / 3.0,
         1.0,
         1.0 / 3.0},
        {"fixed node not older than its child", {{{0}, &tipOne}, {{0, 1}, &cherryYoung}}, false, 0, 0, 0},
        {"lifting reaches a uniform maximum", {{{0}, &tipOne}, {{0, 1}, &cherryTight}}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TreePtr t = MakeTree("((1,2),3)", 1);
        for (const auto& [clade, cal] : c.dated) Date(t.get(), clade, cal);
        int status = qv::NO_ERROR;
        const std::string out = qvtest::Captured([&] { status = qv::InitCalibratedBrlens(t.get(), 0.001); });
        if (!c.ok) {
            EXPECT_EQ(status, qv::ERROR);
            EXPECT_EQ(out, "   Calibration inconsistency (check calibrated nodes)\n");
            continue;
        }
        ASSERT_EQ(status, qv::NO_ERROR) << out;
        EXPECT_NEAR(t->clockRate, c.clockRate, 1e-12);
        EXPECT_NEAR(NodeOf(t.get(), {0, 1})->nodeDepth, c.cherryDepth, 1e-12);
        EXPECT_NEAR(NodeWithIndex(t.get(), 0)->nodeDepth, c.tipDepth, 1e-12);
        for (int i = 0; i < t->nIntNodes; i++) {
            const TreeNode* p = t->intDownPass[i];
            EXPECT_GE(p->nodeDepth - p->left->nodeDepth, 0.001 - 1e-12);
            EXPECT_GE(p->nodeDepth - p->right->nodeDepth, 0.001 - 1e-12);
        }
        ExpectLengthsFromDepths(t.get());
    }
}

// Branches shorter than the minimum are widened by moving as few nodes as
// possible: a node too close below its ancestor comes down, one too close
// above its children goes up, the top stays unless the tree is too low for
// the minimum per level; a tree without short branches keeps every bit.
TEST_F(ClockBrlens, KeepClockBranchesAtLeastMovesOnlyNodesOfShortBranches) {
    struct Case {
        const char* what;
        double cherry, middle, top;     // depths of (1,2), ((1,2),3) and the top
        double cherry2, middle2, top2;  // after
    };
    const Case cases[] = {
        {"long enough", 0.3, 0.6, 1.0, 0.3, 0.6, 1.0},
        {"just below its ancestor", 0.3, 0.9999995, 1.0, 0.3, 0.999, 1.0},
        {"just above its children", 1e-7, 0.5, 1.0, 0.001, 0.5, 1.0},
        {"both, one above the other", 0.9999990, 0.9999995, 1.0, 0.998, 0.999, 1.0},
        {"too low for its three levels", 1e-7, 2e-7, 3e-7, 0.001, 0.002, 0.003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TreePtr t = MakeTree("(((1,2),3),4)", 1);
        SetDepths(t.get(), {{{0, 1}, c.cherry}, {{0, 1, 2}, c.middle}, {{0, 1, 2, 3}, c.top}});
        std::vector<double> before;
        for (int i = 0; i < t->nNodes; i++) before.push_back(t->allDownPass[i]->length);
        qv::KeepClockBranchesAtLeast(t.get(), 0.001);
        EXPECT_NEAR(NodeOf(t.get(), {0, 1})->nodeDepth, c.cherry2, 1e-12);
        EXPECT_NEAR(NodeOf(t.get(), {0, 1, 2})->nodeDepth, c.middle2, 1e-12);
        EXPECT_NEAR(t->root->left->nodeDepth, c.top2, 1e-12);
        EXPECT_EQ(t->root->left->length, 0.3);
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->left == nullptr) {
                EXPECT_EQ(p->nodeDepth, 0.0);
            }
            if (p->anc == nullptr || p->anc->anc == nullptr) continue;
            EXPECT_GE(p->length, 0.001 - 1e-12);
            EXPECT_EQ(p->length, p->anc->nodeDepth - p->nodeDepth);
        }
        if (c.cherry == c.cherry2 && c.middle == c.middle2) {
            for (int i = 0; i < t->nNodes; i++)
                EXPECT_EQ(t->allDownPass[i]->length, before[static_cast<std::size_t>(i)]);
        }
    }
}

// In a calibrated tree the lift goes up only, as InitCalibratedBrlens lifts,
// and a lifted node's age follows its depth; a calibration that cannot
// take the new age refuses, without a message.
TEST_F(ClockBrlens, KeepCalibratedBranchesAtLeastLiftsAgesWithTheDepths) {
    Calibration loose = Uniform(0.0, 5.0), fixed = Fixed(2e-7), tight = Uniform(0.0, 0.0015);
    struct Case {
        const char* what;
        Calibration* cherry;  // of (1,2), at depth 1e-7
        bool ok;
    };
    for (const Case& c : {Case{"uniform", &loose, true}, Case{"undated", nullptr, true}, Case{"fixed", &fixed, false},
                          Case{"uniform maximum reached", &tight, false}}) {
        SCOPED_TRACE(c.what);
        qvtest::TreePtr t = MakeTree("((1,2),3)", 1);
        SetDepths(t.get(), {{{0, 1}, 1e-7}, {{0, 1, 2}, 1.0}});
        t->clockRate = 0.5;
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            p->age = p->anc == nullptr ? -1.0 : p->nodeDepth / t->clockRate;
        }
        if (c.cherry != nullptr) Date(t.get(), {0, 1}, c.cherry);
        bool ok = false;
        const std::string out = qvtest::Captured([&] { ok = qv::KeepCalibratedBranchesAtLeast(t.get(), 0.001); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) continue;
        const TreeNode* cherry = NodeOf(t.get(), {0, 1});
        EXPECT_NEAR(cherry->nodeDepth, 0.001, 1e-15);
        EXPECT_NEAR(cherry->age, 0.002, 1e-15);
        EXPECT_NEAR(NodeWithIndex(t.get(), 0)->length, 0.001, 1e-15);
        EXPECT_NEAR(cherry->length, 1.0 - 0.001, 1e-15);
        EXPECT_EQ(t->root->left->nodeDepth, 1.0);
        EXPECT_EQ(t->root->left->length, 0.3);
        EXPECT_EQ(t->clockRate, 0.5);
    }
}

// The calibrated lift measures a node from its child's depth plus the
// minimum, as the lift of KeepClockBranchesAtLeast does: a node standing
// exactly there (the rounded difference of the two depths falls below the
// minimum) is left as it is, and so is every length, here a user's length
// of exactly the minimum.
TEST_F(ClockBrlens, KeepCalibratedBranchesAtLeastLeavesANodeAtItsChildsDepthPlusTheMinimum) {
    const double cherry = 0.24946448949692848, middle = cherry + 0.001;
    ASSERT_LT(middle - cherry, 0.001);
    qvtest::TreePtr t = MakeTree("(((1,2),3),4)", 1);
    SetDepths(t.get(), {{{0, 1}, cherry}, {{0, 1, 2}, middle}, {{0, 1, 2, 3}, 1.0}});
    NodeOf(t.get(), {0, 1})->length = 0.001;
    std::vector<double> lengths;
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->age = -1.0;
        lengths.push_back(t->allDownPass[i]->length);
    }
    EXPECT_TRUE(qv::KeepCalibratedBranchesAtLeast(t.get(), 0.001));
    EXPECT_EQ(NodeOf(t.get(), {0, 1})->nodeDepth, cherry);
    EXPECT_EQ(NodeOf(t.get(), {0, 1, 2})->nodeDepth, middle);
    for (int i = 0; i < t->nNodes; i++) EXPECT_EQ(t->allDownPass[i]->length, lengths[static_cast<std::size_t>(i)]);
}

TEST_F(ClockBrlens, IsClockSatisfiedCases) {
    struct Case {
        const char* what;
        const char* text;
        std::map<std::vector<int>, double> lengths;
        int expected;
    };
    const Case cases[] = {
        {"ultrametric", "((1,2),3)", {{{0}, 1.0}, {{1}, 1.0}, {{0, 1}, 1.0}, {{2}, 2.0}}, 1},
        {"within tolerance", "((1,2),3)", {{{0}, 1.00005}, {{1}, 1.0}, {{0, 1}, 1.0}, {{2}, 2.0}}, 1},
        {"one tip longer", "((1,2),3)", {{{0}, 1.0}, {{1}, 1.5}, {{0, 1}, 1.0}, {{2}, 2.0}}, 0},
        {"all lengths zero", "((1,2),3)", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TreePtr t = Rooted(c.text, c.lengths);
        EXPECT_EQ(qv::IsClockSatisfied(t.get(), 0.0001), c.expected);
    }
    qvtest::TreePtr u = MakeTree("((1,2),3,4)", 0);
    EXPECT_EQ(qv::IsClockSatisfied(u.get(), 0.0001), 0);
}

// Lengths that pass the clock test keep; the depths come from them and the
// lengths agree with the depths exactly.
TEST_F(ClockBrlens, DepthsFromClockLengths) {
    qvtest::TreePtr t = Rooted("((1,2),3)", {{{0}, 1.00004}, {{1}, 1.0}, {{0, 1}, 1.0}, {{2}, 2.0}, {{0, 1, 2}, 0.3}});
    qv::SetClockDepthsFromLengths(t.get());
    EXPECT_NEAR(NodeOf(t.get(), {0, 1})->nodeDepth, 1.00002, 1e-12);
    EXPECT_NEAR(t->root->left->nodeDepth, (2.00002 + 2.0) / 2.0, 1e-12);
    EXPECT_EQ(NodeWithIndex(t.get(), 0)->nodeDepth, 0.0);
    EXPECT_EQ(t->root->left->length, 0.3);  // the crown's own length stays
    for (int i = 0; i < t->nNodes - 2; i++) {
        const TreeNode* p = t->allDownPass[i];
        EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-15);
    }
}

// Whether the user's lengths fit the calibrations, and the rate and ages
// they give.
TEST_F(ClockBrlens, IsCalibratedClockSatisfiedCases) {
    Calibration two = Fixed(2.0), a = Uniform(1.0, 2.0), b = Uniform(3.0, 4.0), cherry = Uniform(0.0, 5.0);
    struct Case {
        const char* what;
        std::map<std::vector<int>, double> lengths;
        std::vector<std::pair<std::vector<int>, Calibration*>> dated;
        int expected;
        double clockRate;
        double height;  // of the crown above the deepest tip
    };
    const std::map<std::vector<int>, double> ultrametric = {{{0}, 1.0}, {{1}, 1.0}, {{0, 1}, 1.0}, {{2}, 2.0}};
    const std::map<std::vector<int>, double> tipOneHigher = {{{0}, 0.5}, {{1}, 1.5}, {{0, 1}, 1.0}, {{2}, 2.5}};
    const Case cases[] = {
        {"no calibrations", ultrametric, {}, 1, 1.0, 2.0},
        {"dated tip one above the others", tipOneHigher, {{{0}, &two}}, 1, 0.5, 2.5},
        {"same height, disjoint ranges", ultrametric, {{{0}, &a}, {{1}, &b}}, 0, 0, 0},
        {"undated tips at different heights", tipOneHigher, {}, 0, 0, 0},
        {"uniform interior node from age 0", ultrametric, {{{0, 1}, &cherry}}, 1, 1.0 / 5.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TreePtr t = Rooted("((1,2),3)", c.lengths);
        for (const auto& [clade, cal] : c.dated) Date(t.get(), clade, cal);
        int result = -1;
        const std::string out = qvtest::Captured([&] { result = qv::IsCalibratedClockSatisfied(t.get(), 0.0001); });
        EXPECT_EQ(result, c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(out, "   Branch lengths do not satisfy the calibration(s)\n");
            continue;
        }
        EXPECT_NEAR(t->clockRate, c.clockRate, 1e-12);
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->anc == nullptr) continue;
            EXPECT_NEAR(p->age, p->nodeDepth / c.clockRate, 1e-12);
        }
        EXPECT_NEAR(t->root->left->nodeDepth, c.height, 1e-12);
    }
}

}  // namespace

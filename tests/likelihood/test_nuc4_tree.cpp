// Whole-tree log likelihoods computed with the float kernels (and the
// closed-form transition probabilities) against an independent
// double-precision pruning computation, for every kernel variant.
#include "nuc4_test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using nuc4_test::Alignment;
using nuc4_test::FloatTreeLikelihood;
using nuc4_test::LnLTolerance;
using nuc4_test::MakeTree;
using nuc4_test::Model;
using nuc4_test::ModelKind;
using nuc4_test::PerKernel;
using nuc4_test::ReferenceLnL;
using nuc4_test::TestTree;
using qv::QvlFlt;

class Nuc4TreeLikelihood : public PerKernel {};

struct ModelCase {
    const char* name;
    ModelKind kind;
    int numCats;
    bool hasPInvar;
};

Model MakeModel(const ModelCase& c) {
    Model m;
    m.kind = c.kind;
    m.freqs = {0.32, 0.24, 0.16, 0.28};
    m.kappa = 4.5;
    m.numCats = c.numCats;
    m.alpha = 0.6;
    m.hasPInvar = c.hasPInvar;
    m.pInvar = c.hasPInvar ? 0.3 : 0.0;
    return m;
}

const ModelCase kModels[] = {
    {"JC", ModelKind::JC, 1, false},     {"JC+G", ModelKind::JC, 4, false},    {"JC+I", ModelKind::JC, 1, true},
    {"JC+I+G", ModelKind::JC, 4, true},  {"F81", ModelKind::F81, 1, false},    {"F81+G", ModelKind::F81, 4, false},
    {"F81+I", ModelKind::F81, 1, true},  {"F81+I+G", ModelKind::F81, 4, true}, {"HKY", ModelKind::HKY, 1, false},
    {"HKY+G", ModelKind::HKY, 4, false}, {"HKY+I", ModelKind::HKY, 1, true},   {"HKY+I+G", ModelKind::HKY, 4, true},
};

QvlFlt FloatLnL(const qv::Nuc4KernelTable& k, const TestTree& tree, const Alignment& aln, const Model& m, bool scalers,
                int* status = nullptr) {
    FloatTreeLikelihood f(k, tree, aln, m, scalers);
    QvlFlt lnL = 0.0;
    const int s = f.Full(&lnL);
    if (status != nullptr)
        *status = s;
    else
        EXPECT_EQ(s, qv::NO_ERROR);
    return lnL;
}

// The lungfish alignment (17 taxa, 1998 characters with gaps and
// ambiguities) on a random tree, under every model.
TEST_P(Nuc4TreeLikelihood, RealAlignmentMatchesReference) {
    const Alignment aln = nuc4_test::ReadNexusMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex");
    ASSERT_EQ(aln.numTaxa, 17);
    ASSERT_EQ(aln.numChars, 1998);
    const TestTree tree = MakeTree(aln.numTaxa, 2024u, 0.08);
    for (const ModelCase& c : kModels) {
        const Model m = MakeModel(c);
        const QvlFlt ref = ReferenceLnL(tree, aln, m);
        const QvlFlt got = FloatLnL(K(), tree, aln, m, true);
        EXPECT_NEAR(got, ref, LnLTolerance(ref)) << c.name;
    }
}

// Random data with ambiguity codes, and category counts that use every
// vector layout.
TEST_P(Nuc4TreeLikelihood, AmbiguousDataAndOtherCategoryCounts) {
    const Alignment aln = nuc4_test::RandomAlignment(9, 101, 5u, 0.2);
    const TestTree tree = MakeTree(aln.numTaxa, 11u, 0.3);
    for (int cats : {2, 3, 5, 6, 8}) {
        for (bool invariable : {false, true}) {
            const Model m = MakeModel({"HKY", ModelKind::HKY, cats, invariable});
            const QvlFlt ref = ReferenceLnL(tree, aln, m);
            EXPECT_NEAR(FloatLnL(K(), tree, aln, m, true), ref, LnLTolerance(ref))
                << "cats " << cats << " invariable " << invariable;
        }
    }
}

// 200 taxa: without scalers the float values underflow and the state is
// refused; with them the value matches the reference.
TEST_P(Nuc4TreeLikelihood, ScalingOnALargeTree) {
    const Alignment aln = nuc4_test::RandomAlignment(200, 120, 8u, 0.05);
    for (bool caterpillar : {false, true}) {
        const TestTree tree = MakeTree(aln.numTaxa, 19u, 0.15, caterpillar);
        const Model m = MakeModel({"HKY+G", ModelKind::HKY, 4, false});
        const QvlFlt ref = ReferenceLnL(tree, aln, m);
        ASSERT_TRUE(std::isfinite(ref));
        EXPECT_NEAR(FloatLnL(K(), tree, aln, m, true), ref, LnLTolerance(ref)) << "caterpillar " << caterpillar;
        int status = qv::NO_ERROR;
        const QvlFlt unscaled = FloatLnL(K(), tree, aln, m, false, &status);
        EXPECT_EQ(status, qv::ERROR);
        EXPECT_TRUE(std::isinf(unscaled) && unscaled < 0.0);
    }
}

// Where both are finite, scaling does not change the value.
TEST_P(Nuc4TreeLikelihood, ScaledEqualsUnscaled) {
    const Alignment aln = nuc4_test::RandomAlignment(14, 300, 21u, 0.1);
    const TestTree tree = MakeTree(aln.numTaxa, 23u, 0.2);
    for (const ModelCase& c : {kModels[9], kModels[11]}) {
        const Model m = MakeModel(c);
        const QvlFlt scaled = FloatLnL(K(), tree, aln, m, true);
        EXPECT_NEAR(FloatLnL(K(), tree, aln, m, false), scaled, LnLTolerance(scaled)) << c.name;
    }
}

// Changing one branch and recomputing only the path from it to the top
// node (taking the node's old scalers out of the tree scalers) gives the
// value of a fresh computation, for a tip branch, interior branches and the
// branch to the root tip.
TEST_P(Nuc4TreeLikelihood, PartialUpdateEqualsFullRecomputation) {
    const Alignment aln = nuc4_test::RandomAlignment(30, 250, 31u, 0.1);
    TestTree tree = MakeTree(aln.numTaxa, 37u, 0.25);
    const Model m = MakeModel({"HKY+I+G", ModelKind::HKY, 4, true});
    FloatTreeLikelihood incremental(K(), tree, aln, m, true);
    QvlFlt lnL = 0.0;
    ASSERT_EQ(incremental.Full(&lnL), qv::NO_ERROR);
    const int branches[] = {5, tree.postOrder[3], tree.postOrder[20], tree.top, 17, tree.postOrder[3]};
    for (int v : branches) {
        const QvlFlt newLength = tree.length[static_cast<std::size_t>(v)] * 1.7 + 0.01;
        tree.length[static_cast<std::size_t>(v)] = newLength;
        ASSERT_EQ(incremental.ChangeBranch(v, newLength, &lnL), qv::NO_ERROR);
        const QvlFlt fresh = FloatLnL(K(), tree, aln, m, true);
        EXPECT_NEAR(lnL, fresh, LnLTolerance(fresh)) << "branch " << v;
        EXPECT_NEAR(lnL, ReferenceLnL(tree, aln, m), LnLTolerance(fresh)) << "branch " << v;
    }
}

// Rescaling in the down pass, then adding the node scalers, gives the bits
// of the separate pass: the same tree scalers and log likelihood after a
// full evaluation and after each partial update, on a tree deep enough to
// need the scalers, for category counts of every vector layout.
TEST_P(Nuc4TreeLikelihood, RescalingInTheDownPassGivesTheSameBits) {
    const Alignment aln = nuc4_test::RandomAlignment(60, 77, 47u, 0.1);
    for (int cats : {1, 2, 3, 4, 5}) {
        TestTree tree = MakeTree(aln.numTaxa, 53u, 0.3, cats % 2 == 1);
        const Model m = MakeModel({"HKY+G", ModelKind::HKY, cats, cats == 4});
        FloatTreeLikelihood separate(K(), tree, aln, m, true), fused(K(), tree, aln, m, true, true);
        QvlFlt a = 0.0, b = 0.0;
        ASSERT_EQ(separate.Full(&a), qv::NO_ERROR);
        ASSERT_EQ(fused.Full(&b), qv::NO_ERROR);
        EXPECT_EQ(a, b) << "cats " << cats;
        for (int v : {7, tree.postOrder[10], tree.top, tree.postOrder[40]}) {
            const QvlFlt newLength = tree.length[static_cast<std::size_t>(v)] * 0.6 + 0.02;
            ASSERT_EQ(separate.ChangeBranch(v, newLength, &a), qv::NO_ERROR);
            ASSERT_EQ(fused.ChangeBranch(v, newLength, &b), qv::NO_ERROR);
            EXPECT_EQ(a, b) << "cats " << cats << " branch " << v;
            EXPECT_EQ(separate.TreeScaler(), fused.TreeScaler()) << "cats " << cats << " branch " << v;
        }
    }
}

// Every variant gives the value of the portable kernels within float
// rounding.
TEST_P(Nuc4TreeLikelihood, AgreesWithPortableKernels) {
    const qv::Nuc4KernelTable* generic = qv::FindNuc4Kernels("generic");
    ASSERT_NE(generic, nullptr);
    const Alignment aln = nuc4_test::RandomAlignment(25, 400, 41u, 0.15);
    const TestTree tree = MakeTree(aln.numTaxa, 43u, 0.1);
    for (const ModelCase& c : kModels) {
        const Model m = MakeModel(c);
        const QvlFlt portable = FloatLnL(*generic, tree, aln, m, true);
        EXPECT_NEAR(FloatLnL(K(), tree, aln, m, true), portable, LnLTolerance(portable)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Nuc4TreeLikelihood, ::testing::ValuesIn(nuc4_test::KernelNames()),
                         [](const ::testing::TestParamInfo<std::string>& test) { return test.param; });

}  // namespace

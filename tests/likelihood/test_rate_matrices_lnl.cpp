// Whole-tree log likelihoods of the eigen-based models, computed the way
// the program does (its rate matrices, eigen systems, float transition
// probabilities and kernels), against an independent double-precision
// computation with hand-built rate matrices and the matrix exponential.
#include "include/model_settings.h"
#include "base/settings.h"
#include "model/aa_models.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/tiprobs/rate_matrices.h"

#include "codon_alignment.h"
#include "gen_test_support.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gen_test::Alignment;
using gen_test::FloatTreeLnL;
using gen_test::GammaRates;
using gen_test::Model;
using gen_test::ReferenceLnL;
using nuc4_test::LnLTolerance;
using nuc4_test::MakeTree;
using nuc4_test::TestTree;
using qv::CLFlt;
using qv::QvlFlt;
using qv_test::SquareMatrix;
using namespace rate_refs;

// Fixture for the parameterized likelihood tests. Each test fills a Model with two builds of the
// same rate matrix, q for the reference and programQ for the float code, and passes it to
// ExpectAgrees. A mismatch can therefore come from the program's matrix as well as from its
// kernels.
class ModelLikelihood : public gen_test::PerGenKernel {
protected:
    // The ASSERT on the status leaves only this helper, so a caller that loops over models still
    // runs the remaining ones; what names the failing model in the output.
    void ExpectAgrees(const TestTree& tree, const Alignment& aln, const Model& md, const std::string& what) {
        const QvlFlt ref = ReferenceLnL(tree, aln, md);
        QvlFlt got = 0.0;
        ASSERT_EQ(FloatTreeLnL(gen_test::GenCalls(K(), md.n, md.m), tree, aln, md, &got), qv::NO_ERROR) << what;
        // The tolerance is computed from the reference value, so it is not one fixed bound for
        // alignments of different size.
        EXPECT_NEAR(got, ref, LnLTolerance(ref)) << what;
    }
};

// Every TEST_P of the fixture runs once for each of these four names.
INSTANTIATE_TEST_SUITE_P(Variants, ModelLikelihood, ::testing::Values("generic", "sse2", "avx2", "avx512"));

// One exchange rate for each unordered pair of the four states, 4 * 3 / 2 = 6.
const std::vector<QvlFlt> kGtrRates = {1.3, 4.1, 0.7, 0.9, 5.2, 1.0};
const std::vector<QvlFlt> kPi4 = {0.32, 0.24, 0.16, 0.28};

// Both matrices are built from the same kGtrRates and kPi4; changing the inputs of only one would
// make the comparison meaningless. Without invariable sites pInvar is 0, in step with hasPInvar.
Model GtrModel(int cats, bool invariable) {
    Model md;
    md.n = md.m = 4;
    md.q.push_back(qv_test::ReversibleRateMatrix(4, kGtrRates, kPi4));
    SquareMatrix q(4);
    qv::FillNuc4QMatrix(q.get(), kPi4.data(), kGtrRates.data());
    md.programQ.push_back(std::move(q));
    md.freqs = kPi4;
    md.catRates = GammaRates(cats, 0.6);
    md.hasPInvar = invariable;
    md.pInvar = invariable ? 0.3 : 0.0;
    return md;
}

// The four-state kernels driven through the same tree code: GTR divisions
// use them with the eigen-based transition probabilities.
gen_test::KernelCalls Nuc4Calls() {
    gen_test::KernelCalls c;
    c.condLike = [](const std::vector<qv::GenOperand>& ops, int numChars, int numCats, CLFlt* out) {
        // Static, so the buffers outlive each call and are reused by the next one; two calls must
        // not overlap. There is one table per operand, and at most three operands fit.
        static std::vector<CLFlt> tables[3];
        qv::Nuc4Operand o[3];
        for (std::size_t i = 0; i < ops.size(); i++) {
            // Sized for the current category count and zeroed on every call, so nothing from an
            // earlier model with other categories is left in it.
            tables[i].assign(static_cast<std::size_t>(qv::Nuc4TipTableSize(numCats)), 0.0f);
            o[i].cl = ops[i].cl;
            o[i].tiP = ops[i].tiP;
            o[i].tipState = ops[i].tipState;
            // Only an operand with tip states gets a table; for the others the null pointer goes
            // with a null tipState.
            o[i].tipTable = ops[i].tipState != nullptr ? tables[i].data() : nullptr;
        }
        // The operand count picks the kernel: two children for an inner node, otherwise three
        // operands for the root, so a caller must pass exactly two or three.
        if (ops.size() == 2)
            qv::nuc4Kernels.condLikeDown(o[0], o[1], numChars, numCats, out);
        else
            qv::nuc4Kernels.condLikeRoot(o[0], o[1], o[2], numChars, numCats, out);
    };
    c.scale = [](CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler) {
        qv::nuc4Kernels.condLikeScale(cl, numChars, numCats, nodeScaler, treeScaler);
    };
    // Only the fields copied here reach the four-state kernel, and only lnL comes back to the
    // caller, along with the status.
    c.likelihood = [](const qv::SiteLikeArgs& a, qv::SiteLikeResult* r) {
        qv::SiteLikeArgs b;
        b.cl = a.cl;
        b.numChars = a.numChars;
        b.numCats = a.numCats;
        b.freqs = a.freqs;
        b.pInvar = a.pInvar;
        b.invCondLikes = a.invCondLikes;
        b.treeScaler = a.treeScaler;
        b.weights = a.weights;
        qv::SiteLikeResult n;
        const int status = qv::nuc4Kernels.likelihood(b, &n);
        r->lnL = n.lnL;
        return status;
    };
    return c;
}

// GTR+I+G on the lungfish alignment (17 taxa, 1998 characters with gaps
// and ambiguities).
TEST_P(ModelLikelihood, GtrOnLungfish) {
    const Alignment aln = gen_test::ReadMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", false);
    ASSERT_EQ(aln.NumTaxa(), 17);
    ASSERT_EQ(aln.NumChars(), 1998);
    const TestTree tree = MakeTree(aln.NumTaxa(), 2024u, 0.08);
    ExpectAgrees(tree, aln, GtrModel(4, true), "GTR+I+G");
    ExpectAgrees(tree, aln, GtrModel(1, false), "GTR");
}

// A plain TEST, so it runs once with whatever qv::nuc4Kernels holds instead of once per variant
// name.
TEST(GtrWithFourStateKernels, OnLungfish) {
    const Alignment aln = gen_test::ReadMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", false);
    const TestTree tree = MakeTree(aln.NumTaxa(), 7u, 0.1);
    for (bool invariable : {false, true}) {
        const Model md = GtrModel(4, invariable);
        const QvlFlt ref = ReferenceLnL(tree, aln, md);
        QvlFlt got = 0.0;
        ASSERT_EQ(FloatTreeLnL(Nuc4Calls(), tree, aln, md, &got), qv::NO_ERROR);
        EXPECT_NEAR(got, ref, LnLTolerance(ref)) << (invariable ? "GTR+I+G" : "GTR+G");
    }
}

// Amino-acid models on the lysozyme alignment (6 taxa, 130 characters).
TEST_P(ModelLikelihood, AminoAcidModelsOnStewart) {
    const Alignment aln = gen_test::ReadMatrix(std::string(QV_EXAMPLES_DIR) + "/stewart.nex", true);
    ASSERT_EQ(aln.NumTaxa(), 6);
    ASSERT_EQ(aln.NumChars(), 130);
    const TestTree tree = MakeTree(aln.NumTaxa(), 11u, 0.15);
    const std::vector<QvlFlt> pi = RandomFreqs(20, 17u);
    std::vector<QvlFlt> r(190);
    // Fills the 190 = 20 * 19 / 2 pair rates with a repeatable, uneven pattern. The remainder lies
    // in 0 to 22, so the rates stay between 0.1 and 1.2: k = 1 gives 0.45, and k = 4 gives 28 % 23
    // = 5, hence 0.35.
    for (int k = 0; k < 190; k++) r[static_cast<std::size_t>(k)] = 0.1 + 0.05 * ((k * 7) % 23);
    struct Case {
        const char* name;
        int id;
        int cats;
        bool invariable;
    };
    // Together the cases cover one to four categories, with and without invariable sites.
    const Case cases[] = {
        {"Poisson+G", qv::AA_POISSON, 4, false}, {"Jones+G", qv::AA_JONES, 4, false},
        {"Dayhoff", qv::AA_DAYHOFF, 1, false},   {"Mtrev+I", qv::AA_MTREV, 1, true},
        {"Mtmam+G", qv::AA_MTMAM, 4, false},     {"Wag+I+G", qv::AA_WAG, 4, true},
        {"Rtrev+G", qv::AA_RTREV, 3, false},     {"Cprev+G", qv::AA_CPREV, 4, false},
        {"Vt+G", qv::AA_VT, 2, false},           {"Blosum+I+G", qv::AA_BLOSUM, 4, true},
        {"Equalin+G", qv::AA_EQUALIN, 4, false}, {"Gtr+I+G", qv::AA_GTR, 4, true},
    };
    for (const Case& c : cases) {
        Model md;
        md.n = md.m = 20;
        md.freqs = pi;
        if (c.id == qv::AA_POISSON) {
            // Equal frequencies of 1/20 replace pi here, while Equalin below keeps pi with the
            // same unit rates.
            md.freqs.assign(20, 0.05);
            md.q.push_back(FromRates(20, md.freqs, [](int, int) { return 1.0; }));
        } else if (c.id == qv::AA_EQUALIN) {
            md.q.push_back(FromRates(20, pi, [](int, int) { return 1.0; }));
        } else if (c.id == qv::AA_GTR) {
            md.q.push_back(qv_test::ReversibleRateMatrix(20, r, pi));
        } else {
            // Passing &md.freqs lets the fixed model's own frequencies replace pi, so the root
            // uses the ones that belong to the matrix.
            md.q.push_back(FixedAaRef(FixedModel(c.id), &md.freqs));
        }
        SquareMatrix q(20);
        // pi and r are passed for every id. For Poisson the reference has equal frequencies, so
        // agreement also shows that the program does not use pi there.
        ASSERT_EQ(qv::FillProteinQMatrix(q.get(), c.id, pi.data(), r.data()), qv::NO_ERROR);
        md.programQ.push_back(std::move(q));
        md.catRates = GammaRates(c.cats, 0.5);
        md.hasPInvar = c.invariable;
        md.pInvar = c.invariable ? 0.2 : 0.0;
        ExpectAgrees(tree, aln, md, c.name);
    }
}

// Covarion models: one matrix per gamma category, the category rate inside
// it; root frequencies weighted by the switching rates.
TEST_P(ModelLikelihood, CovarionModels) {
    const QvlFlt a = 0.6, b = 1.4;
    const QvlFlt sw[2] = {a, b};
    {
        const Alignment aln = gen_test::RandomAlignment(9, 120, 4, 3u, 0.1, 0.05);
        const TestTree tree = MakeTree(9, 5u, 0.2);
        Model md;
        // n counts the states of the model and m those of the data: each of the four nucleotides
        // appears twice, once per switching class.
        md.n = 8;
        md.m = 4;
        md.freqs.resize(8);
        qv::GenStateFreqs(kPi4.data(), 4, 8, sw, md.freqs.data());
        SquareMatrix on(4);
        // Off-diagonal entries are the pair's rate times the frequency of the target state, so
        // everything in column 2 carries the factor 0.16.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                if (i != j) on[i][j] = PairRate(HkyPairRates(2.5), i, j) * kPi4[static_cast<std::size_t>(j)];
        // q and programQ each get one matrix per category, pushed in the same order so that the
        // entries correspond.
        for (QvlFlt rate : GammaRates(3, 0.7)) {
            md.q.push_back(CovarionRef(on, kPi4, a, b, rate));
            SquareMatrix q(8);
            // The temporary vector from HkyPairRates lives until the end of this statement, so its
            // pointer is valid for the whole call.
            qv::FillNucCovarionQMatrix(q.get(), kPi4.data(), HkyPairRates(2.5).data(), a, b, rate);
            md.programQ.push_back(std::move(q));
        }
        // The category rate is already inside each matrix; putting the gamma rates here as well
        // would apply them twice.
        md.catRates.assign(3, 1.0);
        ExpectAgrees(tree, aln, md, "nucleotide covarion");
    }
    {
        const Alignment aln = gen_test::ReadMatrix(std::string(QV_EXAMPLES_DIR) + "/stewart.nex", true);
        const TestTree tree = MakeTree(aln.NumTaxa(), 13u, 0.15);
        Model md;
        md.n = 40;
        md.m = 20;
        std::vector<QvlFlt> phi;
        // This fills phi, so it has to come before the frequencies are expanded to 40 states and
        // before CovarionRef uses them.
        const SquareMatrix on = FixedAaRef(FixedModel(qv::AA_JONES), &phi);
        md.freqs.resize(40);
        qv::GenStateFreqs(phi.data(), 20, 40, sw, md.freqs.data());
        for (QvlFlt rate : GammaRates(2, 0.9)) {
            md.q.push_back(CovarionRef(on, phi, a, b, rate));
            SquareMatrix q(40);
            // Jones is requested with null frequencies and rates, so the matrix has to come from
            // the model's own values.
            ASSERT_EQ(qv::FillProteinCovarionQMatrix(q.get(), qv::AA_JONES, nullptr, nullptr, a, b, rate),
                      qv::NO_ERROR);
            md.programQ.push_back(std::move(q));
        }
        md.catRates.assign(2, 1.0);
        ExpectAgrees(tree, aln, md, "amino-acid covarion");
    }
}

// Two larger state spaces: 16 ordered nucleotide pairs, and the 61 codons left when the three
// stops are taken from 64.
TEST_P(ModelLikelihood, DoubletsAndCodons) {
    {
        const Alignment aln = gen_test::RandomAlignment(7, 90, 16, 8u, 0.08, 0.05);
        const TestTree tree = MakeTree(7, 9u, 0.15);
        const std::vector<QvlFlt> pi = RandomFreqs(16, 4u);
        Model md;
        md.n = md.m = 16;
        md.freqs = pi;
        md.q.push_back(DoubletRef(pi, kGtrRates));
        SquareMatrix q(16);
        qv::FillDoubletQMatrix(q.get(), pi.data(), qv::doublet, kGtrRates.data());
        md.programQ.push_back(std::move(q));
        md.catRates = GammaRates(4, 0.5);
        ExpectAgrees(tree, aln, md, "doublet+G");
    }
    {
        // The globin coding sequences as sense codons; a codon with a gap or
        // an ambiguity may be any of them.
        const Alignment nuc = gen_test::ReadMatrix(std::string(QV_EXAMPLES_DIR) + "/abglobin.nex", false);
        const CodonTable t = MakeCodonTable();
        const Alignment aln = CodonAlignment(nuc, t);
        ASSERT_EQ(aln.NumChars(), 285);
        const TestTree tree = MakeTree(aln.NumTaxa(), 21u, 0.3);
        const std::vector<QvlFlt> pi = RandomFreqs(61, 14u);
        Model md;
        md.n = md.m = 61;
        md.freqs = pi;
        md.q.push_back(CodonRef(t, pi, HkyPairRates(2.0), 0.35));
        SquareMatrix q(61);
        QvlFlt nonsyn = 0.0, syn = 0.0;
        qv::FillCodonQMatrix(q.get(), 61, pi.data(), t.codonNucs, t.codonAAs, HkyPairRates(2.0).data(), 0.35, &nonsyn,
                             &syn);
        // The fill reports the nonsynonymous and synonymous rates separately, and dividing by
        // their sum brings the total to 1. With 0.25 and 1.0, for example, the factor would be
        // 0.8. Without this step the branch lengths would be on another scale than in the
        // reference.
        qv::ScaleQMatrix(q.get(), 61, 1.0 / (nonsyn + syn));
        md.programQ.push_back(std::move(q));
        ExpectAgrees(tree, aln, md, "codon");
    }
}

}  // namespace

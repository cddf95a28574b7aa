// The parsimony tools of the parsimony-biased proposals and the three
// proposals that rearrange unrooted trees with them or slide a subtree:
// exact lengths and sets, the counts and draws of embedded subtrees, the
// weighted enumeration of subtree topologies, well-formed trees with update
// flags on every change, and, with informative data in the state sets but
// no likelihood, the prior each proposal must sample.
#include "numerics/special_functions.h"
#include "mcmc/free_chain.h"

#include "pars_fixture.h"
#include "support/capture.h"
#include "support/tree_test_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace movetest {
namespace {

constexpr qv::SafeLong A = 1, C = 2, G = 4, T = 8;

const char* const kFiveTaxa = "((2,3),(4,5),1)";
const char* const kSevenTaxa = "((((2,3),4),5),(6,7),1)";

// Five taxa with two informative patterns that disagree, an ambiguity and a
// constant pattern of large weight.
const std::vector<std::vector<qv::SafeLong>> kFiveRows = {
    {A, A, C, A, A}, {A, A, C, C, A}, {C, G, C | T, C, A}, {C, G, T, A, A}, {G, A, T, 15, A}};
const std::vector<float> kFiveWeights = {1, 1, 1, 1, 196};

// Seven taxa: one informative pattern that supports one three-taxon split,
// two single changes and a constant pattern, 200 characters in all.
const std::vector<std::vector<qv::SafeLong>> kSevenRows = {{A, A, A, A}, {A, A, C, A}, {A, A, A, A}, {A, C, A, A},
                                                           {C, A, A, A}, {C, A, A, A}, {C, A, A, A}};
const std::vector<float> kSevenWeights = {1, 1, 1, 197};

// The splits of an unrooted tree on any root tip: each interior branch
// names the side without taxon 0.
std::set<std::vector<int>> Unrooted(Tree* t, int nTaxa) {
    std::set<std::vector<int>> splits;
    for (int i = 0; i < t->nIntNodes; i++) {
        const TreeNode* p = t->intDownPass[i];
        if (p->anc->anc == nullptr) continue;
        std::vector<bool> in(static_cast<std::size_t>(nTaxa), false);
        std::vector<const TreeNode*> stack = {p};
        while (!stack.empty()) {
            const TreeNode* q = stack.back();
            stack.pop_back();
            if (q->left == nullptr) in[static_cast<std::size_t>(q->index)] = true;
            if (q->left != nullptr) stack.push_back(q->left);
            if (q->right != nullptr) stack.push_back(q->right);
        }
        const bool flip = in[0];
        std::vector<int> side;
        for (int k = 0; k < nTaxa; k++)
            if (in[static_cast<std::size_t>(k)] != flip) side.push_back(k);
        splits.insert(side);
    }
    return splits;
}

double TreeLengthOf(Tree* t) {
    double sum = 0.0;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->anc != nullptr) sum += t->allDownPass[i]->length;
    return sum;
}

// CDF of the sum of k exponential branches with the given rate.
std::function<double(double)> GammaCdf(double k, double rate) {
    return [k, rate](double x) { return qv::IncompleteGamma(rate * x, k, qv::LnGamma(k)); };
}

class ParsMoves : public ParsRun {
protected:
    void Start(int nTaxa, const char* newick, const std::vector<std::vector<qv::SafeLong>>& rows,
               const std::vector<float>& weights) {
        Build(nTaxa, newick);
        // Patterns are given column-wise (rows[j][t]); the state sets are
        // stored taxon by taxon.
        std::vector<std::vector<qv::SafeLong>> byTaxon(static_cast<std::size_t>(nTaxa));
        for (const auto& column : rows) {
            ASSERT_EQ(static_cast<int>(column.size()), nTaxa);
            for (int t = 0; t < nTaxa; t++)
                byTaxon[static_cast<std::size_t>(t)].push_back(column[static_cast<std::size_t>(t)]);
        }
        SetParsData(byTaxon, weights, 200);
    }

    // The patterns given taxon by taxon.
    void StartByTaxon(int nTaxa, const char* newick, const std::vector<std::vector<qv::SafeLong>>& byTaxon,
                      const std::vector<float>& weights) {
        Build(nTaxa, newick);
        SetParsData(byTaxon, weights, 200);
    }

    using MoveRun::ProposeOnce;
    Proposal ProposeOnce(qv::MoveFxn fxn, QvlFlt* tuning, int* seed) {
        return MoveRun::ProposeOnce(fxn, topology_, tuning, seed);
    }

    void ExpectUniform(const std::map<std::set<std::vector<int>>, double>& counts, int expected,
                       const std::string& what) {
        EXPECT_EQ(static_cast<int>(counts.size()), expected) << what;
        std::vector<double> c;
        for (const auto& [topology, n] : counts) c.push_back(n);
        const double stat = ChiSquare(c, std::vector<double>(c.size(), 1.0 / static_cast<double>(c.size())));
        EXPECT_LT(stat, Critical(expected - 1)) << what << ": chi-square " << stat;
    }
};

QvlFlt kSprTuning[2] = {2.0 * std::log(1.1), 1.0};
QvlFlt kSliderTuning[2] = {2.0 * std::log(1.1), 10.0};

// ---- The tools ----

TEST_F(ParsMoves, LengthsAndDownPassSetsAreExactFitch) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    int seed = 5;
    for (int i = 0; i < 50; i++) {
        Tree* t = TreeOf();
        EXPECT_EQ(qv::GetParsimonyLength(t, 0), FitchLength(t));
        // Another topology for the next round.
        ProposeOnce(qv::Move_UnrootedSlider, kSliderTuning, &seed);
    }
}

TEST_F(ParsMoves, BranchLengthsOfACherry) {
    // ((A,C),A) below the root tip A, weight 3: the cherry's set {A, C}
    // becomes {A}; tip C's branch costs 3, tip A's nothing.
    StartByTaxon(4, "((2,3),4,1)", {{A}, {A}, {C}, {A}}, {3});
    Tree* t = TreeOf();
    ASSERT_EQ(qv::GetParsimonyDownStates(t, 0), qv::NO_ERROR);
    std::vector<QvlFlt> brlens(static_cast<std::size_t>(t->nNodes), -1.0);
    ASSERT_EQ(qv::GetParsimonyBrlens(t, 0, brlens.data()), qv::NO_ERROR);
    for (int j = 0; j < t->nNodes - 1; j++) {
        const TreeNode* p = t->allDownPass[j];
        const double expected = p->index == 2 ? 3.0 : 0.0;
        EXPECT_EQ(brlens[static_cast<std::size_t>(j)], expected) << "node " << p->index;
        if (p->left != nullptr && p->left->left == nullptr && p->right->left == nullptr) {
            EXPECT_EQ(qv::CurrentParsSets(p, 0, 0)[0], A);
        }
    }
}

TEST_F(ParsMoves, EmbeddedSubtreesOfThreeOnFiveTaxaAreTheInteriorNodes) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    Tree* t = TreeOf();
    std::map<int, double> roots;
    int seed = 99;
    for (int i = 0; i < 3000; i++) {
        std::int64_t n = 0;
        ASSERT_EQ(qv::GetRandomEmbeddedSubtree(t, 3, &seed, &n), 0);
        ASSERT_EQ(n, t->nIntNodes);
        int marked = 0;
        for (int k = 0; k < t->nNodes; k++) {
            const TreeNode* p = t->allDownPass[k];
            if (p->marked == 0) continue;
            marked++;
            if (p->y == 2) roots[p->index] += 1.0;
        }
        ASSERT_EQ(marked, 3);
    }
    ASSERT_EQ(static_cast<int>(roots.size()), 3);
    std::vector<double> counts;
    for (const auto& [index, c] : roots) counts.push_back(c);
    EXPECT_LT(ChiSquare(counts, {1.0 / 3, 1.0 / 3, 1.0 / 3}), Critical(2));
    // A tree of five taxa holds no subtree of six leaf-ends, and no number
    // is drawn for it.
    std::int64_t n = -1;
    const int before = seed;
    ASSERT_EQ(qv::GetRandomEmbeddedSubtree(t, 7, &seed, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(seed, before);
}

// The subtree of seven taxa, erased and enumerated as the eraser does it.
class Enumeration : public ParsMoves {
protected:
    void SetUpSubtree() {
        StartByTaxon(7, kSevenTaxa, kSevenRows, kSevenWeights);
        Tree* t = TreeOf();
        int seed = 3;
        std::int64_t n = 0;
        ASSERT_EQ(qv::GetRandomEmbeddedSubtree(t, 7, &seed, &n), 0);
        ASSERT_EQ(n, 1);  // the whole tree
        sub_.reset(qv::AllocateTree(7, 0));
        ASSERT_EQ(qv::CopyTreeToSubtree(t, sub_.get()), 0);
        qv::GetParsimonyDownStates(t, 0);
        qv::GetParsimonySubtreeRootstate(t, t->root->left, 0);
        leaves_.assign(12, nullptr);
        info_.leaf = leaves_.data();
        info_.vertex = leaves_.data() + 7;
        minLength_ = qv::GetParsimonyLength(sub_.get(), 0);
        EXPECT_EQ(minLength_, FitchLength(t));
    }
    qvtest::TreePtr sub_;
    std::vector<TreeNode*> leaves_;
    qv::TreeInfo info_{};
    double minLength_ = 0.0;
};

TEST_F(Enumeration, VisitsAll945TopologiesAndEndsInTheStartTree) {
    ASSERT_NO_FATAL_FAILURE(SetUpSubtree());
    // With warp 3/4 every topology weighs 1.
    info_.minLength = minLength_;
    info_.totalProb = 0.0;
    info_.stopProb = -1.0;
    info_.warp = 0.75;
    ASSERT_EQ(qv::ExhaustiveParsimonySearch(sub_.get(), 0, &info_), qv::NO_ERROR);
    EXPECT_DOUBLE_EQ(info_.totalProb, 945.0);
    const TreeNode* root = info_.leaf[6];
    ASSERT_EQ(root->left, info_.vertex[0]);
    EXPECT_EQ(info_.vertex[0]->left, info_.leaf[0]);
    EXPECT_EQ(info_.vertex[0]->right, info_.leaf[1]);
    EXPECT_EQ(info_.vertex[0]->anc, root);
}

TEST_F(Enumeration, OneStepLongerWeighsOneTwelfthAndALowThresholdStopsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(SetUpSubtree());
    // The erased subtree as it stands, complete: one step above a minimum
    // one step shorter weighs (0.2 / 3) / 0.8.
    info_.minLength = minLength_ - 1.0;
    info_.totalProb = 0.0;
    info_.stopProb = -1.0;
    info_.warp = 0.2;
    qv::BuildExhaustiveSearchTree(sub_.get(), 0, sub_->nIntNodes + 1, &info_);
    EXPECT_DOUBLE_EQ(info_.curLength, minLength_);
    EXPECT_NEAR(info_.totalProb, 1.0 / 12.0, 1e-15);

    // A second pass whose threshold is below the first topology's weight
    // stops on the first topology.
    info_.minLength = 0.0;
    info_.totalProb = 0.0;
    info_.stopProb = 1e-300;
    qv::BuildExhaustiveStartTree(sub_.get(), &info_);
    qv::BuildExhaustiveSearchTree(sub_.get(), 0, 2, &info_);
    const double first = std::pow((0.2 / 3.0) / 0.8, info_.curLength);
    EXPECT_DOUBLE_EQ(info_.totalProb, first);
    // The first topology: every leaf inserted on the first branch, above
    // leaf 0, so that each vertex sits above the next one.
    for (int d = 2; d < 6; d++) EXPECT_EQ(info_.vertex[d - 1]->left, d == 5 ? info_.leaf[0] : info_.vertex[d]);
}

// Cuts tip 5 (index 4) with its ancestor out of the tree by hand, computes
// the regraft lengths, and compares each with the length `reference` gives
// the regrafted tree.
void ExpectRegraftLengthsOfTipFive(Tree* t, const std::function<double(Tree*)>& reference) {
    TreeNode* v = nullptr;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->index == 4) v = t->allDownPass[i];
    ASSERT_NE(v, nullptr);
    TreeNode* a = v->anc;
    TreeNode* s = a->left == v ? a->right : a->left;
    TreeNode* g = a->anc;
    qv::ReplaceChild(g, a, s);
    s->anc = g;
    a->anc = nullptr;
    a->left = v;
    a->right = nullptr;
    std::vector<TreeNode*> stay(20), move(20);
    int n1 = 0, n2 = 0;
    qv::GetTempDownPassSeq(t->root->left, &n1, stay.data());
    stay[static_cast<std::size_t>(n1++)] = t->root;
    qv::GetTempDownPassSeq(a->left, &n2, move.data());
    move[static_cast<std::size_t>(n2++)] = a;
    std::vector<QvlFlt> lengths(20, -1.0);
    qv::GetSprParsimonyLengths(0, n1, n2, stay.data(), move.data(), a, lengths.data());
    EXPECT_EQ(lengths[static_cast<std::size_t>(n1 - 1)], 0.0);
    // Each regraft, done for real, has that Fitch length.
    for (int i = 0; i < n1 - 1; i++) {
        TreeNode* p = stay[static_cast<std::size_t>(i)];
        TreeNode* pa = p->anc;
        qv::ReplaceChild(pa, p, a);
        a->anc = pa;
        a->right = p;
        p->anc = a;
        qv::GetDownPass(t);
        EXPECT_EQ(lengths[static_cast<std::size_t>(i)], reference(t)) << "above node " << p->index;
        qv::ReplaceChild(pa, a, p);
        p->anc = pa;
        a->anc = nullptr;
        a->right = nullptr;
    }
}

TEST_F(ParsMoves, RegraftLengthsOfASingleTipAreTheLengthsOfTheRegraftedTrees) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    ExpectRegraftLengthsOfTipFive(TreeOf(), [](Tree* t) { return FitchLength(t); });
}

// A continuous division takes two words per character, both with the
// character's weight: the regraft lengths read one weight per word within
// the division's weights.
TEST_F(ParsMoves, RegraftLengthsOfTwoWordCharactersWeighEachWordByItsCharacter) {
    std::vector<std::vector<qv::SafeLong>> pairs;
    for (const auto& column : kFiveRows) pairs.insert(pairs.end(), {column, column});
    // Beyond the five weights of the division lie other weights (here
    // 1000), which must not be read.
    std::vector<float> weights = kFiveWeights;
    weights.resize(2 * kFiveWeights.size(), 1000.0f);
    Start(5, kFiveTaxa, pairs, weights);
    qv::ModelSettings& m = qv::modelSettings[0];
    m.numChars = static_cast<int>(kFiveWeights.size());
    m.nParsIntsPerSite = 2;
    std::vector<float> perWord;
    for (float w : kFiveWeights) perWord.insert(perWord.end(), {w, w});
    ExpectRegraftLengthsOfTipFive(TreeOf(), [&](Tree* t) {
        // The plain count over the words, each with its character's weight.
        const int numChars = m.numChars;
        float* kept = qv::numSitesOfPat;
        qv::numSitesOfPat = perWord.data();
        m.numChars = 2 * numChars;
        const double length = FitchLength(t);
        m.numChars = numChars;
        qv::numSitesOfPat = kept;
        return length;
    });
}

// ---- The SPR state sets and the refusal of codon data ----

TEST_F(ParsMoves, SprSetsCopyTheFullMatrixAndGoWithTheRun) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    ASSERT_EQ(qv::memAllocs[qv::ALLOC_SPR_PARSSETS], 1);
    const int J = qv::parsMatrixRowSize;
    EXPECT_EQ(std::vector<qv::SafeLong>(qv::sprParsMatrix, qv::sprParsMatrix + 5 * J),
              std::vector<qv::SafeLong>(qv::parsMatrix, qv::parsMatrix + 5 * J));
    for (int t = 0; t < 5; t++)
        EXPECT_EQ(std::vector<qv::SafeLong>(qv::sprParsPtr[0][t], qv::sprParsPtr[0][t] + J),
                  std::vector<qv::SafeLong>(qv::parsMatrix + t * J, qv::parsMatrix + (t + 1) * J));
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::InitSprParsSets(), qv::ERROR);
    EXPECT_EQ(capture.Text(),
              "   Allocating space for SPR parsimony sets\n"
              "   Space for SPR parsimony state sets not free in InitSprParsSets\n");
    qv::echoQV = 0;
    qv::FreeChainMemory();
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_SPR_PARSSETS], 0);
    EXPECT_EQ(qv::sprParsSets, nullptr);
}

TEST_F(ParsMoves, OnlyARunWithABiasedSprGetsTheSprSets) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    qv::FreeSprParsSets();
    std::vector<qv::Move> list(1);
    list[0].parm = topology_;
    qv::moves = list.data();
    qv::numMoves = 1;
    list[0].moveFxn = qv::Move_UnrootedSlider;
    EXPECT_EQ(qv::InitSprParsSetsOfRun(), qv::NO_ERROR);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_SPR_PARSSETS], 0);
    list[0].moveFxn = qv::Move_BiasedSpr;
    EXPECT_EQ(qv::InitSprParsSetsOfRun(), qv::NO_ERROR);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_SPR_PARSSETS], 1);

    // A codon division under a parsimony-biased proposal is refused; the
    // slider reads no state sets.
    qv::modelSettings[0].nucModelId = qv::NUCMODEL_CODON;
    for (qv::MoveFxn f : {qv::Move_BiasedSpr, qv::Move_ParsEraser1, qv::Move_UnrootedSlider}) {
        list[0].moveFxn = f;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        const int status = qv::CheckParsimonyMoveDivisions();
        const std::string out = capture.Text();
        qv::echoQV = 0;
        if (f == qv::Move_UnrootedSlider) {
            EXPECT_EQ(status, qv::NO_ERROR);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(status, qv::ERROR);
            EXPECT_EQ(out, "   Division 1: parsimony-biased proposals cannot be used with codon data\n");
        }
    }
    qv::moves = nullptr;
    qv::numMoves = 0;
}

// ---- The proposals ----

// The nodes of t whose children, by index and side, differ from those of
// the node with the same index in `before`; -1 when a node has another
// ancestor or the root tip differs.
int ChildSlotsChanged(Tree* t, Tree* before, std::vector<const TreeNode*>* changed) {
    if (t->root->index != before->root->index) return -1;
    std::vector<const TreeNode*> byIndex(static_cast<std::size_t>(t->nNodes + 1), nullptr);
    for (int k = 0; k < before->nNodes; k++)
        byIndex[static_cast<std::size_t>(before->allDownPass[k]->index)] = before->allDownPass[k];
    for (int k = 0; k < t->nNodes; k++) {
        const TreeNode* q = t->allDownPass[k];
        const TreeNode* old = byIndex[static_cast<std::size_t>(q->index)];
        if ((q->anc == nullptr) != (old->anc == nullptr) || (q->anc != nullptr && q->anc->index != old->anc->index))
            return -1;
        if (q->left == nullptr || q->right == nullptr) continue;  // tips, the root tip
        if (q->left->index != old->left->index || q->right->index != old->right->index) changed->push_back(q);
    }
    return static_cast<int>(changed->size());
}

// When a tip moves with its ancestor a, a's other child takes a's place,
// on the same side, under a's ancestor. With this seed tip 2 (index 1) of
// the cherry (2,3), the left child of the top node, moves and is regrafted
// onto the branch its cut merged: the tree comes back with every child on
// its side except a's own two (the regrafted branch, tip 3, becomes a's
// left child and the tip its right child).
TEST_F(ParsMoves, TheBiasedSprPutsThePrunedNodesSiblingInItsPlace) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    int seed = 4;
    ProposeOnce(qv::Move_BiasedSpr, kSprTuning, &seed);
    std::vector<const TreeNode*> changed;
    ASSERT_EQ(ChildSlotsChanged(TreeOf(), Before(), &changed), 1);
    EXPECT_EQ(changed[0]->right->index, 1);
    EXPECT_EQ(changed[0]->left->index, 2);
    EXPECT_EQ(changed[0]->anc, TreeOf()->root->left);
    EXPECT_EQ(changed[0]->anc->left, changed[0]);
}

TEST_F(ParsMoves, ProposalsKeepTreesWellFormedAndFlagEveryChange) {
    struct Case {
        const char* what;
        qv::MoveFxn fxn;
        QvlFlt* tuning;
        int taxa;
        const char* newick;
    };
    const Case cases[] = {
        {"biased SPR", qv::Move_BiasedSpr, kSprTuning, 5, kFiveTaxa},
        {"branch slider", qv::Move_UnrootedSlider, kSliderTuning, 5, kFiveTaxa},
        {"biased SPR, 7 taxa", qv::Move_BiasedSpr, kSprTuning, 7, kSevenTaxa},
        {"branch slider, 7 taxa", qv::Move_UnrootedSlider, kSliderTuning, 7, kSevenTaxa},
        {"parsimony eraser", qv::Move_ParsEraser1, nullptr, 7, kSevenTaxa},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::FreeSprParsSets();
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        if (c.taxa == 5)
            Start(5, c.newick, kFiveRows, kFiveWeights);
        else
            StartByTaxon(7, c.newick, kSevenRows, kSevenWeights);
        int seed = 31, changed = 0;
        for (int i = 0; i < 300; i++) {
            const auto old = Unrooted(TreeOf(), c.taxa);
            const Proposal r = ProposeOnce(c.fxn, c.tuning, &seed);
            if (r.aborted) {
                qv::state[0] ^= 1;
                continue;
            }
            qvtest::ExpectConsistentTree(TreeOf());
            ExpectFlagsCover(Before(), TreeOf());
            EXPECT_TRUE(std::isfinite(r.lnProposal));
            if (Unrooted(TreeOf(), c.taxa) != old) changed++;
            if (HasFailure()) return;
        }
        EXPECT_GT(changed, 30);
    }
}

TEST_F(ParsMoves, TheEraserAbortsOnTreesOfFewerThanSevenTaxa) {
    Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
    const std::string before = qvtest::WriteNewick(TreeOf(), true);
    int seed = 8;
    const Proposal r = ProposeOnce(qv::Move_ParsEraser1, nullptr, &seed);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(qvtest::WriteNewick(TreeOf(), true), before);
}

// Constant (or missing) data: the subtree has no parsimony change, and the
// beta draws fall back to their flat centre instead of dividing by a zero
// sum of parsimony branch lengths.
TEST_F(ParsMoves, TheEraserOnDataWithoutChangeDrawsFiniteLengths) {
    StartByTaxon(7, kSevenTaxa, std::vector<std::vector<qv::SafeLong>>(7, {A, 15}), {150, 50});
    int seed = 12, proposed = 0;
    for (int i = 0; i < 40; i++) {
        const Proposal r = ProposeOnce(qv::Move_ParsEraser1, nullptr, &seed);
        if (!r.aborted) {
            proposed++;
            EXPECT_TRUE(std::isfinite(r.lnProposal));
            EXPECT_TRUE(std::isfinite(r.lnPrior));
            for (int k = 0; k < TreeOf()->nNodes; k++) {
                const TreeNode* p = TreeOf()->allDownPass[k];
                if (p->anc != nullptr) {
                    EXPECT_TRUE(std::isfinite(p->length) && p->length > 0.0);
                }
            }
        }
        qv::state[0] ^= 1;
    }
    EXPECT_GT(proposed, 30);
}

// The prior of five taxa: the 15 topologies 1/15 each and the tree length
// Gamma(7, 10), whatever the data make of the bias. A wide multiplier lets
// the lengths mix within the thinning.
TEST_F(ParsMoves, BiasedSprAndBranchSliderSampleThePrior) {
    const struct {
        const char* what;
        qv::MoveFxn fxn;
        QvlFlt* tuning;
    } cases[] = {{"biased SPR", qv::Move_BiasedSpr, kSprTuning},
                 {"branch slider", qv::Move_UnrootedSlider, kSliderTuning}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qv::FreeSprParsSets();
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Start(5, kFiveTaxa, kFiveRows, kFiveWeights);
        std::vector<MoveUse> uses = {{c.fxn, topology_, {2.0, c.tuning[1]}}};
        std::map<std::set<std::vector<int>>, double> topologies;
        std::vector<double> lengths;
        Sample(uses, 3000, 100, 2024, [&] {
            topologies[Unrooted(TreeOf(), 5)] += 1.0;
            lengths.push_back(TreeLengthOf(TreeOf()));
        });
        ExpectUniform(topologies, 15, c.what);
        ExpectFits(lengths, GammaCdf(7.0, 10.0), std::string(c.what) + " tree length");
    }
}

// Seven taxa, where the only embedded subtree is the whole tree: the 945
// topologies equally likely, each two-taxon split 1/9, each three-taxon
// split 1/21, and the tree length Gamma(11, 10), mean 1.1. The topologies
// are tested by class (the shape of the tree, and whether it holds the one
// split the data support), each class by the share of the 945 topologies it
// holds. Successive samples are correlated, so every frequency and the mean
// are held within four Monte Carlo standard errors (batch means).
TEST_F(ParsMoves, ParsimonyEraserSamplesThePrior) {
    StartByTaxon(7, kSevenTaxa, kSevenRows, kSevenWeights);
    std::vector<MoveUse> uses = {{qv::Move_ParsEraser1, topology_, {0.5, 0.1}}};
    std::vector<std::set<std::vector<int>>> sequence;
    std::vector<double> lengths;
    const int samples = 2500;
    Sample(uses, samples, 6, 77, [&] {
        sequence.push_back(Unrooted(TreeOf(), 7));
        lengths.push_back(TreeLengthOf(TreeOf()));
    });
    const double n = samples;
    auto expectShare = [&](const std::function<bool(const std::set<std::vector<int>>&)>& in, double p,
                           const std::string& what) {
        std::vector<double> x;
        double freq = 0.0;
        for (const auto& t : sequence) {
            x.push_back(in(t) ? 1.0 : 0.0);
            freq += x.back() / n;
        }
        EXPECT_NEAR(freq, p, 4.0 * BatchMeansError(x, std::sqrt(p * (1.0 - p) / n))) << what;
    };

    // Classes: one or two three-taxon splits, with or without the supported
    // split; of the 945 topologies 315 have one and 630 two, and 9 and 36 of
    // them hold {4, 5, 6}.
    auto threes = [](const std::set<std::vector<int>>& s) {
        int k = 0;
        for (const auto& x : s) k += std::min<std::size_t>(x.size(), 7 - x.size()) == 3 ? 1 : 0;
        return k;
    };
    auto supported = [](const std::set<std::vector<int>>& s) { return s.count({4, 5, 6}) > 0; };
    const struct {
        int threes;
        bool supported;
        double count;
    } classes[] = {{1, false, 306}, {1, true, 9}, {2, false, 594}, {2, true, 36}};
    for (const auto& c : classes)
        expectShare([&](const auto& s) { return threes(s) == c.threes && supported(s) == c.supported; }, c.count / 945,
                    "class of " + std::to_string(c.threes) + (c.supported ? " with" : " without"));

    std::set<std::vector<int>> all;
    for (const auto& t : sequence) all.insert(t.begin(), t.end());
    std::size_t two = 0, three = 0;
    for (const std::vector<int>& side : all) {
        const std::size_t k = std::min<std::size_t>(side.size(), 7 - side.size());
        (k == 2 ? two : three)++;
        expectShare([&](const auto& s) { return s.count(side) > 0; }, k == 2 ? 1.0 / 9.0 : 1.0 / 21.0,
                    "split of " + std::to_string(k));
    }
    EXPECT_EQ(two, 21u);
    EXPECT_EQ(three, 35u);
    double mean = 0.0;
    for (double x : lengths) mean += x / n;
    EXPECT_NEAR(mean, 1.1, 4.0 * BatchMeansError(lengths, std::sqrt(11.0) / 10.0 / std::sqrt(n)));
}

}  // namespace
}  // namespace movetest

// A run built through the program's own set-up, up to its likelihood
// storage, on which the chain log likelihood can be evaluated: a data block,
// model commands, the build steps of mcmc, one random tree per chain copy
// (with branch lengths of our choosing) and the likelihood storage. The
// trees are converted to the plain form of the double-precision reference
// (nuc4_test_support.h).
#pragma once

#include "include/param_ids.h"
#include "numerics/rate_categories.h"
#include "run/chain_state.h"
#include "run/run_steps.h"
#include "tree/run_trees.h"
#include "tree/starting_tree.h"
#include "tree/tree_utils.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/loglike.h"
#include "likelihood/nuc4_test_support.h"
#include "likelihood/storage/like_storage.h"

#include "support/capture.h"
#include "support/run_fixture.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace liketest {

using qv::CLFlt;
using qv::QvlFlt;

using qvtest::ReadFile;

// The numbers of a text of tab-separated fields, such as the columns the
// report printers append.
inline std::vector<double> TabbedValues(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, '\t'))
        if (!field.empty()) v.push_back(std::stod(field));
    return v;
}

inline std::string ExamplePath(const char* name) { return std::string(QV_EXAMPLES_DIR) + "/" + name; }

// A NEXUS data block of DNA rows named t1, t2, ... (state sets as in
// nuc4_test::Alignment, written with the IUPAC codes).
inline std::string NexusOf(const nuc4_test::Alignment& a) {
    static const char kCodes[] = "?ACMGRSVTWYHKDBN";
    std::vector<std::string> rows;
    for (const auto& row : a.sets) {
        std::string r;
        for (int s : row) r += kCodes[s];
        rows.push_back(r);
    }
    return runtest::DataBlock("datatype=dna", rows);
}

// Log likelihood of a rooted tree by plain double-precision pruning from its
// crown node (the root node's only child), with transition probabilities
// from the matrix exponential of the rate matrix.
inline QvlFlt RootedReferenceLnL(const qv::Tree* t, const nuc4_test::Alignment& aln, const nuc4_test::Model& m) {
    const std::vector<QvlFlt> pi = m.Freqs(), rates = m.Rates();
    qv_test::SquareMatrix q = qv_test::HkyRateMatrix(m.Kappa(), pi);
    auto matrix = [&](const qv::TreeNode* p, int k) {
        qv_test::SquareMatrix pm(4), f1(4), f2(4);
        qv::TiProbsUsingPadeApprox(4, q.get(), m.BaseTime(p->length), rates[static_cast<std::size_t>(k)], pm.get(),
                                   f1.get(), f2.get());
        std::vector<QvlFlt> flat(16);
        for (int i = 0; i < 16; i++) flat[static_cast<std::size_t>(i)] = pm[i / 4][i % 4];
        return flat;
    };
    // cl(p, x, k)[i]: the probability of the data below p given state i.
    std::function<std::vector<QvlFlt>(const qv::TreeNode*, int, int)> cl = [&](const qv::TreeNode* p, int x, int k) {
        std::vector<QvlFlt> v(4, 1.0);
        if (p->left == nullptr) {
            const int set = aln.sets[static_cast<std::size_t>(p->index)][static_cast<std::size_t>(x)];
            for (int i = 0; i < 4; i++) v[static_cast<std::size_t>(i)] = (set >> i) & 1;
            return v;
        }
        for (const qv::TreeNode* c : {p->left, p->right}) {
            const std::vector<QvlFlt> below = cl(c, x, k), pm = matrix(c, k);
            for (int i = 0; i < 4; i++) {
                QvlFlt sum = 0.0;
                for (int j = 0; j < 4; j++)
                    sum += pm[static_cast<std::size_t>(4 * i + j)] * below[static_cast<std::size_t>(j)];
                v[static_cast<std::size_t>(i)] *= sum;
            }
        }
        return v;
    };
    QvlFlt lnL = 0.0;
    for (int x = 0; x < aln.numChars; x++) {
        QvlFlt like = 0.0;
        for (int k = 0; k < m.numCats; k++) {
            const std::vector<QvlFlt> v = cl(t->root->left, x, k);
            for (int i = 0; i < 4; i++)
                like += pi[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)] / m.numCats;
        }
        if (m.hasPInvar) {
            QvlFlt inv = 0.0;
            for (int s = 0; s < 4; s++)
                if (nuc4_test::InvariableIn(aln, x, s)) inv += pi[static_cast<std::size_t>(s)];
            like = (1.0 - m.pInvar) * like + m.pInvar * inv;
        }
        lnL += std::log(like);
    }
    return lnL;
}

class LikeRunTest : public runtest::RunTest {
protected:
    // Reads the data, splits the characters into divisions (division of
    // character j is divisions[j], from 1; none: one division), runs the
    // commands (each ending in ";") and builds the run up to the trees, with
    // random trees of mean branch length meanLength.
    void Prepare(const std::string& nexus, const std::vector<std::string>& commands,
                 const std::vector<int>& divisions = {}, double meanLength = 0.1, unsigned treeSeed = 7) {
        Load(nexus);
        if (!divisions.empty()) SetDivisions(divisions);
        for (const std::string& c : commands) ASSERT_EQ(Run(c).status, qv::NO_ERROR) << c;
        const runtest::Captured built = Build(runtest::Step::Values);
        ASSERT_EQ(built.status, qv::NO_ERROR) << built.out;
        ASSERT_NO_FATAL_FAILURE(MakeTrees(meanLength, treeSeed));
    }

    // The same, then the likelihood storage.
    void BuildRun(const std::string& nexus, const std::vector<std::string>& commands, double meanLength = 0.1,
                  const std::vector<int>& divisions = {}) {
        ASSERT_NO_FATAL_FAILURE(Prepare(nexus, commands, divisions, meanLength));
        const runtest::Captured storage = BuildStorage();
        storageOut_ = storage.out;
        ASSERT_EQ(storage.status, qv::NO_ERROR) << storage.out;
    }

    // Runs one step of the set-up with its printed text captured.
    static runtest::Captured RunStep(int (*step)()) {
        runtest::Captured c;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        c.status = step();
        c.out = capture.Text();
        qv::echoQV = 0;
        return c;
    }

    // The likelihood steps of the run set-up, in their order.
    runtest::Captured BuildStorage() {
        runtest::Captured c;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        c.status = qv::SetLikeFunctions() == qv::ERROR || qv::FillNumSitesOfPat() == qv::ERROR ||
                           qv::CreateParsMatrix() == qv::ERROR || qv::SetUpTermState() == qv::ERROR ||
                           qv::InitTermCondLikes() == qv::ERROR || qv::InitInvCondLikes() == qv::ERROR ||
                           qv::InitChainCondLikes() == qv::ERROR || qv::InitParsSets() == qv::ERROR
                       ? qv::ERROR
                       : qv::NO_ERROR;
        c.out = capture.Text();
        qv::echoQV = 0;
        return c;
    }

    // One tree shared by all divisions; the same random topology, with
    // random branch lengths, in every chain copy.
    void MakeTrees(double meanLength, unsigned seed) {
        const qv::Param* brlens = qv::modelSettings[0].brlens;  // the topology under the parsimony model
        ASSERT_NE(brlens, nullptr);
        for (int i = 0; i < qv::numParams; i++) qv::params[i].treeIndex = 0;
        ASSERT_EQ(qv::AllocateMcmcTrees(1), qv::NO_ERROR);
        ASSERT_EQ(qv::SetRunTreeShape(0, brlens->paramId, brlens->nRelParts, brlens->relParts), qv::NO_ERROR);
        qv::Tree* first = qv::GetTreeFromIndex(0, 0, 0);
        int treeSeed = static_cast<int>(seed);
        ASSERT_EQ(qv::BuildRandomTree(first, &treeSeed), qv::NO_ERROR);
        std::mt19937 rng(seed);
        std::exponential_distribution<double> len(1.0 / meanLength);
        for (int i = 0; i < first->nNodes; i++) first->allDownPass[i]->length = 0.001 + len(rng);
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++)
                if (c != 0 || s != 0) {
                    qv::Tree* t = qv::GetTreeFromIndex(0, c, s);
                    ASSERT_EQ(qv::CopyToTreeFromTree(t, first), 0);
                }
    }

    static qv::Tree* TreeOf(int chain) { return qv::GetTreeFromIndex(0, chain, qv::state[chain]); }

    // The parameter values of a model in every chain copy: frequencies, kappa,
    // gamma category rates and the proportion of invariable sites.
    void SetModel(const nuc4_test::Model& m) {
        model_ = m;
        const std::vector<QvlFlt> freqs = m.Freqs(), rates = m.Rates();
        for (int c = 0; c < qv::numLocalChains; c++) {
            for (int s = 0; s < 2; s++) {
                for (int d = 0; d < qv::numCurrentDivisions; d++) {
                    const qv::ModelSettings& ms = qv::modelSettings[d];
                    if (ms.stateFreq != nullptr)
                        std::copy(freqs.begin(), freqs.end(), qv::GetParamSubVals(ms.stateFreq, c, s));
                    if (ms.tRatio != nullptr) qv::GetParamVals(ms.tRatio, c, s)[0] = m.Kappa();
                    if (ms.shape != nullptr) {
                        ASSERT_EQ(ms.numGammaCats, m.numCats);
                        qv::GetParamVals(ms.shape, c, s)[0] = m.alpha;
                        std::copy(rates.begin(), rates.end(), qv::GetParamSubVals(ms.shape, c, s));
                    }
                    if (ms.pInvar != nullptr) qv::GetParamVals(ms.pInvar, c, s)[0] = m.pInvar;
                }
            }
        }
    }

    // Every division and node of the chain marked for update, the scaler
    // nodes placed (or none), then the log likelihood.
    static QvlFlt FullLnL(int chain, bool scaling = true) {
        for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
        qv::TouchAllTreeNodes(TreeOf(chain));
        if (scaling) {
            qv::PlaceScalerNodes(TreeOf(chain));
        } else {
            qv::Tree* t = TreeOf(chain);
            for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->scalerNode = 0;
        }
        return qv::LogLike(chain);
    }

    // The state of the chain copied to its spare slot, which becomes
    // current: what the chain loop does before a move. No division is
    // touched and no node marked.
    static void StartMove(int chain) {
        const int s = qv::state[chain];
        qv::CopyTreesAndScalers(chain);
        qv::CopyParams(chain);  // parameter rows, cached values, eigen-system copies
        qv::state[chain] = 1 - s;
        qv::Tree* t = TreeOf(chain);
        for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->upDateCl = t->allDownPass[i]->upDateTi = 0;
    }

    // Values of the rate-matrix parameters of division 0 in every chain
    // copy, its eigen systems marked for a rebuild: exchangeabilities,
    // state frequencies, the gamma shape with its category rates and the
    // proportion of invariable sites. An empty vector leaves a parameter as
    // it is; so do values given for a parameter the division lacks.
    static void SetEigenModel(const std::vector<QvlFlt>& revMat, const std::vector<QvlFlt>& freqs, QvlFlt alpha,
                              const std::vector<QvlFlt>& catRates, QvlFlt pInvar) {
        qv::ModelSettings& ms = qv::modelSettings[0];
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                if (ms.revMat != nullptr && !revMat.empty())
                    std::copy(revMat.begin(), revMat.end(), qv::GetParamVals(ms.revMat, c, s));
                if (ms.stateFreq != nullptr && !freqs.empty())
                    std::copy(freqs.begin(), freqs.end(), qv::GetParamSubVals(ms.stateFreq, c, s));
                if (ms.shape != nullptr && !catRates.empty()) {
                    qv::GetParamVals(ms.shape, c, s)[0] = alpha;
                    std::copy(catRates.begin(), catRates.end(), qv::GetParamSubVals(ms.shape, c, s));
                }
                if (ms.pInvar != nullptr) qv::GetParamVals(ms.pInvar, c, s)[0] = pInvar;
                ms.upDateCijk[2 * c + s] = 1;
            }
    }

    // A new length of the branch below node p of the chain's current tree,
    // marked as a branch-length proposal marks it.
    static void ChangeBranch(qv::TreeNode* p, QvlFlt length) {
        p->length = length;
        p->upDateTi = 1;
        // The nodes from p's ancestor up to the top node; at the branch to
        // the root tip, the top node itself.
        for (qv::TreeNode* q = p->anc->anc == nullptr ? p : p->anc; q->anc != nullptr; q = q->anc) q->upDateCl = 1;
        for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    }

    // The chain's current tree in the plain form of the reference: tips by
    // taxon number, the root tip is tip 0.
    static nuc4_test::TestTree ReferenceTree(int chain) {
        const qv::Tree* t = TreeOf(chain);
        nuc4_test::TestTree r;
        const int n = qv::numLocalTaxa;
        r.numTaxa = n;
        const std::size_t nodes = static_cast<std::size_t>(2 * n - 2);
        r.left.assign(nodes, -1);
        r.right.assign(nodes, -1);
        r.anc.assign(nodes, -1);
        r.length.assign(nodes, 0.0);
        EXPECT_EQ(t->root->index, 0);
        for (int i = 0; i < t->nNodes; i++) {
            const qv::TreeNode* p = t->allDownPass[i];
            const std::size_t v = static_cast<std::size_t>(p->index);
            EXPECT_LT(v, nodes);
            if (v >= nodes) continue;
            if (p->left != nullptr && p->right != nullptr) {
                r.left[v] = p->left->index;
                r.right[v] = p->right->index;
            }
            if (p->anc != nullptr) r.anc[v] = p->anc->index;
            r.length[v] = p->length;
        }
        for (int i = 0; i < t->nIntNodes; i++) r.postOrder.push_back(t->intDownPass[i]->index);
        r.top = t->root->left->index;
        return r;
    }

    // The up pass of division 0 in chain 0 through `up`, from the top node
    // down, after a full evaluation: the top node keeps its values, and
    // every node's values given all data, weighted by the stationary
    // frequencies, give the site likelihood (characters 0, stride, ...).
    static void ExpectUpPassGivesTheSiteLikelihood(qv::CondLikeFxn up, int stride,
                                                   const std::vector<QvlFlt>& freqs = {}) {
        qv::Tree* t = TreeOf(0);
        const qv::ModelSettings& m = qv::modelSettings[0];
        const int charSize = m.numGammaCats * m.numModelStates;
        const int size = m.numChars * charSize;
        for (int i = t->nIntNodes - 1; i >= 0; i--) ASSERT_EQ(up(t->intDownPass[i], 0, 0), qv::NO_ERROR);
        const qv::TreeNode* top = t->root->left;
        const qv::CLFlt* down = qv::CurrentCondLikes(top, 0, 0);
        const qv::CLFlt* topUp = qv::CondLikesOf(top, 0, 0, 1 - qv::DivisionBit(top->clSpace, 0));
        EXPECT_EQ(std::vector<qv::CLFlt>(topUp, topUp + size), std::vector<qv::CLFlt>(down, down + size));
        auto siteLike = [&](const qv::CLFlt* cl, int x) {
            QvlFlt like = 0.0;
            for (int i = 0; i < charSize; i++)
                like += cl[x * charSize + i] * (freqs.empty() ? 1.0 / m.numModelStates
                                                              : freqs[static_cast<std::size_t>(i % m.numModelStates)]);
            return like;
        };
        for (int i = 0; i < t->nIntNodes; i++) {
            const qv::TreeNode* p = t->intDownPass[i];
            const qv::CLFlt* values = qv::CondLikesOf(p, 0, 0, 1 - qv::DivisionBit(p->clSpace, 0));
            for (int x = 0; x < m.numChars; x += stride)
                EXPECT_NEAR(siteLike(values, x) / siteLike(down, x), 1.0, 1e-5) << p->index << " " << x;
        }
    }

    nuc4_test::Model model_;
    std::string storageOut_;
};

}  // namespace liketest

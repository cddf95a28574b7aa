// Fitch lengths and log likelihoods of divisions under the parsimony model,
// against a plainly written Fitch count on the data matrix as read (one
// character at a time, without compression), and the incremental length
// against that count after many proposals, accepted and rejected.
#include "numerics/random.h"
#include "interpreter/data.h"
#include "tree/tree_rooting.h"
#include "likelihood/like_run_support.h"
#include "likelihood/pars_like.h"
#include "moves/move_list.h"
#include "moves/proposals.h"

#include "support/capture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using liketest::LikeRunTest;
using qv::QvlFlt;

// The state set of a cell of the matrix as read: missing and gap are every
// state of the character.
unsigned CellSet(int taxon, int c, unsigned all) {
    const int code = qv::matrix[static_cast<std::size_t>(taxon) * qv::numChar + c];
    if (code == qv::MISSING || code == qv::GAP) return all;
    return static_cast<unsigned>(code) & all;
}

// Fitch count of one character on the chain's tree, by recursion from the
// root tip: the top node's set meets the root tip's set or costs one step.
int FitchOfCharacter(const qv::TreeNode* p, int c, unsigned all, unsigned* set) {
    if (p->left == nullptr) {
        *set = CellSet(p->index, c, all);
        return 0;
    }
    unsigned l = 0, r = 0;
    int steps = FitchOfCharacter(p->left, c, all, &l) + FitchOfCharacter(p->right, c, all, &r);
    *set = l & r;
    if (*set == 0) {
        *set = l | r;
        steps++;
    }
    return steps;
}

int ReferenceLength(const qv::Tree* t, int c, unsigned all) {
    unsigned top = 0;
    int steps = FitchOfCharacter(t->root->left, c, all, &top);
    if ((top & CellSet(t->root->index, c, all)) == 0) steps++;
    return steps;
}

unsigned AllStates(int nStates) { return nStates >= 32 ? ~0u : (1u << nStates) - 1u; }

struct Reference {
    double length = 0.0;
    double lnL = 0.0;
};

// Every character with weight 1: length = sum of steps; lnL = -sum (1 +
// steps) log k, k the character's number of states.
Reference Count(const qv::Tree* t, int nStates, const std::vector<int>& statesOfChar = {}) {
    Reference ref;
    for (int c = 0; c < qv::numChar; c++) {
        const int k = statesOfChar.empty() ? nStates : statesOfChar[static_cast<std::size_t>(c)];
        const int steps = ReferenceLength(t, c, AllStates(statesOfChar.empty() ? nStates : 10));
        ref.length += steps;
        ref.lnL -= (1.0 + steps) * std::log(static_cast<double>(k));
    }
    return ref;
}

class ParsLike : public LikeRunTest {
protected:
    void BuildPars(const std::string& nexus, unsigned treeSeed = 7, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> commands = {"lset parsmodel=yes;"};
        commands.insert(commands.end(), extra.begin(), extra.end());
        ASSERT_NO_FATAL_FAILURE(Prepare(nexus, commands, {}, 0.1, treeSeed));
        const runtest::Captured storage = BuildStorage();
        ASSERT_EQ(storage.status, qv::NO_ERROR) << storage.out;
    }
    static double StoredLength(int chain = 0) { return qv::modelSettings[0].parsLength[2 * chain + qv::state[chain]]; }
    // Replaces the topology of every chain copy by a Newick text (taxa from
    // 1, the root tip last at the top level).
    static void SetTopology(const std::string& newick) {
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) ASSERT_EQ(qv::RecreateTree(qv::GetTreeFromIndex(0, c, s), newick.c_str()), 0);
    }
};

// A data block of taxa t1, t2, ...; rows with polymorphisms or separated
// values give their number of characters.
std::string Rows(const std::string& format, const std::vector<std::string>& rows, int nchar = 0) {
    std::string text = runtest::DataBlock(format, rows);
    if (nchar > 0) {
        const std::size_t at = text.find(" nchar=") + 7;
        text.replace(at, text.find(';', at) - at, std::to_string(nchar));
    }
    return text;
}

// A standard matrix whose characters have 2, 3 and 5 states, with missing
// entries and polymorphisms.
const std::vector<std::string> kStandardRows = {"0120(01)30", "1021040", "0?12143", "110-240", "0122(12)03", "1002312"};
// Restriction sites.
const std::vector<std::string> kRestrictionRows = {"0101100111", "0110101101", "1001011010",
                                                   "11010?0110", "0101-01011", "1110010100"};

TEST_F(ParsLike, LengthsAndLogLikelihoodsMatchAnIndependentCount) {
    struct Case {
        const char* what;
        std::string nexus;
        int nStates;  // 0: the characters' own counts
    };
    const std::vector<Case> cases = {
        {"DNA with ambiguity codes (lungfish)", liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), 4},
        {"amino acids (stewart)", liketest::ReadFile(liketest::ExamplePath("stewart.nex")), 20},
        {"restriction sites", Rows("datatype=restriction missing=? gap=-", kRestrictionRows), 2},
        {"standard binary", Rows("datatype=standard missing=? gap=-", {"0101", "0110", "1001", "1?01", "0-11"}), 2},
    };
    for (const Case& c : cases)
        for (unsigned seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(c.what) + ", tree seed " + std::to_string(seed));
            ASSERT_NO_FATAL_FAILURE(BuildPars(c.nexus, seed));
            EXPECT_EQ(qv::modelSettings[0].Likelihood, qv::Likelihood_Pars);
            const QvlFlt lnL = FullLnL(0);
            const Reference ref = Count(TreeOf(0), c.nStates);
            EXPECT_EQ(StoredLength(), ref.length);
            EXPECT_NEAR(lnL, ref.lnL, 1e-9 * std::fabs(ref.lnL));
            qv::FreeChainMemory();
            qv::FreeMatrix();
        }
}

// Characters of 2, 3 and 5 states score log 2, log 3 and log 5 each, and
// their weighted Fitch length reaches the tree-length column.
TEST_F(ParsLike, MultistateStandardCharactersUseTheirOwnStateCounts) {
    ASSERT_NO_FATAL_FAILURE(BuildPars(Rows("datatype=standard missing=? gap=-", kStandardRows, 7)));
    ASSERT_EQ(qv::modelSettings[0].Likelihood, qv::Likelihood_ParsStd);
    std::vector<int> states;
    for (int c = 0; c < qv::numChar; c++) states.push_back(std::max(2, static_cast<int>(qv::charInfo[c].numStates)));
    EXPECT_NE(std::find(states.begin(), states.end(), 3), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), 5), states.end());
    for (int chain : {0, 1}) {
        const QvlFlt lnL = FullLnL(chain);
        const Reference ref = Count(TreeOf(chain), 0, states);
        EXPECT_NEAR(lnL, ref.lnL, 1e-9 * std::fabs(ref.lnL));
        EXPECT_EQ(StoredLength(chain), ref.length);
        EXPECT_GT(ref.length, 0.0);
    }
}

TEST_F(ParsLike, EdgeCasesOfThePart) {
    // ((A,C),A) below the root tip A: the cherry costs one step, the top
    // node meets A without further cost.
    ASSERT_NO_FATAL_FAILURE(BuildPars(Rows("datatype=dna", {"A", "C", "A", "A"})));
    ASSERT_NO_FATAL_FAILURE(SetTopology("((1,2),3,4)"));
    EXPECT_DOUBLE_EQ(FullLnL(0), -2.0 * std::log(4.0));
    EXPECT_EQ(StoredLength(), 1.0);
    qv::FreeChainMemory();
    qv::FreeMatrix();

    // Ten characters with a Fitch length of 7, and columns of gaps and
    // missing entries that never add length.
    ASSERT_NO_FATAL_FAILURE(BuildPars(
        Rows("datatype=dna gap=- missing=?", {"ACGTAAACAA-?", "ACGTAAAACCA?", "ACGTACAAAC??", "ACGTACCACA?C"})));
    ASSERT_NO_FATAL_FAILURE(SetTopology("((1,2),3,4)"));
    const QvlFlt lnL = FullLnL(0);
    const Reference ref = Count(TreeOf(0), 4);
    EXPECT_EQ(ref.length, 7.0);
    EXPECT_EQ(StoredLength(), 7.0);
    EXPECT_DOUBLE_EQ(lnL, -(12.0 + 7.0) * std::log(4.0));
}

// Continuous values are coded by the thirds of 0..1000 they exceed, two
// binary words per character, each scored with log 2.
TEST_F(ParsLike, ContinuousCharactersAreScoredAsTwoBinaryWords) {
    ASSERT_NO_FATAL_FAILURE(BuildPars(
        Rows("datatype=continuous", {"0.1 0.5 0.9", "0.2 0.8 0.1", "0.9 0.5 0.4", "0.7 0.2 0.8", "0.1 0.9 0.3"}, 3)));
    EXPECT_EQ(qv::modelSettings[0].Likelihood, qv::Likelihood_Pars);
    const QvlFlt lnL = FullLnL(0);
    // The independent count on the two thresholds of every character.
    const qv::Tree* t = TreeOf(0);
    double length = 0.0;
    for (int c = 0; c < qv::numChar; c++)
        for (int threshold : {333, 666}) {
            std::function<int(const qv::TreeNode*, unsigned*)> fitch = [&](const qv::TreeNode* p, unsigned* set) {
                if (p->left == nullptr) {
                    const int v = qv::matrix[static_cast<std::size_t>(p->index) * qv::numChar + c];
                    *set = v > threshold ? 1u : 2u;
                    return 0;
                }
                unsigned l = 0, r = 0;
                int steps = fitch(p->left, &l) + fitch(p->right, &r);
                *set = l & r;
                if (*set == 0) {
                    *set = l | r;
                    steps++;
                }
                return steps;
            };
            unsigned top = 0;
            length += fitch(t->root->left, &top);
            const int v = qv::matrix[static_cast<std::size_t>(t->root->index) * qv::numChar + c];
            if ((top & (v > threshold ? 1u : 2u)) == 0) length += 1.0;
        }
    EXPECT_GT(length, 0.0);
    EXPECT_EQ(StoredLength(), length);
    EXPECT_DOUBLE_EQ(lnL, -(2.0 * qv::numChar + length) * std::log(2.0));
}

// Proposals that rearrange the tree, accepted or rejected at random: after
// each, the kept length equals the full count of the chain's current tree.
TEST_F(ParsLike, IncrementalLengthEqualsTheFullCountAfterManyProposals) {
    struct Case {
        const char* what;
        std::string nexus;
        int nStates;
    };
    const std::vector<Case> cases = {
        {"lungfish", liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), 4},
        {"restriction", Rows("datatype=restriction missing=? gap=-", kRestrictionRows), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(BuildPars(c.nexus));
        qv::Param* topology = qv::modelSettings[0].brlens;
        FullLnL(0);
        int seed = 4242, accepted = 0;
        for (int i = 0; i < 400; i++) {
            StartMove(0);
            for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
            QvlFlt lnPrior = 0.0, lnProposal = 0.0;
            qv::abortMove = 0;
            ASSERT_EQ(qv::Move_NNI(topology, 0, &seed, &lnPrior, &lnProposal, nullptr), qv::NO_ERROR);
            const QvlFlt lnL = qv::LogLike(0);
            const Reference ref = Count(TreeOf(0), c.nStates);
            ASSERT_EQ(StoredLength(), ref.length) << "proposal " << i;
            ASSERT_NEAR(lnL, ref.lnL, 1e-9 * std::fabs(ref.lnL)) << "proposal " << i;
            if (qv::RandomNumber(&seed) < 0.5) {
                accepted++;
            } else {
                qv::state[0] ^= 1;
                const Reference kept = Count(TreeOf(0), c.nStates);
                ASSERT_EQ(StoredLength(), kept.length) << "after rejecting proposal " << i;
            }
        }
        EXPECT_GT(accepted, 100);
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// A pass over every interior node, as the likelihood check's recomputation
// makes, scores the tree from nothing: a wrong kept length does not carry
// into it.
TEST_F(ParsLike, AWholePassBuildsTheLengthFromNothing) {
    ASSERT_NO_FATAL_FAILURE(BuildPars(liketest::ReadFile(liketest::ExamplePath("lungfish.nex"))));
    const QvlFlt lnL = FullLnL(0);
    const double length = StoredLength();
    qv::modelSettings[0].parsLength[2 * 0 + qv::state[0]] = length + 57.0;
    EXPECT_EQ(FullLnL(0), lnL);
    EXPECT_EQ(StoredLength(), length);
}

// A swap of heats under reweighting scores a chain's kept sets with the
// weights of another heat. Weights three times those of the data triple
// every length and log likelihood. The scoring alone changes nothing the
// chain keeps; kept, it leaves node lengths and total under the new weights,
// so that the incremental lengths after later proposals are the full counts
// under those weights.
TEST_F(ParsLike, ScoringTheKeptSetsUnderOtherWeightsChangesNothingUnlessKept) {
    const struct {
        const char* what;
        std::string nexus;
        int nStates;  // 0: multistate standard characters, scored whole at every evaluation
    } cases[] = {
        {"lungfish", liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), 4},
        {"restriction", Rows("datatype=restriction missing=? gap=-", kRestrictionRows), 2},
        {"multistate standard", Rows("datatype=standard missing=? gap=-", kStandardRows, 7), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(BuildPars(c.nexus));
        const QvlFlt lnL = FullLnL(0);
        const double length = StoredLength();
        ASSERT_GT(length, 0.0);
        const qv::Tree* t = TreeOf(0);
        std::vector<int> bits;
        for (int i = 0; i < t->nIntNodes; i++) bits.push_back(qv::DivisionBit(t->intDownPass[i]->clSpace, 0));
        for (int x = 0; x < qv::numCompressedChars; x++) qv::numSitesOfPat[x] *= 3.0f;

        EXPECT_NEAR(qv::ParsLnLOfKeptSets(0, 0, 0, false), 3.0 * lnL, 1e-9 * std::fabs(lnL));
        EXPECT_EQ(StoredLength(), length);
        for (int i = 0; i < t->nIntNodes; i++) ASSERT_EQ(qv::DivisionBit(t->intDownPass[i]->clSpace, 0), bits[i]);

        EXPECT_NEAR(qv::ParsLnLOfKeptSets(0, 0, 0, true), 3.0 * lnL, 1e-9 * std::fabs(lnL));
        EXPECT_EQ(StoredLength(), 3.0 * length);
        qv::Param* topology = qv::modelSettings[0].brlens;
        int seed = 99;
        for (int i = 0; i < 100 && c.nStates > 0; i++) {
            StartMove(0);
            qv::modelSettings[0].touched = 1;
            QvlFlt lnPrior = 0.0, lnProposal = 0.0;
            qv::abortMove = 0;
            ASSERT_EQ(qv::Move_NNI(topology, 0, &seed, &lnPrior, &lnProposal, nullptr), qv::NO_ERROR);
            qv::LogLike(0);
            ASSERT_EQ(StoredLength(), 3.0 * Count(TreeOf(0), c.nStates).length) << "proposal " << i;
        }
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// A change below a node whose sets come out the same stops the pass there:
// the nodes above keep their copies, and the length is still exact.
TEST_F(ParsLike, APassStopsAtTheFirstMarkedNodeWhoseSetsStay) {
    ASSERT_NO_FATAL_FAILURE(BuildPars(liketest::ReadFile(liketest::ExamplePath("lungfish.nex"))));
    FullLnL(0);
    const double length = StoredLength();
    StartMove(0);
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    qv::Tree* t = TreeOf(0);
    // A node with two tip children, marked with the path to the top as a
    // branch-length proposal at one of its tips marks it.
    qv::TreeNode* cherry = nullptr;
    for (int i = 0; i < t->nIntNodes && cherry == nullptr; i++) {
        qv::TreeNode* p = t->intDownPass[i];
        if (p->left->left == nullptr && p->right->left == nullptr && p->anc->anc != nullptr) cherry = p;
    }
    ASSERT_NE(cherry, nullptr);
    for (qv::TreeNode* q = cherry; q->anc != nullptr; q = q->anc) q->upDateCl = 1;
    const int cherryBit = qv::DivisionBit(cherry->clSpace, 0);
    const int topBit = qv::DivisionBit(t->root->left->clSpace, 0);
    const QvlFlt lnL = qv::LogLike(0);
    EXPECT_NE(qv::DivisionBit(cherry->clSpace, 0), cherryBit);      // recomputed into its other copy
    EXPECT_EQ(qv::DivisionBit(t->root->left->clSpace, 0), topBit);  // untouched above the stop
    EXPECT_EQ(StoredLength(), length);
    const Reference ref = Count(t, 4);
    EXPECT_EQ(StoredLength(), ref.length);
    EXPECT_NEAR(lnL, ref.lnL, 1e-9 * std::fabs(ref.lnL));
}

TEST_F(ParsLike, CodonDivisionsAreRefusedAtSetUp) {
    Load(Rows("datatype=dna", {"ATGAAA", "ATGAAC", "ATGCAA", "ATGAGA"}));
    ASSERT_EQ(Run("lset nucmodel=codon parsmodel=yes;").status, qv::NO_ERROR);
    ASSERT_EQ(Build(runtest::Step::Values).status, qv::NO_ERROR);
    const runtest::Captured r = RunStep(qv::SetLikeFunctions);
    EXPECT_EQ(r.status, qv::ERROR);
    EXPECT_EQ(r.out, "   Division 1: the parsimony model cannot be used with codon data\n");
    EXPECT_EQ(qv::modelSettings[0].Likelihood, nullptr);
}

TEST_F(ParsLike, TheCodonCalculatorReportsThatItIsMissing) {
    QvlFlt lnL = 1.0;
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::Likelihood_ParsCodon(nullptr, 0, 0, &lnL, 0), qv::ERROR);
    EXPECT_EQ(capture.Text(), "   Parsimony calculator for codons not yet implemented\n");
    qv::echoQV = 0;
    EXPECT_EQ(lnL, 0.0);
}

}  // namespace

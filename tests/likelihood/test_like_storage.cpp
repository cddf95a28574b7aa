// The likelihood storage of a run: tip state indices, partial ambiguity, tip
// rows, invariable-site values, the per-chain blocks and their offsets, the
// hidden-Markov tables, the parsimony sets, and the refusal of blocks that
// are still held.
#include "include/mem_allocs.h"
#include "likelihood/like_run_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using liketest::LikeRunTest;
using qv::CLFlt;
using qv::QvlFlt;

// Taxon 1 holds a partial ambiguity (R); taxon 2 gaps and missing data.
const std::vector<std::string> kRows = {"ACGTRACGTA", "A-?TCACGGA", "ACGTTACCGA", "CCGTAACGTT", "ACGAAACGTA"};

// The tests compare the stored blocks with state sets read straight from the compressed matrix, so
// the expected values do not come from the code that fills the blocks.
class LikeStorage : public LikeRunTest {
protected:
    // State bits of taxon t and compressed character k.
    static int CodeOf(int t, int k) {
        // The codes are bit sets with A = 1, C = 2, G = 4 and T = 8, so R is 1 + 4 = 5. Gaps and
        // missing entries have codes of their own and are turned into 15, all four states.
        const int code = qv::compMatrix[t * qv::compMatrixRowSize + qv::modelSettings[0].compMatrixStart + k];
        return code == qv::MISSING || code == qv::GAP ? 15 : code;
    }
};

TEST_F(LikeStorage, TipStatesRowsAndInvariableSitesFollowTheStateSets) {
    // The wrapper is needed because a fatal assertion inside a helper leaves only the helper;
    // without it the test would go on with a half-built run.
    ASSERT_NO_FATAL_FAILURE(BuildRun(runtest::DataBlock("datatype=dna gap=- missing=?", kRows),
                                     {"mcmcp nruns=1 nchains=2;", "lset nst=2 rates=invgamma ngammacat=4;"}));
    // The messages of the set-up, in order.
    const char* const lines[] = {"   Creating parsimony (bitset) matrix for division 1\n",
                                 "   Initializing conditional likelihoods for terminals\n",
                                 "   Initializing invariable-site conditional likelihoods\n",
                                 "   Initializing conditional likelihoods for internal nodes\n"};
    // Each search starts just behind the previous match, so a message that is printed too early is
    // not found and the order is checked along with the presence.
    std::size_t at = 0;
    for (const char* l : lines) {
        const std::size_t found = storageOut_.find(l, at);
        ASSERT_NE(found, std::string::npos) << l << storageOut_;
        at = found + 1;
    }
    // No division uses the parsimony model here, so the step that allocates parsimony sets must
    // stay silent.
    EXPECT_EQ(storageOut_.find("parsimony sets"), std::string::npos);

    const qv::ModelSettings& m = qv::modelSettings[0];
    const int n = qv::numLocalTaxa, L = m.numChars, K = 4;
    ASSERT_EQ(m.numGammaCats, K);
    // A row holds L characters x 4 categories x 4 states, and a branch's matrices take 16 entries
    // per category, 16 * 4 = 64.
    EXPECT_EQ(qv::condLikeRowSize, L * K * 4);
    EXPECT_EQ(qv::tiProbRowSize, 16 * K);
    for (int t = 0; t < n; t++) {
        bool partial = false;
        for (int k = 0; k < L; k++) {
            const int code = CodeOf(t, k);
            const int bits = __builtin_popcount(static_cast<unsigned>(code));
            // The tip index is four times the state number: A 0, C 4, G 8, T 12, and 16 when all
            // states are possible. A partial ambiguity such as R gets 0, the same as A, so the
            // index alone cannot tell them apart; the taxon's isPartAmbig flag does.
            const int ts = qv::termState[t * qv::numCompressedChars + m.compCharStart + k];
            if (bits == 1)
                EXPECT_EQ(ts, 4 * __builtin_ctz(static_cast<unsigned>(code))) << t << " " << k;
            else if (bits == 4)
                EXPECT_EQ(ts, 16) << t << " " << k;
            else
                EXPECT_EQ(ts, 0) << t << " " << k;
            partial = partial || (bits != 1 && bits != 4);
            // Within a character the values run over the states fastest and the categories next,
            // so i % 4 is the state. The tip pattern is repeated for each category: R, code 5,
            // gives 1 0 1 0 four times.
            const CLFlt* row = qv::termCondLikes + t * qv::condLikeRowSize + m.condLikeStart + k * 4 * K;
            for (int i = 0; i < 4 * K; i++) EXPECT_EQ(row[i], (code >> (i % 4)) & 1 ? 1.0f : 0.0f) << t << " " << k;
        }
        EXPECT_EQ(m.isPartAmbig[t], partial ? 1 : 0) << t;
    }
    EXPECT_EQ(m.isPartAmbig[0], 1);  // R
    EXPECT_EQ(m.isPartAmbig[1], 0);  // a gap and a missing entry are all states
    for (int k = 0; k < L; k++)
        for (int s = 0; s < 4; s++) {
            // A state can be invariable only if it is possible in every taxon. The second column
            // C, -, C, C, C keeps C, since a gap allows all states; the first, A, A, A, C, A,
            // keeps none and gives four zeros.
            bool all = true;
            for (int t = 0; t < n; t++) all = all && ((CodeOf(t, k) >> s) & 1) != 0;
            EXPECT_EQ(m.invCondLikes[k * 4 + s], all ? 1.0 : 0.0) << k << " " << s;
        }
}

TEST_F(LikeStorage, ChainBlocksLieWhereTheLayoutSays) {
    ASSERT_NO_FATAL_FAILURE(BuildRun(runtest::DataBlock("datatype=dna gap=- missing=?", kRows),
                                     {"mcmcp nruns=2 nchains=2;", "lset nst=1 rates=gamma;"}));
    // Two runs of two chains give the four local chains; the offsets below count chains across
    // runs, not within one.
    const int n = qv::numLocalTaxa, N = qv::numCompressedChars, C = qv::numLocalChains, row = qv::condLikeRowSize;
    ASSERT_EQ(C, 4);
    for (int c = 0; c < C; c++) {
        // Tip rows are shared: the pointers of all chains lead to the same block, so a change to a
        // tip row would reach every chain.
        for (int t = 0; t < n; t++) EXPECT_EQ(qv::condLikePtr[c][t], qv::termCondLikes + t * row);
        // The n - 1 interior nodes have two rows each, one per copy, and the pointer leads to the
        // first. With n = 5, node 6 of chain 1 starts at row 1 * 2 * 4 + 2 * 1 = 10.
        for (int i = n; i < 2 * n - 1; i++)
            EXPECT_EQ(qv::condLikePtr[c][i], qv::chainCondLikes + (c * 2 * (n - 1) + 2 * (i - n)) * row);
        // Scalers come in two copies as well: a chain takes 2 * N values for its tree scalers and
        // 2 * (n - 1) * N for its interior nodes. The matrices cover all 2n - 1 nodes, so a chain
        // takes 9 * 2 = 18 rows for five taxa.
        EXPECT_EQ(qv::treeScaler[c], qv::treeScalerSpace + c * 2 * N);
        EXPECT_EQ(qv::nodeScaler[c], qv::nodeScalerSpace + c * 2 * (n - 1) * N);
        EXPECT_EQ(qv::tiProbs[c], qv::tiProbSpace + c * (2 * n - 1) * 2 * qv::tiProbRowSize);
    }
    // The three tables lie back to back in one block, each with 20 values per gamma category, so
    // only the first pointer owns an address of its own.
    EXPECT_EQ(qv::preLikeR, qv::preLikeL + 20 * qv::modelSettings[0].numGammaCats);
    EXPECT_EQ(qv::preLikeA, qv::preLikeR + 20 * qv::modelSettings[0].numGammaCats);
    // Closed-form transition probabilities need no eigen systems.
    EXPECT_EQ(qv::cijkRowSize, 0);
    const int held[] = {qv::ALLOC_PARSMATRIX,     qv::ALLOC_TERMSTATE,   qv::ALLOC_ISPARTAMBIG, qv::ALLOC_TERMCONDLIKES,
                        qv::ALLOC_CHAINCONDLIKES, qv::ALLOC_TREESCALERS, qv::ALLOC_TIPROBS,     qv::ALLOC_PRELIKES};
    for (int slot : held) EXPECT_EQ(qv::memAllocs[slot], 1) << slot;
    // Rates=gamma has no invariable sites and no autocorrelation, and no division uses parsimony,
    // so the blocks for these must not be marked as held.
    const int free[] = {qv::ALLOC_INVCONDLIKES, qv::ALLOC_CIJK,      qv::ALLOC_SITEJUMP,
                        qv::ALLOC_MARKOVTIS,    qv::ALLOC_RATEPROBS, qv::ALLOC_ANCSTATECONDLIKES,
                        qv::ALLOC_PARSSETS};
    for (int slot : free) EXPECT_EQ(qv::memAllocs[slot], 0) << slot;

    // Freeing has to clear the flags as well as the pointers, because the set-up steps refuse to
    // run while a block is marked as held.
    qv::FreeLikelihoodStorage();
    for (int slot : held) EXPECT_EQ(qv::memAllocs[slot], 0) << slot;
    EXPECT_EQ(qv::condLikePtr, nullptr);
    EXPECT_EQ(qv::modelSettings[0].isPartAmbig, nullptr);
}

// A second build of a block that is still held is refused with its message.
TEST_F(LikeStorage, BlocksStillHeldAreRefused) {
    // Rates=propinv is needed so that the block of InitInvCondLikes is held too; without
    // invariable sites it would not be allocated and there would be nothing to refuse.
    ASSERT_NO_FATAL_FAILURE(BuildRun(runtest::DataBlock("datatype=dna gap=- missing=?", kRows),
                                     {"mcmcp nruns=1 nchains=1;", "lset rates=propinv;"}));
    const struct {
        int (*step)();
        const char* message;
    } cases[] = {
        {qv::CreateParsMatrix, "   parsMatrix not free in CreateParsMatrix\n"},
        {qv::SetUpTermState, "   termState or isPartAmbig is not free in SetupTermState\n"},
        {qv::InitTermCondLikes, "   termCondLikes not free in InitTermCondLikes\n"},
        {qv::InitInvCondLikes, "   invCondLikes not free in InitInvCondLikes\n"},
        {qv::InitChainCondLikes, "   Space for chain cond likes not free in InitChainCondLikes\n"},
    };
    for (const auto& c : cases) {
        const runtest::Captured r = RunStep(c.step);
        EXPECT_EQ(r.status, qv::ERROR) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // Each group of the chain storage is tested on its own.
    qv::FreeChainCondLikes();
    // With the conditional likelihoods gone the first check passes, and the scalers, which are
    // still held, must stop the same step with their own message.
    EXPECT_NE(
        RunStep(qv::InitChainCondLikes).out.find("   Space for cond like scalers not free in InitChainCondLikes\n"),
        std::string::npos);
}

// With the covarion model an observable state is possible in both hidden
// classes; the tip index counts eight states.
TEST_F(LikeStorage, CovarionTipsSetTheStateInBothClasses) {
    ASSERT_NO_FATAL_FAILURE(Prepare(runtest::DataBlock("datatype=dna gap=- missing=?", kRows), {"lset covarion=yes;"}));
    for (int (*step)() : {qv::CreateParsMatrix, qv::SetUpTermState, qv::InitTermCondLikes})
        ASSERT_EQ(RunStep(step).status, qv::NO_ERROR);
    const qv::ModelSettings& m = qv::modelSettings[0];
    ASSERT_EQ(m.numModelStates, 8);
    // No gamma categories are set, so a character takes just its eight hidden states.
    EXPECT_EQ(qv::condLikeRowSize, m.numChars * 8);
    // Taxon 4 (row 3) starts with C.
    const int k = 0;
    ASSERT_EQ(CodeOf(3, k), 2);
    // C is state 1, and with eight states its index is 8 * 1 = 8, where the four-state model gives
    // 4.
    EXPECT_EQ(qv::termState[3 * qv::numCompressedChars + k], 8);
    const CLFlt* block = qv::termCondLikes + 3 * qv::condLikeRowSize + k * 8;
    // The observed state C sits at 1 in the first class and at 1 + 4 = 5 in the second.
    for (int i = 0; i < 8; i++) EXPECT_EQ(block[i], i == 1 || i == 5 ? 1.0f : 0.0f) << i;
}

// Divisions under the parsimony model take no room in the rows and get the
// state sets of the chains; the state-set matrix keeps only their words.
TEST_F(LikeStorage, ParsimonyDivisionsGetStateSetsAndNoConditionalLikelihoods) {
    ASSERT_NO_FATAL_FAILURE(Prepare(runtest::DataBlock("datatype=dna gap=- missing=?", kRows),
                                    {"mcmcp nruns=1 nchains=2;", "lset applyto=(2) parsmodel=yes;"},
                                    {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    for (int (*step)() : {qv::CreateParsMatrix, qv::SetUpTermState, qv::InitTermCondLikes, qv::InitInvCondLikes,
                          qv::InitChainCondLikes})
        ASSERT_EQ(RunStep(step).status, qv::NO_ERROR);
    const qv::ModelSettings &m0 = qv::modelSettings[0], &m1 = qv::modelSettings[1];
    ASSERT_EQ(m1.parsModelId, 1);
    // The parsimony division has an empty range: it begins where division 1 stops, and the row
    // ends there too.
    EXPECT_EQ(m1.condLikeStart, m0.condLikeStop);
    EXPECT_EQ(qv::condLikeRowSize, m0.condLikeStop);
    // The row size and the word ranges must be read before InitParsSets runs, since that step
    // packs the matrix and changes them. The words of division 2 are copied taxon by taxon, in the
    // order the packed matrix must have.
    const int n = qv::numLocalTaxa, oldRow = qv::parsMatrixRowSize;
    std::vector<qv::SafeLong> expected;
    for (int t = 0; t < n; t++)
        for (int w = m1.parsMatrixStart; w < m1.parsMatrixStop; w++) expected.push_back(qv::parsMatrix[t * oldRow + w]);

    const runtest::Captured r = RunStep(qv::InitParsSets);
    ASSERT_EQ(r.status, qv::NO_ERROR);
    EXPECT_EQ(r.out, "   Allocating space for parsimony sets\n");
    EXPECT_EQ(qv::parsMatrixRowSize, m1.numChars);
    EXPECT_EQ(m1.parsMatrixStart, 0);
    EXPECT_EQ(m1.parsMatrixStop, m1.numChars);
    EXPECT_EQ(m1.parsNodeLenStart, 0);
    EXPECT_EQ(qv::parsNodeLenRowSize, 2 * n - 1);
    EXPECT_EQ(std::vector<qv::SafeLong>(qv::parsMatrix, qv::parsMatrix + n * qv::parsMatrixRowSize), expected);
    for (int c = 0; c < qv::numLocalChains; c++) {
        EXPECT_EQ(qv::parsPtr[c][1], qv::parsMatrix + qv::parsMatrixRowSize);
        // The index n + 1 is the second interior node, hence the + 1. Each interior node has two
        // copies: for n = 5 and chain 1 the set starts at row (1 * 4 + 1) * 2 = 10. Tips, as
        // checked above, point into the shared matrix instead.
        EXPECT_EQ(qv::parsPtr[c][n + 1], qv::parsSets + (c * (n - 1) + 1) * 2 * qv::parsMatrixRowSize);
        EXPECT_EQ(qv::parsNodeLen[c], qv::parsNodeLengthSpace + c * 2 * qv::parsNodeLenRowSize);
    }
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_PARSSETS], 1);
    EXPECT_NE(RunStep(qv::InitParsSets).out.find("   Space for parsimony state sets not free in InitParsSets\n"),
              std::string::npos);
}

TEST_F(LikeStorage, RunsWithoutLikelihoodDivisionsAllocateNothing) {
    ASSERT_NO_FATAL_FAILURE(
        Prepare(runtest::DataBlock("datatype=dna gap=- missing=?", kRows), {"lset parsmodel=yes;"}));
    ASSERT_EQ(RunStep(qv::CreateParsMatrix).status, qv::NO_ERROR);
    ASSERT_EQ(RunStep(qv::SetUpTermState).status, qv::NO_ERROR);
    // With parsimony divisions only, these steps must succeed without printing or allocating, so
    // the caller can run them without asking first which models are in use.
    for (int (*step)() : {qv::InitTermCondLikes, qv::InitInvCondLikes, qv::InitChainCondLikes}) {
        const runtest::Captured r = RunStep(step);
        EXPECT_EQ(r.status, qv::NO_ERROR);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(qv::condLikeRowSize, 0);
    EXPECT_EQ(qv::tiProbRowSize, 0);
    for (int slot : {qv::ALLOC_TERMCONDLIKES, qv::ALLOC_CHAINCONDLIKES, qv::ALLOC_TIPROBS})
        EXPECT_EQ(qv::memAllocs[slot], 0) << slot;
}

TEST_F(LikeStorage, DataAugmentationIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Prepare(runtest::DataBlock("datatype=dna gap=- missing=?", kRows), {"lset augment=yes;"}));
    ASSERT_EQ(RunStep(qv::CreateParsMatrix).status, qv::NO_ERROR);
    ASSERT_EQ(RunStep(qv::SetUpTermState).status, qv::NO_ERROR);
    // The two steps before accept the setting; the refusal comes here, and the block must not be
    // marked as held afterwards.
    const runtest::Captured r = RunStep(qv::InitTermCondLikes);
    EXPECT_EQ(r.status, qv::ERROR);
    EXPECT_NE(r.out.find("   Data augmentation (Augment=Yes) is not supported; set Augment=No with lset\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_TERMCONDLIKES], 0);
}

// Hidden-Markov distances: division 1 (characters 1, 13 to 20) under the
// autocorrelated gamma model, division 2 (characters 2 to 12) not.
class HiddenMarkov : public LikeRunTest {
protected:
    // Leaves the run just before InitTermCondLikes, the step after which the tests read the
    // distances, so that they can still change the exclusions. The extra commands follow the model
    // command.
    void Make(const std::vector<std::string>& extra) {
        std::vector<std::string> rows = {"ACGTACGTACGTACGTACGT", "ACGAACGTTCGTACCTACGA", "CCGTACGAACGTTCGTACGG",
                                         "ACGTTCGTACGAACGTACCT"};
        std::vector<std::string> cmds = {"lset applyto=(1) rates=adgamma;"};
        cmds.insert(cmds.end(), extra.begin(), extra.end());
        std::vector<int> divisions(20, 1);
        // The index is 0-based, so 1 to 11 are characters 2 to 12.
        for (int j = 1; j <= 11; j++) divisions[static_cast<std::size_t>(j)] = 2;
        ASSERT_NO_FATAL_FAILURE(Prepare(runtest::DataBlock("datatype=dna", rows), cmds, divisions));
        ASSERT_EQ(qv::chainHasAdgamma, 1);
        ASSERT_EQ(RunStep(qv::CreateParsMatrix).status, qv::NO_ERROR);
        ASSERT_EQ(RunStep(qv::SetUpTermState).status, qv::NO_ERROR);
    }
};

TEST_F(HiddenMarkov, DistancesToThePreviousCharacterOfTheModel) {
    ASSERT_NO_FATAL_FAILURE(Make({"databreaks 15;"}));
    ASSERT_EQ(RunStep(qv::InitTermCondLikes).status, qv::NO_ERROR);
    EXPECT_EQ(qv::modelSettings[0].hmmDone, 1);
    EXPECT_EQ(qv::modelSettings[1].hmmDone, 0);
    // Character 13 is 12 after character 1; 16 follows the break after 15.
    const int expected[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 1, 1, 100, 1, 1, 1, 1};
    // The distance is 0 for the first character of the model and for characters outside it, and
    // 100 stands where a data break cuts the chain.
    for (int c = 0; c < 20; c++) EXPECT_EQ(qv::siteJump[c], expected[c]) << c;
    // Entry i stands for distance i + 1, so the distances of 1 set entry 0. The distances 12 and
    // 100 set none of the small entries.
    EXPECT_EQ(qv::hasMarkovTi[0], 1);
    for (int i = 1; i < qv::MAX_SMALL_JUMP; i++) EXPECT_EQ(qv::hasMarkovTi[i], 0) << i;
    EXPECT_NE(qv::markovTi[0], nullptr);
    EXPECT_EQ(qv::markovTi[1], nullptr);
    EXPECT_NE(qv::markovTiN, nullptr);
    qv::FreeMarkovTis();
    EXPECT_EQ(qv::markovTi[0], nullptr);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_MARKOVTIS], 0);
}

// Excluded characters: the distance runs to the previous included
// character of the model (character 13 follows 1 by 12 when 2 to 12 are
// division 2; 19 follows 16 by 3 when 17 and 18 are excluded), and a data
// break after any character from there on cuts the chain: after the
// excluded 17, or after 5 of the other division between 1 and 13.
TEST_F(HiddenMarkov, DistancesSkipExcludedCharactersAndSeeEveryBreak) {
    // The third case shows both effects: the break after 5 gives character 13 the value 100, and
    // with 14 and 15 excluded, 16 follows 13 by 3. Distances 1 and 3 set the entries 0 and 2.
    const struct {
        std::vector<std::string> commands;
        int expected[20];
        std::vector<int> powers;  // the entries of hasMarkovTi that are set
    } cases[] = {
        {{"exclude 17 18;"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 1, 1, 1, 0, 0, 3, 1}, {0, 2}},
        {{"exclude 17 18;", "databreaks 17;"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 1, 1, 1, 0, 0, 100, 1}, {0}},
        {{"exclude 14 15;", "databreaks 5;"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 3, 1, 1, 1, 1}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands.back());
        ASSERT_NO_FATAL_FAILURE(Make(c.commands));
        ASSERT_EQ(RunStep(qv::InitTermCondLikes).status, qv::NO_ERROR);
        for (int k = 0; k < 20; k++) EXPECT_EQ(qv::siteJump[k], c.expected[k]) << k;
        for (int i = 0; i < qv::MAX_SMALL_JUMP; i++) {
            const bool set = std::find(c.powers.begin(), c.powers.end(), i) != c.powers.end();
            EXPECT_EQ(qv::hasMarkovTi[i], set ? 1 : 0) << i;
            // A matrix exists only for a power that some distance uses, apart from the first,
            // which is expected in any case.
            EXPECT_EQ(qv::markovTi[i] != nullptr, i == 0 || set) << i;
        }
        // The likelihood blocks must go as well, because the next case runs the same steps and
        // they refuse blocks that are still held.
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

TEST_F(HiddenMarkov, AModelWithoutIncludedCharactersStopsTheSetUp) {
    ASSERT_NO_FATAL_FAILURE(Make({}));
    // The first character of the matrix alone keeps the model.
    for (int c = 12; c < 20; c++) qv::charInfo[c].isExcluded = 1;
    ASSERT_EQ(RunStep(qv::InitTermCondLikes).status, qv::NO_ERROR);
    // The storage is freed and the two earlier steps run again so that InitTermCondLikes does not
    // stop at a held block before it reaches the check of the model.
    qv::FreeLikelihoodStorage();
    ASSERT_EQ(RunStep(qv::CreateParsMatrix).status, qv::NO_ERROR);
    ASSERT_EQ(RunStep(qv::SetUpTermState).status, qv::NO_ERROR);
    // Characters 13 to 20 are already excluded, so this takes the last included character from
    // division 1. The flag is set after Prepare, so the step must read the exclusions itself.
    qv::charInfo[0].isExcluded = 1;
    const runtest::Captured r = RunStep(qv::InitTermCondLikes);
    EXPECT_EQ(r.status, qv::ERROR);
    EXPECT_NE(r.out.find("   ERROR: HMM model 1 is empty.\n"), std::string::npos) << r.out;
}

}  // namespace

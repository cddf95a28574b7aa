// The move list of a run: which pairs of parameter and move type make a move,
// their order, normalised and cumulative probabilities, counters and flags,
// the printed list, the refusals, and the draw of a move.
#include "move_fixture.h"
#include "support/capture.h"

namespace movetest {
namespace {

using qv::moves;
using qv::numMoves;

// Builds the global move list from small sets of parameters and compares its entries, its printed
// text and the returned status with expected ones. A test adds parameters, calls Layout, edits
// rates or flags in the moveTypes table where it needs to, and then calls CaptureSetMoves, which
// switches echoQV on just for that call. The result is left in moves and numMoves, and a second
// build is refused until FreeMoves releases the first. Drawing a move from the cumulative
// probabilities is checked with PickProposal.
std::string CaptureSetMoves(int* status) {
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    *status = qv::SetMoves();
    std::string out = capture.Text();
    qv::echoQV = 0;
    return out;
}

class MoveList : public MoveRun {
protected:
    // One division of nucleotide data under GTR + gamma with unrooted trees.
    void GtrGammaRun() {
        // The order of these calls fixes the parameter numbers in the printed list, counted from
        // 1, and the order of the moves. The six parameters give five moves: the topology has two,
        // while the branch lengths and the fixed rate multiplier have none of their own.
        revmat_ = AddParam(qv::PARAM_REVMAT, qv::REVMAT_DIRICHLET, 6, 0);
        freqs_ = AddParam(qv::PARAM_STATEFREQ, qv::PI_DIRICHLET, 4, 4);
        shape_ = AddParam(qv::PARAM_SHAPE, qv::SHAPE_EXPONENTIAL, 1, 4);
        topology_ = AddParam(qv::PARAM_TOPOLOGY, qv::TOPOLOGY_NONCLOCK_UNIFORM, 0, 0);
        brlens_ = AddParam(qv::PARAM_BRLENS, qv::BRLENS_EXPONENTIAL, 0, 0);
        AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_FIXED, 1, 0);
        Layout();
    }

    Param* revmat_ = nullptr;
    Param* freqs_ = nullptr;
    Param* shape_ = nullptr;
    Param* topology_ = nullptr;
    Param* brlens_ = nullptr;
};

// The default rates are 1, 1, 1, 15 and 5, with the sum 23, so extending TBR gets 15 / 23 =
// 0.6522, printed as 65.22 %.
TEST_F(MoveList, WorkedExampleGetsFiveMovesInParameterOrder) {
    GtrGammaRun();
    int status = qv::ERROR;
    const std::string out = CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR) << out;
    ASSERT_EQ(numMoves, 5);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_MOVES], 1);

    const struct {
        Param* param;
        qv::MoveFxn fxn;
        const char* shortName;
        double prob;
    } expected[] = {
        {revmat_, qv::Move_Revmat_Dir, "Dirichlet", 1.0 / 23}, {freqs_, qv::Move_Statefreqs, "Dirichlet", 1.0 / 23},
        {shape_, qv::Move_GammaShape_M, "mult", 1.0 / 23},     {topology_, qv::Move_ExtTBR, "eTBR", 15.0 / 23},
        {topology_, qv::Move_Local, "LOCAL", 5.0 / 23},
    };
    double cumulative = 0.0;
    for (int k = 0; k < numMoves; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(moves[k].parm, expected[k].param);
        EXPECT_EQ(moves[k].moveFxn, expected[k].fxn);
        EXPECT_STREQ(moves[k].shortName, expected[k].shortName);
        EXPECT_NEAR(moves[k].relProposalProb, expected[k].prob, 1e-15);
        cumulative += expected[k].prob;
        EXPECT_NEAR(moves[k].cumProposalProb, cumulative, 1e-15);
    }
    // Exactly 1.0, not nearly: PickProposal needs a cumulative value above the draw, and a last
    // value short of 1 by rounding would leave a gap at the top.
    EXPECT_EQ(moves[numMoves - 1].cumProposalProb, 1.0);
    // The tuning values are the table's, copied.
    EXPECT_EQ(moves[3].tuningParam[0], 0.8);
    EXPECT_DOUBLE_EQ(moves[3].tuningParam[1], 2.0 * std::log(1.6));
    EXPECT_EQ(brlens_->relProbMult, 1.0);

    EXPECT_EQ(out,
              "   The MCMC sampler will use the following moves:\n"
              "      With prob.  Chain will change\n"
              "         4.35 %   param. 1 (revmat) with Dirichlet proposal\n"
              "         4.35 %   param. 2 (state frequencies) with Dirichlet proposal\n"
              "         4.35 %   param. 3 (gamma shape) with multiplier\n"
              "        65.22 %   param. 4 (topology and branch lengths) with extending TBR\n"
              "        21.74 %   param. 4 (topology and branch lengths) with LOCAL\n");
}

TEST_F(MoveList, CountersOfEveryMoveAndChainPositionStartAtZero) {
    GtrGammaRun();
    qv::chainParams.nRuns = 2;
    qv::chainParams.nChains = 3;
    int status = qv::ERROR;
    CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    // Two runs of three chains give 6 positions. The counters lie in one block that starts at the
    // first move's nAccepted: move k has its accepted counts at 12k and its tried counts at 12k +
    // 6, so five moves take 60 ints.
    const int n = 6;
    int* block = moves[0].nAccepted;
    for (int k = 0; k < numMoves; k++) {
        EXPECT_EQ(moves[k].nAccepted, block + 2 * k * n);
        EXPECT_EQ(moves[k].nTried, block + (2 * k + 1) * n);
    }
    for (int i = 0; i < 2 * n * numMoves; i++) EXPECT_EQ(block[i], 0) << i;
}

TEST_F(MoveList, RateThresholdIsStrict) {
    const struct {
        double rate;
        int moves;
    } cases[] = {{1.0e-5, 0}, {2.0e-5, 1}, {0.0, 0}, {3.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ClearParams();
        AddParam(qv::PARAM_PINVAR, qv::PINVAR_UNIFORM, 1, 0);
        // The gamma shape keeps one move in the list, since SetMoves fails when no move is left. A
        // rate of 1.0e-5 gives no pinvar move, a rate of 2.0e-5 does.
        AddParam(qv::PARAM_SHAPE, qv::SHAPE_UNIFORM, 1, 4);
        Layout();
        qv::moveTypes[33].relProposalProb = c.rate;  // the pinvar slider
        int status = qv::ERROR;
        CaptureSetMoves(&status);
        ASSERT_EQ(status, qv::NO_ERROR);
        EXPECT_EQ(numMoves, 1 + c.moves);
        EXPECT_EQ(moves[0].moveFxn, c.moves == 1 ? qv::Move_Pinvar : qv::Move_GammaShape_M);
        // Without this the next case would be refused because the list is still held.
        qv::FreeMoves();
        EXPECT_EQ(qv::memAllocs[qv::ALLOC_MOVES], 0);
    }
}

TEST_F(MoveList, UnlinkedParametersGetTheirOwnMoves) {
    AddParam(qv::PARAM_SHAPE, qv::SHAPE_EXPONENTIAL, 1, 4, {0});
    // One parameter over two divisions gives one move, while the two shape parameters give one
    // each, so three moves of equal rate get 33.33 % apiece. The printed number is the
    // parameter's, which makes the second shape number 3.
    AddParam(qv::PARAM_PINVAR, qv::PINVAR_UNIFORM, 1, 0, {0, 1});
    AddParam(qv::PARAM_SHAPE, qv::SHAPE_UNIFORM, 1, 4, {1});
    Layout();
    int status = qv::ERROR;
    const std::string out = CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    ASSERT_EQ(numMoves, 3);
    EXPECT_EQ(moves[0].parm, &params_[0]);
    EXPECT_EQ(moves[1].parm, &params_[1]);
    EXPECT_EQ(moves[2].parm, &params_[2]);
    EXPECT_NE(out.find("33.33 %   param. 1 (gamma shape) with multiplier\n"), std::string::npos) << out;
    EXPECT_NE(out.find("33.33 %   param. 3 (gamma shape) with multiplier\n"), std::string::npos) << out;
}

TEST_F(MoveList, ParsimonyBasedTypeFlagsOnlyItsOwnDivisions) {
    AddParam(qv::PARAM_TOPOLOGY, qv::TOPOLOGY_PARSIMONY_UNIFORM, 0, 0, {1, 2});
    AddParam(qv::PARAM_SHAPE, qv::SHAPE_EXPONENTIAL, 1, 4, {0, 3});
    Layout();
    qv::moveTypes[20].parsimonyBased = 1;  // NNI of parsimony topologies
    int status = qv::ERROR;
    CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    const int expected[] = {0, 1, 1, 0};
    for (int d = 0; d < 4; d++) EXPECT_EQ(qv::modelSettings[d].usesParsimonyMove, expected[d]) << d;
}

TEST_F(MoveList, PercentagesAddUpAndTheLastCumulativeIsOne) {
    AddParam(qv::PARAM_TOPOLOGY, qv::TOPOLOGY_NONCLOCK_UNIFORM, 0, 0);
    AddParam(qv::PARAM_BRLENS, qv::BRLENS_EXPONENTIAL, 0, 0);
    AddParam(qv::PARAM_SWITCHRATES, qv::SWITCH_EXPONENTIAL, 2, 0);
    AddParam(qv::PARAM_TRATIO, qv::TRATIO_BETA, 1, 0);
    Layout();
    qv::moveTypes[4].relProposalProb = 0.7;   // brlens multiplier
    qv::moveTypes[22].relProposalProb = 1.3;  // node slider
    qv::moveTypes[46].relProposalProb = 0.1;  // switch-rate multiplier
    int status = qv::ERROR;
    const std::string out = CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    EXPECT_EQ(numMoves, 7);
    EXPECT_EQ(moves[numMoves - 1].cumProposalProb, 1.0);
    double printed = 0.0;
    for (const std::string& line : qvtest::Lines(out)) {
        const std::size_t pc = line.find(" %   param.");
        if (pc != std::string::npos) printed += std::stod(line.substr(0, pc));
    }
    // Each printed share is rounded to two decimals and is off by at most 0.005, which for seven
    // moves allows 0.035 in the sum.
    EXPECT_NEAR(printed, 100.0, 0.005 * numMoves);
    for (int k = 1; k < numMoves; k++) EXPECT_GT(moves[k].cumProposalProb, moves[k - 1].cumProposalProb);
}

struct Refusal {
    const char* what;
    int kind;
    int id;
    const char* message;
};

TEST_F(MoveList, RefusesRunsItCannotSample) {
    const Refusal cases[] = {
        {"a clock topology whose extending SPR has no function", qv::PARAM_TOPOLOGY, qv::TOPOLOGY_CLOCK_UNIFORM,
         "   The move \"(topology and branch lengths) with extending SPR (clock)\" of parameter 2 is not "
         "available yet\n"},
        {"a parameter whose only moves have rate 0 and nothing else", qv::PARAM_BRLENS, qv::BRLENS_EXPONENTIAL,
         "   No move has a proposal rate above zero, so the run cannot sample\n"},
    };
    // A row without a function stands for a move not built yet.
    qv::moveTypes[9].moveFxn = nullptr;
    // Both cases run with the empty row, but it only stops the first: row 9 applies to the clock
    // topology, not to branch lengths.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        // The fixed multiplier takes number 1 and has no move, so the parameter under test is the
        // 2 of the expected message.
        AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_FIXED, 1, 0);
        AddParam(c.kind, c.id, 0, 0);
        Layout();
        // Starts as NO_ERROR so that the ERROR checked below must come from SetMoves.
        int status = qv::NO_ERROR;
        const std::string out = CaptureSetMoves(&status);
        EXPECT_EQ(status, qv::ERROR);
        // The text is compared whole: a refused build prints its message and no part of the list.
        EXPECT_EQ(out, c.message);
        EXPECT_EQ(qv::memAllocs[qv::ALLOC_MOVES], 0);
        EXPECT_EQ(numMoves, 0);
    }
}

TEST_F(MoveList, ListStillHeldIsRefusedAndFreeMovesReleasesIt) {
    GtrGammaRun();
    int status = qv::ERROR;
    CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    qv::Move* first = moves;
    EXPECT_EQ(CaptureSetMoves(&status), "   Space for moves is not free in SetMoves\n");
    EXPECT_EQ(status, qv::ERROR);
    EXPECT_EQ(moves, first);
    qv::FreeMoves();
    EXPECT_EQ(moves, nullptr);
    EXPECT_EQ(numMoves, 0);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_MOVES], 0);
    CaptureSetMoves(&status);
    EXPECT_EQ(status, qv::NO_ERROR);
}

// Move k owns the draws from the cumulative value before it up to, but not including, its own.
// Here the values are about 0.043, 0.087, 0.130, 0.783 and 1, so a draw of 0.5 gives move 3.
TEST_F(MoveList, PickProposalTakesTheFirstCumulativeAboveTheDraw) {
    GtrGammaRun();
    int status = qv::ERROR;
    CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    std::vector<int> counts(static_cast<std::size_t>(numMoves), 0);
    int seed = 4242;
    for (int i = 0; i < 20000; i++) {
        // Drawing from a copy of the seed shows the uniform that PickProposal is about to use.
        int copy = seed;
        const double u = qv::RandomNumber(&copy);
        const int k = qv::PickProposal(&seed);
        ASSERT_EQ(seed, copy);  // one uniform per draw
        ASSERT_LT(u, moves[k].cumProposalProb);
        if (k > 0) {
            ASSERT_GE(u, moves[k - 1].cumProposalProb);
        }
        counts[static_cast<std::size_t>(k)]++;
    }
    EXPECT_NEAR(counts[3] / 20000.0, 15.0 / 23, 0.02);
}

}  // namespace

// A topology with no move of its own (a constrained topology with unlinked
// branch lengths, or every topology move zeroed in props) stays fixed: the
// run samples the other parameters.
TEST_F(MoveList, TopologyWithoutMovesIsKeptFixed) {
    AddParam(qv::PARAM_TOPOLOGY, qv::TOPOLOGY_NONCLOCK_CONSTRAINED_HETERO, 0, 0);
    AddParam(qv::PARAM_BRLENS, qv::BRLENS_EXPONENTIAL, 0, 0);
    Layout();
    // Row 4 has a default rate of 0. Without this edit the list would be empty and SetMoves would
    // fail.
    qv::moveTypes[4].relProposalProb = 1.0;  // branch-length multiplier
    int status = qv::ERROR;
    CaptureSetMoves(&status);
    ASSERT_EQ(status, qv::NO_ERROR);
    ASSERT_GT(numMoves, 0);
    for (int k = 0; k < numMoves; k++) EXPECT_NE(moves[k].parm->paramType, qv::PARAM_TOPOLOGY) << k;
}

}  // namespace movetest

// The move-type table and its built-in rows.
#include "moves/move_types.h"

#include "include/param_ids.h"
#include "moves/proposals.h"

#include <cmath>
#include <initializer_list>
#include <vector>

// The layout of these tables carries meaning.
// clang-format off

namespace qv {

// Builds the catalogue of proposal mechanisms from which SetMoves later draws up a run's move
// list. Every slot first gets neutral defaults, then one FillRow call per built-in move writes its
// function, labels, parameter ids, rate and tuning values into the slot numbered by its MoveRow
// value. The defaults must come first, because a row writes only the tuning entries it has.
// SetMoves pairs rows with parameters through the ids, and a rate of 0.0 keeps a row in the table
// but out of the run. The assertion matters because FillRow indexes moveTypes without a range
// check.
static_assert(NUM_BUILTIN_MOVE_TYPES <= NUM_MOVE_TYPE_SLOTS);

namespace {

// One tuning value of a row: its name, default and the range props accepts.
struct Tuning {
    // Only the pointer reaches the table, so the text must outlive it; string literals do.
    const char* name;
    QvlFlt value;
    QvlFlt minimum;
    QvlFlt maximum;
};

// 2 ln(x): the default of the multiplier tuning parameters.
QvlFlt TwoLn(QvlFlt x) { return 2.0 * std::log(x); }

// The ids base + first, base + first + step, ... up to base + last.
std::vector<int> OffsetIds(int base, int first, int last, int step = 1) {
    std::vector<int> ids;
    // Both ends are inclusive, so OffsetIds(OMEGA_M3, 0, 2, 2) gives OMEGA_M3 and OMEGA_M3 + 2.
    // The result is right only while the ids after base in include/param_ids.h stay consecutive
    // and in their present order.
    for (int k = first; k <= last; k += step) ids.push_back(base + k);
    return ids;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> ids;
    // Order is kept and duplicates are not removed. A repeated id would not count twice in
    // SetMoves, which stops at the first match, but it would use up one of the 40 places.
    for (const std::vector<int>& p : parts) ids.insert(ids.end(), p.begin(), p.end());
    return ids;
}

void SetSlotDefaults(MoveType& mt) {
    // With no ids in use a slot matches no parameter, so SetMoves passes over it. The old contents
    // of applicableTo and moveFxn can therefore stay as they are.
    mt.nApplicable = 0;
    mt.name = "";
    mt.shortName = "";
    mt.relProposalProb = 0.0;
    mt.numTuningParams = 0;
    for (int i = 0; i < MAX_TUNING_PARAMS; i++) {
        mt.tuningName[i] = "";
        // SetMoves copies both tuning entries of a row whatever numTuningParams says, so unused
        // ones need a defined value.
        mt.tuningParam[i] = 0.0;
        mt.minimum[i] = -1.0e9;
        mt.maximum[i] = 1.0e9;
    }
    mt.parsimonyBased = 0;
    // The slot default is DEVELOPER, while FillRow defaults to STANDARD_USER; a row has to name
    // its level only when it is a developer move.
    mt.level = DEVELOPER;
}

// Fills the fields of one row; tuning entries not given keep the slot defaults.
void FillRow(int index, MoveFxn fxn, const char* shortName, const char* name,
             const std::vector<int>& ids, QvlFlt rate, std::initializer_list<Tuning> tuning,
             int level = STANDARD_USER, int parsimonyBased = 0) {
    MoveType& mt = moveTypes[index];
    mt.moveFxn = fxn;
    mt.shortName = shortName;
    mt.name = name;
    // Counting restarts at zero, so filling a row again replaces its ids instead of appending to
    // them.
    mt.nApplicable = 0;
    for (int id : ids) {
        // Ids beyond MAX_APPLICABLE_IDS are dropped without a message. The longest list here, that
        // of ROW_OMEGA_CAT, has 17 of the possible 40.
        if (mt.nApplicable == MAX_APPLICABLE_IDS) break;
        mt.applicableTo[mt.nApplicable++] = id;
    }
    mt.relProposalProb = rate;
    mt.numTuningParams = 0;
    // The order in the braces is the order in which the move receives its values: the first entry
    // becomes mvp[0], the second mvp[1]. Swapping two entries changes the proposal without any
    // compile error.
    for (const Tuning& t : tuning) {
        if (mt.numTuningParams == MAX_TUNING_PARAMS) break;
        const int k = mt.numTuningParams++;
        mt.tuningName[k] = t.name;
        mt.tuningParam[k] = t.value;
        mt.minimum[k] = t.minimum;
        mt.maximum[k] = t.maximum;
    }
    mt.level = level;
    mt.parsimonyBased = parsimonyBased;
}

// The names of the common tuning values.
const char* const lambda = "multiplier tuning parameter (lambda)";
const char* const window = "sliding window size";
const char* const dirichlet = "Dirichlet parameter";

// The rows of the model parameters.
void FillModelRows() {
    FillRow(ROW_AAMODEL, Move_Aamodel, "uniform", "(amino acid model) randomly",
            {AAMODEL_MIXED}, 1.0, {});
    FillRow(ROW_ADGAMMA, Move_Adgamma, "slider", "(correlation of adgamma) with sliding window",
            {CORREL_UNIFORM}, 1.0, {{window, 0.5, 0.001, 1.999}});
    FillRow(ROW_BETA, Move_Beta, "multiplier", "(symmetric Dirichlet/Beta) with multiplier",
            {SYMPI_UNIFORM, SYMPI_EXPONENTIAL, SYMPI_UNIFORM_MS, SYMPI_EXPONENTIAL_MS}, 1.0,
            {{lambda, TwoLn(1.5), 0.001, 100.0}});
    FillRow(ROW_EXTINCTION, Move_Extinction, "slider", "(extinction rate) with sliding window",
            {EXTINCTION_UNIFORM, EXTINCTION_EXPONENTIAL}, 1.0, {{window, 1.0, 1.0e-5, 100.0}});
    // Shares its ids with the slider row above. At rate 0.0 only the slider is used; raising the
    // rate here adds the multiplier beside it. The other slider and multiplier pairs below work
    // the same way.
    FillRow(ROW_EXTINCTION_M, Move_Extinction_M, "mult", "(extinction rate) with multiplier",
            {EXTINCTION_UNIFORM, EXTINCTION_EXPONENTIAL}, 0.0, {{lambda, TwoLn(1.5), 1.0e-5, 1.0e7}});
    FillRow(ROW_GAMMA_SHAPE_M, Move_GammaShape_M, "mult", "(gamma shape) with multiplier",
            {SHAPE_UNIFORM, SHAPE_EXPONENTIAL}, 1.0, {{lambda, TwoLn(1.5), 1.0e-5, 1.0e7}});
    FillRow(ROW_GROWTH, Move_Growth, "slider", "(population growth) with sliding window",
            {GROWTH_UNIFORM, GROWTH_EXPONENTIAL, GROWTH_NORMAL}, 1.0, {{window, 5.0, -1.0e4, 1.0e4}});
    FillRow(ROW_OMEGA, Move_Omega, "slider", "(omega) with sliding window",
            {OMEGA_DIRICHLET}, 1.0, {{window, 1.0, 0.0, 100.0}});
    FillRow(ROW_OMEGA_M, Move_Omega_M, "mult", "(omega) with multiplier",
            {OMEGA_DIRICHLET}, 0.0, {{lambda, TwoLn(1.5), 1.0e-5, 1.0e7}});
    FillRow(ROW_OMEGA_BETA_M, Move_OmegaBeta_M, "mult", "(M10 beta distribution) with multiplier",
            OffsetIds(OMEGA_M10, 0, 11), 1.0, {{lambda, TwoLn(1.1), 1.0e-8, 1.0e7}});
    // Takes every second offset: 0 to 10 from OMEGA_NY98, 0 and 2 from OMEGA_M3, and 0 to 16 from
    // OMEGA_M10, which makes 6 + 2 + 9 = 17 ids.
    FillRow(ROW_OMEGA_CAT, Move_OmegaCat, "Dirichlet", "(omega cat. freqs.) with sliding window",
            Join({OffsetIds(OMEGA_NY98, 0, 10, 2), OffsetIds(OMEGA_M3, 0, 2, 2), OffsetIds(OMEGA_M10, 0, 16, 2)}),
            1.0, {{window, 0.5, 1.0e-5, 100.0}});
    // Offsets 4, 5, 10 and 11 of OMEGA_M10 are left out here although ROW_OMEGA_BETA_M covers
    // them, so those parameters get the beta move but not this one.
    FillRow(ROW_OMEGA_GAMMA_M, Move_OmegaGamma_M, "Dirichlet", "(M10 gamma distribution) with multiplier",
            Join({OffsetIds(OMEGA_M10, 0, 3), OffsetIds(OMEGA_M10, 6, 9), OffsetIds(OMEGA_M10, 12, 15)}),
            1.0, {{lambda, TwoLn(1.1), 1.0e-8, 1.0e7}});
    FillRow(ROW_OMEGA_NEU, Move_OmegaNeu, "slider", "(omega 2) with sliding window",
            OffsetIds(OMEGA_M3, 0, 1), 1.0, {{window, 0.5, 0.001, 1000.0}});
    // Of the OMEGA_NY98 ids, offsets 0 to 3 are shared with ROW_OMEGA_PUR, 4 and 5 belong to that
    // row alone of the two, and 6 to 9 to this one.
    FillRow(ROW_OMEGA_POS, Move_OmegaPos, "slider", "(omega 3/+) with sliding window",
            Join({OffsetIds(OMEGA_NY98, 0, 3), OffsetIds(OMEGA_NY98, 6, 9), OffsetIds(OMEGA_M3, 0, 1)}),
            1.0, {{window, 1.0, 1.0e-5, 100.0}});
    FillRow(ROW_OMEGA_PUR, Move_OmegaPur, "slider", "(omega 1/-) with sliding window",
            Join({OffsetIds(OMEGA_NY98, 0, 5), OffsetIds(OMEGA_M3, 0, 1)}),
            1.0, {{window, 0.1, 1.0e-5, 1.0}});
    FillRow(ROW_PINVAR, Move_Pinvar, "slider", "(prop. invar. sites) with sliding window",
            {PINVAR_UNIFORM}, 1.0, {{window, 0.1, 0.001, 0.999}});
    FillRow(ROW_RATE_MULT_DIR, Move_RateMult_Dir, "Dirichlet", "(rate multiplier) with Dirichlet proposal",
            {RATEMULT_DIRICHLET}, 1.0, {{dirichlet, 500.0, 1.0e-8, 1.0e7}});
    FillRow(ROW_REVMAT_DIR, Move_Revmat_Dir, "Dirichlet", "(revmat) with Dirichlet proposal",
            {REVMAT_DIRICHLET}, 1.0, {{dirichlet, 500.0, 1.0e-4, 1.0e4}});
    FillRow(ROW_SPECIATION, Move_Speciation, "slider", "(speciation rate) with sliding window",
            {SPECIATION_UNIFORM, SPECIATION_EXPONENTIAL}, 1.0, {{window, 1.0, 1.0e-5, 100.0}});
    FillRow(ROW_SPECIATION_M, Move_Speciation_M, "mult", "(speciation rate) with multiplier",
            {SPECIATION_UNIFORM, SPECIATION_EXPONENTIAL}, 0.0, {{lambda, TwoLn(1.5), 1.0e-5, 1.0e7}});
    FillRow(ROW_STATEFREQS, Move_Statefreqs, "Dirichlet", "(state frequencies) with Dirichlet proposal",
            {PI_DIRICHLET}, 1.0, {{dirichlet, 300.0, 0.001, 1.0e4}});
    // SYMPI_UNIFORM_MS and SYMPI_EXPONENTIAL_MS also qualify for ROW_BETA at rate 1.0, so 5 in 6
    // of the proposals for such a parameter come from this row. SYMPI_FIXED_MS is listed here
    // only.
    FillRow(ROW_STATEFREQS_SYMDIR_MULTISTATE, Move_StatefreqsSymDirMultistate, "Dirichlet",
            "(symDir multistatefreqs) with Dirichlet proposal",
            {SYMPI_FIXED_MS, SYMPI_UNIFORM_MS, SYMPI_EXPONENTIAL_MS}, 5.0,
            {{"Dirichlet parameter (alphaPi)", 50.0, 1.0e-8, 1.0e7}});
    FillRow(ROW_SWITCH_RATE, Move_SwitchRate, "slider", "(covarion switch rates) with sliding window",
            {SWITCH_UNIFORM, SWITCH_EXPONENTIAL}, 1.0, {{window, 1.0, 1.0e-5, 1000.0}});
    FillRow(ROW_SWITCH_RATE_M, Move_SwitchRate_M, "mult", "(covarion switch rate) with multiplier",
            {SWITCH_UNIFORM, SWITCH_EXPONENTIAL}, 0.0, {{lambda, TwoLn(1.5), 1.0e-5, 1.0e7}});
    FillRow(ROW_THETA, Move_Theta, "slider", "(coalescence parameter) with sliding window",
            {THETA_UNIFORM, THETA_EXPONENTIAL}, 1.0, {{window, 1.0, 1.0e-5, 100.0}});
    FillRow(ROW_TRATIO_DIR, Move_Tratio_Dir, "Dirichlet", "(tratio) with Dirichlet proposal",
            {TRATIO_BETA}, 1.0, {{"beta parameter", 50.0, 1.0e-4, 1.0e4}});
}

// The rows of the topologies and branch lengths.
void FillTreeRows() {
    // These lists are shared by several rows; FillRow copies the ids into the table, so the
    // vectors may end with this function.
    const std::vector<int> nonclockTopologies = {TOPOLOGY_NONCLOCK_UNIFORM, TOPOLOGY_NONCLOCK_CONSTRAINED};
    const std::vector<int> clockTopologies = {TOPOLOGY_CLOCK_UNIFORM, TOPOLOGY_CALIBRATED_UNIFORM,
                                              TOPOLOGY_CLOCK_CONSTRAINED, TOPOLOGY_CALIBRATED_CONSTRAINED};
    const std::vector<int> clockBrlens = {BRLENS_CALIBRATED_UNIFORM, BRLENS_CALIBRATED_COALESCENCE,
                                          BRLENS_CALIBRATED_BIRTHDEATH, BRLENS_CLOCK_UNIFORM,
                                          BRLENS_CLOCK_COALESCENCE, BRLENS_CLOCK_BIRTHDEATH};
    const std::vector<int> unrootedBrlens = {BRLENS_UNIFORM, BRLENS_EXPONENTIAL};

    // Tuning pairs shared by the developer topology rows.
    const Tuning extension = {"extension probability", 0.8, 1.0e-5, 0.99999};
    // The bounds keep the probability strictly between 0 and 1.
    const Tuning moveProb = {"move probability", 0.8, 1.0e-5, 0.99999};
    const Tuning devLambda = {lambda, TwoLn(1.6), 1.0e-8, 1.0e7};

    // Move_BiasedSpr reads mvp[0] as the branch multiplier's tuning and mvp[1] as the power
    // applied to the parsimony weights. At the default warp of 1.0, branches of length 110 (the
    // longest) and 100 weigh 1 and 11; a larger warp favours the shorter tree more strongly.
    FillRow(ROW_BIASED_SPR, Move_BiasedSpr, "bSPR", "(topology and branch lengths) with biased SPR",
            {TOPOLOGY_NONCLOCK_UNIFORM}, 0.0,
            {{lambda, TwoLn(1.1), 1.0e-8, 1.0e7}, {"parsimony warp parameter", 1.0, 1.0e-8, 1.0e7}},
            DEVELOPER);
    // This row and ROW_NODE_SLIDER both start at 0.0, so by default unrooted branch lengths get no
    // move of their own and change through the topology moves.
    FillRow(ROW_BRLEN, Move_BrLen, "mult", "(branch lengths) with multiplier",
            unrootedBrlens, 0.0, {{lambda, TwoLn(2.0), 1.0e-5, 1.0e7}});
    FillRow(ROW_EXT_SPR1, Move_ExtSPR1, "eSPR1", "(topology and branch lengths) with extending SPR1",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    FillRow(ROW_EXT_SPR2, Move_ExtSPR2, "eSPR2", "(topology and branch lengths) with extending SPR2",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    // The only row for clock topologies with a rate above zero. Setting it to 0.0 without raising
    // another would leave them without a move, and SetMoves accepts that as long as other moves
    // qualify.
    FillRow(ROW_EXT_SPR_CLOCK, Move_ExtSPRClock, "ceSPR",
            "(topology and branch lengths) with extending SPR (clock)",
            clockTopologies, 10.0, {{"extension probability", 0.7, 1.0e-5, 0.99999}});
    FillRow(ROW_EXT_SS, Move_ExtSS, "eSS", "(topology and branch lengths) with extending SS",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    // With ROW_LOCAL at 5.0, a nonclock topology gets 15 / (15 + 5) = 75 % of its proposals from
    // this row by default.
    FillRow(ROW_EXT_TBR, Move_ExtTBR, "eTBR", "(topology and branch lengths) with extending TBR",
            nonclockTopologies, 15.0,
            {{"extension probability", 0.8, 1.0e-5, 0.99}, {lambda, TwoLn(1.6), 1.0e-5, 1.0e7}});
    FillRow(ROW_EXT_TBR1, Move_ExtTBR1, "eTBR1", "(topology and branch lengths) with extending TBR1",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    FillRow(ROW_EXT_TBR2, Move_ExtTBR2, "eTBR2", "(topology and branch lengths) with extending TBR2",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    FillRow(ROW_EXT_TBR3, Move_ExtTBR3, "eTBR3", "(topology and branch lengths) with extending TBR3",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    FillRow(ROW_EXT_TBR4, Move_ExtTBR4, "eTBR4", "(topology and branch lengths) with extending TBR4",
            nonclockTopologies, 0.0, {extension, devLambda}, DEVELOPER);
    FillRow(ROW_LOCAL, Move_Local, "LOCAL", "(topology and branch lengths) with LOCAL",
            nonclockTopologies, 5.0, {{lambda, TwoLn(1.1), 1.0e-5, 1.0e7}});
    FillRow(ROW_LOCAL_CLOCK, Move_LocalClock, "cLOCAL",
            "(topology and branch lengths) with clock-constrained LOCAL*", clockTopologies, 0.0, {});
    FillRow(ROW_NNI, Move_NNI, "pNNI", "(parsimony topology) with NNI",
            {TOPOLOGY_PARSIMONY_UNIFORM, TOPOLOGY_PARSIMONY_CONSTRAINED}, 10.0, {});
    FillRow(ROW_NNI_HETERO, Move_NNI_Hetero, "hNNI", "(topology and branch lengths) with NNI (heterogen.)",
            {TOPOLOGY_NONCLOCK_UNIFORM_HETERO}, 15.0, {{lambda, TwoLn(1.6), 1.0e-5, 1.0e7}});
    FillRow(ROW_NODE_SLIDER, Move_NodeSlider, "nslider", "(branch lengths) with nodeslider",
            unrootedBrlens, 0.0, {{lambda, TwoLn(1.1), 1.0e-5, 1.0e7}});
    // Has the same ids and rate as ROW_TREE_HEIGHT, so clock branch lengths divide their proposals
    // evenly between the two.
    FillRow(ROW_NODE_SLIDER_CLOCK, Move_NodeSliderClock, "cslider", "(branch lengths) with node slider (clock)",
            clockBrlens, 7.0, {{"window size", 0.05, 1.0e-8, 1.0e7}});
    // The only row that passes parsimonyBased as 1. Once its rate lets it into the run, SetMoves
    // sets usesParsimonyMove in each division of the parameter.
    FillRow(ROW_PARS_ERASER1, Move_ParsEraser1, "pEraser1",
            "(topology and branch lengths) with parsimony eraser 1", {TOPOLOGY_NONCLOCK_UNIFORM}, 0.0,
            {{"Dirichlet parameter (alphaPi)", 0.5, 1.0e-5, 1.0e4}, {"parsimony warp factor", 0.1, 1.0e-5, 0.99999}},
            DEVELOPER, 1);
    FillRow(ROW_RAN_SPR1, Move_RanSPR1, "rSPR1", "(topology and branch lengths) with random SPR1",
            nonclockTopologies, 0.0, {moveProb, devLambda}, DEVELOPER);
    FillRow(ROW_RAN_SPR2, Move_RanSPR2, "rSPR2", "(topology and branch lengths) with random SPR2",
            nonclockTopologies, 0.0, {moveProb, devLambda}, DEVELOPER);
    FillRow(ROW_RAN_SPR3, Move_RanSPR3, "rSPR3", "(topology and branch lengths) with random SPR3",
            nonclockTopologies, 0.0, {moveProb, devLambda}, DEVELOPER);
    FillRow(ROW_RAN_SPR4, Move_RanSPR4, "rSPR4", "(topology and branch lengths) with random SPR4",
            nonclockTopologies, 0.0, {moveProb, devLambda}, DEVELOPER);
    // Lists two ids itself instead of using clockTopologies, so the constrained clock topologies
    // never get this move from the built-in table.
    FillRow(ROW_SPR_CLOCK, Move_SPRClock, "cSPR", "(topology and branch lengths) with clock-constrained SPR",
            {TOPOLOGY_CLOCK_UNIFORM, TOPOLOGY_CALIBRATED_UNIFORM}, 0.0,
            {{dirichlet, 10.0, 1.0e-5, 1.0e4}, {"exponential parameter", 10.0, 1.0e-5, 1.0e4}}, DEVELOPER);
    FillRow(ROW_TREE_HEIGHT, Move_TreeHeight, "mult", "(tree height) with multiplier",
            clockBrlens, 7.0, {{lambda, TwoLn(1.05), 1.0e-5, 1.0e7}});
    FillRow(ROW_UNROOTED_SLIDER, Move_UnrootedSlider, "bslider", "(topology and branch lengths) with branch slider",
            {TOPOLOGY_NONCLOCK_UNIFORM}, 0.0,
            {{"multiplier tuning parameter (lambda_m)", TwoLn(1.1), 1.0e-8, 1.0e7},
             {"exponential parameter (lambda_e)", 10.0, 1.0e-5, 1.0e4}},
            DEVELOPER);
}

}  // namespace

void SetUpMoveTypes() {
    // Covers all slots, not just the built-in ones, so a repeated call also clears the ids and
    // rates of slots beyond them.
    for (MoveType& mt : moveTypes) SetSlotDefaults(mt);
    // The two fill functions write different rows by index, so their order does not matter; both
    // must follow the defaults.
    FillModelRows();
    FillTreeRows();
    // True only while each MoveRow value has its FillRow call; a new enum entry without one would
    // be counted but keep the empty defaults.
    numMoveTypes = NUM_BUILTIN_MOVE_TYPES;
}

}  // namespace qv
// clang-format on

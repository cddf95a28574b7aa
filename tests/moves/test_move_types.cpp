// The move-type table: its size, its rows and the consistency of their values.
#include "include/param_ids.h"
#include "moves/move_types.h"

#include "support/program_reset.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

// The layout of these tables carries meaning.
// clang-format off

namespace qv {
namespace {

// Checks the global move-type table in three ways: rules that every row and every spare slot has
// to meet, exact values of sample rows, and the rows that a default analysis would use. The tests
// read moveTypes and numMoveTypes directly, and small helpers pull out the parameter ids of a row
// or the rows of an id. As one test overwrites rows and the count, TearDown resets the program
// after each test so that the next one does not see those edits.
class MoveTypeTable : public ::testing::Test {
protected:
    void TearDown() override { qvtest::ResetProgram(); }
};

// Takes just the first nApplicable entries and keeps their order, so a comparison with a list in
// another order fails.
std::vector<int> Applicable(const MoveType& mt) {
    return std::vector<int>(mt.applicableTo, mt.applicableTo + mt.nApplicable);
}

bool AppliesTo(const MoveType& mt, int id) {
    for (int k = 0; k < mt.nApplicable; k++)
        if (mt.applicableTo[k] == id) return true;
    return false;
}

// Used for the entries behind a row's own tuning values and for whole spare slots. The row number
// only labels the failure message.
void ExpectSpareTuningDefaults(const MoveType& mt, int k, int row) {
    EXPECT_STREQ(mt.tuningName[k], "") << "row " << row << " entry " << k;
    EXPECT_EQ(mt.tuningParam[k], 0.0) << "row " << row << " entry " << k;
    EXPECT_EQ(mt.minimum[k], -1.0e9) << "row " << row << " entry " << k;
    EXPECT_EQ(mt.maximum[k], 1.0e9) << "row " << row << " entry " << k;
}

// Slots from 51 up to NUM_MOVE_TYPE_SLOTS hold no function, no parameter ids and rate 0, so a walk
// over the table that stops at numMoveTypes misses nothing.
TEST_F(MoveTypeTable, FiftyOneRowsAndDefaultSlotsAfterThem) {
    EXPECT_EQ(numMoveTypes, 51);
    for (int i = numMoveTypes; i < NUM_MOVE_TYPE_SLOTS; i++) {
        const MoveType& mt = moveTypes[i];
        EXPECT_EQ(mt.moveFxn, nullptr) << "slot " << i;
        EXPECT_EQ(mt.nApplicable, 0) << "slot " << i;
        EXPECT_STREQ(mt.name, "") << "slot " << i;
        EXPECT_STREQ(mt.shortName, "") << "slot " << i;
        EXPECT_EQ(mt.relProposalProb, 0.0) << "slot " << i;
        EXPECT_EQ(mt.numTuningParams, 0) << "slot " << i;
        EXPECT_EQ(mt.parsimonyBased, 0) << "slot " << i;
        EXPECT_EQ(mt.level, DEVELOPER) << "slot " << i;
        for (int k = 0; k < MAX_TUNING_PARAMS; k++) ExpectSpareTuningDefaults(mt, k, i);
    }
}

TEST_F(MoveTypeTable, EveryRowIsConsistent) {
    int developerRows = 0;
    std::set<std::string> names;
    for (int i = 0; i < numMoveTypes; i++) {
        const MoveType& mt = moveTypes[i];
        // These stop the test, because the strlen calls below would be undefined on a null
        // pointer.
        ASSERT_NE(mt.name, nullptr);
        ASSERT_NE(mt.shortName, nullptr);
        EXPECT_GT(std::strlen(mt.name), 0u) << "row " << i;
        EXPECT_GT(std::strlen(mt.shortName), 0u) << "row " << i;
        // insert reports false for a name already in the set. Only the full names have to be
        // unique: short names such as "slider" and "Dirichlet" occur in several rows.
        EXPECT_TRUE(names.insert(mt.name).second) << "row " << i << " repeats the name " << mt.name;

        EXPECT_GE(mt.nApplicable, 1) << "row " << i;
        // 17 is the length of the longest list, that of row 27 with the odd ids from 75 to 107.
        EXPECT_LE(mt.nApplicable, 17) << "row " << i;
        std::set<int> ids;
        for (int id : Applicable(mt)) {
            EXPECT_GE(id, TRATIO_BETA) << "row " << i;
            EXPECT_LT(id, OMEGA_M10 + NUM_OMEGA_M10_IDS) << "row " << i;
            EXPECT_TRUE(ids.insert(id).second) << "row " << i << " repeats id " << id;
        }

        EXPECT_GE(mt.relProposalProb, 0.0) << "row " << i;
        EXPECT_GE(mt.numTuningParams, 0) << "row " << i;
        EXPECT_LE(mt.numTuningParams, MAX_TUNING_PARAMS) << "row " << i;
        for (int k = 0; k < mt.numTuningParams; k++) {
            EXPECT_GT(std::strlen(mt.tuningName[k]), 0u) << "row " << i << " entry " << k;
            // The bounds must differ, and the default may lie on either of them, as the checks
            // below are inclusive.
            EXPECT_LT(mt.minimum[k], mt.maximum[k]) << "row " << i << " entry " << k;
            EXPECT_GE(mt.tuningParam[k], mt.minimum[k]) << "row " << i << " entry " << k;
            EXPECT_LE(mt.tuningParam[k], mt.maximum[k]) << "row " << i << " entry " << k;
        }
        for (int k = mt.numTuningParams; k < MAX_TUNING_PARAMS; k++) ExpectSpareTuningDefaults(mt, k, i);

        ASSERT_TRUE(mt.level == STANDARD_USER || mt.level == DEVELOPER) << "row " << i;
        if (mt.level == DEVELOPER) {
            developerRows++;
            // A developer row with a positive rate would enter default runs. The rule does not
            // hold the other way round: row 19 is a standard row with rate 0.
            EXPECT_EQ(mt.relProposalProb, 0.0) << "developer row " << i << " must stay unused";
        }
        // One row, 32, is marked as parsimony based. Row 3 has a parsimony warp parameter but must
        // not carry the flag.
        EXPECT_EQ(mt.parsimonyBased, i == 32 ? 1 : 0) << "row " << i;
    }
    // The count catches a row whose level was changed by mistake, which the check inside the loop
    // lets through if the rate is 0. It leaves 51 - 15 = 36 standard rows.
    EXPECT_EQ(developerRows, 15);
}

// Sample rows, field by field.
struct RowCase {
    // The index is the row's place in moveTypes, so inserting a row in the table means renumbering
    // the cases behind it.
    int index;
    const char* shortName;
    const char* name;
    std::vector<int> ids;
    QvlFlt rate;
    // The four lists run in parallel, one entry per tuning parameter, and are all empty for a row
    // without any. Only the length of tuning is compared with the row, so the other three must be
    // as long, as they are read at the same indexes.
    std::vector<std::string> tuningNames;
    std::vector<QvlFlt> tuning;
    std::vector<QvlFlt> minimum;
    std::vector<QvlFlt> maximum;
    int level;
};

const char* const kLambda = "multiplier tuning parameter (lambda)";

// The fields are given in the order of RowCase, without names. Ids written as plain numbers, such
// as 91 to 102 in row 26, do not follow a renumbering of the parameter ids as the named ones do.
std::vector<RowCase> SampleRows() {
    const QvlFlt twoLn15 = 2.0 * std::log(1.5);
    const QvlFlt twoLn16 = 2.0 * std::log(1.6);
    const QvlFlt twoLn11 = 2.0 * std::log(1.1);
    return {
        {0, "uniform", "(amino acid model) randomly", {AAMODEL_MIXED}, 1.0, {}, {}, {}, {}, STANDARD_USER},
        {2, "multiplier", "(symmetric Dirichlet/Beta) with multiplier",
         {SYMPI_UNIFORM, SYMPI_EXPONENTIAL, SYMPI_UNIFORM_MS, SYMPI_EXPONENTIAL_MS}, 1.0,
         {kLambda}, {twoLn15}, {0.001}, {100.0}, STANDARD_USER},
        {3, "bSPR", "(topology and branch lengths) with biased SPR", {TOPOLOGY_NONCLOCK_UNIFORM}, 0.0,
         {kLambda, "parsimony warp parameter"}, {twoLn11, 1.0}, {1e-8, 1e-8}, {1e7, 1e7}, DEVELOPER},
        {9, "ceSPR", "(topology and branch lengths) with extending SPR (clock)",
         {TOPOLOGY_CLOCK_UNIFORM, TOPOLOGY_CALIBRATED_UNIFORM, TOPOLOGY_CLOCK_CONSTRAINED,
          TOPOLOGY_CALIBRATED_CONSTRAINED}, 10.0,
         {"extension probability"}, {0.7}, {1e-5}, {0.99999}, STANDARD_USER},
        {11, "eTBR", "(topology and branch lengths) with extending TBR",
         {TOPOLOGY_NONCLOCK_UNIFORM, TOPOLOGY_NONCLOCK_CONSTRAINED}, 15.0,
         {"extension probability", kLambda}, {0.8, twoLn16}, {1e-5, 1e-5}, {0.99, 1e7}, STANDARD_USER},
        {13, "eTBR2", "(topology and branch lengths) with extending TBR2",
         {TOPOLOGY_NONCLOCK_UNIFORM, TOPOLOGY_NONCLOCK_CONSTRAINED}, 0.0,
         {"extension probability", kLambda}, {0.8, twoLn16}, {1e-5, 1e-8}, {0.99999, 1e7}, DEVELOPER},
        {17, "slider", "(population growth) with sliding window",
         {GROWTH_UNIFORM, GROWTH_EXPONENTIAL, GROWTH_NORMAL}, 1.0,
         {"sliding window size"}, {5.0}, {-1e4}, {1e4}, STANDARD_USER},
        {19, "cLOCAL", "(topology and branch lengths) with clock-constrained LOCAL*",
         {TOPOLOGY_CLOCK_UNIFORM, TOPOLOGY_CALIBRATED_UNIFORM, TOPOLOGY_CLOCK_CONSTRAINED,
          TOPOLOGY_CALIBRATED_CONSTRAINED}, 0.0, {}, {}, {}, {}, STANDARD_USER},
        {21, "hNNI", "(topology and branch lengths) with NNI (heterogen.)", {TOPOLOGY_NONCLOCK_UNIFORM_HETERO},
         15.0, {kLambda}, {twoLn16}, {1e-5}, {1e7}, STANDARD_USER},
        {23, "cslider", "(branch lengths) with node slider (clock)",
         {BRLENS_CALIBRATED_UNIFORM, BRLENS_CALIBRATED_COALESCENCE, BRLENS_CALIBRATED_BIRTHDEATH,
          BRLENS_CLOCK_UNIFORM, BRLENS_CLOCK_COALESCENCE, BRLENS_CLOCK_BIRTHDEATH}, 7.0,
         {"window size"}, {0.05}, {1e-8}, {1e7}, STANDARD_USER},
        {24, "slider", "(omega) with sliding window", {OMEGA_DIRICHLET}, 1.0,
         {"sliding window size"}, {1.0}, {0.0}, {100.0}, STANDARD_USER},
        {26, "mult", "(M10 beta distribution) with multiplier",
         {91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102}, 1.0,
         {kLambda}, {twoLn11}, {1e-8}, {1e7}, STANDARD_USER},
        {27, "Dirichlet", "(omega cat. freqs.) with sliding window",
         {75, 77, 79, 81, 83, 85, 87, 89, 91, 93, 95, 97, 99, 101, 103, 105, 107}, 1.0,
         {"sliding window size"}, {0.5}, {1e-5}, {100.0}, STANDARD_USER},
        {28, "Dirichlet", "(M10 gamma distribution) with multiplier",
         {91, 92, 93, 94, 97, 98, 99, 100, 103, 104, 105, 106}, 1.0,
         {kLambda}, {twoLn11}, {1e-8}, {1e7}, STANDARD_USER},
        {30, "slider", "(omega 3/+) with sliding window",
         {75, 76, 77, 78, 81, 82, 83, 84, 87, 88}, 1.0,
         {"sliding window size"}, {1.0}, {1e-5}, {100.0}, STANDARD_USER},
        {31, "slider", "(omega 1/-) with sliding window", {75, 76, 77, 78, 79, 80, 87, 88}, 1.0,
         {"sliding window size"}, {0.1}, {1e-5}, {1.0}, STANDARD_USER},
        {32, "pEraser1", "(topology and branch lengths) with parsimony eraser 1", {TOPOLOGY_NONCLOCK_UNIFORM},
         0.0, {"Dirichlet parameter (alphaPi)", "parsimony warp factor"}, {0.5, 0.1}, {1e-5, 1e-5},
         {1e4, 0.99999}, DEVELOPER},
        {36, "rSPR3", "(topology and branch lengths) with random SPR3",
         {TOPOLOGY_NONCLOCK_UNIFORM, TOPOLOGY_NONCLOCK_CONSTRAINED}, 0.0,
         {"move probability", kLambda}, {0.8, twoLn16}, {1e-5, 1e-8}, {0.99999, 1e7}, DEVELOPER},
        {42, "cSPR", "(topology and branch lengths) with clock-constrained SPR",
         {TOPOLOGY_CLOCK_UNIFORM, TOPOLOGY_CALIBRATED_UNIFORM}, 0.0,
         {"Dirichlet parameter", "exponential parameter"}, {10.0, 10.0}, {1e-5, 1e-5}, {1e4, 1e4}, DEVELOPER},
        {44, "Dirichlet", "(symDir multistatefreqs) with Dirichlet proposal",
         {SYMPI_FIXED_MS, SYMPI_UNIFORM_MS, SYMPI_EXPONENTIAL_MS}, 5.0,
         {"Dirichlet parameter (alphaPi)"}, {50.0}, {1e-8}, {1e7}, STANDARD_USER},
        {48, "Dirichlet", "(tratio) with Dirichlet proposal", {TRATIO_BETA}, 1.0,
         {"beta parameter"}, {50.0}, {1e-4}, {1e4}, STANDARD_USER},
        {49, "mult", "(tree height) with multiplier",
         {BRLENS_CALIBRATED_UNIFORM, BRLENS_CALIBRATED_COALESCENCE, BRLENS_CALIBRATED_BIRTHDEATH,
          BRLENS_CLOCK_UNIFORM, BRLENS_CLOCK_COALESCENCE, BRLENS_CLOCK_BIRTHDEATH}, 7.0,
         {kLambda}, {2.0 * std::log(1.05)}, {1e-5}, {1e7}, STANDARD_USER},
        {50, "bslider", "(topology and branch lengths) with branch slider", {TOPOLOGY_NONCLOCK_UNIFORM}, 0.0,
         {"multiplier tuning parameter (lambda_m)", "exponential parameter (lambda_e)"}, {twoLn11, 10.0},
         {1e-8, 1e-5}, {1e7, 1e4}, DEVELOPER},
    };
}

TEST_F(MoveTypeTable, SampleRowsMatchFieldByField) {
    for (const RowCase& c : SampleRows()) {
        SCOPED_TRACE("row " + std::to_string(c.index));
        const MoveType& mt = moveTypes[c.index];
        EXPECT_STREQ(mt.shortName, c.shortName);
        EXPECT_STREQ(mt.name, c.name);
        EXPECT_EQ(Applicable(mt), c.ids);
        EXPECT_DOUBLE_EQ(mt.relProposalProb, c.rate);
        // Stops on a wrong count, since the loop below would otherwise index the expected lists
        // past their end.
        ASSERT_EQ(mt.numTuningParams, static_cast<int>(c.tuning.size()));
        for (int k = 0; k < mt.numTuningParams; k++) {
            EXPECT_EQ(std::string(mt.tuningName[k]), c.tuningNames[k]);
            // EXPECT_DOUBLE_EQ accepts a difference of up to 4 units in the last place, which
            // leaves room for rounding in values computed from a logarithm.
            EXPECT_DOUBLE_EQ(mt.tuningParam[k], c.tuning[k]);
            EXPECT_DOUBLE_EQ(mt.minimum[k], c.minimum[k]);
            EXPECT_DOUBLE_EQ(mt.maximum[k], c.maximum[k]);
        }
        EXPECT_EQ(mt.level, c.level);
    }
}

// The decimals are written out here, so they check the logarithms independently of the expressions
// in SampleRows. For a factor of 2 the value is 2 * 0.6931 = 1.3863.
TEST_F(MoveTypeTable, MultiplierDefaultsAreTwiceTheLogOfTheFactor) {
    EXPECT_NEAR(moveTypes[16].tuningParam[0], 0.8109302162163288, 1e-15);  // 2 ln 1.5
    EXPECT_NEAR(moveTypes[18].tuningParam[0], 0.1906203596086497, 1e-15);  // 2 ln 1.1
    EXPECT_NEAR(moveTypes[11].tuningParam[1], 0.9400072584914712, 1e-15);  // 2 ln 1.6
    EXPECT_NEAR(moveTypes[4].tuningParam[0], 1.3862943611198906, 1e-15);   // 2 ln 2
    EXPECT_NEAR(moveTypes[49].tuningParam[0], 0.0975803283388641, 1e-15);  // 2 ln 1.05
}

// The rows with a positive default rate for a parameter id, in table order.
std::vector<int> UsedRowsFor(int id) {
    std::vector<int> rows;
    for (int i = 0; i < numMoveTypes; i++)
        if (moveTypes[i].relProposalProb > 0.0 && AppliesTo(moveTypes[i], id)) rows.push_back(i);
    return rows;
}

TEST_F(MoveTypeTable, DefaultRatesOfAnUnrootedNucleotideAnalysis) {
    // GTR + gamma on one division with unrooted, unconstrained trees.
    EXPECT_EQ(UsedRowsFor(TOPOLOGY_NONCLOCK_UNIFORM), (std::vector<int>{11, 18}));
    // Branch lengths have no used row of their own here: they change through the topology moves 11
    // and 18, which also cover branch lengths.
    EXPECT_EQ(UsedRowsFor(BRLENS_UNIFORM), std::vector<int>{});
    EXPECT_EQ(UsedRowsFor(BRLENS_EXPONENTIAL), std::vector<int>{});
    EXPECT_EQ(UsedRowsFor(SHAPE_UNIFORM), std::vector<int>{16});
    EXPECT_EQ(UsedRowsFor(SHAPE_EXPONENTIAL), std::vector<int>{16});
    EXPECT_EQ(UsedRowsFor(REVMAT_DIRICHLET), std::vector<int>{39});
    EXPECT_EQ(UsedRowsFor(PI_DIRICHLET), std::vector<int>{43});

    QvlFlt total = 0.0;
    // One prior is taken per parameter, as in a run, so the shape row is counted once although it
    // serves both shape ids. The sum is 1 + 1 + 1 + 15 + 5 = 23, the divisor of each move's
    // probability.
    for (int id : {REVMAT_DIRICHLET, PI_DIRICHLET, SHAPE_UNIFORM, TOPOLOGY_NONCLOCK_UNIFORM})
        for (int row : UsedRowsFor(id)) total += moveTypes[row].relProposalProb;
    EXPECT_DOUBLE_EQ(total, 23.0);

    // Fixed priors have no move at all.
    for (int id : {TRATIO_FIXED, REVMAT_FIXED, SHAPE_FIXED, PINVAR_FIXED, PI_FIXED, PI_EQUAL,
                   RATEMULT_FIXED, AAMODEL_FIXED})
        EXPECT_EQ(UsedRowsFor(id), std::vector<int>{}) << "id " << id;
}

// The edits cover a used row, a row with rate 0, and slot 60, which lies behind the 51 rows.
TEST_F(MoveTypeTable, ResetRestoresEveryRowAndSlot) {
    moveTypes[11].relProposalProb = 0.0;
    moveTypes[11].tuningParam[0] = 0.5;
    moveTypes[4].relProposalProb = 3.0;
    moveTypes[60].relProposalProb = 9.0;
    moveTypes[60].level = STANDARD_USER;
    // A rebuild that looped only up to the current count would miss row 4, row 11 and slot 60.
    numMoveTypes = 3;

    SetUpMoveTypes();

    EXPECT_EQ(numMoveTypes, 51);
    EXPECT_DOUBLE_EQ(moveTypes[11].relProposalProb, 15.0);
    EXPECT_DOUBLE_EQ(moveTypes[11].tuningParam[0], 0.8);
    EXPECT_DOUBLE_EQ(moveTypes[4].relProposalProb, 0.0);
    EXPECT_DOUBLE_EQ(moveTypes[60].relProposalProb, 0.0);
    EXPECT_EQ(moveTypes[60].level, DEVELOPER);
}

}  // namespace
}  // namespace qv
// clang-format on

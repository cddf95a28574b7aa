// Topology constraints and age calibrations of taxa and constraint nodes.
#include "include/qv_types.h"
#include "base/print.h"
#include "interpreter/namelist.h"

#include "data_commands_fixture.h"
#include "support/capture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qv;
using datacmdtest::DataCommandsTest;
using qvtest::Lines;

// Runs constraint and calibrate commands as text against a small DNA matrix and compares both the
// printed messages and the global records they fill. Run hands back the status and the output,
// while RunOk serves for the steps that are expected to succeed. Constraints are numbered from 1
// in the name list and in Members, but from 0 in relConstraintProbs, constraintCalibration and
// each taxon's constraints array, so constraint 1 is found at index 0. Refused commands are
// checked for what they leave behind as well as for their message.
class ConstraintTest : public DataCommandsTest {
protected:
    // Numbers (from 1) of the taxa in constraint k (from 1).
    static std::vector<int> Members(int k) {
        std::vector<int> v;
        for (int i = 0; i < numTaxa; i++)
            if (taxaInfo[i].constraints[k - 1] == 1) v.push_back(i + 1);
        return v;
    }
};

TEST_F(ConstraintTest, DefinesAConstraintWithItsLogProbability) {
    LoadDna(10, 4);
    std::string out;
    EXPECT_EQ(Run("constraint c1 100 = 1 2;", &out), NO_ERROR);
    EXPECT_EQ(out, "   Defining constraint called c1\n");
    EXPECT_EQ(numDefinedConstraints, 1);
    // A plain number is stored as its natural logarithm, so 100 is held as about 4.605.
    EXPECT_DOUBLE_EQ(relConstraintProbs[0], std::log(100.0));
    EXPECT_EQ(Members(1), (std::vector<int>{1, 2}));
    int index = 0;
    // CheckString reports the position in the name list counted from 1, so the first constraint
    // gives 1 although its data sit at index 0.
    EXPECT_EQ(CheckString("c1", constraintNames, &index), NO_ERROR);
    EXPECT_EQ(index, 1);
}

// The stored value is on the log scale. A plain number goes through the logarithm, so 1 is stored
// as 0, while 0, which has no finite logarithm, becomes -1000000. The value inside exp( ) is
// already a logarithm and is stored unchanged: exp(-2.5) gives -2.5. The keyword may be shortened,
// written in capitals or spaced out.
struct ProbabilityCase {
    const char* command;
    QvlFlt stored;
};

TEST_F(ConstraintTest, ProbabilitiesAndExpValues) {
    LoadDna(10, 4);
    const ProbabilityCase cases[] = {
        {"constraint c2 0 = 3-5;", -1000000.0},      {"constraint c3 exp(-2.5) = 3-5;", -2.5},
        {"constraint c4 EXP ( 2 ) = 3-5;", 2.0},     {"constraint c5 e(0.5) = 3-5;", 0.5},
        {"constraint c6 exponent(-1) = 3-5;", -1.0}, {"constraint c7 1 = 3-5;", 0.0},
    };
    int k = 0;
    for (const ProbabilityCase& c : cases) {
        SCOPED_TRACE(c.command);
        RunOk(c.command);
        EXPECT_DOUBLE_EQ(relConstraintProbs[k], c.stored);
        // Before the increment k is the array index of the new constraint; after it, k is the
        // number Members expects and also the count compared after the loop.
        EXPECT_EQ(Members(++k), (std::vector<int>{3, 4, 5}));
    }
    EXPECT_EQ(numDefinedConstraints, k);
}

TEST_F(ConstraintTest, TaxonNamesTaxonSetsAndSteps) {
    LoadDna(10, 4);
    RunOk("taxset ends = 1 10;");
    // Three ways of naming taxa are joined in one list: t3 gives 3, the set ends gives 1 and 10,
    // and 4-8 in steps of 2 gives 4, 6 and 8. Members walks the taxa in order, so the result is
    // sorted whatever the order in the command.
    RunOk("constraint mixed 1 = t3 ends 4-8\\2;");
    EXPECT_EQ(Members(1), (std::vector<int>{1, 3, 4, 6, 8, 10}));
}

TEST_F(ConstraintTest, TrivialConstraintsAreDefinedWithAWarning) {
    // With three taxa, a group of two leaves a single taxon on the other side, a split that every
    // unrooted tree has. Such a constraint is still defined and counted, unlike one that includes
    // all taxa.
    LoadDna(3, 4);
    std::string out;
    EXPECT_EQ(Run("constraint c1 100 = 1 2;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Defining constraint called c1\n"
              "   This is a trivial constraint for unrooted trees\n");
    EXPECT_EQ(Run("constraint single 1 = 3;", &out), NO_ERROR);
    EXPECT_TRUE(Has(out, "   This is a trivial constraint for unrooted trees\n"));
    EXPECT_EQ(numDefinedConstraints, 2);
    // Deleted taxa count like the others.
    RunOk("delete 3;");
    // The range 1-. runs to the last taxon in the matrix, so it covers all three although taxon 3
    // is deleted, and the command is refused.
    EXPECT_EQ(Run("constraint all 1 = 1-.;", &out), ERROR);
    EXPECT_TRUE(Has(out, "   This constraint includes all taxa and will not be defined\n"));
}

struct RefusedConstraintCase {
    const char* command;
    const char* message;
};

TEST_F(ConstraintTest, RefusedConstraintsLeaveNoConstraint) {
    LoadDna(10, 4);
    // This valid constraint takes index 0, so anything a refused command left behind would show up
    // at index 1, which the loop checks for every taxon. It also provides the name for the
    // duplicate-name case.
    RunOk("constraint used 1 = 1 2;");
    const RefusedConstraintCase cases[] = {
        {"constraint c4 -2 = 3-5;", "   The probability of a clade cannot be less than zero\n"},
        {"constraint c4 exp(2 = 3-5;", "   Expecting )\n"},
        {"constraint c5 = 1 2;", "   Instead found '=' in command 'Constraint'\n"},
        {"constraint c6 maybe = 1 2;", "   Do not understand maybe\n"},
        {"constraint all 1 = 1-.;", "   This constraint includes all taxa and will not be defined\n"},
        {"constraint used 1 = 3 4;", "   Constraint name has been used previously\n"},
        {"constraint c7 1 = 1 nosuch;", "   Could not find a taxset called nosuch\n"},
        {"constraint c8 1 = 1 1;", "   Character 1 defined more than once\n"},
        {"constraint c9 1 = 11;", "   Taxon number 11 is out of range (should be between 1 and 10)\n"},
    };
    for (const RefusedConstraintCase& c : cases) {
        SCOPED_TRACE(c.command);
        std::string out;
        EXPECT_EQ(Run(c.command, &out), ERROR);
        EXPECT_TRUE(Has(out, c.message)) << out;
        EXPECT_EQ(numDefinedConstraints, 1);
        // A list can fail after some of its taxa have been read, as "1 nosuch" does, so membership
        // must not be left half written.
        for (int i = 0; i < numTaxa; i++) EXPECT_EQ(taxaInfo[i].constraints[1], 0);
    }
    // Refused names can be used again.
    RunOk("constraint all 1 = 1-9;");
    EXPECT_EQ(numDefinedConstraints, 2);
    int index = 0;
    EXPECT_EQ(CheckString("all", constraintNames, &index), NO_ERROR);
    EXPECT_EQ(index, 2);
}

TEST_F(ConstraintTest, NamesAndCapacity) {
    LoadDna(4, 4);
    std::string out;
    EXPECT_EQ(Run("constraint " + std::string(100, 'c') + " 1 = 1 2;", &out), ERROR);
    EXPECT_EQ(out, "   Constraint name is too long\n");
    // All of these share the same two taxa: only names have to be unique, not memberships. The
    // message below spells out 30, so a change of MAX_NUM_CONSTRAINTS has to be carried over to
    // it.
    for (int k = 1; k <= MAX_NUM_CONSTRAINTS; k++) RunOk("constraint k" + std::to_string(k) + " 1 = 1 2;");
    EXPECT_EQ(Run("constraint extra 1 = 1 2;", &out), ERROR);
    EXPECT_EQ(out, "   Cannot define more than 30 constraints\n");
    EXPECT_EQ(numDefinedConstraints, MAX_NUM_CONSTRAINTS);
}

TEST_F(ConstraintTest, NeedsAMatrix) {
    std::string out;
    EXPECT_EQ(Run("constraint c 1 = 1;", &out), ERROR);
    EXPECT_EQ(out, "   A matrix must be specified before constraints can be defined\n");
    EXPECT_EQ(Run("calibrate t1 = fixed(1);", &out), ERROR);
    EXPECT_EQ(out, "   A matrix must be specified before you can calibrate nodes\n");
}

// ---- calibrate ----

TEST_F(ConstraintTest, CalibratesTaxaAndConstraintNodes) {
    LoadDna(4, 4);
    RunOk("constraint c1 1 = 1 2;");
    std::string out;
    // One command may hold several assignments, with or without spaces around the equals sign, and
    // taxa and constraints may be mixed. Keywords may differ in case or be shortened, but the text
    // echoed back uses the full name and two decimals.
    EXPECT_EQ(Run("calibrate t1 = uniform(10,20) c1 = offsetexp(10, 0.5) t2=Fixed(3);", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting age of taxon t1 to Uniform(10.00,20.00)\n"
              "   Setting age of constraint node c1 to Offsetexponential(10.00,0.50)\n"
              "   Setting age of taxon t2 to Fixed(3.00)\n");
    // This is a reference to the record, not a copy, so the checks after the second command see
    // the new values.
    const Calibration& t1 = taxaInfo[0].calibration;
    EXPECT_EQ(t1.prior, CAL_UNIFORM);
    EXPECT_EQ(t1.min, 10.0);
    EXPECT_EQ(t1.max, 20.0);
    // Fields that the chosen prior does not use hold -1.0; a uniform prior has bounds but no fixed
    // age.
    EXPECT_EQ(t1.age, -1.0);
    const Calibration& c1 = constraintCalibration[0];
    EXPECT_EQ(c1.prior, CAL_OFFSET_EXPONENTIAL);
    EXPECT_EQ(c1.offset, 10.0);
    EXPECT_EQ(c1.lambda, 0.5);
    EXPECT_EQ(taxaInfo[1].calibration.prior, CAL_FIXED);
    EXPECT_EQ(taxaInfo[1].calibration.age, 3.0);

    // A new calibration replaces the old one; unconstrained just resets it.
    EXPECT_EQ(Run("calibrate t1 = unconstrained;", &out), NO_ERROR);
    EXPECT_EQ(out, "   Resetting previous calibration for t1\n");
    EXPECT_EQ(t1.prior, CAL_UNCONSTRAINED);
    EXPECT_STREQ(t1.text, "Unconstrained");
    EXPECT_EQ(t1.min, -1.0);
    EXPECT_EQ(t1.max, -1.0);
}

struct RefusedCalibrationCase {
    const char* command;
    const char* message;
};

TEST_F(ConstraintTest, RefusedValuesLeaveTheNodeUnconstrained) {
    LoadDna(4, 4);
    // The limits themselves are refused: equal minimum and maximum, an age of 0 and a lambda of
    // exactly 100000 all fail.
    const RefusedCalibrationCase cases[] = {
        {"calibrate t1 = uniform(20,10);", "   Maximum age must be larger than minimum age\n"},
        {"calibrate t1 = uniform(10,10);", "   Maximum age must be larger than minimum age\n"},
        {"calibrate t1 = uniform(0,10);", "   Age must be positive\n"},
        {"calibrate t1 = fixed(0);", "   Age must be positive\n"},
        {"calibrate t1 = offsetexponential(0,1);", "   Offset age must be positive\n"},
        {"calibrate t1 = offsetexponential(5,0.0000001);",
         "   Offset exponential lambda parameter must be larger than 0.000001\n"},
        {"calibrate t1 = offsetexponential(5,100000);",
         "   Offset exponential lambda parameter must be smaller than 100000.000000\n"},
        {"calibrate t1 = normal(5);", "   Invalid calibration prior argument \n"},
    };
    for (const RefusedCalibrationCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Starting each case from a fixed age makes the final check meaningful: the node must have
        // changed from fixed to unconstrained.
        RunOk("calibrate t1 = fixed(2);");
        std::string out;
        EXPECT_EQ(Run(c.command, &out), ERROR);
        // The old calibration is dropped before the new values are checked, so a refused command
        // does not bring back fixed(2).
        EXPECT_EQ(Lines(out).front(), "   Resetting previous calibration for t1");
        EXPECT_TRUE(Has(out, c.message)) << out;
        EXPECT_EQ(taxaInfo[0].calibration.prior, CAL_UNCONSTRAINED);
    }
    // Just above the single-precision bound of the rate is accepted.
    RunOk("calibrate t1 = offsetexponential(5,0.00000101);");
    EXPECT_EQ(taxaInfo[0].calibration.prior, CAL_OFFSET_EXPONENTIAL);
}

TEST_F(ConstraintTest, NodeNamesMustBeUnambiguous) {
    LoadDna(4, 4);
    // A constraint may take the name of a taxon; the clash is reported only when calibrate has to
    // choose between the two, and then neither is changed.
    RunOk("constraint t1 1 = t2 t3;");
    std::string out;
    EXPECT_EQ(Run("calibrate t1 = fixed(3);", &out), ERROR);
    EXPECT_EQ(out, "   Both a taxon and a constraint named t1 encountered -- please rename one\n");
    EXPECT_EQ(Run("calibrate zz = fixed(3);", &out), ERROR);
    EXPECT_EQ(out, "   No taxon or constraint named zz found\n");
    EXPECT_EQ(taxaInfo[0].calibration.prior, CAL_UNCONSTRAINED);
    EXPECT_EQ(constraintCalibration[0].prior, CAL_UNCONSTRAINED);
}

TEST_F(ConstraintTest, LongCalibrationTextsAreCutToTheField) {
    LoadDna(4, 4);
    // One byte of the field is kept for the terminator.
    const std::size_t room = sizeof(Calibration::text) - 1;
    std::string out;
    EXPECT_EQ(Run("calibrate t1 = fixed(1000000000000000000000000000000);", &out), NO_ERROR);
    const Calibration& cal = taxaInfo[0].calibration;
    EXPECT_EQ(std::strlen(cal.text), room);
    // The full text would be 41 characters: "Fixed(", 31 digits, ".00" and the closing bracket.
    // The expected digits come from FormatString because 1e30 has no exact binary form, so its
    // printed digits are not all zeros. Only the text is cut; the age keeps its full value.
    EXPECT_EQ(std::string(cal.text), ("Fixed(" + FormatString("%1.2lf", 1e30) + ")").substr(0, room));
    EXPECT_EQ(cal.age, 1e30);
    EXPECT_EQ(out, "   Setting age of taxon t1 to " + std::string(cal.text) + "\n");

    RunOk("calibrate t2 = offsetexponential(1000,10.5);");
    // The full text has 32 characters, one more than fits, so just the closing bracket is lost.
    EXPECT_STREQ(taxaInfo[1].calibration.text, "Offsetexponential(1000.00,10.50");
    EXPECT_EQ(taxaInfo[1].calibration.lambda, 10.5);
    // The neighbouring fields are untouched.
    EXPECT_EQ(taxaInfo[1].calibration.prior, CAL_OFFSET_EXPONENTIAL);
}

}  // namespace

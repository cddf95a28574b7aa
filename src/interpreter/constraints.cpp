// The constraint and calibrate commands.
//
// constraint reads "name p = taxa;" or "name exp(x) = taxa;": a name, the
// prior probability of the clade, and a set expression of taxa. The
// constraint is written at the ";" only when the taxa make a clade that is
// worth defining.
//
// calibrate reads "node = prior(values) ...;" for taxa and for the nodes of
// defined constraints. Each node's record is reset first and then filled as
// its values arrive; a refused value leaves the node unconstrained.
#include "interpreter/constraints.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/handlers.h"
#include "interpreter/matrix_read.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/set_expression.h"
#include "interpreter/tokenizer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

// The log prior probability given for a clade of probability 0.
constexpr QvlFlt kLogZeroProbability = -1000000.0;

// What may follow a finished calibration: the name of another node, or the ";" that ends the
// command.
constexpr int kNextParameter = TokenBit(TOKEN_PARAMETER) | TokenBit(TOKEN_SEMICOLON);

// The reading rules of the taxon list. DoConstraintsParm hands them to ReadSetItem for the tokens
// and DoConstraints to AddPendingElement at the ";", so both steps must use this same object.
const SetExpression kConstraintTaxa = {
    SET_OF_TAXA,
    1,
    "Improperly formatted constraint",
    nullptr,
    1,
    KEYWORD_NONE,
    KEYWORD_NONE,
    0,
    SET_AFTER_NUMBER,
    SET_AFTER_NAME,
    SET_AFTER_NAME,
};

// ---- constraint ----

int ReadConstraintName(const char* tkn) {
    // The count is checked before anything else because ReadProbability writes straight into the
    // slot numbered numDefinedConstraints, long before the ";" is reached.
    if (RefuseWhenFull(numDefinedConstraints, MAX_NUM_CONSTRAINTS, "constraints")) return ERROR;
    if (std::strlen(tkn) > SET_NAME_ROOM - 1) {
        QuorvelPrint("%s   Constraint name is too long\n", spacer);
        return ERROR;
    }
    if (!BeginsLikeAName(tkn)) {
        QuorvelPrint("%s   Improperly formatted constraint\n", spacer);
        return ERROR;
    }
    int index = 0;
    // NO_ERROR from CheckString means the name was found. A second constraint of the same name
    // could not be told apart when calibrate looks nodes up by name.
    if (CheckString(tkn, constraintNames, &index) == NO_ERROR) {
        QuorvelPrint("%s   Constraint name has been used previously\n", spacer);
        return ERROR;
    }
    // The name waits in tempSetName and joins constraintNames in DoConstraints, so a command that
    // fails before its ";" leaves the list as it was.
    std::snprintf(tempSetName, sizeof tempSetName, "%s", tkn);
    BeginSetExpression(SET_OF_TAXA);
    QuorvelPrint("%s   Defining constraint called %s\n", spacer, tempSetName);
    foundExp = 0;
    isNegative = 0;
    // While foundFirst is 1, DoConstraintsParm sends the tokens to ReadProbabilityToken;
    // ReadProbability clears it once the number has been stored.
    foundFirst = 1;
    expecting = TokenBit(TOKEN_NUMBER) | TokenBit(TOKEN_DASH) | TokenBit(TOKEN_WORD);
    return NO_ERROR;
}

// The number of the probability. It goes into the slot of the constraint
// being defined (numDefinedConstraints is below the capacity here).
int ReadProbability(const char* tkn) {
    // The slot holds a natural logarithm in both forms. A plain 0.5 is stored as log(0.5), about
    // -0.693, while exp(-2) already states the logarithm and is stored as -2.
    const QvlFlt x = std::strtod(tkn, nullptr);
    QvlFlt& slot = relConstraintProbs[numDefinedConstraints];
    if (foundExp == 1) {
        slot = isNegative == 1 ? -x : x;
        expecting = Expecting(TOKEN_RPAREN);
    } else {
        // The minus sign comes as a token of its own, so "-0.5" reaches this point as x = 0.5 with
        // foundDash set. The flag is cleared before failing so that it does not spoil the next
        // command.
        if (foundDash == 1 || x < 0.0) {
            foundDash = 0;
            QuorvelPrint("%s   The probability of a clade cannot be less than zero\n", spacer);
            return ERROR;
        }
        // log(0) would be minus infinity, so a probability of 0 gets a large negative finite value
        // instead.
        slot = x > 0.0 ? std::log(x) : kLogZeroProbability;
        expecting = Expecting(TOKEN_EQUALS);
    }
    foundFirst = 0;
    foundDash = 0;
    return NO_ERROR;
}

// The tokens of the probability: a number, "-", or Exp( ... ).
int ReadProbabilityToken(const char* tkn) {
    // The tests against one bit need expecting to hold just the kind of the token in hand.
    // ReadConstraintName leaves three kinds allowed, and with all three bits still set none of
    // these branches would match.
    if (expecting == Expecting(TOKEN_NUMBER)) return ReadProbability(tkn);
    if (expecting == Expecting(TOKEN_DASH)) {
        // Inside Exp( a dash is the sign of the logarithm and is welcome; outside it announces a
        // negative probability, which ReadProbability refuses when the number arrives.
        if (foundExp == 1)
            isNegative = 1;
        else
            foundDash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_WORD)) {
        if (IsSame(tkn, "Exp") == 0) {
            QuorvelPrint("%s   Do not understand %s\n", spacer, tkn);
            return ERROR;
        }
        foundExp = 1;
        isNegative = 0;
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_LPAREN)) {
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_DASH);
        return NO_ERROR;
    }
    return ERROR;
}

// Counts the taxa in the scratch set. A member holds a nonzero id there, so the test is against 0
// and not for a particular id.
int CountMarkedTaxa() {
    int n = 0;
    for (int i = 0; i < numTaxa; i++)
        if (tempSet[i] != 0) n++;
    return n;
}

// ---- calibrate ----

int calibrationValuesRead = 0;  // numbers read inside the parentheses

// Appends to the text of the record, cutting what does not fit the field.
void AppendToCalibrationText(const char* piece) {
    // The text must already be terminated. Then used is less than the size of the field, the room
    // passed to snprintf is at least 1, and a full field simply stays as it is.
    char* text = calibrationPtr->text;
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof calibrationPtr->text - used, "%s", piece);
}

// Looks the name up among both constraints and taxa and points calibrationPtr at the record that
// the following tokens fill. A name found in both lists is refused, since it would not say which
// node is meant.
int ReadNodeName(const char* parmName, const char* tkn) {
    if (std::strcmp(parmName, WILDCARD_PARAM) != 0) {
        QuorvelPrint("%s   Unexpected error - Wrong parmName in DoCalibrateParm\n", spacer);
        return ERROR;
    }
    // Cleared first so that after a refused name DoCalibrateParm finds no record and rejects the
    // tokens, instead of changing the node calibrated before.
    calibrationPtr = nullptr;
    int constraintIndex = 0;
    int taxonIndex = 0;
    const bool isConstraint = CheckString(tkn, constraintNames, &constraintIndex) == NO_ERROR && constraintIndex >= 1 &&
                              constraintIndex <= numDefinedConstraints;
    const bool isTaxonName =
        CheckString(tkn, taxaNames, &taxonIndex) == NO_ERROR && taxonIndex >= 1 && taxonIndex <= numTaxa;
    if (isConstraint && isTaxonName) {
        QuorvelPrint("%s   Both a taxon and a constraint named %s encountered -- please rename one\n", spacer, tkn);
        return ERROR;
    }
    if (!isConstraint && !isTaxonName) {
        QuorvelPrint("%s   No taxon or constraint named %s found\n", spacer, tkn);
        return ERROR;
    }
    // CheckString counts names from 1 and the records are indexed from 0; the range tests above
    // keep both subscripts inside the defined entries.
    calibrationPtr = isTaxonName ? &taxaInfo[taxonIndex - 1].calibration : &constraintCalibration[constraintIndex - 1];
    nodeName = tkn;
    isTaxon = isTaxonName ? 1 : 0;
    // This test has to come before ResetCalibration, which sets the prior to CAL_UNCONSTRAINED and
    // so wipes out the sign that an earlier calibration existed.
    if (calibrationPtr->prior != CAL_UNCONSTRAINED)
        QuorvelPrint("%s   Resetting previous calibration for %s\n", spacer, nodeName.c_str());
    ResetCalibration(calibrationPtr);
    calibrationValuesRead = 0;
    expecting = Expecting(TOKEN_EQUALS);
    return NO_ERROR;
}

// Sets the prior and starts the text of the record. The comparisons use the spelling that
// IsArgValid puts in arg, not the token as it was typed.
int ReadCalibrationPrior(const char* tkn) {
    char arg[100];
    if (IsArgValid(tkn, arg) != 0) {
        QuorvelPrint("%s   Invalid calibration prior argument \n", spacer);
        return ERROR;
    }
    if (std::strcmp(arg, "Uniform") == 0)
        calibrationPtr->prior = CAL_UNIFORM;
    else if (std::strcmp(arg, "Offsetexponential") == 0)
        calibrationPtr->prior = CAL_OFFSET_EXPONENTIAL;
    else if (std::strcmp(arg, "Fixed") == 0)
        calibrationPtr->prior = CAL_FIXED;
    else
        calibrationPtr->prior = CAL_UNCONSTRAINED;
    // ResetCalibration left the word "Unconstrained" here. Without emptying the text, a uniform
    // prior would begin as "UnconstrainedUniform".
    calibrationPtr->text[0] = '\0';
    AppendToCalibrationText(arg);
    // An unconstrained node takes no values, so its entry ends here; the other priors need their
    // opening parenthesis.
    expecting = calibrationPtr->prior == CAL_UNCONSTRAINED ? kNextParameter : Expecting(TOKEN_LPAREN);
    return NO_ERROR;
}

// Refuses a value: the node is left unconstrained.
int RefuseCalibrationValue(const char* message) {
    // The message may point into a temporary string made by the caller, so it is printed at once
    // and not kept.
    QuorvelPrint("%s   %s\n", spacer, message);
    calibrationPtr->prior = CAL_UNCONSTRAINED;
    return ERROR;
}

// Checks and stores value x of the record's prior; sets what may follow.
int StoreCalibrationValue(QvlFlt x) {
    Calibration& cal = *calibrationPtr;
    // ReadCalibrationValue raises the count after a value has been stored, so it is still 0 while
    // the first value is checked and 1 for the second.
    const bool first = calibrationValuesRead == 0;
    switch (cal.prior) {
        case CAL_FIXED:
            if (x <= 0.0) return RefuseCalibrationValue("Age must be positive");
            cal.age = x;
            expecting = Expecting(TOKEN_RPAREN);
            return NO_ERROR;
        case CAL_UNIFORM:
            if (x <= 0.0) return RefuseCalibrationValue("Age must be positive");
            // For Uniform(10,20) the 10 becomes min and a comma must follow, then 20 passes the
            // test against min and becomes max. Equal bounds such as (10,10) are refused.
            if (first) {
                cal.min = x;
                expecting = Expecting(TOKEN_COMMA);
            } else {
                if (x <= cal.min) return RefuseCalibrationValue("Maximum age must be larger than minimum age");
                cal.max = x;
                expecting = Expecting(TOKEN_RPAREN);
            }
            return NO_ERROR;
        case CAL_OFFSET_EXPONENTIAL:
            // The first value is the offset age and the second the rate; a rate equal to either
            // limit is refused as well.
            if (first) {
                if (x <= 0.0) return RefuseCalibrationValue("Offset age must be positive");
                cal.offset = x;
                expecting = Expecting(TOKEN_COMMA);
            } else {
                if (x <= CALIBRATION_MIN_LAMBDA)
                    return RefuseCalibrationValue(
                        FormatString("Offset exponential lambda parameter must be larger than %lf",
                                     CALIBRATION_MIN_LAMBDA)
                            .c_str());
                if (x >= CALIBRATION_MAX_LAMBDA)
                    return RefuseCalibrationValue(
                        FormatString("Offset exponential lambda parameter must be smaller than %lf",
                                     CALIBRATION_MAX_LAMBDA)
                            .c_str());
                cal.lambda = x;
                expecting = Expecting(TOKEN_RPAREN);
            }
            return NO_ERROR;
        default: return ERROR;
    }
}

// Stores the value first, then counts it and adds it to the text, so a refused value does neither.
// The text shows two decimals, 12.5 as "12.50", while the record keeps the full number.
int ReadCalibrationValue(const char* tkn) {
    const QvlFlt x = std::strtod(tkn, nullptr);
    if (StoreCalibrationValue(x) == ERROR) return ERROR;
    calibrationValuesRead++;
    AppendToCalibrationText(FormatString("%1.2lf", x).c_str());
    return NO_ERROR;
}

}  // namespace

// Takes one token per call and steps through the command by means of expecting and foundFirst. In
// "c exp(-2) = 1 2;" the name goes to ReadConstraintName, "exp", "(", "-" and "2" to
// ReadProbabilityToken, ")" and "=" are handled here, and the taxa go to ReadSetItem.
int DoConstraintsParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before constraints can be defined\n", spacer);
        return ERROR;
    }
    if (std::strcmp(parmName, WILDCARD_PARAM) != 0) return ERROR;
    if (expecting == Expecting(TOKEN_PARAMETER)) return ReadConstraintName(tkn);
    // This must precede the fall-through to ReadSetItem, which would otherwise take a number of
    // the probability for a taxon.
    if (foundFirst == 1) return ReadProbabilityToken(tkn);
    if (expecting == Expecting(TOKEN_RPAREN)) {
        foundExp = 0;
        isNegative = 0;
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = SET_FIRST_ITEM;
        return NO_ERROR;
    }
    return ReadSetItem(kConstraintTaxa, tkn);
}

// Finishes the constraint at the ";". The name is added first, so each later failure has to take
// it off again to keep the list and numDefinedConstraints in step.
int DoConstraints() {
    if (RefuseWhenFull(numDefinedConstraints, MAX_NUM_CONSTRAINTS, "constraints")) return ERROR;
    int numNames = 0;
    if (AddToString(tempSetName, constraintNames, &numNames) == ERROR) {
        QuorvelPrint("%s   Problem adding constraint %s to list\n", spacer, tempSetName);
        return ERROR;
    }
    // Calibrate uses the position of a name in the list as the constraint's number, so the new
    // name must land exactly one past the defined ones.
    if (numNames != numDefinedConstraints + 1) {
        QuorvelPrint("%s   Problem adding constraint %s to list\n", spacer, tempSetName);
        RemoveLastFromString(constraintNames);
        return ERROR;
    }
    // The last item of the expression may still be waiting, so the marked taxa can be counted only
    // after this call.
    if (AddPendingElement(kConstraintTaxa) == ERROR) {
        RemoveLastFromString(constraintNames);
        return ERROR;
    }
    const int marked = CountMarkedTaxa();
    if (marked == numTaxa || marked == 0) {
        if (marked == numTaxa)
            QuorvelPrint("%s   This constraint includes all taxa and will not be defined\n", spacer);
        else
            QuorvelPrint("%s   This constraint does not include any taxa and will not be defined\n", spacer);
        RemoveLastFromString(constraintNames);
        return ERROR;
    }
    // On an unrooted tree one taxon against the rest is the split of a terminal branch, which
    // every tree has. With 5 taxa this reports 1 or 4 marked taxa, but the constraint is still
    // defined.
    if (marked == 1 || marked == numTaxa - 1)
        QuorvelPrint("%s   This is a trivial constraint for unrooted trees\n", spacer);
    // The old count is the index of the new constraint and matches the slot where ReadProbability
    // put its probability. The count goes up last, when the flags of all taxa are set.
    const int k = numDefinedConstraints;
    for (int i = 0; i < numTaxa; i++) taxaInfo[i].constraints[k] = tempSet[i] != 0 ? 1 : 0;
    numDefinedConstraints++;
    return NO_ERROR;
}

// Works on the record chosen by ReadNodeName, one token per call. Names, parentheses, commas and
// values are also appended to its text, so "Uniform(10,20)" builds up as "Uniform(10.00,20.00)".
int DoCalibrateParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before you can calibrate nodes\n", spacer);
        return ERROR;
    }
    if (expecting == Expecting(TOKEN_PARAMETER)) return ReadNodeName(parmName, tkn);
    if (calibrationPtr == nullptr) return ERROR;
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_WORD)) return ReadCalibrationPrior(tkn);
    if (expecting == Expecting(TOKEN_NUMBER)) return ReadCalibrationValue(tkn);
    if (expecting == Expecting(TOKEN_LPAREN) || expecting == Expecting(TOKEN_COMMA)) {
        AppendToCalibrationText(tkn);
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_RPAREN)) {
        AppendToCalibrationText(tkn);
        QuorvelPrint("%s   Setting age of %s %s to %s\n", spacer, isTaxon == 1 ? "taxon" : "constraint node",
                     nodeName.c_str(), calibrationPtr->text);
        expecting = kNextParameter;
        return NO_ERROR;
    }
    return ERROR;
}

// Nothing is left to do at the ";", because DoCalibrateParm writes each value into its record as
// it is read.
int DoCalibrate() { return NO_ERROR; }

}  // namespace qv

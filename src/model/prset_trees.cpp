// Priors of branch lengths and clock trees: Brlenspr, the birth-death
// parameters (Speciationpr, Extinctionpr, Sampleprob), the tree height
// (Treeheightpr), the coalescent (Thetapr, Growthpr) and the waiting time of
// calibrated trees (Calwaitpr). They apply to divisions of every data type.
#include "base/settings.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "model/prset.h"

#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Reads the priors of branch lengths and clock trees, mostly by handing tables of forms to
// ReadFormPrior. Brlenspr needs more, as its form comes in two parts around a colon: ReadBrlenspr
// keeps the main form in the shared state brlens, reads the word after the colon itself, and
// passes just the parentheses and numbers of an unconstrained form on to ReadFormPrior. Sampleprob
// is a bare number without a form and is read and stored directly. Each "=" restarts the Brlenspr
// state, so the tokens must arrive in their written order.
int TestNotZero(QvlFlt x, const char* message) {
    // Compares the size, not the sign, so tiny values on both sides of 0 count as zero, while
    // clearly negative ones pass this test.
    if (std::fabs(x) < PRSET_ZERO) {
        QuorvelPrint("%s   %s\n", spacer, message);
        return ERROR;
    }
    return NO_ERROR;
}

// ---- Brlenspr ----

int TestBrlensUniform(const QvlFlt* v) {
    // The lower bound may be up to PRSET_MIN_BRLEN, which counts as 0.0 despite rounding. Only
    // then is the order of the pair checked, so a bound that is too high gets its own message.
    if (v[0] > PRSET_MIN_BRLEN) {
        QuorvelPrint("%s   Lower value for uniform must equal 0.0\n", spacer);
        return ERROR;
    }
    return TestUniformOrder(v);
}

// The numbers of the unconstrained forms; the forms themselves come after
// the colon and are read by ReadBrlenspr.
const PriorFormSpec kUnconstrainedForms[] = {
    {"Uniform", 2, nullptr, TestBrlensUniform, [](ModelParams& m, const QvlFlt* v) { StorePair(m.brlensUni, v); },
     "Brlenspr to Unconstrained:Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.brlensExp = v[0]; },
     "Brlenspr to Unconstrained:Exponential(%1.2lf)", nullptr, false},
};

// This table serves only the part from "(" to ")". Words never reach ReadFormPrior for Brlenspr,
// so ReadUnconstrainedForm calls setForm itself.
const FormPriorSpec kUnconstrained = {"Brlenspr",
                                      "Invalid Brlenspr argument",
                                      PriorForAllTypes,
                                      [](ModelParams& m, const char* f) { SetModelText(m.unconstrainedPr, f); },
                                      nullptr,
                                      MinusSign::None,
                                      kUnconstrainedForms,
                                      NumForms(kUnconstrainedForms),
                                      nullptr};

// Clock forms take no numbers, so bare names are enough and no form table is needed.
const char* const kClockForms[] = {"Uniform", "Birthdeath", "Coalescence"};

// Tells the two words of Brlenspr apart, since both arrive as the same token type.
struct BrlensState {
    int foundEqual = 0;                  // the next word is the main form
    char colonPr[MODEL_TEXT_SIZE] = "";  // the main form while its sub-form is read
};

// Holds only what ReadBrlenspr needs between calls; the numbers in the parentheses are gathered
// elsewhere.
BrlensState brlens;

int ReadBrlensForm(const char* tkn) {
    char form[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, "Invalid Brlenspr argument", form) == ERROR) return ERROR;
    // The main form is kept here as well as in the divisions, so the word after the colon can be
    // understood even if no division takes the setting.
    SetModelText(brlens.colonPr, form);
    for (int d : TakingDivisions(PriorForAllTypes)) SetModelText(modelParams[d].brlensPr, form);
    // Cleared so that the next word is read as the sub-form.
    brlens.foundEqual = 0;
    expecting = Expecting(TOKEN_COLON);
    return NO_ERROR;
}

int ReadUnconstrainedForm(const char* tkn) {
    for (int i = 0; i < kUnconstrained.numForms; i++) {
        const char* name = kUnconstrained.forms[i].name;
        // IsSame gives 0 for no match, so the loop moves on to the next name.
        if (IsSame(tkn, name) == 0) continue;
        for (int d : TakingDivisions(PriorForAllTypes)) kUnconstrained.setForm(modelParams[d], name);
        // Passes on the row that was matched, because the numbers that follow must be counted,
        // tested and stored by that row: 0 for Uniform, 1 for Exponential.
        StartFormGroup(kUnconstrained, i);
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    QuorvelPrint("%s   Do not understand %s\n", spacer, tkn);
    return ERROR;
}

int ReadClockForm(const char* tkn) {
    for (const char* name : kClockForms) {
        if (IsSame(tkn, name) == 0) continue;
        // The setting is complete with this word, so it is stored and reported here rather than at
        // a ")".
        for (int d : TakingDivisions(PriorForAllTypes)) {
            SetModelText(modelParams[d].clockPr, name);
            PrintPriorSetting(FormatString("Brlenspr to Clock:%s", name), d);
        }
        // No parentheses follow a clock form, so the parser moves straight on to the next
        // parameter.
        ExpectNextParameter();
        return NO_ERROR;
    }
    QuorvelPrint("%s   Do not understand %s\n", spacer, tkn);
    return ERROR;
}

// ---- Fixed-count priors of the birth-death and coalescent models ----

int TestSpeciationFixed(QvlFlt x) { return TestNotZero(x, "Speciation rate cannot be fixed to 0.0"); }
// The test callback of a form takes one number, so these small functions supply the message that
// TestNotZero needs.
int TestThetaFixed(QvlFlt x) { return TestNotZero(x, "Theta cannot be fixed to 0.0"); }
int TestCalWaitFixed(QvlFlt x) { return TestNotZero(x, "Clock waiting time cannot be fixed to 0.0"); }

// All three forms are tested: Uniform as a pair, the other two by their single number. Fixed
// refuses 0.0, as the message of TestSpeciationFixed says.
const PriorFormSpec kSpeciationForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.speciationUni, v); },
     "Speciationpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.speciationExp = v[0]; },
     "Speciationpr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, TestSpeciationFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.speciationFix = v[0]; },
     "Speciationpr to Fixed(%1.2lf)", nullptr, false},
};

// The numbers of each form have fields of their own in the division; speciationPr tells which of
// them is in use.
const FormPriorSpec kSpeciation = {
    "Speciationpr",   "Invalid Speciationpr argument",
    PriorForAllTypes, [](ModelParams& m, const char* f) { SetModelText(m.speciationPr, f); },
    nullptr,          MinusSign::None,
    kSpeciationForms, NumForms(kSpeciationForms),
    nullptr};

const PriorFormSpec kExtinctionForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.extinctionUni, v); },
     "Extinctionpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.extinctionExp = v[0]; },
     "Extinctionpr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, nullptr, nullptr, [](ModelParams& m, const QvlFlt* v) { m.extinctionFix = v[0]; },
     "Extinctionpr to Fixed(%1.2lf)", nullptr, false},
};

// Uses the filter for all data types, as do the other specs here, because tree priors do not
// depend on the kind of characters.
const FormPriorSpec kExtinction = {
    "Extinctionpr",   "Invalid Extinctionpr argument",
    PriorForAllTypes, [](ModelParams& m, const char* f) { SetModelText(m.extinctionPr, f); },
    nullptr,          MinusSign::None,
    kExtinctionForms, NumForms(kExtinctionForms),
    nullptr};

// The row order has no effect on the stored values, but the count, callback and text within a row
// must match: Uniform stores and prints two numbers, the others one.
const PriorFormSpec kThetaForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.thetaUni, v); },
     "Thetapr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.thetaExp = v[0]; },
     "Thetapr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, TestThetaFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.thetaFix = v[0]; },
     "Thetapr to Fixed(%1.2lf)", nullptr, false},
};

const FormPriorSpec kTheta = {"Thetapr",        "Invalid Thetapr argument",
                              PriorForAllTypes, [](ModelParams& m, const char* f) { SetModelText(m.thetaPr, f); },
                              nullptr,          MinusSign::None,
                              kThetaForms,      NumForms(kThetaForms),
                              nullptr};

// Same layout as the theta table, with the zero test for a fixed waiting time.
const PriorFormSpec kCalWaitForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.calWaitUni, v); },
     "Calwaitpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.calWaitExp = v[0]; },
     "Calwaitpr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, TestCalWaitFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.calWaitFix = v[0]; },
     "Calwaitpr to Fixed(%1.2lf)", nullptr, false},
};

const FormPriorSpec kCalWait = {"Calwaitpr",      "Invalid Calwaitpr argument",
                                PriorForAllTypes, [](ModelParams& m, const char* f) { SetModelText(m.calWaitPr, f); },
                                nullptr,          MinusSign::None,
                                kCalWaitForms,    NumForms(kCalWaitForms),
                                nullptr};

// There is no Fixed row, so a tree height cannot be fixed through this parameter. The Gamma
// numbers are tested together as a pair, the Exponential by its rate.
const PriorFormSpec kTreeHeightForms[] = {
    {"Gamma", 2, nullptr, TestGammaPair, [](ModelParams& m, const QvlFlt* v) { StorePair(m.treeHeightGamma, v); },
     "Treeheightpr to Gamma(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.treeHeightExp = v[0]; },
     "Treeheightpr to Exponential(%1.2lf)", nullptr, false},
};

// The form name is stored apart from the numbers, so changing from Gamma to Exponential leaves the
// old Gamma pair in place.
const FormPriorSpec kTreeHeight = {
    "Treeheightpr",   "Invalid Treeheightpr argument",
    PriorForAllTypes, [](ModelParams& m, const char* f) { SetModelText(m.treeHeightPr, f); },
    nullptr,          MinusSign::None,
    kTreeHeightForms, NumForms(kTreeHeightForms),
    nullptr};

// Growthpr: only the first number of a group may be negative; an
// Exponential takes its number as written, without the sign.
int TestNormalVariance(const QvlFlt* v) {
    // Only the second number, the variance, is limited. The mean in v[0] may be 0 or negative:
    // Normal(-1.0,2.0) passes, Normal(1.0,0.0) is refused.
    if (v[1] <= 0.0) {
        QuorvelPrint("%s   Variance for normal distribution should be greater than zero\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// The final true is set for Exponential alone. Fixed has no test, so shrinking, constant and
// growing populations can all be given.
const PriorFormSpec kGrowthForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.growthUni, v); },
     "Growthpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.growthExp = v[0]; },
     "Growthpr to Exponential(%1.2lf)", nullptr, true},
    {"Fixed", 1, nullptr, nullptr, [](ModelParams& m, const QvlFlt* v) { m.growthFix = v[0]; },
     "Growthpr to Fixed(%1.2lf)", nullptr, false},
    {"Normal", 2, nullptr, TestNormalVariance, [](ModelParams& m, const QvlFlt* v) { StorePair(m.growthNorm, v); },
     "Growthpr to Normal(%1.2lf,%1.2lf)", nullptr, false},
};

// The one spec here that lets a minus sign through; the others pass MinusSign::None.
const FormPriorSpec kGrowth = {"Growthpr",       "Invalid Growthpr argument",
                               PriorForAllTypes, [](ModelParams& m, const char* f) { SetModelText(m.growthPr, f); },
                               nullptr,          MinusSign::FirstNumber,
                               kGrowthForms,     NumForms(kGrowthForms),
                               nullptr};

}  // namespace

int ReadBrlenspr(const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        // Also drops a main form left by an earlier Brlenspr.
        brlens = BrlensState{};
        brlens.foundEqual = 1;
        // The index -1 matches no row, so no form is chosen until ReadUnconstrainedForm finds one.
        StartFormGroup(kUnconstrained, -1);
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_WORD)) {
        // For Unconstrained:Exponential(10) the first word is stored as the main form, the second
        // selects row 1, and the number ends up in brlensExp.
        if (brlens.foundEqual == 1) return ReadBrlensForm(tkn);
        if (std::strcmp(brlens.colonPr, "Unconstrained") == 0) return ReadUnconstrainedForm(tkn);
        // Every main form other than Unconstrained is looked up among the clock forms.
        return ReadClockForm(tkn);
    }
    if (PrsetTokenIs(TOKEN_COLON)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    // What is left is the parentheses, numbers and commas of an unconstrained form, which follow
    // the row chosen earlier.
    return ReadFormPrior(kUnconstrained, tkn);
}

int ReadSampleprob(const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    // Only "=" and one number are valid here; parentheses or words are an error.
    if (!PrsetTokenIs(TOKEN_NUMBER)) return ERROR;
    const QvlFlt x = ReadPrsetNumber(tkn);
    // A probability of 0 is refused and 1 is allowed, so 0.25 and 1.0 pass while 1.5 does not.
    if (x <= 0.0 || x > 1.0) {
        QuorvelPrint("%s   Invalid Sampleprob argument (should be between 0 and 1)\n", spacer);
        return ERROR;
    }
    for (int d : TakingDivisions(PriorForAllTypes)) {
        modelParams[d].sampleProb = x;
        PrintPriorSetting(FormatString("Sampleprob to %1.2lf", x), d);
    }
    ExpectNextParameter();
    return NO_ERROR;
}

// From here on the readers only choose a spec, so a change to a form or its limits belongs in the
// tables above.
int ReadSpeciationpr(const char* tkn) { return ReadFormPrior(kSpeciation, tkn); }
int ReadExtinctionpr(const char* tkn) { return ReadFormPrior(kExtinction, tkn); }
int ReadTreeheightpr(const char* tkn) { return ReadFormPrior(kTreeHeight, tkn); }
int ReadThetapr(const char* tkn) { return ReadFormPrior(kTheta, tkn); }
int ReadCalwaitpr(const char* tkn) { return ReadFormPrior(kCalWait, tkn); }
int ReadGrowthpr(const char* tkn) { return ReadFormPrior(kGrowth, tkn); }

}  // namespace qv

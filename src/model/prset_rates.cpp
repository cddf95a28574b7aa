// Priors of rate variation across sites (gamma shape, invariable sites,
// autocorrelation, covarion switching rates) and of the Brownian motion of
// continuous characters.
#include "base/settings.h"
#include "model/model.h"
#include "model/prset.h"

namespace qv {

namespace {

// Largest gamma shape accepted, both as the upper end of a Uniform and as a Fixed value.
constexpr QvlFlt kMaxShape = 200.0;

// ---- Shapepr ----

int TestShapeUniform(const QvlFlt* v) {
    // The order of the pair is tested first, so that one limit on the upper end and one on the
    // lower end bound the whole interval. Uniform(0.1,250) passes the order test but is refused
    // because 250 exceeds kMaxShape.
    if (TestUniformOrder(v) == ERROR) return ERROR;
    if (v[1] > kMaxShape) {
        QuorvelPrint("%s   Upper value for uniform cannot be greater than %1.2lf\n", spacer, kMaxShape);
        return ERROR;
    }
    if (v[0] < PRSET_MIN_POSITIVE) {
        QuorvelPrint("%s   Lower value for uniform cannot be less than %1.2lf\n", spacer, PRSET_MIN_POSITIVE);
        return ERROR;
    }
    return NO_ERROR;
}

// Wraps TestRange because the testNumber slot of a form passes only the value, without a label or
// limits.
int TestShapeFixed(QvlFlt x) { return TestRange(x, "Shape parameter", PRSET_MIN_POSITIVE, kMaxShape); }

// Each row gives the form name, its count of numbers, the test of one number, the test of the full
// group, the store function, the message, a short message and whether a minus is ignored. The name
// must equal the text ReadPriorForm delivers, since FindForm compares with strcmp. The count must
// cover the conversions in the message and stay within MAX_FORM_NUMBERS. Each form stores into its
// own field, so choosing another form leaves the numbers of the others as they were.
const PriorFormSpec kShapeForms[] = {
    {"Uniform", 2, nullptr, TestShapeUniform, [](ModelParams& m, const QvlFlt* v) { StorePair(m.shapeUni, v); },
     "Shapepr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.shapeExp = v[0]; },
     "Shapepr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, TestShapeFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.shapeFix = v[0]; },
     "Shapepr to Fixed(%1.2lf)", nullptr, false},
};

// The two null functions mean that nothing is reset at the form word and that no words are read
// inside the parentheses. MinusSign::None keeps a "-" out of the tokens expected before a number.
const FormPriorSpec kShape = {"Shapepr",
                              "Invalid Shapepr argument",
                              PriorForNotContinuous,
                              [](ModelParams& m, const char* f) { SetModelText(m.shapePr, f); },
                              nullptr,
                              MinusSign::None,
                              kShapeForms,
                              NumForms(kShapeForms),
                              nullptr};

// ---- Pinvarpr ----

// The upper end of a Uniform prior on a proportion or a correlation.
int TestUpperAtMostOne(const QvlFlt* v) {
    // Tests no lower limit of its own: Pinvarpr does not admit a "-", and the correlations add
    // their limit in TestCorrelationUniform.
    if (TestUniformOrder(v) == ERROR) return ERROR;
    if (v[1] > 1.0) {
        QuorvelPrint("%s   Upper value for uniform should be less than or equal to 1.0\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Both ends are accepted, so Fixed(0) and Fixed(1) pass.
int TestPinvarFixed(QvlFlt x) {
    if (x < 0.0 || x > 1.0) {
        QuorvelPrint("%s   Value for Pinvar should be in the interval (0, 1)\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Uniform is tested as a pair, because its order can be judged only when both numbers are known;
// Fixed is tested as soon as its number is read.
const PriorFormSpec kPinvarForms[] = {
    {"Uniform", 2, nullptr, TestUpperAtMostOne, [](ModelParams& m, const QvlFlt* v) { StorePair(m.pinvarUni, v); },
     "Pinvarpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Fixed", 1, TestPinvarFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.pinvarFix = v[0]; },
     "Pinvarpr to Fixed(%1.2lf)", nullptr, false},
};

// Only nucleotide divisions take this prior. For other divisions the numbers are still read in the
// same sequence, but nothing is tested or stored.
const FormPriorSpec kPinvar = {"Pinvarpr",
                               "Invalid Pinvarpr argument",
                               PriorForNucleotide,
                               [](ModelParams& m, const char* f) { SetModelText(m.pinvarPr, f); },
                               nullptr,
                               MinusSign::None,
                               kPinvarForms,
                               NumForms(kPinvarForms),
                               nullptr};

// ---- Ratecorrpr and Browncorrpr: correlations, numbers may be negative ----

int TestCorrelationUniform(const QvlFlt* v) {
    // The upper end and the order are settled here, which leaves only the lower end to check.
    // Uniform(-0.5,0.5) passes both steps, while Uniform(-1.5,0) fails at the lower one.
    if (TestUpperAtMostOne(v) == ERROR) return ERROR;
    if (v[0] < -1.0) {
        QuorvelPrint("%s   Lower value for uniform should be greater than or equal to -1.0\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Sees the value after ReadGroupNumber has applied the sign, so Fixed(-0.3) is tested as -0.3. The
// ends -1 and 1 are accepted.
int TestRatecorrFixed(QvlFlt x) {
    if (x < -1.0 || x > 1.0) {
        QuorvelPrint("%s   Value for Ratecorrpr should be in the interval (-1, +1)\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Has the same limits as TestRatecorrFixed; it is separate because the message names the parameter
// and the test receives nothing but the number.
int TestBrowncorrFixed(QvlFlt x) {
    if (x < -1.0 || x > 1.0) {
        QuorvelPrint("%s   Value for Browncorrpr should be in the interval (-1, +1)\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// The last field is false in both rows, so a minus read before a number does change its sign.
const PriorFormSpec kRatecorrForms[] = {
    {"Uniform", 2, nullptr, TestCorrelationUniform,
     [](ModelParams& m, const QvlFlt* v) { StorePair(m.ratecorrUni, v); }, "Ratecorrpr to Uniform(%1.2lf,%1.2lf)",
     nullptr, false},
    {"Fixed", 1, TestRatecorrFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.ratecorrFix = v[0]; },
     "Ratecorrpr to Fixed(%1.2lf)", nullptr, false},
};

// MinusSign::Anywhere admits a "-" after the comma too, which Uniform(-0.9,-0.1) needs;
// FirstNumber would stop at the second sign.
const FormPriorSpec kRatecorr = {"Ratecorrpr",
                                 "Invalid Ratecorrpr argument",
                                 PriorForNucleotide,
                                 [](ModelParams& m, const char* f) { SetModelText(m.ratecorrPr, f); },
                                 nullptr,
                                 MinusSign::Anywhere,
                                 kRatecorrForms,
                                 NumForms(kRatecorrForms),
                                 nullptr};

// Shares the pair test with Ratecorrpr but stores into the browncorr fields, so the two
// correlations stay independent.
const PriorFormSpec kBrowncorrForms[] = {
    {"Uniform", 2, nullptr, TestCorrelationUniform,
     [](ModelParams& m, const QvlFlt* v) { StorePair(m.browncorrUni, v); }, "Browncorrpr to Uniform(%1.2lf,%1.2lf)",
     nullptr, false},
    {"Fixed", 1, TestBrowncorrFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.browncorrFix = v[0]; },
     "Browncorrpr to Fixed(%1.2lf)", nullptr, false},
};

// Taken by continuous divisions, where Ratecorrpr is taken by nucleotide ones.
const FormPriorSpec kBrowncorr = {"Browncorrpr",
                                  "Invalid Browncorrpr argument",
                                  PriorForContinuous,
                                  [](ModelParams& m, const char* f) { SetModelText(m.browncorrPr, f); },
                                  nullptr,
                                  MinusSign::Anywhere,
                                  kBrowncorrForms,
                                  NumForms(kBrowncorrForms),
                                  nullptr};

// ---- Covswitchpr ----

const PriorFormSpec kCovswitchForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.covswitchUni, v); },
     "Covswitchpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.covswitchExp = v[0]; },
     "Covswitchpr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 2, nullptr, nullptr, [](ModelParams& m, const QvlFlt* v) { StorePair(m.covswitchFix, v); },
     "Covswitchpr to Fixed(%1.4lf,%1.4lf)", nullptr, false},
};

// Here Fixed takes two numbers, one per switching rate, so StorePair fills covswitchFix just as it
// fills covswitchUni.
const FormPriorSpec kCovswitch = {"Covswitchpr",
                                  "Invalid Covswitchpr argument",
                                  PriorForNucleotideOrProtein,
                                  [](ModelParams& m, const char* f) { SetModelText(m.covswitchPr, f); },
                                  nullptr,
                                  MinusSign::None,
                                  kCovswitchForms,
                                  NumForms(kCovswitchForms),
                                  nullptr};

// ---- Brownscalepr ----

const PriorFormSpec kBrownscaleForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.brownscaleUni, v); },
     "Brownscalepr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Gamma", 2, nullptr, TestGammaPair, [](ModelParams& m, const QvlFlt* v) { StorePair(m.brownscaleGamma, v); },
     "Brownscalepr to Gamma Mean=%1.2lf Var=%1.2lf", nullptr, false},
    {"Gammamean", 1, TestGammaParameter, nullptr, [](ModelParams& m, const QvlFlt* v) { m.brownscaleGammaMean = v[0]; },
     "Brownscalepr to Gamma Mean=<char.ave.> Var=%1.2lf", "Brownscalepr to Gamma Mean=<char. ave.> Var=%1.2lf", false},
    {"Fixed", 1, nullptr, nullptr, [](ModelParams& m, const QvlFlt* v) { m.brownscaleFix = v[0]; },
     "Brownscalepr to Fixed(%1.2lf)", nullptr, false},
};

// Gammamean is a form of its own with one number, reported as the variance, while the mean is
// shown as the character average. It is the one form here with a short message, which SettingText
// picks when UseShortMessages holds.
const FormPriorSpec kBrownscale = {"Brownscalepr",
                                   "Invalid Brownscalepr argument",
                                   PriorForContinuous,
                                   [](ModelParams& m, const char* f) { SetModelText(m.brownscalePr, f); },
                                   nullptr,
                                   MinusSign::None,
                                   kBrownscaleForms,
                                   NumForms(kBrownscaleForms),
                                   nullptr};

}  // namespace

// These readers differ only in the table they pass. The address of the table matters as well:
// ReadGroupNumber refuses a number when the open group belongs to another table, so each prior
// must keep passing the same object.
int ReadShapepr(const char* tkn) { return ReadFormPrior(kShape, tkn); }
int ReadPinvarpr(const char* tkn) { return ReadFormPrior(kPinvar, tkn); }
int ReadRatecorrpr(const char* tkn) { return ReadFormPrior(kRatecorr, tkn); }
int ReadBrowncorrpr(const char* tkn) { return ReadFormPrior(kBrowncorr, tkn); }
int ReadCovswitchpr(const char* tkn) { return ReadFormPrior(kCovswitch, tkn); }
int ReadBrownscalepr(const char* tkn) { return ReadFormPrior(kBrownscale, tkn); }

}  // namespace qv

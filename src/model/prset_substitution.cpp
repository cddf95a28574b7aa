// Priors of the substitution model with a fixed count of numbers per form:
// the transition/transversion ratio, the omega ratios of the codon models,
// the codon category frequencies and the symmetric Dirichlet hyperprior of
// the state frequencies.
#include "base/settings.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prset.h"

#include <cstring>

namespace qv {

namespace {

// Describes each substitution prior as data and leaves the parsing to the shared reader
// ReadFormPrior. For each parameter a table of forms gives the form name, how many numbers it
// takes, the tests on them, the callback that stores them and the text that reports them; a spec
// ties that table to the divisions concerned and to the callback that stores the form name. The
// Read functions at the end only pair a spec with the token. Symdirihyperpr adds a word handler of
// its own, which works on the parser state and the divisions directly.
constexpr QvlFlt kMaxPriorParameter = 10000.0;  // Beta and Dirichlet parameters
// Upper limit for ratios given as fixed values, lower than the limit for prior parameters.
constexpr QvlFlt kMaxRatio = 1000.0;            // fixed tratio and omega
// Slack for rounding when the three codon category frequencies are added up.
constexpr QvlFlt kSumTolerance = 0.001;

// ---- Tratiopr ----

int TestTratioBeta(QvlFlt x) { return TestRange(x, "Beta parameter", PRSET_MIN_POSITIVE, kMaxPriorParameter); }
// A fixed ratio has 0.0 as its lower bound, while the Beta parameters start at PRSET_MIN_POSITIVE.
int TestTratioFixed(QvlFlt x) { return TestRange(x, "Tratio", 0.0, kMaxRatio); }

// The count, the store callback and the format of a row must agree: Beta takes 2 numbers, so
// StorePair gets an array of two and the text has two conversions; Fixed takes 1 and reads only
// v[0]. A larger index in the callback or an extra conversion would reach past the numbers the row
// asks for.
const PriorFormSpec kTratioForms[] = {
    {"Beta", 2, TestTratioBeta, nullptr, [](ModelParams& m, const QvlFlt* v) { StorePair(m.tratioBeta, v); },
     "Tratiopr to Beta(%1.2lf,%1.2lf)", nullptr, false},
    {"Fixed", 1, TestTratioFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.tratioFix = v[0]; },
     "Tratiopr to Fixed(%1.2lf)", nullptr, false},
};

// The position of each entry in the initializer matters, as the fields are not named here. The
// division filter is the nucleotide one, so divisions of other data types are not offered this
// prior.
const FormPriorSpec kTratio = {"Tratiopr",
                               "Invalid Tratiopr argument",
                               PriorForNucleotide,
                               [](ModelParams& m, const char* f) { SetModelText(m.tratioPr, f); },
                               [](ModelParams& m) {
                                   // This callback puts the values of both forms back to 1.0, not
                                   // just those of the form in use. Tratiopr and Omegapr supply
                                   // one; the other specs here pass nullptr in this place.
                                   m.tratioFix = 1.0;
                                   m.tratioBeta[0] = m.tratioBeta[1] = 1.0;
                               },
                               MinusSign::None,
                               kTratioForms,
                               NumForms(kTratioForms),
                               nullptr};

// ---- Omegapr ----

int TestOmegaDirichlet(QvlFlt x) { return TestRange(x, "Dirichlet parameter", PRSET_MIN_POSITIVE, kMaxPriorParameter); }
// Shares the limit kMaxRatio with the fixed tratio, so Fixed(1000) is the largest ratio either
// prior is meant to take.
int TestOmegaFixed(QvlFlt x) { return TestRange(x, "Omega ratio", 0.0, kMaxRatio); }

// Both rows test number by number, so the group test that follows is nullptr. The two Dirichlet
// numbers are independent parameters and need not add up to anything.
const PriorFormSpec kOmegaForms[] = {
    {"Dirichlet", 2, TestOmegaDirichlet, nullptr, [](ModelParams& m, const QvlFlt* v) { StorePair(m.omegaDir, v); },
     "Omegapr to Dirichlet(%1.2lf,%1.2lf)", nullptr, false},
    {"Fixed", 1, TestOmegaFixed, nullptr, [](ModelParams& m, const QvlFlt* v) { m.omegaFix = v[0]; },
     "Omegapr to Fixed(%1.2lf)", nullptr, false},
};

// The form name goes to omegaPr and the numbers to omegaDir or omegaFix, so the values of the form
// not chosen stay in the division beside the chosen ones.
const FormPriorSpec kOmega = {"Omegapr",
                              "Invalid Omegapr argument",
                              PriorForNucleotide,
                              [](ModelParams& m, const char* f) { SetModelText(m.omegaPr, f); },
                              [](ModelParams& m) {
                                  // As for the tratio, both the fixed value and the Dirichlet pair
                                  // go back to 1.0.
                                  m.omegaFix = 1.0;
                                  m.omegaDir[0] = m.omegaDir[1] = 1.0;
                              },
                              MinusSign::None,
                              kOmegaForms,
                              NumForms(kOmegaForms),
                              nullptr};

// ---- Ny98omega1pr ----

int TestBetaPair(const QvlFlt* v) {
    // Runs on the complete pair rather than on each number, so one message covers both; a 0 in
    // either place is refused.
    if (v[0] <= 0.0 || v[1] <= 0.0) {
        QuorvelPrint("%s   Beta parameter should be greater than 0\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Beta uses the group test and leaves the single-number test empty. Fixed has neither, so this
// table puts no limit on its value.
const PriorFormSpec kNy98Omega1Forms[] = {
    {"Beta", 2, nullptr, TestBetaPair, [](ModelParams& m, const QvlFlt* v) { StorePair(m.ny98omega1Beta, v); },
     "Ny98omega1pr to Beta(%1.2lf,%1.2lf)", nullptr, false},
    {"Fixed", 1, nullptr, nullptr, [](ModelParams& m, const QvlFlt* v) { m.ny98omega1Fix = v[0]; },
     "Ny98omega1pr to Fixed(%1.2lf)", nullptr, false},
};

// There is no callback for default values, so this spec states none for the Beta pair or the fixed
// value.
const FormPriorSpec kNy98Omega1 = {"Ny98omega1pr",
                                   "Invalid Ny98omega1pr argument",
                                   PriorForNucleotide,
                                   [](ModelParams& m, const char* f) { SetModelText(m.ny98omega1Pr, f); },
                                   nullptr,
                                   MinusSign::None,
                                   kNy98Omega1Forms,
                                   NumForms(kNy98Omega1Forms),
                                   nullptr};

// ---- Ny98omega3pr ----

const PriorFormSpec kNy98Omega3Forms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.ny98omega3Uni, v); },
     "Ny98omega3pr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.ny98omega3Exp = v[0]; },
     "Ny98omega3pr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, nullptr, nullptr, [](ModelParams& m, const QvlFlt* v) { m.ny98omega3Fix = v[0]; },
     "Ny98omega3pr to Fixed(%1.2lf)", nullptr, false},
};

// Of the three forms, Uniform is checked as a pair for its order, Exponential by its rate, and
// Fixed has no test in its row.
const FormPriorSpec kNy98Omega3 = {"Ny98omega3pr",
                                   "Invalid Ny98omega3pr argument",
                                   PriorForNucleotide,
                                   [](ModelParams& m, const char* f) { SetModelText(m.ny98omega3Pr, f); },
                                   nullptr,
                                   MinusSign::None,
                                   kNy98Omega3Forms,
                                   NumForms(kNy98Omega3Forms),
                                   nullptr};

// ---- M3omegapr ----

int TestOmegaOrder(const QvlFlt* v) {
    // Written as a negated "in order" test so that ties fail as well: 0.1, 0.5, 2.0 passes, while
    // 0.1, 0.1, 2.0 is refused. A NaN also fails, because comparisons with it are false.
    if (!(v[0] < v[1] && v[1] < v[2])) {
        QuorvelPrint("%s   The three omega values must be ordered, such that omega1 < omega2 < omega3\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Exponential takes 0 numbers, so it has no store callback and its text holds no conversions.
// Fixed copies exactly three values, which matches its count and the indices read by
// TestOmegaOrder.
const PriorFormSpec kM3OmegaForms[] = {
    {"Exponential", 0, nullptr, nullptr, nullptr, "M3omegapr to Exponential", nullptr, false},
    {"Fixed", 3, nullptr, TestOmegaOrder,
     [](ModelParams& m, const QvlFlt* v) { std::memcpy(m.m3omegaFix, v, 3 * sizeof(QvlFlt)); },
     "M3omegapr to Fixed(%1.2lf,%1.2lf,%1.2lf)", nullptr, false},
};

// With Exponential only the form name in m3omegaPr changes; m3omegaFix keeps its earlier values.
const FormPriorSpec kM3Omega = {"M3omegapr",
                                "Invalid M3omegapr argument",
                                PriorForNucleotide,
                                [](ModelParams& m, const char* f) { SetModelText(m.m3omegaPr, f); },
                                nullptr,
                                MinusSign::None,
                                kM3OmegaForms,
                                NumForms(kM3OmegaForms),
                                nullptr};

// ---- Codoncatfreqs ----

int TestCategorySum(const QvlFlt* v) {
    // Needs all three numbers at once, so it is a group test. 0.5, 0.3, 0.2 adds up to 1 and
    // passes; 0.5, 0.3, 0.1 gives 0.9 and is refused.
    const QvlFlt sum = v[0] + v[1] + v[2];
    if (sum < 1.0 - kSumTolerance || sum > 1.0 + kSumTolerance) {
        QuorvelPrint("%s   Codon category frequencies must sum to 1\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Both forms take three numbers but are tested differently: each Dirichlet parameter by itself,
// the fixed frequencies by their sum. They go to separate arrays, so switching form does not
// overwrite the other set.
const PriorFormSpec kCodonCatFreqsForms[] = {
    {"Dirichlet", 3, TestDirichletParameter, nullptr,
     [](ModelParams& m, const QvlFlt* v) { std::memcpy(m.codonCatFreqsDir, v, 3 * sizeof(QvlFlt)); },
     "Codoncatfreqs prior to Dirichlet(%1.2lf,%1.2lf,%1.2lf)", nullptr, false},
    {"Fixed", 3, nullptr, TestCategorySum,
     [](ModelParams& m, const QvlFlt* v) { std::memcpy(m.codonCatFreqsFix, v, 3 * sizeof(QvlFlt)); },
     "Codoncatfreqs prior to Fixed(%1.2lf,%1.2lf,%1.2lf)", nullptr, false},
};

// The name here is the plain command word, while the report texts in the table say "Codoncatfreqs
// prior to".
const FormPriorSpec kCodonCatFreqs = {"Codoncatfreqs",
                                      "Invalid Codoncatfreqs argument",
                                      PriorForNucleotide,
                                      [](ModelParams& m, const char* f) { SetModelText(m.codonCatFreqsPr, f); },
                                      nullptr,
                                      MinusSign::None,
                                      kCodonCatFreqsForms,
                                      NumForms(kCodonCatFreqsForms),
                                      nullptr};

// ---- Symdirihyperpr ----

// The word Infinity fixes the hyperparameter at infinity (stored as -1);
// any other word inside the parentheses is passed over.
int ReadSymdirihyperWord(const char* tkn, const std::vector<int>& divisions) {
    // IsSame gives 0 for no match. The parser then still accepts a number or another word, so a
    // number can follow.
    if (IsSame(tkn, "Infinity") == 0) {
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    for (int d : divisions) {
        ModelParams& m = modelParams[d];
        // Infinity makes sense only for the Fixed form, whose name must already be stored in the
        // division. Divisions are handled in turn, so those before a failing one keep the new
        // value.
        if (!Is(m.symdirihyperPr, "Fixed")) {
            QuorvelPrint("%s   Problem setting Symdirihyperpr\n", spacer);
            return ERROR;
        }
        m.symdirihyperFix = -1.0;
        PrintPriorSetting("Symdirihyperpr to Beta(Infinity)", d);
    }
    // Infinity stands in place of the number, so only the closing parenthesis may follow.
    expecting = Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

const PriorFormSpec kSymDiriHyperForms[] = {
    {"Uniform", 2, nullptr, TestUniformOrder, [](ModelParams& m, const QvlFlt* v) { StorePair(m.symdirihyperUni, v); },
     "Symdirihyperpr to Uniform(%1.2lf,%1.2lf)", nullptr, false},
    {"Exponential", 1, TestExponentialRate, nullptr, [](ModelParams& m, const QvlFlt* v) { m.symdirihyperExp = v[0]; },
     "Symdirihyperpr to Exponential(%1.2lf)", nullptr, false},
    {"Fixed", 1, TestDirichletParameter, nullptr, [](ModelParams& m, const QvlFlt* v) { m.symdirihyperFix = v[0]; },
     "Symdirihyperpr to Fixed(%1.2lf)", nullptr, false},
};

// The one spec here with a word handler in its last field, and the one that filters for
// restriction or standard data instead of nucleotides.
const FormPriorSpec kSymDiriHyper = {"Symdirihyperpr",
                                     "Invalid Symdirihyperpr argument",
                                     PriorForRestrictionOrStandard,
                                     [](ModelParams& m, const char* f) { SetModelText(m.symdirihyperPr, f); },
                                     nullptr,
                                     MinusSign::None,
                                     kSymDiriHyperForms,
                                     NumForms(kSymDiriHyperForms),
                                     ReadSymdirihyperWord};

}  // namespace

// These entry points hold no state; what must last between tokens is left to ReadFormPrior.
int ReadTratiopr(const char* tkn) { return ReadFormPrior(kTratio, tkn); }
int ReadOmegapr(const char* tkn) { return ReadFormPrior(kOmega, tkn); }
int ReadNy98omega1pr(const char* tkn) { return ReadFormPrior(kNy98Omega1, tkn); }
int ReadNy98omega3pr(const char* tkn) { return ReadFormPrior(kNy98Omega3, tkn); }
int ReadM3omegapr(const char* tkn) { return ReadFormPrior(kM3Omega, tkn); }
int ReadCodoncatfreqs(const char* tkn) { return ReadFormPrior(kCodonCatFreqs, tkn); }
int ReadSymdirihyperpr(const char* tkn) { return ReadFormPrior(kSymDiriHyper, tkn); }

}  // namespace qv

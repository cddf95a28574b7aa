// Priors of the exchangeability rates: the six nucleotide rates (Revmatpr)
// and the 190 amino-acid rates (Aarevmatpr). A Dirichlet prior takes one
// number, shared out evenly, or one number per rate; fixed rates take one
// number per rate. The list is checked and written at its ")".
#include "base/settings.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prset.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr QvlFlt kMaxDirichlet = 10000.0;
constexpr QvlFlt kMinRate = 0.01;
constexpr QvlFlt kMaxRate = 1000.0;
// PrintRevmatSetting writes out exactly this many values, so the two must change together.
constexpr int kNumNucRates = 6;
constexpr int kRatesPerLine = 10;

// What differs between the two parameters; the reading code below is common to both. The functions
// pick the members of ModelParams to fill.
struct RateListSpec {
    const char* name;     // the parameter, as the messages name it
    const char* invalid;  // message for a refused form word
    TakesPrior takes;
    int numRates;
    // Must return a buffer of at least MODEL_TEXT_SIZE characters, the size ReadListForm passes to
    // snprintf.
    char* (*formField)(ModelParams& m);
    // This array and the one from fixed must each hold numRates values, since the loops run over
    // that many without a further check.
    QvlFlt* (*dirichlet)(ModelParams& m);
    QvlFlt* (*fixed)(ModelParams& m);
    void (*print)(const char* form, const QvlFlt* values, int division);
};

// The list being read, from the form word to the ")".
struct RateListState {
    // Null from the "=" until a form word is accepted, so a number or ")" arriving in between is
    // refused.
    const RateListSpec* spec = nullptr;
    bool isDirichlet = false;
    // Numbers already tested, in the order given; nothing goes to the divisions before the ")".
    std::vector<QvlFlt> numbers;
};

RateListState list;

void PrintRevmatSetting(const char* form, const QvlFlt* v, int division) {
    PrintPriorSetting(FormatString("Revmatpr to %s(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)", form, v[0], v[1], v[2],
                                   v[3], v[4], v[5]),
                      division);
}

// Compares with the first value and not with the neighbour, so a slow drift along the list is not
// taken for equality. A list of one value counts as equal.
bool AllLikeFirst(const QvlFlt* v, int n) {
    for (int i = 1; i < n; i++)
        if (std::fabs(v[i] - v[0]) > 1.0e-5) return false;
    return true;
}

void PrintAaRevmatSetting(const char* form, const QvlFlt* v, int division) {
    // Equal values are shown by the first one, twice, and dots. Dirichlet(19) gives 19 / 190 = 0.1
    // per rate and prints "Dirichlet(0.10,0.10,...)".
    if (AllLikeFirst(v, NUM_AA_REVMAT)) {
        PrintPriorSetting(FormatString("Aarevmatpr to %s(%1.2lf,%1.2lf,...)", form, v[0], v[0]), division);
        return;
    }
    QuorvelPrint("%s   Setting Aarevmatpr to %s(\n", spacer, form);
    for (int i = 0; i < NUM_AA_REVMAT; i++) {
        if (i % kRatesPerLine == 0) QuorvelPrint("%s      ", spacer);
        QuorvelPrint("%1.2lf", v[i]);
        // The last value must be tested before the end of a line: index 189 is also the tenth on
        // its line and would otherwise get a comma instead of the ")".
        if (i == NUM_AA_REVMAT - 1)
            QuorvelPrint(")\n");
        else if (i % kRatesPerLine == kRatesPerLine - 1)
            QuorvelPrint(",\n");
        else
            QuorvelPrint(",");
    }
    if (!UseShortMessages()) QuorvelPrint("%s      for partition %d\n", spacer, division + 1);
}

const RateListSpec kRevmat = {"Revmatpr",
                              "Invalid Revmatpr argument",
                              PriorForNucleotide,
                              kNumNucRates,
                              [](ModelParams& m) -> char* { return m.revmatPr; },
                              [](ModelParams& m) -> QvlFlt* { return m.revmatDir; },
                              [](ModelParams& m) -> QvlFlt* { return m.revmatFix; },
                              PrintRevmatSetting};

const RateListSpec kAaRevmat = {"Aarevmatpr",
                                "Invalid Aarevmatpr argument",
                                PriorForProtein,
                                NUM_AA_REVMAT,
                                [](ModelParams& m) -> char* { return m.aaRevmatPr; },
                                [](ModelParams& m) -> QvlFlt* { return m.aaRevmatDir; },
                                [](ModelParams& m) -> QvlFlt* { return m.aaRevmatFix; },
                                PrintAaRevmatSetting};

// Unlike the numbers, the form takes effect at once. The Dirichlet values go back to 1 even when
// the form is Fixed.
int ReadListForm(const RateListSpec& spec, const char* tkn) {
    char form[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, spec.invalid, form) == ERROR) return ERROR;
    for (int d : TakingDivisions(spec.takes)) {
        ModelParams& m = modelParams[d];
        std::snprintf(spec.formField(m), MODEL_TEXT_SIZE, "%s", form);
        QvlFlt* dir = spec.dirichlet(m);
        for (int i = 0; i < spec.numRates; i++) dir[i] = 1.0;
    }
    list.spec = &spec;
    list.isDirichlet = Is(form, "Dirichlet");
    list.numbers.clear();
    expecting = Expecting(TOKEN_LPAREN);
    return NO_ERROR;
}

int ReadListNumber(const RateListSpec& spec, const char* tkn) {
    // Refuses a number when no form word of this same parameter has opened the list.
    if (list.spec != &spec) return ERROR;
    const int n = static_cast<int>(list.numbers.size());
    if (n >= spec.numRates) return ERROR;
    const QvlFlt x = ReadPrsetNumber(tkn);
    // With no division to take the prior the range does not matter, but the number is still
    // counted so that the same tokens are expected.
    if (!TakingDivisions(spec.takes).empty()) {
        const int rc = list.isDirichlet ? TestRange(x, "Dirichlet parameter", PRSET_MIN_POSITIVE, kMaxDirichlet)
                                        : TestRange(x, "Rate value", kMinRate, kMaxRate);
        if (rc == ERROR) return ERROR;
    }
    list.numbers.push_back(x);
    const int count = n + 1;
    // A full list must close. After one Dirichlet number it may close or go on, and in every other
    // case more numbers are due: a Revmatpr Dirichlet may hold 1 or 6 numbers, but not 3.
    if (count == spec.numRates)
        expecting = Expecting(TOKEN_RPAREN);
    else if (count == 1 && list.isDirichlet)
        expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    else
        expecting = Expecting(TOKEN_COMMA);
    return NO_ERROR;
}

int WriteList(const RateListSpec& spec) {
    const int n = static_cast<int>(list.numbers.size());
    // Accepts a complete list, or a single number for Dirichlet; any other length returns before a
    // division is touched.
    if (list.spec != &spec || !(n == spec.numRates || (n == 1 && list.isDirichlet))) return ERROR;
    std::vector<QvlFlt> values(list.numbers);
    // The single number is the total, shared out evenly: Revmatpr=Dirichlet(6) gives each of the
    // six rates 1.0.
    if (n == 1) values.assign(spec.numRates, list.numbers[0] / spec.numRates);
    const char* form = list.isDirichlet ? "Dirichlet" : "Fixed";
    for (int d : TakingDivisions(spec.takes)) {
        ModelParams& m = modelParams[d];
        QvlFlt* target = list.isDirichlet ? spec.dirichlet(m) : spec.fixed(m);
        for (int i = 0; i < spec.numRates; i++) target[i] = values[i];
        spec.print(form, target, d);
    }
    ExpectNextParameter();
    return NO_ERROR;
}

// Handles one token per call for both parameters. They share the one list, and its spec records
// which of them opened it.
int ReadRateList(const RateListSpec& spec, const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        list.spec = nullptr;
        list.numbers.clear();
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_WORD)) return ReadListForm(spec, tkn);
    if (PrsetTokenIs(TOKEN_LPAREN) || PrsetTokenIs(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_NUMBER)) return ReadListNumber(spec, tkn);
    if (PrsetTokenIs(TOKEN_RPAREN)) return WriteList(spec);
    return ERROR;
}

}  // namespace

int ReadRevmatpr(const char* tkn) { return ReadRateList(kRevmat, tkn); }
int ReadAarevmatpr(const char* tkn) { return ReadRateList(kAaRevmat, tkn); }

}  // namespace qv

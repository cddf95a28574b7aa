// Priors whose forms take a fixed count of numbers: the form word, then its
// numbers in parentheses. The numbers of a group are collected first and
// written into the divisions only when the group is complete and has passed
// its tests, so a refused number leaves the divisions as the form word left
// them.
#include "base/settings.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/model.h"
#include "model/prset.h"

#include <cstring>

namespace qv {

namespace {

// The group being read; it lives from the "=" (or from StartFormGroup) to
// the ")".
struct FormGroupState {
    const FormPriorSpec* spec = nullptr;
    int formIndex = -1;  // -1 before the form word
    QvlFlt values[MAX_FORM_NUMBERS] = {};
    int count = 0;       // numbers collected so far
    bool minus = false;  // a "-" stands before the next number
    bool inParens = false;
};

FormGroupState group;

void ClearGroup(const FormPriorSpec* spec, int formIndex) {
    group.spec = spec;
    group.formIndex = formIndex;
    for (QvlFlt& v : group.values) v = 0.0;
    group.count = 0;
    group.minus = false;
    group.inParens = false;
}

int FindForm(const FormPriorSpec& spec, const char* name) {
    for (int i = 0; i < spec.numForms; i++)
        if (std::strcmp(spec.forms[i].name, name) == 0) return i;
    return -1;
}

// What may start a number: the number itself, a minus sign where the prior
// allows one, and the words the prior reads inside its parentheses.
int NumberStart(const FormPriorSpec& spec, bool first) {
    int next = Expecting(TOKEN_NUMBER);
    if (spec.minus == MinusSign::Anywhere || (spec.minus == MinusSign::FirstNumber && first))
        next |= Expecting(TOKEN_DASH);
    if (first && spec.readWord != nullptr) next |= Expecting(TOKEN_WORD);
    return next;
}

const char* SettingText(const PriorFormSpec& form) {
    if (form.shortSetting != nullptr && UseShortMessages()) return form.shortSetting;
    return form.setting;
}

int ReadFormWord(const FormPriorSpec& spec, const char* tkn) {
    char name[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, spec.invalid, name) == ERROR) return ERROR;
    const int index = FindForm(spec, name);
    if (index < 0) return ERROR;
    const PriorFormSpec& form = spec.forms[index];
    const std::vector<int> divisions = TakingDivisions(spec.takes);
    for (int d : divisions) {
        spec.setForm(modelParams[d], form.name);
        if (spec.resetAtForm != nullptr) spec.resetAtForm(modelParams[d]);
    }
    ClearGroup(&spec, index);
    if (form.count == 0) {
        for (int d : divisions) PrintPriorSetting(SettingText(form), d);
        ExpectNextParameter();
    } else {
        expecting = Expecting(TOKEN_LPAREN);
    }
    return NO_ERROR;
}

int ReadGroupNumber(const FormPriorSpec& spec, const char* tkn) {
    if (group.spec != &spec || group.formIndex < 0) return ERROR;
    const PriorFormSpec& form = spec.forms[group.formIndex];
    if (group.count >= form.count) return ERROR;
    QvlFlt x = ReadPrsetNumber(tkn);
    if (group.minus && !form.ignoresMinus) x = -x;
    group.minus = false;

    // Nothing is tested or written when no chosen division takes the prior;
    // the numbers are still read in the same sequence.
    const std::vector<int> divisions = TakingDivisions(spec.takes);
    if (!divisions.empty() && form.testNumber != nullptr && form.testNumber(x) == ERROR) return ERROR;
    group.values[group.count++] = x;
    if (group.count < form.count) {
        expecting = Expecting(TOKEN_COMMA);
        return NO_ERROR;
    }
    if (!divisions.empty() && form.testGroup != nullptr && form.testGroup(group.values) == ERROR) return ERROR;
    for (int d : divisions) {
        form.store(modelParams[d], group.values);
        PrintPriorSetting(FormatPriorSetting(SettingText(form), group.values), d);
    }
    expecting = Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

}  // namespace

std::string FormatPriorSetting(const char* text, const QvlFlt* values) {
    // text is one of the constant setting texts of the prior tables, never
    // user input; it uses at most MAX_FORM_NUMBERS of the values.
    return FormatString(text, values[0], values[1], values[2]);
}

void StartFormGroup(const FormPriorSpec& spec, int formIndex) { ClearGroup(&spec, formIndex); }

int ReadFormPrior(const FormPriorSpec& spec, const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        ClearGroup(&spec, -1);
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_WORD)) {
        if (group.spec == &spec && group.inParens && spec.readWord != nullptr)
            return spec.readWord(tkn, TakingDivisions(spec.takes));
        return ReadFormWord(spec, tkn);
    }
    if (PrsetTokenIs(TOKEN_LPAREN)) {
        group.inParens = true;
        expecting = NumberStart(spec, true);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_DASH)) {
        group.minus = true;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_NUMBER)) return ReadGroupNumber(spec, tkn);
    if (PrsetTokenIs(TOKEN_COMMA)) {
        expecting = NumberStart(spec, false);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_RPAREN)) {
        group.inParens = false;
        ExpectNextParameter();
        return NO_ERROR;
    }
    return ERROR;
}

}  // namespace qv

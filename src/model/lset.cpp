// The lset command: the likelihood-model settings of the divisions of the
// current partition.
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/genetic_code.h"
#include "model/handlers.h"
#include "model/model.h"
#include "model/model_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace qv {

namespace {

// Bounds of Ngammacat and Nbetacat; the message names the first refused value.
constexpr int kMinCats = 2;
// Both bounds are inclusive: 19 is accepted and 20 is refused.
constexpr int kMaxCats = 19;

// These predicates fill the applies column of the table below. They see only the data type of a
// division; a rule that also depends on the value goes into appliesValue, as RatesApply does.
bool AnyType(int) { return true; }
bool NotContinuous(int dt) { return dt != CONTINUOUS; }
bool Nucleotide(int dt) { return IsNucleotide(dt); }
bool WithCovarion(int dt) { return IsNucleotide(dt) || dt == PROTEIN; }
bool BinaryOrStandard(int dt) { return dt == RESTRICTION || dt == STANDARD; }

// Rates: Adgamma needs a nucleotide or protein division; Propinv and
// Invgamma are not for restriction or standard divisions.
bool RatesApply(int dt, const char* value) {
    // Continuous divisions are turned away first, so the final return accepts the remaining values
    // for every other data type.
    if (dt == CONTINUOUS) return false;
    if (Is(value, "Adgamma")) return IsNucleotide(dt) || dt == PROTEIN;
    if (Is(value, "Propinv") || Is(value, "Invgamma")) return !BinaryOrStandard(dt);
    return true;
}

// A changed nucleotide model brings its own state count and a flat
// state-frequency prior.
void AfterNucModel(ModelParams& mp, int division) {
    // Runs after the new model name is stored in the record, so the state count is asked for with
    // the new model in place.
    mp.nStates = NumStates(division);
    SetModelText(mp.stateFreqPr, "Dirichlet");
    SetModelText(mp.stateFreqsFixType, "Equal");
    std::fill(std::begin(mp.stateFreqsFix), std::end(mp.stateFreqsFix), 0.0);
    std::fill(std::begin(mp.stateFreqsDir), std::end(mp.stateFreqsDir), 1.0);
}

// SetCode rebuilds the codon tables from the geneticCode text of the record, so the new name must
// be stored before this runs. The state count is refreshed after the tables.
void AfterCode(ModelParams& mp, int division) {
    SetCode(division);
    mp.nStates = NumStates(division);
}

// Decides both which tokens may follow the "=" (ValueTokens) and how the value is checked
// (CheckValue): a Count is held to the category bounds, the other two go through the value list.
enum class ValueKind { Word, WordOrNumber, Count };

// One row describes a whole setting, and ApplyValue runs the same steps for each row. A row needs
// applies or appliesValue, since applies is called without a null test when appliesValue is null;
// after, refusal and noteWhenChanged may be null.
struct LsetParm {
    const char* name;     // as in the parameter table
    ValueKind kind;       // what may follow the "="
    const char* what;     // the setting as the Setting message names it
    const char* refusal;  // message for a refused value; nullptr: none
    bool (*applies)(int dataType);
    bool (*appliesValue)(int dataType, const char* value);  // overrides applies
    void (*store)(ModelParams& mp, const char* value);
    void (*after)(ModelParams& mp, int division);
    const char* noteWhenChanged;  // printed once when any division changed
};

// Applyto and Aamodel have no row because DoLsetParm handles them itself. The store functions
// receive the checked text from CheckValue, not the raw token. Covarion has no refusal text, so a
// bad value there ends in ERROR without a message from this table.
const LsetParm kLsetParms[] = {
    {"Nucmodel", ValueKind::Word, "Nucmodel", "Invalid DNA substitution model", Nucleotide, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.nucModel, v); }, AfterNucModel,
     "Set state frequency prior to default"},
    {"Nst", ValueKind::WordOrNumber, "Nst", "Invalid Nst argument", Nucleotide, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.nst, v); }, nullptr, nullptr},
    {"Code", ValueKind::Word, "Code", "Invalid genetic code argument", Nucleotide, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.geneticCode, v); }, AfterCode, nullptr},
    {"Ploidy", ValueKind::Word, "ploidy level", "Invalid ploidy level argument", Nucleotide, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.ploidy, v); }, nullptr, nullptr},
    {"Omegavar", ValueKind::Word, "Omegavar", "Invalid omega variation argument", Nucleotide, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.omegaVar, v); }, nullptr, nullptr},
    {"Rates", ValueKind::Word, "Rates", "Invalid Rates argument", nullptr, RatesApply,
     [](ModelParams& m, const char* v) { SetModelText(m.ratesModel, v); }, nullptr, nullptr},
    {"Ngammacat", ValueKind::Count, "Ngammacat", "Invalid Ngammacat argument (should be between 2 and 20)",
     NotContinuous, nullptr, [](ModelParams& m, const char* v) { ReadLeadingInt(v, &m.numGammaCats); }, nullptr,
     nullptr},
    {"Nbetacat", ValueKind::Count, "Nbetacat", "Invalid Nbetacat argument (should be between 2 and 20)",
     BinaryOrStandard, nullptr, [](ModelParams& m, const char* v) { ReadLeadingInt(v, &m.numBetaCats); }, nullptr,
     nullptr},
    {"Covarion", ValueKind::Word, "Covarion", nullptr, WithCovarion, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.covarionModel, v); }, nullptr, nullptr},
    {"Coding", ValueKind::Word, "Coding", "Invalid argument for missing patterns", BinaryOrStandard, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.coding, v); }, nullptr, nullptr},
    {"Parsmodel", ValueKind::Word, "Parsmodel", "Invalid argument for using (so-called) parsimony model", AnyType,
     nullptr, [](ModelParams& m, const char* v) { SetModelText(m.parsModel, v); }, nullptr, nullptr},
    {"Augment", ValueKind::Word, "Augmentdata", "Invalid argument for data augmentation", NotContinuous, nullptr,
     [](ModelParams& m, const char* v) { SetModelText(m.augmentData, v); }, nullptr, nullptr},
};

// The comparison is exact and case-sensitive, so the name must arrive in the spelling of the
// table.
const LsetParm* FindLsetParm(const char* name) {
    for (const LsetParm& p : kLsetParms)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

int ValueTokens(ValueKind kind) {
    switch (kind) {
        case ValueKind::Word: return Expecting(TOKEN_WORD);
        case ValueKind::WordOrNumber: return Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
        case ValueKind::Count: return Expecting(TOKEN_NUMBER);
    }
    return 0;
}

// The value as it is stored: the value-list spelling of a word, or the
// number of categories. Returns ERROR after the refusal message.
int CheckValue(const LsetParm& p, const char* tkn, char value[MODEL_TEXT_SIZE]) {
    bool ok = false;
    if (p.kind == ValueKind::Count) {
        int n = 0;
        // Only leading digits count, so "4.5" is taken as 4 and written back as "4"; the store
        // function can then read that text again without failing.
        ok = ReadLeadingInt(tkn, &n) && n >= kMinCats && n <= kMaxCats;
        if (ok) std::snprintf(value, MODEL_TEXT_SIZE, "%d", n);
    } else {
        // A result of 0 means the value was accepted. Numbers given for Nst take this path too.
        ok = IsArgValid(tkn, value) == 0;
    }
    if (!ok && p.refusal != nullptr) QuorvelPrint("%s   %s\n", spacer, p.refusal);
    return ok ? NO_ERROR : ERROR;
}

// The value is checked once, before any record is touched, so a refused value leaves all divisions
// as they were.
int ApplyValue(const LsetParm& p, const char* tkn) {
    char value[MODEL_TEXT_SIZE] = "";
    if (CheckValue(p, tkn, value) == ERROR) return ERROR;
    const bool shortForm = UseShortMessages();
    int numChanged = 0;
    for (int d : ChosenDivisions()) {
        ModelParams& mp = modelParams[d];
        const bool applies = p.appliesValue != nullptr ? p.appliesValue(mp.dataType, value) : p.applies(mp.dataType);
        // A division of an unsuitable type is skipped without a message, and the command still
        // succeeds even if no division changes.
        if (!applies) continue;
        // The order matters: the after step derives further fields from the value just stored.
        p.store(mp, value);
        if (p.after != nullptr) p.after(mp, d);
        PrintSettingLine(p.what, value, d, shortForm);
        numChanged++;
    }
    if (numChanged > 0 && p.noteWhenChanged != nullptr) QuorvelPrint("%s   %s\n", spacer, p.noteWhenChanged);
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

}  // namespace

// Called once per token, with expecting telling which part of "name = value" has arrived. For
// "Nst=6" the first call accepts the name, the second sees "=" and asks for a word or number, and
// the third stores 6.
int DoLsetParm(char* parmName, char* tkn) {
    if (StartModelParm("A matrix must be specified before the model can be defined") == ERROR) return ERROR;
    if (AcceptParameterName()) return NO_ERROR;
    // The list spans several tokens, all passed on here. Settings take effect as soon as their
    // value is read, so Applyto governs only the parameters that come after it in the command.
    if (std::strcmp(parmName, "Applyto") == 0) return ReadApplyto(tkn);
    // The name itself was already accepted above, so this refusal comes with the token after it.
    if (std::strcmp(parmName, "Aamodel") == 0) {
        QuorvelPrint("%s   Aamodel argument for lset deprecated.\n", spacer);
        QuorvelPrint("%s   Use 'prset aamodelpr=fixed(<aamodel>)' instead.\n", spacer);
        return ERROR;
    }
    const LsetParm* p = FindLsetParm(parmName);
    if (p == nullptr) return ERROR;
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = ValueTokens(p->kind);
        return NO_ERROR;
    }
    return ApplyValue(*p, tkn);
}

// All values are stored by the time the command ends. Only the summary is left, and it reads the
// marks still held in activeParts.
int DoLset() {
    PrintModelCommandSummary("likelihood");
    return NO_ERROR;
}

}  // namespace qv

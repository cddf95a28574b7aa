// The report command: how parameters are written to the parameter file and
// which per-site quantities are inferred, per division.
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/handlers.h"
#include "model/model.h"
#include "model/model_helpers.h"

#include <cstring>

namespace qv {

namespace {

// Handles the settings of the report command from one table whose rows hold a name, a refusal
// message, an applicability test and a store function. The parser calls DoReportParm step by step,
// and the shared variable expecting tells it which token has just arrived and which may follow.
// Once the value arrives, ApplyValue checks it, writes it into the model record of each chosen
// division the setting applies to, and prints one line per division written. Applyto takes its own
// route and stores no report value here. DoReport itself has nothing left to do, because the
// settings take effect while they are parsed.
bool EveryDivision(int) { return true; }
bool NucleotideDivision(int d) { return IsNucleotide(modelParams[d].dataType); }
// Rate multipliers exist only between divisions.
bool SeveralDivisions(int) { return numCurrentDivisions > 1; }

// In each row of the table exactly one of what and subject is set. ApplyValue tests subject to
// pick the wording, so a row with both null would pass a null text to the printing code.
struct ReportParm {
    const char* name;     // as in the parameter table
    const char* refusal;  // message for a refused value
    bool (*applies)(int division);
    void (*store)(ModelParams& mp, const char* value);
    // A format setting is announced with a Setting line naming what; a
    // Yes/No setting with a Reporting line naming subject.
    const char* what;
    bool hasShortForm;
    const char* subject;
};

const ReportParm kReportParms[] = {
    {"Tratio", "Invalid transition/transversion rate ratio (tratio) format ", NucleotideDivision,
     [](ModelParams& m, const char* v) { SetModelText(m.tratioFormat, v); },
     "transition/transversion rate ratio (tratio) format", true, nullptr},
    {"Revmat", "Invalid reversible rate matrix (revmat) format ", NucleotideDivision,
     [](ModelParams& m, const char* v) { SetModelText(m.revmatFormat, v); }, "reversible rate matrix (revmat) format",
     true, nullptr},
    {"Ratemult", "Invalid rate multiplier (ratemult) format ", SeveralDivisions,
     [](ModelParams& m, const char* v) { SetModelText(m.ratemultFormat, v); }, "rate multiplier (ratemult) format",
     false, nullptr},
    {"Ancstates", "Invalid ancstates option", EveryDivision,
     [](ModelParams& m, const char* v) { SetModelText(m.inferAncStates, v); }, nullptr, true, "ancestral states"},
    {"Siterates", "Invalid siterates option", EveryDivision,
     [](ModelParams& m, const char* v) { SetModelText(m.inferSiteRates, v); }, nullptr, true, "site rates"},
    {"Possel", "Invalid inferpossel option", EveryDivision,
     [](ModelParams& m, const char* v) { SetModelText(m.inferPosSel, v); }, nullptr, true, "positive selection"},
};

// The match is exact and case-sensitive, so name must already have the full spelling used in the
// table. An unknown name gives null.
const ReportParm* FindReportParm(const char* name) {
    for (const ReportParm& p : kReportParms)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

void PrintReportingLine(const char* subject, bool yes, int division, bool shortForm) {
    if (yes && shortForm)
        QuorvelPrint("%s   Reporting %s (if applicable)\n", spacer, subject);
    else if (yes)
        QuorvelPrint("%s   Reporting %s for partition %d (if applicable)\n", spacer, subject, division + 1);
    else if (shortForm)
        QuorvelPrint("%s   Not reporting %s\n", spacer, subject);
    else
        QuorvelPrint("%s   Not reporting %s for partition %d\n", spacer, subject, division + 1);
}

int ApplyValue(const ReportParm& p, const char* tkn) {
    char value[MODEL_TEXT_SIZE] = "";
    // Checked before the loop, so a refused value leaves every division as it was.
    if (IsArgValid(tkn, value) != 0) {
        QuorvelPrint("%s   %s\n", spacer, p.refusal);
        return ERROR;
    }
    const bool shortForm = p.hasShortForm && UseShortMessages();
    for (int d : ChosenDivisions()) {
        // A chosen division the setting does not fit is passed over without a message; with a
        // single division, Ratemult therefore stores nothing.
        if (!p.applies(d)) continue;
        p.store(modelParams[d], value);
        if (p.subject != nullptr)
            PrintReportingLine(p.subject, Is(value, "Yes"), d, shortForm);
        else
            PrintSettingLine(p.what, value, d, shortForm);
    }
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

}  // namespace

int DoReportParm(char* parmName, char* tkn) {
    if (StartModelParm("A matrix must be specified before the report settings can be altered") == ERROR) return ERROR;
    if (AcceptParameterName()) return NO_ERROR;
    if (std::strcmp(parmName, "Applyto") == 0) return ReadApplyto(tkn);
    const ReportParm* p = FindReportParm(parmName);
    if (p == nullptr) return ERROR;
    // With the equals sign as the expected token, this call only asks for a word; the next call
    // brings that word as tkn and reaches ApplyValue.
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    return ApplyValue(*p, tkn);
}

int DoReport() { return NO_ERROR; }

}  // namespace qv

// Which characters and taxa take part in an analysis (exclude, include,
// delete, restore) and which taxon is the outgroup.
//
// The data never change: exclusion and deletion only set flags in the
// character and taxon records, which a run reads when it builds its data.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_hooks.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/set_expression.h"

#include <cstdint>
#include <string>

namespace qv {

namespace {

// One of the four commands that set or clear a flag over a set expression.
struct FlagCommand {
    const char* noMatrix;  // refusal without a matrix
    SetExpression rules;
    const char* start;    // printed first at the ";"
    const char* already;  // printed once when some member had the value already
    int value;            // the flag's new value
};

const FlagCommand kExclude = {
    "A matrix must be specified before you can exclude characters",
    {SET_OF_CHARACTERS, 1, "Improperly formatted exclude set", nullptr, 1, KEYWORD_PREFIX, KEYWORD_PREFIX, 0,
     SET_AFTER_NUMBER, SET_AFTER_NAME, SET_AFTER_NAME},
    "Excluding character(s)",
    "Some characters already excluded",
    1,
};

const FlagCommand kInclude = {
    "A matrix must be specified before you can include characters",
    {SET_OF_CHARACTERS, 1, "Improperly formatted include set", nullptr, 1, KEYWORD_PREFIX, KEYWORD_PREFIX, 0,
     SET_AFTER_NUMBER, SET_AFTER_NAME, SET_AFTER_NAME},
    "Including character(s)",
    "Some characters already included",
    0,
};

const FlagCommand kDelete = {
    "A matrix must be specified before you can delete taxa",
    {SET_OF_TAXA, 1, "Improperly formatted delete set", nullptr, 1, KEYWORD_PREFIX, KEYWORD_NONE, 1,
     SET_AFTER_NUMBER_NO_STEPS, SET_AFTER_NAME, SET_AFTER_NAME},
    "Excluding taxa",
    "Some taxa already excluded",
    1,
};

const FlagCommand kRestore = {
    "A matrix must be specified before you can restore taxa",
    {SET_OF_TAXA, 1, "Improperly formatted restore set", nullptr, 1, KEYWORD_PREFIX, KEYWORD_NONE, 0,
     SET_AFTER_NUMBER_NO_STEPS, SET_AFTER_NAME, SET_AFTER_NAME},
    "Restore taxa",
    "Some taxa already included",
    0,
};

int FlagOf(int domain, int index) {
    return domain == SET_OF_CHARACTERS ? charInfo[index].isExcluded : taxaInfo[index].isDeleted;
}

void SetFlag(int domain, int index, int value) {
    if (domain == SET_OF_CHARACTERS)
        charInfo[index].isExcluded = static_cast<std::int8_t>(value);
    else
        taxaInfo[index].isDeleted = value;
}

int ReadFlagSet(const FlagCommand& cmd, const char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   %s\n", spacer, cmd.noMatrix);
        return ERROR;
    }
    if (foundFirst == 0) {
        BeginSetExpression(cmd.rules.domain);
        foundFirst = 1;
    }
    return ReadSetItem(cmd.rules, tkn);
}

int ApplyFlagSet(const FlagCommand& cmd) {
    QuorvelPrint("%s   %s\n", spacer, cmd.start);
    if (AddPendingElement(cmd.rules) == ERROR) return ERROR;
    bool hadValue = false;
    const int size = SetDomainSize(cmd.rules.domain);
    for (int i = 0; i < size; i++) {
        if (tempSet[i] != 1) continue;
        if (FlagOf(cmd.rules.domain, i) == cmd.value) hadValue = true;
        SetFlag(cmd.rules.domain, i, cmd.value);
    }
    if (hadValue) QuorvelPrint("%s   %s\n", spacer, cmd.already);
    return NO_ERROR;
}

// The taxon chosen by the current outgroup command; it becomes the outgroup
// only when the whole command has been read.
int chosenOutgroup = -1;

}  // namespace

int DoExcludeParm(char*, char* tkn) { return ReadFlagSet(kExclude, tkn); }
int DoExclude() { return ApplyFlagSet(kExclude); }
int DoIncludeParm(char*, char* tkn) { return ReadFlagSet(kInclude, tkn); }
int DoInclude() { return ApplyFlagSet(kInclude); }
int DoDeleteParm(char*, char* tkn) { return ReadFlagSet(kDelete, tkn); }
int DoDelete() { return ApplyFlagSet(kDelete); }
int DoRestoreParm(char*, char* tkn) { return ReadFlagSet(kRestore, tkn); }
int DoRestore() { return ApplyFlagSet(kRestore); }

int DoOutgroupParm(char*, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before you can set the outgroup\n", spacer);
        return ERROR;
    }
    // A taxon may be named by digits, so a number is tried as a name first.
    int index = 0;
    if (CheckString(tkn, taxaNames, &index) == NO_ERROR && index >= 1 && index <= numTaxa) {
        chosenOutgroup = index - 1;
    } else if (expecting == Expecting(TOKEN_WORD)) {
        QuorvelPrint("%s   Could not find taxon %s in list of taxa\n", spacer, tkn);
        return ERROR;
    } else {
        const int n = ReadLeadingInt(tkn);
        if (n < 1 || n > numTaxa) {
            QuorvelPrint("%s   Taxon number %d is out of range\n", spacer, n);
            return ERROR;
        }
        chosenOutgroup = n - 1;
    }
    expecting = Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoOutgroup() {
    const int taxon = chosenOutgroup;
    chosenOutgroup = -1;
    std::string name;
    if (taxon < 0 || GetNameFromString(taxaNames, &name, taxon + 1) == ERROR) {
        QuorvelPrint("%s   Error getting taxon names \n", spacer);
        return ERROR;
    }
    outGroupNum = taxon;
    QuorvelPrint("%s   Setting outgroup to taxon \"%s\"\n", spacer, name.c_str());
    if (dataHooks.outgroupChanged != nullptr) dataHooks.outgroupChanged();
    return NO_ERROR;
}

}  // namespace qv

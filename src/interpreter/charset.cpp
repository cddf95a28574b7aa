// The charset and taxset commands: named sets of characters and of taxa.
//
// Both read "name = expression;". The name is checked when it arrives; the
// set is written only at the ";", after every check has passed, so a failed
// command leaves no set behind.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/set_expression.h"

#include <cstdio>
#include <cstring>

namespace qv {

namespace {

// What differs between the two commands.
struct NamedSetCommand {
    const char* lower;   // "charset", in the messages
    const char* upper;   // "Charset"
    const char* plural;  // "charsets"
    SetExpression rules;
    char** names;        // the name list of the sets
    int* count;          // the number of sets defined
    int capacity;        // sets the records can hold
    int numbersAllowed;  // 1: a name may be made of digits and points
};

const NamedSetCommand kCharset = {
    "charset",
    "Charset",
    "charsets",
    {SET_OF_CHARACTERS, 1, "Improperly formatted charset", nullptr, 1, KEYWORD_NONE, KEYWORD_NONE, 0, SET_AFTER_NUMBER,
     SET_AFTER_NAME, SET_AFTER_NAME},
    &charSetNames,
    &numCharSets,
    MAX_NUM_CHARSETS,
    0,
};

const NamedSetCommand kTaxset = {
    "taxset",
    "Taxset",
    "taxsets",
    {SET_OF_TAXA, 1, "Improperly formatted taxset", nullptr, 1, KEYWORD_NONE, KEYWORD_NONE, 0, SET_AFTER_NUMBER,
     SET_AFTER_NAME, SET_AFTER_NAME},
    &taxaSetNames,
    &numTaxaSets,
    MAX_NUM_TAXASETS,
    1,
};

bool IsMadeOfDigitsAndPoints(const char* s) { return s[0] != '\0' && std::strspn(s, "0123456789.") == std::strlen(s); }

int ReadSetName(const NamedSetCommand& cmd, const char* tkn) {
    if (RefuseWhenFull(*cmd.count, cmd.capacity, cmd.plural)) return ERROR;
    if (cmd.numbersAllowed == 0 && IsMadeOfDigitsAndPoints(tkn)) {
        QuorvelPrint("%s   %s name may not be a number\n", spacer, cmd.upper);
        return ERROR;
    }
    if (std::strlen(tkn) > SET_NAME_ROOM - 1) {
        QuorvelPrint("%s   %s name is too long\n", spacer, cmd.upper);
        return ERROR;
    }
    if (!BeginsLikeAName(tkn)) {
        QuorvelPrint("%s   %s\n", spacer, cmd.rules.formatError);
        return ERROR;
    }
    int index = 0;
    if (CheckString(tkn, *cmd.names, &index) == NO_ERROR) {
        QuorvelPrint("%s   %s name has been used previously\n", spacer, cmd.upper);
        return ERROR;
    }
    std::snprintf(tempSetName, sizeof tempSetName, "%s", tkn);
    BeginSetExpression(cmd.rules.domain);
    QuorvelPrint("%s   Defining %s called %s\n", spacer, cmd.lower, tempSetName);
    expecting = Expecting(TOKEN_EQUALS);
    return NO_ERROR;
}

int ReadSetDefinition(const NamedSetCommand& cmd, const char* parmName, const char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before %s can be defined\n", spacer, cmd.plural);
        return ERROR;
    }
    if (std::strcmp(parmName, WILDCARD_PARAM) != 0) return ERROR;
    if (expecting == Expecting(TOKEN_PARAMETER)) return ReadSetName(cmd, tkn);
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = SET_FIRST_ITEM;
        return NO_ERROR;
    }
    return ReadSetItem(cmd.rules, tkn);
}

// At the ";": the name joins the list, and the members get the new set.
int DefineSet(const NamedSetCommand& cmd) {
    if (RefuseWhenFull(*cmd.count, cmd.capacity, cmd.plural)) return ERROR;
    int numNames = 0;
    if (AddToString(tempSetName, *cmd.names, &numNames) == ERROR) {
        QuorvelPrint("%s   Problem adding %s %s to list\n", spacer, cmd.lower, tempSetName);
        return ERROR;
    }
    if (numNames != *cmd.count + 1) {
        QuorvelPrint("%s   Problem adding %s %s to list\n", spacer, cmd.lower, tempSetName);
        RemoveLastFromString(*cmd.names);
        return ERROR;
    }
    if (AddPendingElement(cmd.rules) == ERROR) {
        RemoveLastFromString(*cmd.names);
        return ERROR;
    }
    const int k = *cmd.count;
    const int size = SetDomainSize(cmd.rules.domain);
    if (cmd.rules.domain == SET_OF_CHARACTERS && !NewCharSet(k, numChar)) {
        QuorvelPrint("%s   Problem allocating charSet (%zu)\n", spacer, CharSetBytes(numChar));
        RemoveLastFromString(*cmd.names);
        return ERROR;
    }
    for (int i = 0; i < size; i++) {
        if (tempSet[i] == 0) continue;
        if (cmd.rules.domain == SET_OF_CHARACTERS)
            AddToCharSet(i, k);
        else
            taxaInfo[i].taxaSet[k] = 1;
    }
    (*cmd.count)++;
    return NO_ERROR;
}

}  // namespace

int DoCharsetParm(char* parmName, char* tkn) { return ReadSetDefinition(kCharset, parmName, tkn); }

int DoCharset() { return DefineSet(kCharset); }

int DoTaxasetParm(char* parmName, char* tkn) { return ReadSetDefinition(kTaxset, parmName, tkn); }

int DoTaxaset() { return DefineSet(kTaxset); }

}  // namespace qv

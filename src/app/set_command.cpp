// The set command: the run conditions of the program (questions, warnings,
// overwriting, stopping on error) and the choice of the current partition.
//
// Every parameter takes effect as soon as its value is read. Choosing a
// partition rebuilds the model records of its divisions from their
// defaults, so all earlier lset and prset settings are lost.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/partition.h"
#include "interpreter/set_expression.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "app/handlers.h"

#include <cstring>
#include <string>

namespace qv {

namespace {

// A setting of the form "Name=Yes|No".
struct YesNoSetting {
    const char* parm;   // the parameter row's name
    const char* lower;  // the name in the messages
    int* value;
};

const YesNoSetting kYesNoSettings[] = {
    {"Autoclose", "autoclose", &autoClose},
    {"Nowarnings", "nowarnings", &noWarn},
    {"Quitonerror", "quitonerror", &quitOnError},
    {"Autooverwrite", "autooverwrite", &autoOverwrite},
};

int ReadYesNo(const YesNoSetting& setting, const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (expecting != Expecting(TOKEN_WORD)) return ERROR;
    char arg[100];
    if (IsArgValid(tkn, arg) != 0) {
        QuorvelPrint("%s   Invalid argument for %s\n", spacer, setting.lower);
        return ERROR;
    }
    const bool yes = std::strcmp(arg, "Yes") == 0;
    *setting.value = yes ? 1 : 0;
    QuorvelPrint("%s   Setting %s to %s\n", spacer, setting.lower, yes ? "yes" : "no");
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

// Makes partition p (from 1) current: model defaults, the data types of its
// divisions, and a fresh link table.
int SwitchToPartition(int p, const char* name, bool byName) {
    SetModelDefaults();
    partitionNum = p;
    numCurrentDivisions = SetPartitionInfo(p - 1);
    if (numCurrentDivisions == 1)
        QuorvelPrint("%s   Setting %s as the partition (does not divide up characters).\n", spacer, name);
    else
        QuorvelPrint("%s   Setting %s as the partition, dividing characters into %d parts.\n", spacer, name,
                     numCurrentDivisions);
    if (byName)
        QuorvelPrint("%s   Resetting model values to defaults (NB! Any existing model settings will be deleted!)\n",
                     spacer);
    else
        QuorvelPrint("%s   Resetting model values to defaults\n", spacer);
    QuorvelPrint("%s   Reinitializing link table (linking all parameters)\n", spacer);
    if (InitializeLinks() == ERROR) {
        QuorvelPrint("%s   Problem initializing link table\n", spacer);
        return ERROR;
    }
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int ChoosePartitionByName(const char* tkn) {
    int index = 0;
    if (CheckString(tkn, partitionNames, &index) == ERROR || index < 1 || index > numDefinedPartitions) {
        QuorvelPrint("%s   Could not find \"%s\" as a defined partition\n", spacer, tkn);
        return ERROR;
    }
    return SwitchToPartition(index, tkn, true);
}

int ChoosePartitionByNumber(const char* tkn) {
    const int n = ReadLeadingInt(tkn);
    if (n > numDefinedPartitions) {
        QuorvelPrint("%s   Partition number %d is not a valid parition. Only %d partitions\n", spacer, n,
                     numDefinedPartitions);
        QuorvelPrint("%s   have been defined.\n", spacer);
        return ERROR;
    }
    if (n < 1) {
        QuorvelPrint("%s   Partition number %d is not a valid parition. Must be between 1 and %d.\n", spacer, n,
                     numDefinedPartitions);
        return ERROR;
    }
    std::string name;
    if (NameFromList(partitionNames, n, &name) == ERROR) {
        QuorvelPrint("%s   Could not find name for partition number %d.\n", spacer, n);
        return ERROR;
    }
    return SwitchToPartition(n, name.c_str(), false);
}

int ReadPartition(const char* tkn) {
    if (!HaveMatrix()) return ERROR;
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_WORD)) return ChoosePartitionByName(tkn);
    if (expecting == Expecting(TOKEN_NUMBER)) return ChoosePartitionByNumber(tkn);
    return ERROR;
}

}  // namespace

int DoSetParm(char* parmName, char* tkn) {
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (std::strcmp(parmName, "Partition") == 0) return ReadPartition(tkn);
    for (const YesNoSetting& setting : kYesNoSettings)
        if (std::strcmp(parmName, setting.parm) == 0) return ReadYesNo(setting, tkn);
    return ERROR;
}

int DoSet() { return NO_ERROR; }

}  // namespace qv

// Partitions: the partition command, the division data of a partition for
// the model records, and the check of the partition made by format.
//
// The partition command reads "name = n: set, set, ...;". Each set is a set
// expression whose identifier is its division number (from 1), so tempSet
// ends up holding the division of every character. The partition is only
// written at the ";", after the name has passed its checks; when a check
// that needs the written partition fails, the partition is taken back.
#include "interpreter/partition.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/data_hooks.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/set_expression.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// The "," between divisions may follow any item of an expression.
constexpr int kAfterNumber = SET_AFTER_NUMBER | TokenBit(TOKEN_COMMA);
constexpr int kAfterName = SET_AFTER_NAME | TokenBit(TOKEN_COMMA);

// The grammar of the division being read; its identifier is the division.
SetExpression DivisionRules() {
    return {SET_OF_CHARACTERS,
            whichPartition + 1,
            "Improperly formatted charset",
            "Improperly formatted partition",
            1,
            KEYWORD_NONE,
            KEYWORD_NONE,
            0,
            kAfterNumber,
            kAfterName,
            kAfterName};
}

int ReadPartitionName(const char* tkn) {
    if (RefuseWhenFull(numDefinedPartitions, MAX_NUM_PARTITIONS, "partitions")) return ERROR;
    if (std::strlen(tkn) > SET_NAME_ROOM - 1) {
        QuorvelPrint("%s   Partition name is too long\n", spacer);
        return ERROR;
    }
    if (!BeginsLikeAName(tkn)) {
        QuorvelPrint("%s   Improperly formatted partition\n", spacer);
        return ERROR;
    }
    int index = 0;
    if (CheckString(tkn, partitionNames, &index) == NO_ERROR) {
        QuorvelPrint("%s   Partition name '%s' has been used previously\n", spacer, tkn);
        return ERROR;
    }
    std::snprintf(tempSetName, sizeof tempSetName, "%s", tkn);
    BeginSetExpression(SET_OF_CHARACTERS);
    whichPartition = 0;
    foundFirst = 0;
    numPartitions = 0;
    QuorvelPrint("%s   Defining partition called %s\n", spacer, tempSetName);
    expecting = Expecting(TOKEN_EQUALS);
    return NO_ERROR;
}

// The number of divisions after "=". Each division needs a model record.
int ReadNumberOfDivisions(const char* tkn) {
    const int n = ReadLeadingInt(tkn);
    if (n > MAX_NUM_DIVS) {
        QuorvelPrint("%s   A partition cannot have more than %d divisions\n", spacer, MAX_NUM_DIVS);
        return ERROR;
    }
    numPartitions = n;
    foundFirst = 1;
    expecting = Expecting(TOKEN_COLON);
    return NO_ERROR;
}

// The "," that ends one division's expression.
int StartNextDivision() {
    if (AddPendingElement(DivisionRules()) == ERROR) return ERROR;
    ResetSetElement();
    whichPartition++;
    if (whichPartition > numPartitions) {
        QuorvelPrint("%s   Too many partitions of the data (expecting %d)\n", spacer, numPartitions);
        return ERROR;
    }
    expecting = SET_FIRST_ITEM;
    return NO_ERROR;
}

// Every division of partition index k must hold a character, and all the
// characters of a division must be of one data type.
int CheckDivisions(int k) {
    std::vector<int> firstType(static_cast<std::size_t>(numPartitions) + 1, -1);
    for (int j = 0; j < numChar; j++) {
        const int d = PartitionId(j, k);
        if (d >= 1 && d <= numPartitions && firstType[d] < 0) firstType[d] = charInfo[j].charType;
    }
    for (int d = 1; d <= numPartitions; d++) {
        if (firstType[d] < 0) {
            QuorvelPrint("%s   Could not find a division for character division %d\n", spacer, d);
            return ERROR;
        }
    }
    for (int j = 0; j < numChar; j++) {
        const int d = PartitionId(j, k);
        if (d < 1 || d > numPartitions) continue;
        if (charInfo[j].charType != firstType[d]) {
            QuorvelPrint("%s   There are two different data types for partition division %d\n", spacer, d);
            return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace

int DoPartitionParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before partitions can be defined\n", spacer);
        return ERROR;
    }
    if (std::strcmp(parmName, WILDCARD_PARAM) != 0) return ERROR;
    if (expecting == Expecting(TOKEN_PARAMETER)) return ReadPartitionName(tkn);
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_NUMBER) && foundFirst == 0) return ReadNumberOfDivisions(tkn);
    if (expecting == Expecting(TOKEN_COLON)) {
        expecting = SET_FIRST_ITEM;
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) return StartNextDivision();
    return ReadSetItem(DivisionRules(), tkn);
}

int DoPartition() {
    if (AddPendingElement(DivisionRules()) == ERROR) return ERROR;
    for (int j = 0; j < numChar; j++) {
        if (tempSet[j] == 0) {
            QuorvelPrint("%s   Character %d not included in partition\n", spacer, j + 1);
            return ERROR;
        }
    }
    if (whichPartition + 1 != numPartitions) {
        QuorvelPrint("%s   Did not find correct number of partitions (expecting %d, found %d)\n", spacer, numPartitions,
                     whichPartition + 1);
        return ERROR;
    }
    if (RefuseWhenFull(numDefinedPartitions, MAX_NUM_PARTITIONS, "partitions")) return ERROR;
    int numNames = 0;
    if (AddToString(tempSetName, partitionNames, &numNames) == ERROR) return ERROR;

    const int k = numDefinedPartitions;
    if (!NewPartitionIds(k, numChar)) {
        QuorvelPrint("%s   Problem allocating partitionId (%zu)\n", spacer, PartitionIdBytes(numChar));
        RemoveLastFromString(partitionNames);
        return ERROR;
    }
    numDefinedPartitions++;
    for (int j = 0; j < numChar; j++) SetPartitionId(j, k, tempSet[j]);
    if (CheckDivisions(k) == ERROR) {
        RemoveLastFromString(partitionNames);
        numDefinedPartitions--;
        FreePartitionIds(k);
        return ERROR;
    }
    return NO_ERROR;
}

int GetNumPartDivisions(int k) {
    if (k < 1 || k > MAX_NUM_PARTITIONS || charInfo == nullptr) return 0;
    bool used[MAX_NUM_DIVS + 1] = {};
    int count = 0;
    for (int j = 0; j < numChar; j++) {
        const int d = PartitionId(j, k - 1);
        if (d < 1 || d > MAX_NUM_DIVS || used[d]) continue;
        used[d] = true;
        count++;
    }
    return count;
}

int SetPartitionInfo(int p) {
    if (p < 0 || p >= MAX_NUM_PARTITIONS || charInfo == nullptr) return 0;
    int divisionType[MAX_NUM_DIVS + 1] = {};
    int numDivs = 0;
    for (int j = 0; j < numChar; j++) {
        const int d = PartitionId(j, p);
        if (d < 1 || d > MAX_NUM_DIVS) continue;
        divisionType[d] = charInfo[j].charType;
        if (d > numDivs) numDivs = d;
    }
    if (dataHooks.divisionsSet != nullptr) dataHooks.divisionsSet(numDivs, divisionType);
    return numDivs;
}

int CheckInitialPartitions() {
    for (int j = 0; j < numChar; j++) {
        const int d = PartitionId(j, 0);
        if (d < 1 || d > numPartitions) {
            QuorvelPrint("%s   The partition for site %d is incorrect\n", spacer, j + 1);
            return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

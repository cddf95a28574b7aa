// The format command of a data block: the data type of every character
// (one type, or a mixed list that divides the characters into divisions),
// interleaving, and the gap, missing and match symbols. At its end the
// command defines the partition "Default" and gives the model record of
// each of its divisions its data type.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/partition.h"
#include "interpreter/tokenizer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Room for a value word of a parameter's value list (see IsArgValid).
constexpr int kValueRoom = 100;

// One of the three symbol parameters, with the two symbols it must differ from.
struct SymbolParm {
    const char* name;     // parameter name
    const char* argWord;  // as named in the invalid-argument message
    char* symbol;
    const char* clash;    // message when it equals another symbol
    const char* codedAs;  // start of the message on success
    char* other1;
    char* other2;
};

const SymbolParm kSymbolParms[] = {
    {"Gap", "gap", &gapId, "Gap character matches matching or missing characters", "Gaps coded as", &matchId,
     &missingId},
    {"Missing", "missing", &missingId, "Missing character matches matching or gap characters", "Missing data coded as",
     &matchId, &gapId},
    {"Matchchar", "matchchar", &matchId, "Matching character matches gap or missing characters",
     "Matching characters coded as", &gapId, &missingId},
};

int ParameterOrEnd() { return Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON); }

// Token kinds that may give a symbol.
int SymbolKinds() {
    return Expecting(TOKEN_QUESTION) | Expecting(TOKEN_DASH) | Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER) |
           Expecting(TOKEN_ASTERISK) | Expecting(TOKEN_EXCLAMATION) | Expecting(TOKEN_PERCENT) |
           Expecting(TOKEN_OTHER_CHAR);
}

// What may follow a character number inside a mixed list.
int AfterCharNumber() {
    return Expecting(TOKEN_NUMBER) | Expecting(TOKEN_DASH) | Expecting(TOKEN_BACKSLASH) | Expecting(TOKEN_COMMA) |
           Expecting(TOKEN_RPAREN);
}

bool IsParm(const char* parmName, const char* name) { return std::strcmp(parmName, name) == 0; }

// The dimensions were given and the records they size are in place.
bool HaveDimensions() { return defTaxa == 1 && defChars == 1 && charInfo != nullptr && tempSet != nullptr; }

int RefuseOutsideDataBlock() {
    QuorvelPrint("%s   Formats can only be defined in a data block\n", spacer);
    return ERROR;
}

int RefuseWithoutDimensions() {
    QuorvelPrint("%s   The dimensions of the matrix must be defined before the format\n", spacer);
    return ERROR;
}

// The tests that open every token of the command and its ";". Once the
// matrix is read its codes depend on the data types, which therefore stay.
int CheckFormatContext() {
    if (inDataBlock == 0) return RefuseOutsideDataBlock();
    if (!HaveDimensions()) return RefuseWithoutDimensions();
    if (defMatrix == 1) {
        QuorvelPrint("%s   The format cannot be changed after the matrix has been read\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

void ResetElement() {
    fromI = toJ = everyK = -1;
    foundDash = foundSlash = 0;
}

void ClearTempSet() {
    for (int j = 0; j < numChar; j++) tempSet[j] = 0;
}

int ImproperPartition() {
    QuorvelPrint("%s   Improperly formatted partition\n", spacer);
    return ERROR;
}

int SetInterleave(const char* tkn) {
    char value[kValueRoom];
    if (IsArgValid(tkn, value) != 0 || (std::strcmp(value, "Yes") != 0 && std::strcmp(value, "No") != 0)) {
        QuorvelPrint("%s   Invalid argument for interleaved data\n", spacer);
        return ERROR;
    }
    isInterleaved = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    if (isInterleaved == 1)
        QuorvelPrint("%s   Data matrix is interleaved\n", spacer);
    else
        QuorvelPrint("%s   Data matrix is not interleaved\n", spacer);
    expecting = ParameterOrEnd();
    return NO_ERROR;
}

int SetSymbol(const SymbolParm& parm, const char* tkn) {
    if (std::strlen(tkn) != 1) {
        QuorvelPrint("%s   Invalid %s argument %s\n", spacer, parm.argWord, tkn);
        return ERROR;
    }
    if (tkn[0] == *parm.other1 || tkn[0] == *parm.other2) {
        QuorvelPrint("%s   %s\n", spacer, parm.clash);
        return ERROR;
    }
    *parm.symbol = tkn[0];
    QuorvelPrint("%s   %s %s\n", spacer, parm.codedAs, tkn);
    expecting = ParameterOrEnd();
    return NO_ERROR;
}

int CodeOfDataType(const char* word) {
    struct Named {
        const char* name;
        int type;
    };
    static const Named kTypes[] = {{"Dna", DNA},           {"Rna", RNA},
                                   {"Protein", PROTEIN},   {"Restriction", RESTRICTION},
                                   {"Standard", STANDARD}, {"Continuous", CONTINUOUS},
                                   {"Mixed", MIXED}};
    for (const Named& t : kTypes)
        if (std::strcmp(word, t.name) == 0) return t.type;
    return -1;
}

// The type word after "Datatype=", or a type word inside the mixed list.
int SetDataType(const char* tkn) {
    char value[kValueRoom];
    int type = -1;
    if (IsArgValid(tkn, value) == 0) type = CodeOfDataType(value);
    if (type < 0) {
        QuorvelPrint("%s   Invalid data type argument\n", spacer);
        return ERROR;
    }
    if (isMixed == 1) {
        // A division of the mixed list.
        if (type == MIXED) {
            QuorvelPrint("%s   Cannot have mixed datatype within a mixed datatype\n", spacer);
            return ERROR;
        }
        if (numPartitions >= MAX_NUM_DIVS) {
            QuorvelPrint("%s   A mixed data type can have at most %d divisions\n", spacer, MAX_NUM_DIVS);
            return ERROR;
        }
        dataType = type;
        ClearTempSet();
        ResetElement();
        QuorvelPrint("%s      Data for partition %d is %s\n", spacer, numPartitions + 1, value);
        expecting = Expecting(TOKEN_COLON);
        return NO_ERROR;
    }
    if (type == MIXED) {
        dataType = MIXED;
        isMixed = 1;
        ClearTempSet();
        ResetElement();
        numPartitions = 0;
        QuorvelPrint("%s   Data is Mixed\n", spacer);
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    dataType = type;
    numPartitions = 1;
    for (int j = 0; j < numChar; j++) {
        charInfo[j].charType = dataType;
        SetPartitionId(j, 0, 1);
    }
    QuorvelPrint("%s   Data is %s\n", spacer, value);
    expecting = ParameterOrEnd();
    return NO_ERROR;
}

// A character number of the mixed list; "." names the last character.
int ReadCharNumber(const char* tkn, int* n) {
    if (std::strcmp(tkn, ".") == 0) {
        *n = numChar;
        return NO_ERROR;
    }
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(tkn, &end, 10);
    if (end == tkn) v = 0;
    if (errno == ERANGE || v > INT_MAX) {
        QuorvelPrint("%s   Character number %s is out of range (should be between %d and %d)\n", spacer, tkn, 1,
                     numChar);
        return ERROR;
    }
    if (v < 1 || v > numChar) {
        QuorvelPrint("%s   Character number %ld is out of range (should be between %d and %d)\n", spacer, v, 1,
                     numChar);
        return ERROR;
    }
    *n = static_cast<int>(v);
    return NO_ERROR;
}

int AddPendingElement() {
    if (fromI < 0) return NO_ERROR;
    return AddToSet(fromI, toJ, everyK, numPartitions + 1);
}

int MixedListNumber(const char* tkn) {
    int n = 0;
    if (ReadCharNumber(tkn, &n) == ERROR) return ERROR;
    const int i = n - 1;
    if (foundDash == 1) {
        if (fromI < 0) return ImproperPartition();
        toJ = i;
        foundDash = 0;
    } else if (foundSlash == 1) {
        if (n < 2 || fromI < 0 || toJ < 0 || fromI >= toJ) return ImproperPartition();
        everyK = n;
        foundSlash = 0;
    } else if (fromI < 0) {
        if (toJ >= 0) return ImproperPartition();
        fromI = i;
    } else {
        if (AddPendingElement() == ERROR) return ERROR;
        fromI = i;
        toJ = everyK = -1;
    }
    expecting = AfterCharNumber();
    return NO_ERROR;
}

// "," or ")": the characters marked for the division being read join it.
int CloseDivision(bool endOfList) {
    if (AddPendingElement() == ERROR) return ERROR;
    ResetElement();
    const int division = numPartitions + 1;
    int members = 0;
    for (int j = 0; j < numChar; j++) {
        if (tempSet[j] == 0) continue;
        if (PartitionId(j, 0) != 0) {
            QuorvelPrint("%s   Improperly formatted partition (same character found in multiple partitions)\n", spacer);
            return ERROR;
        }
        charInfo[j].charType = dataType;
        SetPartitionId(j, 0, division);
        members++;
    }
    // A division without characters would leave its model record without a
    // data type.
    if (members == 0) {
        QuorvelPrint("%s   Improperly formatted partition (division %d has no characters)\n", spacer, division);
        return ERROR;
    }
    numPartitions++;
    if (!endOfList) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    dataType = MIXED;
    if (numPartitions > 1) QuorvelPrint("%s   There are a total of %d default data divisions\n", spacer, numPartitions);
    expecting = ParameterOrEnd();
    return NO_ERROR;
}

// The tokens after "Datatype=" (the type word and the mixed list).
int DataTypeValue(const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_WORD)) return SetDataType(tkn);
    if (expecting == Expecting(TOKEN_LPAREN)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COLON)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_NUMBER)) return MixedListNumber(tkn);
    if (expecting == Expecting(TOKEN_DASH)) {
        foundDash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_BACKSLASH)) {
        foundSlash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) return CloseDivision(false);
    if (expecting == Expecting(TOKEN_RPAREN)) return CloseDivision(true);
    return ERROR;
}

}  // namespace

int DoFormatParm(char* parmName, char* tkn) {
    if (CheckFormatContext() == ERROR) return ERROR;

    const bool isInterleave = IsParm(parmName, "Interleave");
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        if (isInterleave) {
            isInterleaved = 1;
            expecting = ParameterOrEnd() | Expecting(TOKEN_EQUALS);
        } else {
            expecting = Expecting(TOKEN_EQUALS);
        }
        return NO_ERROR;
    }
    if (isInterleave) {
        if (expecting == Expecting(TOKEN_EQUALS)) {
            expecting = Expecting(TOKEN_WORD);
            return NO_ERROR;
        }
        if (expecting == Expecting(TOKEN_WORD)) return SetInterleave(tkn);
        return ERROR;
    }
    if (IsParm(parmName, "Datatype")) return DataTypeValue(tkn);
    for (const SymbolParm& parm : kSymbolParms) {
        if (!IsParm(parmName, parm.name)) continue;
        if (expecting == Expecting(TOKEN_EQUALS)) {
            expecting = SymbolKinds();
            return NO_ERROR;
        }
        if ((expecting & SymbolKinds()) != 0) return SetSymbol(parm, tkn);
        return ERROR;
    }
    return ERROR;
}

int DoFormat() {
    if (CheckFormatContext() == ERROR) return ERROR;
    if (CheckInitialPartitions() == ERROR) return ERROR;

    // A second format command of the block redefines "Default" in place.
    int index = 0;
    if (CheckString("Default", partitionNames, &index) == ERROR) {
        int count = 0;
        if (AddToString("Default", partitionNames, &count) == ERROR) {
            QuorvelPrint("%s   Problem adding Default name to partition list\n", spacer);
            return ERROR;
        }
    }
    numDefinedPartitions = 1;
    numCurrentDivisions = SetPartitionInfo(0);
    if (numCurrentDivisions == 1)
        QuorvelPrint("%s   Setting default partition (does not divide up characters).\n", spacer);
    else
        QuorvelPrint("%s   Setting default partition, dividing characters into %d parts.\n", spacer,
                     numCurrentDivisions);
    return NO_ERROR;
}

}  // namespace qv

// Per-character properties: the ordering of standard characters (ctype),
// pairings of nucleotide characters for doublet models (pairs), and breaks
// between characters (databreaks).
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/set_expression.h"

#include <cstring>

namespace qv {

namespace {

// ctype: "All" only as a whole word; it discards a pending number and only
// the ";" may follow it.
const SetExpression kCtypeRules = {
    SET_OF_CHARACTERS,
    1,
    "Improperly formatted ctype",
    nullptr,
    1,
    KEYWORD_WHOLE,
    KEYWORD_NONE,
    1,
    SET_AFTER_NUMBER,
    SET_AFTER_NAME,
    TokenBit(TOKEN_SEMICOLON),
};

// One row of the ordering table: the word that ctype accepts and the code stored in charInfo for
// it.
struct Ordering {
    const char* word;
    int code;
};

// Tried in this order; a word that begins one of them, or that one of them
// begins, selects it.
const Ordering kOrderings[] = {
    {"Ordered", ORDERED},
    {"Unordered", UNORDERED},
    {"Dollo", DOLLO},
    {"Irreversible", IRREVERSIBLE},
};

// Returns the code of the first matching row, or -1 for none. Callers test for a negative result,
// so the codes in the table must not be negative. For example, "Ord" selects ORDERED.
int FindOrdering(const char* word) {
    for (const Ordering& o : kOrderings)
        if (IsSame(word, o.word) != 0) return o.code;
    return -1;
}

// Data types whose states are always unordered, and what ctype says when it
// meets one of them.
struct UnorderedType {
    int dataType;
    const char* message;
};

// STANDARD is left out on purpose of the lookup: a type without a row here accepts any ordering in
// DoCtype.
const UnorderedType kUnorderedTypes[] = {
    {DNA, "Ctype not applied to DNA states which must be unordered"},
    {RNA, "Ctype not applied to RNA states which must be unordered"},
    {PROTEIN, "Ctype not applied to amino acid states which must be unordered"},
    {RESTRICTION, "Ctype not applied to restriction site states which must be unordered"},
    {CONTINUOUS, "Ctype not applied to continuous characters"},
};

// Derived from the table so that the array of flags in DoCtype grows with it when a row is added.
constexpr int kNumUnorderedTypes = static_cast<int>(sizeof kUnorderedTypes / sizeof kUnorderedTypes[0]);

// Gives the row number rather than the message, because DoCtype also uses it to remember which
// messages it has printed. A result of -1 means the type has no row.
int UnorderedTypeIndex(int type) {
    for (int t = 0; t < kNumUnorderedTypes; t++)
        if (kUnorderedTypes[t].dataType == type) return t;
    return -1;
}

// Guards the parameter handlers of this file, which use numChar, charInfo and tempSet. The purpose
// completes the printed sentence.
bool HasMatrix(const char* purpose) {
    if (defMatrix == 1) return true;
    QuorvelPrint("%s   A matrix must be specified before %s\n", spacer, purpose);
    return false;
}

// The pairing being read lives in tempSet (the pair number of each
// character); charInfo gets it only when the whole command has been read,
// so a command that stops half-way leaves no half-made pairing.
void ClearPairings() {
    // Both places are emptied: the scratch set with the pairing being read and the pairsId fields
    // with the one in force.
    ClearTempSet(SET_OF_CHARACTERS);
    for (int j = 0; j < numChar; j++) charInfo[j].pairsId = 0;
}

// Runs at the first token of a pairs command. The old pairing is dropped here and not at the ";",
// so a command that fails later leaves no pairing at all.
void StartPairs() {
    if (defPairs == 1) {
        QuorvelPrint("%s   Character pairs have been previously defined \n", spacer);
        QuorvelPrint("%s   Now overwriting old pairings\n", spacer);
    }
    ClearPairings();
    defPairs = 0;
    // Numbering starts at 1 because 0 in tempSet and in pairsId means that the character is not
    // paired.
    pairId = 1;
    // A value of 1 says that the next number opens a pair, 0 that it completes one.
    firstPair = 1;
    foundFirst = 1;
    QuorvelPrint("%s   Defining character pairings:\n\n", spacer);
    QuorvelPrint("%s      Pair --  First Second \n", spacer);
}

// Drops everything read so far and passes back ERROR, so that a caller can fail with a single
// return statement.
int FailPairs() {
    ClearPairings();
    return ERROR;
}

// Checks one character number and gives it the current pair number. For "1:4, 2:3" the first four
// entries of tempSet end up as 1, 2, 2, 1.
int ReadPairMember(const char* tkn) {
    const int n = ReadLeadingInt(tkn);
    if (n < 1 || n > numChar) {
        // The first member of a pair is printed without a line end, so a line feed comes before
        // the message in case a row of the table is still open.
        QuorvelPrint("\n");
        PrintOutOfRange(SET_OF_CHARACTERS, n);
        return FailPairs();
    }
    const int j = n - 1;
    // A character can belong to one pair only. The first member is marked before the second is
    // read, so "3:3" is caught here too.
    if (tempSet[j] != 0) {
        QuorvelPrint("\n");
        QuorvelPrint("%s   Character number %d has already been included in a pairing\n", spacer, n);
        return FailPairs();
    }
    const int type = charInfo[j].charType;
    // Each member is checked by itself, so a DNA character may be paired with an RNA character.
    if (type != DNA && type != RNA) {
        QuorvelPrint("\n");
        QuorvelPrint("%s  Pairings may only include nucleotide data\n", spacer);
        switch (type) {
            case PROTEIN: QuorvelPrint("%s  Character %d is an amino acid character\n", spacer, n); break;
            case RESTRICTION: QuorvelPrint("%s  Character %d is a restriction site character\n", spacer, n); break;
            case STANDARD: QuorvelPrint("%s  Character %d is a \"standard\" character\n", spacer, n); break;
            case CONTINUOUS: QuorvelPrint("%s  Character %d is a continuously varying character\n", spacer, n); break;
            default: break;
        }
        return FailPairs();
    }
    tempSet[j] = pairId;
    // The flag flips with every accepted number, and expecting follows it: a colon after the first
    // member, a comma or the ";" after the second.
    if (firstPair == 1) {
        QuorvelPrint("%s      %4d --  %5d  ", spacer, pairId, n);
        firstPair = 0;
        expecting = Expecting(TOKEN_COLON);
    } else {
        QuorvelPrint("%5d\n", n);
        firstPair = 1;
        expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_SEMICOLON);
    }
    return NO_ERROR;
}

// A failing databreaks command clears every break, old and new.
void ClearBreaks() {
    ClearTempSet(SET_OF_CHARACTERS);
    for (int j = 0; j < numChar; j++) charInfo[j].breakAfter = 0;
}

}  // namespace

// Reads "ordering : characters" token by token. In "ctype ordered: 1 3;" the word sets
// charOrdering, the colon opens the set, and the numbers go to ReadSetItem; charInfo is not
// touched until DoCtype.
int DoCtypeParm(char* parmName, char* tkn) {
    if (!HasMatrix("typesets can be defined")) return ERROR;
    if (std::strcmp(parmName, WILDCARD_PARAM) != 0) return ERROR;
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        const int ordering = FindOrdering(tkn);
        if (ordering < 0) {
            QuorvelPrint("%s   Do not understand delimiter \"%s\"\n", spacer, tkn);
            return ERROR;
        }
        // Kept until the ";", where DoCtype gives it to the characters gathered in tempSet.
        charOrdering = ordering;
        BeginSetExpression(SET_OF_CHARACTERS);
        QuorvelPrint("%s   Setting characters to %s\n", spacer, tkn);
        expecting = Expecting(TOKEN_COLON);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COLON)) {
        expecting = SET_FIRST_ITEM;
        return NO_ERROR;
    }
    // A character set may bear a name that an ordering begins (or equals):
    // the name is the set.
    if (expecting == Expecting(TOKEN_WORD) && FindOrdering(tkn) >= 0 &&
        FindSetName(kCtypeRules, tkn).kind == SetName::NONE) {
        QuorvelPrint("%s   You cannot specify more than one ordering with a single use of ctype\n", spacer);
        return ERROR;
    }
    return ReadSetItem(kCtypeRules, tkn);
}

// Applies the chosen ordering to the gathered characters. Those of a type that cannot be ordered
// are passed over, and the rest of the set still gets the ordering.
int DoCtype() {
    if (AddPendingElement(kCtypeRules) == ERROR) return ERROR;
    // One flag for each row of kUnorderedTypes, so a set of a thousand DNA characters prints its
    // message once.
    bool told[kNumUnorderedTypes] = {};
    int numApplied = 0;
    for (int j = 0; j < numChar; j++) {
        if (tempSet[j] == 0) continue;
        // Unordered suits every type, so for that choice the table is not consulted and no
        // character is skipped.
        const int t = charOrdering == UNORDERED ? -1 : UnorderedTypeIndex(charInfo[j].charType);
        if (t >= 0) {
            if (!told[t]) QuorvelPrint("%s   %s\n", spacer, kUnorderedTypes[t].message);
            told[t] = true;
            continue;
        }
        charInfo[j].ctype = charOrdering;
        numApplied++;
    }
    if (numApplied > 0)
        QuorvelPrint("%s   Ctype was applied to %d standard characters\n", spacer, numApplied);
    else
        QuorvelPrint("%s   No standard characters found to apply ctype to\n", spacer);
    return NO_ERROR;
}

// Follows the form "1:4, 2:3" token by token. The separators are checked together with firstPair,
// so a colon is accepted only after a first member and a comma only after a complete pair.
int DoPairsParm(char*, char* tkn) {
    if (!HasMatrix("you can define pairs of characters")) return ERROR;
    if (foundFirst == 0) StartPairs();
    if (expecting == Expecting(TOKEN_NUMBER)) return ReadPairMember(tkn);
    if (expecting == Expecting(TOKEN_COLON) && firstPair == 0) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA) && firstPair == 1) {
        // The pair number moves on at the comma, after both members of the pair before it have
        // received the same number.
        pairId++;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    return FailPairs();
}

// Copies the whole scratch set, zeros included, so characters outside the pairs become unpaired.
int DoPairs() {
    for (int j = 0; j < numChar; j++) charInfo[j].pairsId = tempSet[j];
    QuorvelPrint("\n");
    QuorvelPrint("%s   Successfully defined character pairings\n", spacer);
    defPairs = 1;
    // Cleared so that the next pairs command begins again with StartPairs instead of adding to
    // this one.
    foundFirst = 0;
    return NO_ERROR;
}

// The breaks of one command are gathered in tempSet and join the earlier
// ones at the ";", so a command that stops half-way adds none of them.
int DoBreaksParm(char*, char* tkn) {
    if (!HasMatrix("you can define breaks in the data")) return ERROR;
    // The scratch set is shared with other commands and may hold their marks, so it is emptied
    // before the first break is entered.
    if (foundFirst == 0) {
        ClearTempSet(SET_OF_CHARACTERS);
        foundFirst = 1;
    }
    if (expecting != Expecting(TOKEN_NUMBER)) {
        ClearBreaks();
        return ERROR;
    }
    const int n = ReadLeadingInt(tkn);
    if (n < 1 || n > numChar) {
        PrintOutOfRange(SET_OF_CHARACTERS, n);
        ClearBreaks();
        return ERROR;
    }
    if (n == numChar) {
        QuorvelPrint("%s   Character number %d is the last character. Quorvel will define the\n", spacer, n);
        QuorvelPrint("%s   break, even though it doesn't make too much sense.\n", spacer);
    }
    tempSet[n - 1] = 1;
    expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoBreaks() {
    // With no number given, tempSet does not belong to this command and must not be read; the
    // breaks already defined are then just listed.
    if (foundFirst == 1) {
        for (int j = 0; j < numChar; j++)
            if (tempSet[j] == 1) charInfo[j].breakAfter = 1;
        foundFirst = 0;
    }
    // The count is taken from charInfo, so it covers earlier commands too. A break after 100
    // followed by a second command with 200 reports two breaks, "100 200".
    int numBreaks = 0;
    for (int j = 0; j < numChar; j++) numBreaks += charInfo[j].breakAfter == 1 ? 1 : 0;
    if (numBreaks == 0) {
        QuorvelPrint("%s   No breaks in data found\n", spacer);
        return NO_ERROR;
    }
    if (numBreaks == 1)
        QuorvelPrint("%s   One data break found after character ", spacer);
    else
        QuorvelPrint("%s   %d data breaks found after characters: ", spacer, numBreaks);
    for (int j = 0; j < numChar; j++)
        if (charInfo[j].breakAfter == 1) QuorvelPrint("%d ", j + 1);
    QuorvelPrint("\n");
    if (numBreaks == 1)
        QuorvelPrint("%s   Successfully defined one break in data\n", spacer);
    else
        QuorvelPrint("%s   Successfully defined %d breaks in data\n", spacer, numBreaks);
    return NO_ERROR;
}

}  // namespace qv

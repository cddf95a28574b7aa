// The engine of set expressions (see set_expression.h) and the globals of
// the set commands.
#include "interpreter/set_expression.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace qv {

namespace {

void PrintFormatError(const char* text) { QuorvelPrint("%s   %s\n", spacer, text); }

// Whether word is the keyword: spelt out whole (ignoring case), or, when
// prefixes count and wholeOnly is false, any shorter beginning of it.
bool KeywordMatches(const char* word, const char* keyword, int how, bool wholeOnly) {
    if (how == KEYWORD_NONE) return false;
    int same = IsSame(word, keyword);
    if (how == KEYWORD_WHOLE || wholeOnly) return same == 1;
    return same == 1 || (same == 2 && std::strlen(word) < std::strlen(keyword));
}

// Gives every member of the domain for which isMember(index) holds the
// identifier, without testing what the entry held before.
template <typename Pred>
void MarkMembers(int domain, int id, Pred isMember) {
    const int n = SetDomainSize(domain);
    for (int i = 0; i < n; i++)
        if (isMember(i)) tempSet[i] = id;
}

// A number of the expression: ends a range, gives a step, or starts a new
// element (adding the pending one first).
int ReadNumber(const SetExpression& rules, const char* tkn) {
    const int size = SetDomainSize(rules.domain);
    const int n = std::strcmp(tkn, ".") == 0 ? size : ReadLeadingInt(tkn);
    if (n < 1 || n > size) {
        PrintOutOfRange(rules.domain, n);
        return ERROR;
    }
    const int i = n - 1;
    if (foundDash == 1) {
        if (fromI < 0) {
            PrintFormatError(rules.dashError != nullptr ? rules.dashError : rules.formatError);
            return ERROR;
        }
        toJ = i;
        foundDash = 0;
    } else if (foundSlash == 1) {
        if (n < 2 || fromI < 0 || toJ < 0 || fromI >= toJ) {
            PrintFormatError(rules.formatError);
            return ERROR;
        }
        everyK = n;
        foundSlash = 0;
    } else if (fromI < 0) {
        if (toJ >= 0) {
            PrintFormatError(rules.formatError);
            return ERROR;
        }
        fromI = i;
    } else {
        if (AddToSet(fromI, toJ, everyK, rules.id) == ERROR) return ERROR;
        fromI = i;
        toJ = everyK = -1;
    }
    expecting = rules.afterNumber;
    return NO_ERROR;
}

// "All" or "Missambig" (only spelt out whole when wholeOnly); true when tkn
// was one of them.
bool ReadKeyword(const SetExpression& rules, const char* tkn, bool wholeOnly) {
    const bool isAll = KeywordMatches(tkn, "All", rules.allMatch, wholeOnly);
    const bool isMissAmbig =
        rules.domain == SET_OF_CHARACTERS && KeywordMatches(tkn, "Missambig", rules.missambigMatch, wholeOnly);
    if (!isAll && !isMissAmbig) return false;
    if (rules.keywordDropsPending == 1) ResetSetElement();
    if (isAll)
        MarkMembers(rules.domain, rules.id, [](int) { return true; });
    else
        MarkMembers(rules.domain, rules.id, [](int j) { return charInfo[j].isMissAmbig == 1; });
    expecting = rules.afterKeyword;
    return true;
}

// Marks the members of the character set or taxon set number k (from 1).
void MarkNamedSet(const SetExpression& rules, int k) {
    if (rules.domain == SET_OF_CHARACTERS)
        MarkMembers(rules.domain, rules.id, [k](int j) { return CharSet(j, k - 1) == 1; });
    else
        MarkMembers(rules.domain, rules.id, [k](int i) { return taxaInfo[i].taxaSet[k - 1] == 1; });
}

// A set name, or for taxa a taxon name (the item FindSetName found).
int ReadName(const SetExpression& rules, const char* tkn, const SetName& name) {
    if (AddPendingElement(rules) == ERROR) return ERROR;
    switch (name.kind) {
        case SetName::NONE:
            if (rules.domain == SET_OF_CHARACTERS)
                QuorvelPrint("%s   Could not find a character set called %s\n", spacer, tkn);
            else
                QuorvelPrint("%s   Could not find a taxset called %s\n", spacer, tkn);
            return ERROR;
        case SetName::TAXON: tempSet[name.index - 1] = rules.id; break;
        case SetName::CHARACTER_SET:
        case SetName::TAXON_SET: MarkNamedSet(rules, name.index); break;
    }
    ResetSetElement();
    expecting = rules.afterName;
    return NO_ERROR;
}

}  // namespace

SetName FindSetName(const SetExpression& rules, const char* tkn) {
    if (rules.allowNames != 1) return {};
    int index = 0;
    if (rules.domain == SET_OF_CHARACTERS) {
        if (numCharSets > 0 && CheckString(tkn, charSetNames, &index) == NO_ERROR && index >= 1 && index <= numCharSets)
            return {SetName::CHARACTER_SET, index};
        return {};
    }
    if (CheckString(tkn, taxaNames, &index) == NO_ERROR && index >= 1 && index <= numTaxa)
        return {SetName::TAXON, index};
    if (numTaxaSets > 0 && CheckString(tkn, taxaSetNames, &index) == NO_ERROR && index >= 1 && index <= numTaxaSets)
        return {SetName::TAXON_SET, index};
    return {};
}

int SetDomainSize(int domain) { return domain == SET_OF_TAXA ? numTaxa : numChar; }

void ResetSetElement() {
    fromI = toJ = everyK = -1;
    foundDash = foundSlash = 0;
}

void ClearTempSet(int domain) {
    const int n = SetDomainSize(domain);
    for (int i = 0; i < n; i++) tempSet[i] = 0;
}

void BeginSetExpression(int domain) {
    ClearTempSet(domain);
    ResetSetElement();
}

int ReadSetItem(const SetExpression& rules, const char* tkn) {
    if (expecting == Expecting(TOKEN_NUMBER)) return ReadNumber(rules, tkn);
    if (expecting == Expecting(TOKEN_DASH)) {
        foundDash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_BACKSLASH) && (rules.afterNumber & TokenBit(TOKEN_BACKSLASH)) != 0) {
        foundSlash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_WORD)) {
        // A keyword spelt out whole is the keyword; otherwise a word that is
        // exactly a name names that item before it can stand for a keyword
        // it begins (delete A with a taxon A deletes A, not All).
        if (ReadKeyword(rules, tkn, true)) return NO_ERROR;
        const SetName name = FindSetName(rules, tkn);
        if (name.kind != SetName::NONE) return ReadName(rules, tkn, name);
        if (ReadKeyword(rules, tkn, false)) return NO_ERROR;
        if (rules.allowNames == 1) return ReadName(rules, tkn, name);
    }
    PrintFormatError(rules.formatError);
    return ERROR;
}

int AddPendingElement(const SetExpression& rules) {
    if (fromI < 0) return NO_ERROR;
    if (AddToSet(fromI, toJ, everyK, rules.id) == ERROR) return ERROR;
    ResetSetElement();
    return NO_ERROR;
}

void PrintOutOfRange(int domain, int n) {
    QuorvelPrint("%s   %s number %d is out of range (should be between %d and %d)\n", spacer,
                 domain == SET_OF_TAXA ? "Taxon" : "Character", n, 1, SetDomainSize(domain));
}

int ReadLeadingInt(const char* tkn) {
    const char* p = tkn;
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

int RemoveLastFromString(char* list) {
    if (list[0] == '\0') {
        QuorvelPrint("%s   Could not find name to remove\n", spacer);
        return ERROR;
    }
    char* last = std::strrchr(list, '|');
    if (last != nullptr) *last = ' ';
    return NO_ERROR;
}

}  // namespace qv

// Set expressions: the one grammar with which the data commands name
// characters and taxa, and the globals of the set commands.
//
// An expression is a sequence of items read one token at a time:
//   n          a number from 1, or "." for the last character or taxon;
//   n-m        a range;
//   n-m\k      a stepped range (k at least 2; an apostrophe works as "\");
//   name       a character set, or a taxon or a taxon set;
//   keyword    "All" and, for characters, "Missambig", where a command
//              allows them.
// Items are marked in tempSet with the identifier of the set being built.
// Names and keywords go into tempSet at once; a number is held as the
// pending element (fromI, toJ, everyK; see data.h) until the next item or
// the end of the expression arrives, so that a following "-" or "\" can
// still extend it.
//
// How a command uses the engine (charset, exclude, partition, ...):
//   1. BeginSetExpression(domain) when the expression starts;
//   2. ReadSetItem(rules, tkn) from the parameter handler for every token of
//      the expression (the parser has narrowed expecting to the token's
//      kind); it sets expecting to what may follow;
//   3. AddPendingElement(rules) at the end of the expression (";", or the
//      "," between the divisions of a partition), then read tempSet.
// Every function prints its own message before it returns ERROR.
#pragma once

#include "interpreter/state.h"
#include "interpreter/tokenizer.h"

namespace qv {

// Globals of the set commands.
inline constexpr int SET_NAME_ROOM = 100;
extern char tempSetName[SET_NAME_ROOM];  // set, partition or constraint being defined (at most 99 characters)

// What a set expression ranges over.
inline constexpr int SET_OF_CHARACTERS = 0;
inline constexpr int SET_OF_TAXA = 1;

// How a keyword is recognised in a command.
inline constexpr int KEYWORD_NONE = 0;    // not a keyword of the command
inline constexpr int KEYWORD_WHOLE = 1;   // the whole word, ignoring case
inline constexpr int KEYWORD_PREFIX = 2;  // any beginning of the keyword, ignoring case

constexpr int TokenBit(int kind) { return 1 << kind; }

// The usual followers: what may come after a number (with or without steps)
// and after a name or keyword.
inline constexpr int SET_AFTER_NUMBER = TokenBit(TOKEN_NUMBER) | TokenBit(TOKEN_DASH) | TokenBit(TOKEN_BACKSLASH) |
                                        TokenBit(TOKEN_WORD) | TokenBit(TOKEN_SEMICOLON);
inline constexpr int SET_AFTER_NUMBER_NO_STEPS = SET_AFTER_NUMBER & ~TokenBit(TOKEN_BACKSLASH);
inline constexpr int SET_AFTER_NAME = TokenBit(TOKEN_WORD) | TokenBit(TOKEN_NUMBER) | TokenBit(TOKEN_SEMICOLON);
// What may start an expression.
inline constexpr int SET_FIRST_ITEM = TokenBit(TOKEN_WORD) | TokenBit(TOKEN_NUMBER);

// The variant of the grammar that one command reads.
struct SetExpression {
    int domain;               // SET_OF_CHARACTERS or SET_OF_TAXA
    int id;                   // identifier written into tempSet (at least 1)
    const char* formatError;  // text of the message for a malformed element ("Improperly formatted charset")
    const char* dashError;    // text for a "-" without a start; nullptr: formatError
    int allowNames;           // 1: set names (for taxa also taxon names) are items
    int allMatch;             // KEYWORD_*: how "All" is recognised
    int missambigMatch;       // KEYWORD_*: how "Missambig" is recognised (characters only)
    int keywordDropsPending;  // 1: a keyword discards the pending element; 0: it stays pending
    int afterNumber;          // token-kind bits that may follow a number; steps only with TOKEN_BACKSLASH
    int afterName;            // token-kind bits that may follow a name
    int afterKeyword;         // token-kind bits that may follow a keyword
};

// numChar or numTaxa.
int SetDomainSize(int domain);
// Clears the pending element: fromI, toJ, everyK = -1, foundDash, foundSlash = 0.
void ResetSetElement();
// Clears tempSet over the domain.
void ClearTempSet(int domain);
// Both of the above: the state at the start of an expression.
void BeginSetExpression(int domain);

// What a word names in an expression of rules: a character set, or a taxon
// or a taxon set (taxon names first), with its number from 1; NONE when the
// command takes no names or nothing bears this name (case ignored, whole).
struct SetName {
    enum Kind { NONE, CHARACTER_SET, TAXON, TAXON_SET };
    Kind kind = NONE;
    int index = 0;
};
SetName FindSetName(const SetExpression& rules, const char* tkn);

// Reads one token of an expression (number, "-", "\" or word, as told by
// expecting) and sets expecting to what may follow it. A word that spells a
// keyword out whole is the keyword; else a word that is exactly a name
// names that item; only then may it stand for a keyword that it begins.
int ReadSetItem(const SetExpression& rules, const char* tkn);
// Adds the pending element, if any, to tempSet with rules.id and clears it.
int AddPendingElement(const SetExpression& rules);

// "Character number %d is out of range ..." or "Taxon number %d ..." for n.
void PrintOutOfRange(int domain, int n);
// The integer at the start of tkn, read as "%d" reads it (so 12.7 gives 12);
// 0 when tkn does not begin with one. Values beyond int are clamped.
int ReadLeadingInt(const char* tkn);

// Takes the last name of a name list back out, by turning the "|" that ends
// it into a blank; the next name added overwrites it. A list without names
// is left alone; an empty string is an error.
int RemoveLastFromString(char* list);

}  // namespace qv

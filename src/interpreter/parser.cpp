// The parser of the command language: looks commands and parameters up by
// unique case-insensitive prefix and dispatches every token to its handler.
#include "interpreter/parser.h"

#include "include/qv_types.h"
#include "base/settings.h"
#include "base/termination.h"
#include "interpreter/execute.h"
#include "interpreter/namelist.h"
#include "interpreter/tokenizer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qv {

namespace {

// 1 when word is not longer than name and equals its first characters,
// ignoring case.
bool IsPrefixOf(const char* word, const char* name) {
    std::size_t len = std::strlen(word);
    // Keeps the loop below inside name. An empty word passes and is a prefix of every name.
    if (len > std::strlen(name)) return false;
    for (std::size_t i = 0; i < len; i++)
        if (ChangeCase(word[i]) != ChangeCase(name[i])) return false;
    return true;
}

bool IsWildcard(const ParamEntry* p) { return std::strcmp(p->name, WILDCARD_PARAM) == 0; }

// The command name, at the start of a command. Every dispatch takes the
// parser's own copy of the token (tkn), which no nested parse can change.
int DispatchCommand(char* tkn) {
    int numMatches = 0;
    // FindValidCommand writes commandPtr only on a match, so without this reset an unknown word
    // would leave the previous command current.
    commandPtr = nullptr;
    if (FindValidCommand(tkn, &numMatches) != 0) {
        if (numMatches == 0)
            QuorvelPrint("%s   Could not find command \"%s\"\n", spacer, tkn);
        else
            QuorvelPrint("%s   Ambiguous command \"%s\"\n", spacer, tkn);
        return ERROR;
    }
    expecting = commandPtr->expect;
    // The token after such a command may go straight to DispatchValue, which needs a paramPtr, so
    // the first parameter of the command is chosen here without being named.
    if (commandPtr->special == 1) {
        isFirstMatrixRead = 1;
        foundFirst = 0;
        paramPtr = &paramTable[commandPtr->parmList[0]];
    }
    if (std::strcmp(commandPtr->name, "Execute") == 0) readWord = 1;
    return NO_ERROR;
}

int DispatchParameterName(char* tkn) {
    int numMatches = 0;
    // Narrowed to this single bit because handlers compare expecting for equality to learn which
    // token they were given; DoPartitionParm takes the partition name this way.
    expecting = Expecting(TOKEN_PARAMETER);
    if (FindValidParam(tkn, &numMatches) != 0) {
        if (numMatches == 0)
            QuorvelPrint("%s   Could not find parameter \"%s\"\n", spacer, tkn);
        else if (commandPtr != nullptr)
            QuorvelPrint("%s   Ambiguous parameter \"%s\"\n", spacer, tkn);
        return ERROR;
    }
    // The handler gets a copy, cut to 99 characters, so it cannot change the name in the table
    // through its argument.
    char name[100];
    std::snprintf(name, sizeof name, "%s", paramPtr->name);
    if (paramPtr->handler(name, tkn) == ERROR) {
        if (!IsWildcard(paramPtr))
            QuorvelPrint("%s   Error when setting parameter \"%s\" (1)\n", spacer, paramPtr->name);
        return ERROR;
    }
    return NO_ERROR;
}

int DispatchValue(int kind, char* tkn) {
    if ((expecting & Expecting(kind)) == 0) {
        PrintUnexpected(expecting, tkn, commandPtr != nullptr ? commandPtr->name : "");
        return ERROR;
    }
    // Reduces the set of allowed kinds to the one that came. After a division's item in a
    // partition, for example, a number, a comma and more may be allowed; when "," arrives only
    // TOKEN_COMMA remains, and DoPartitionParm can tell that a new division starts. The handler
    // must then set what may follow.
    expecting = Expecting(kind);
    if (paramPtr == nullptr) {
        QuorvelPrint("%s   Command pointer is NULL\n", spacer);
        return ERROR;
    }
    char name[100];
    std::snprintf(name, sizeof name, "%s", paramPtr->name);
    if (paramPtr->handler(name, tkn) == ERROR) {
        if (!IsWildcard(paramPtr))
            QuorvelPrint("%s   Error when setting parameter \"%s\" (2)\n", spacer, paramPtr->name);
        return ERROR;
    }
    return NO_ERROR;
}

// The ";" that ends a command. Sets *quit when quit ran.
int EndCommand(bool* quit) {
    // A command can end only where its last handler allowed ";", so a half-read parameter is
    // refused before the command's own handler runs.
    if ((expecting & Expecting(TOKEN_SEMICOLON)) == 0) {
        PrintExpecting(expecting);
        return ERROR;
    }
    int rc = NO_ERROR;
    if (commandPtr != nullptr && commandPtr->handler != nullptr) {
        int result = commandPtr->handler();
        if (result == ERROR) {
            // Abandoned files fail once, at the outermost execute.
            if (abandoningFiles == 0)
                QuorvelPrint("%s   Error in command \"%s\"\n", spacer,
                             commandPtr != nullptr && commandPtr->name != nullptr ? commandPtr->name : "");
            rc = ERROR;
        } else if (result == RUN_ABORTED) {
            // An aborted run is reported but is not an error: rc stays NO_ERROR.
            QuorvelPrint("   Mcmc run aborted\n");
        }
    }
    // Tested afresh because the handler may have parsed other text, and commandPtr then holds
    // whatever that parse left there, possibly null.
    if (commandPtr != nullptr && commandPtr->name != nullptr && std::strcmp(commandPtr->name, "Quit") == 0) {
        *quit = true;
        return rc;
    }
    expecting = Expecting(TOKEN_COMMAND);
    return rc;
}

}  // namespace

void PrintExpecting(int bits) {
    char words[400];
    WhatVariableExp(bits, words);
    // The first character of a non-empty list is skipped. An empty list is printed as it is, since
    // words + 1 would lie past its terminator.
    QuorvelPrint("%s   Expecting %s\n", spacer, words[0] == '\0' ? words : words + 1);
}

void PrintUnexpected(int bits, const char* tkn, const char* commandName) {
    PrintExpecting(bits);
    QuorvelPrint("%s   Instead found '%s' in command '%s'\n", spacer, tkn, commandName);
}

int ReadFileNameValue(const char* tkn, std::string* target, int next) {
    // Called once for each token: the "=" only prepares the reading of the name, and the next call
    // stores it.
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        readWord = 1;
        return NO_ERROR;
    }
    if (expecting != Expecting(TOKEN_WORD)) return ERROR;
    *target = tkn;
    expecting = next;
    return NO_ERROR;
}

int ParseCommand(const char* line) {
    // The cursor is saved and restored around the parse, so a handler that
    // parses other text (execute, sumt) leaves the caller's line intact.
    const char* savedCursor = tokenP;
    // Only the cursor is restored at the end. The globals expecting, commandPtr and paramPtr carry
    // over, so a command left open by one line can go on in the next call.
    tokenP = line;
    int result = NO_ERROR;
    for (;;) {
        int kind = TOKEN_NONE;
        GetToken(&kind);
        if (token.empty()) break;
        // A handler may parse another line (execute), which overwrites the
        // global token; the handlers and the checks after dispatch use this
        // copy.
        std::string tokenText(token);
        int rc = NO_ERROR;
        bool quit = false;
        // "[" is counted before the dispatch below and "]" after it, so neither bracket of a
        // comment reaches a handler. In "[a [b] c]" numComments goes 1, 2, 1, 0, and c is still
        // skipped.
        if (kind == TOKEN_LBRACKET) {
            inComment = 1;
            numComments++;
        }
        if (inComment == 0 && inForeignBlock == 0) {
            if (kind == TOKEN_SEMICOLON) {
                rc = EndCommand(&quit);
                if (quit) {
                    result = QUIT_REQUESTED;
                    break;
                }
            } else if (expecting == Expecting(TOKEN_COMMAND)) {
                rc = DispatchCommand(tokenText.data());
            } else if ((expecting & Expecting(TOKEN_PARAMETER)) != 0 && (expecting & Expecting(kind)) == 0) {
                // Taken only when this kind of token is not itself allowed; where both a parameter
                // and this kind are expected, the token goes to DispatchValue.
                rc = DispatchParameterName(tokenText.data());
            } else {
                rc = DispatchValue(kind, tokenText.data());
            }
        }
        if (kind == TOKEN_RBRACKET) {
            if (inComment == 0) {
                QuorvelPrint("%s   Found \"]\", without having previously found \"[\"\n", spacer);
                numComments = 0;
                rc = ERROR;
            } else {
                numComments--;
                if (numComments == 0) inComment = 0;
            }
        }
        // Checked after the dispatch, so the closing word is itself still skipped. IsSame must
        // give 1, because 2 would also accept a mere beginning such as "en".
        if (inForeignBlock == 1 &&
            (IsSame(tokenText.c_str(), "end") == 1 || IsSame(tokenText.c_str(), "endblock") == 1)) {
            spacer[0] = '\0';
            inForeignBlock = 0;
        }
        if (rc == ERROR) {
            result = ERROR;
            break;
        }
        // A run stopped by a termination signal: the program ends, and the
        // rest of the line is not run.
        if (TerminationRequested()) break;
    }
    // The loop is left only by break, so errors, quit and termination all pass through this
    // restore.
    tokenP = savedCursor;
    return result;
}

int FindValidCommand(const char* word, int* numMatches) {
    std::size_t len = std::strlen(word);
    *numMatches = 0;
    // The table ends at NUMCOMMANDS rows or at the first row without a name, whichever comes
    // first.
    for (int i = 0; i < NUMCOMMANDS && commands[i].name != nullptr; i++) {
        if (IsPrefixOf(word, commands[i].name)) {
            (*numMatches)++;
            commandPtr = &commands[i];
            // A full match stops the search but does not cancel earlier partial ones. With "ab"
            // before "abc" the word "ab" counts 1; in the opposite order it counts 2 and is
            // ambiguous, so the shorter name must come first.
            if (std::strlen(commands[i].name) == len) break;
        }
    }
    inValidCommand = (*numMatches == 1) ? 1 : 0;
    return *numMatches == 1 ? 0 : 1;
}

int FindValidParam(const char* word, int* numMatches) {
    *numMatches = 0;
    if (commandPtr == nullptr) {
        QuorvelPrint("%s   Command pointer is NULL\n", spacer);
        return 1;
    }
    std::size_t len = std::strlen(word);
    for (int i = 0; i < commandPtr->numParms; i++) {
        int row = commandPtr->parmList[i];
        // A negative row number ends the parameter list early.
        if (row < 0) break;
        ParamEntry* p = &paramTable[row];
        // A wildcard fits any word and counts as one match. A named parameter in the same list
        // therefore wins only if it stands before the wildcard and is written in full, which ends
        // the search.
        if (IsWildcard(p)) {
            (*numMatches)++;
            paramPtr = p;
        } else if (IsPrefixOf(word, p->name)) {
            (*numMatches)++;
            paramPtr = p;
            if (std::strlen(p->name) == len) break;
        }
    }
    return *numMatches == 1 ? 0 : 1;
}

int IsArgValid(const char* word, char* out) {
    // Without a current parameter the list is empty, so the word gets the "No valid match"
    // message.
    const char* list = paramPtr != nullptr ? paramPtr->valueList : "";
    std::size_t wordLen = std::strlen(word);
    int numMatches = 0;
    char value[100];
    const char* p = list;
    while (*p != '\0') {
        std::size_t n = 0;
        while (p[n] != '\0' && p[n] != '|') n++;
        // Longer values are cut to 99 characters, which with the terminator just fills value and
        // the caller's out.
        std::size_t copy = n < sizeof value - 1 ? n : sizeof value - 1;
        std::memcpy(value, p, copy);
        value[copy] = '\0';
        if (IsPrefixOf(word, value)) {
            numMatches++;
            std::memcpy(out, value, copy + 1);
            if (std::strlen(value) == wordLen) {
                // A full match overrides earlier partial ones: in "abc|ab" the word "ab" first
                // counts 2, then is set back to 1 with "ab" in out. Order in the list does not
                // matter here, unlike in FindValidCommand.
                numMatches = 1;
                break;
            }
        }
        p += n;
        // Steps over the separator only; at the terminator p stays put and the loop ends.
        if (*p == '|') p++;
    }
    if (numMatches == 1) return 0;
    if (numMatches == 0)
        QuorvelPrint("%s   No valid match for argument \"%s\"\n", spacer, word);
    else
        QuorvelPrint("%s   Argument \"%s\" is ambiguous\n", spacer, word);
    return 1;
}

}  // namespace qv

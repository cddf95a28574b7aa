// The parser of the command language and its dispatch to the handlers.
#pragma once

#include "interpreter/command_table.h"
#include "interpreter/state.h"

#include <string>

namespace qv {

// "Expecting ..." with the words for a set of token-kind bits.
void PrintExpecting(int bits);
// The same, then "Instead found '...' in command '...'".
void PrintUnexpected(int bits, const char* tkn, const char* commandName);

// The "=" and the value of a file-name parameter under the handler protocol:
// after "=" the name is read as one word; the word is stored in target and
// expecting becomes next. Any other token is an error.
int ReadFileNameValue(const char* tkn, std::string* target, int next);

// NO_ERROR at the end of the line, ERROR at the first error,
// QUIT_REQUESTED right after quit ran.
int ParseCommand(const char* line);
// 0 when exactly one command matches (commandPtr then points at it).
int FindValidCommand(const char* word, int* numMatches);
// 0 when exactly one parameter of the current command matches.
int FindValidParam(const char* word, int* numMatches);
// 0 with the whole matching value in out when word selects one value of
// paramPtr's value list; else 1 after a message. out holds 100 characters.
int IsArgValid(const char* word, char* out);

}  // namespace qv

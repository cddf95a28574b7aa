// The tokenizer of the command language: cuts a line into tokens.
#pragma once

#include "interpreter/state.h"

#include <string>

namespace qv {

// Token kinds; expecting is a bit set indexed by them.
enum TokenKind {
    TOKEN_NONE = 0,
    TOKEN_COMMAND = 1,
    TOKEN_PARAMETER = 2,
    TOKEN_EQUALS = 3,
    TOKEN_COLON = 4,
    TOKEN_SEMICOLON = 5,
    TOKEN_COMMA = 6,
    TOKEN_HASH = 7,
    TOKEN_QUESTION = 8,
    TOKEN_DASH = 9,
    TOKEN_LPAREN = 10,
    TOKEN_RPAREN = 11,
    TOKEN_LBRACKET = 12,
    TOKEN_RBRACKET = 13,
    TOKEN_WORD = 14,
    TOKEN_NUMBER = 15,
    TOKEN_NEWLINE = 16,
    TOKEN_ASTERISK = 17,
    TOKEN_BACKSLASH = 18,
    TOKEN_SLASH = 19,
    TOKEN_EXCLAMATION = 20,
    TOKEN_PERCENT = 21,
    TOKEN_QUOTE = 22,
    TOKEN_OTHER_CHAR = 23,
    TOKEN_UNKNOWN = 24,
    TOKEN_LBRACE = 25,
    TOKEN_RBRACE = 26
};

// Reads the next token at tokenP into token and sets kind.
void GetToken(int* kind);
// 0 when the line may be parsed, 1 when it must be dropped.
int CheckStringValidity(const char* line);
// The character classes of the language, shared by every tokenizer (the
// commands and the lines of sample files). A one-character token of
// punctuation (= ; : , # ( ) { } [ ] ? -) is recognised before words, the
// other symbols (* / ' \ ! % " and & ~ + ^ $ @ | ` > <, the last ten
// TOKEN_OTHER_CHAR) after them; both give TOKEN_NONE for other characters.
int PunctuationKind(char c);
int SymbolKind(char c);
// The characters that start a word or a number: letters, digits, "_", ".".
bool IsWordStartChar(char c);
// The characters of a number: digits and ".".
bool IsNumberChar(char c);
// How a number token reads as a decimal value.
enum class DecimalRead { OK, MALFORMED, TOO_LARGE };
// Reads a number token (digits and ".") as a decimal: at least one digit
// and at most one ".", so "1.5.5" and "." are MALFORMED. A value beyond the
// range of a double is TOO_LARGE; one too small to hold reads as 0.
DecimalRead ReadDecimal(const char* tkn, double* value);
// 1 when c occurs in set (the terminator never matches), else 0.
int IsIn(char c, const char* set);
// 1 for blank or tab, 2 for CR or LF, else 0.
int IsWhite(char c);

}  // namespace qv

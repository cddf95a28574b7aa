// The tables the parser reads (filled by the program at start-up) and the
// two helpers of the handler protocol that work on token kinds.
#include "interpreter/command_table.h"

#include "interpreter/tokenizer.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace qv {

namespace {

constexpr int Bit(int kind) { return 1 << kind; }

// Words of the "Expecting" messages, in the order in which they are listed.
struct KindWords {
    int kind;
    const char* words;
};

const KindWords kKindWords[] = {
    {TOKEN_COMMAND, " command"},
    {TOKEN_PARAMETER, " parameter"},
    {TOKEN_EQUALS, " ="},
    {TOKEN_COLON, " :"},
    {TOKEN_SEMICOLON, " ;"},
    {TOKEN_COMMA, " ,"},
    {TOKEN_HASH, " #"},
    {TOKEN_QUESTION, " ?"},
    {TOKEN_DASH, " -"},
    {TOKEN_LPAREN, " ("},
    {TOKEN_RPAREN, " )"},
    {TOKEN_LBRACKET, " ["},
    {TOKEN_RBRACKET, " ]"},
    {TOKEN_WORD, " <name>"},
    {TOKEN_NUMBER, " <number>"},
    {TOKEN_NEWLINE, " return"},
    {TOKEN_ASTERISK, " *"},
    {TOKEN_BACKSLASH, nullptr},
    {TOKEN_EXCLAMATION, " !"},
    {TOKEN_PERCENT, " %"},
    {TOKEN_OTHER_CHAR, " <whatever>"},
    {TOKEN_UNKNOWN, " no clue"},
};

// The backslash kind also stands for the slash in the messages.
const char* const kBackslashWords[] = {" /", " \\"};

void AppendWord(std::string& out, const char* word) {
    if (!out.empty()) out += " or";
    out += word;
}

}  // namespace

int Expecting(int kind) {
    if (kind < TOKEN_NONE || kind > TOKEN_RBRACE) return 0;
    return Bit(kind);
}

void WhatVariableExp(int bits, char* out) {
    std::string words;
    if (bits == 0) {
        words = " nothing";
    } else {
        for (const KindWords& entry : kKindWords) {
            if ((bits & Bit(entry.kind)) == 0) continue;
            if (entry.words != nullptr) {
                AppendWord(words, entry.words);
            } else {
                for (const char* word : kBackslashWords) AppendWord(words, word);
            }
        }
    }
    // Every list of words fits into the 200 characters callers provide.
    constexpr std::size_t kOutRoom = 200;
    std::size_t len = words.size() < kOutRoom ? words.size() : kOutRoom - 1;
    std::memcpy(out, words.data(), len);
    out[len] = '\0';
}

}  // namespace qv

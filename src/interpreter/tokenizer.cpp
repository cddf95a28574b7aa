// The tokenizer of the command language, and the screen that every line
// passes before it is parsed.
//
// Characters are classified by their ASCII codes only: the line editor may
// switch the C locale, and the language must not change with it.
#include "interpreter/tokenizer.h"

#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/matrix_state.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

namespace qv {

namespace {

const char* const kWordStart = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.";
const char* const kWordChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.-";
const char* const kNumberChars = "0123456789.";

struct CharKind {
    char c;
    int kind;
};

// Punctuation tested before words.
const CharKind kPunctuation[] = {
    {'=', TOKEN_EQUALS},   {';', TOKEN_SEMICOLON}, {':', TOKEN_COLON},  {',', TOKEN_COMMA},  {'#', TOKEN_HASH},
    {'(', TOKEN_LPAREN},   {')', TOKEN_RPAREN},    {'{', TOKEN_LBRACE}, {'}', TOKEN_RBRACE}, {'[', TOKEN_LBRACKET},
    {']', TOKEN_RBRACKET}, {'?', TOKEN_QUESTION},  {'-', TOKEN_DASH},
};

// Symbols tested after words, the other characters among them.
const CharKind kSymbols[] = {
    {'*', TOKEN_ASTERISK},    {'/', TOKEN_SLASH},      {'\'', TOKEN_BACKSLASH}, {'\\', TOKEN_BACKSLASH},
    {'!', TOKEN_EXCLAMATION}, {'%', TOKEN_PERCENT},    {'"', TOKEN_QUOTE},      {'&', TOKEN_OTHER_CHAR},
    {'~', TOKEN_OTHER_CHAR},  {'+', TOKEN_OTHER_CHAR}, {'^', TOKEN_OTHER_CHAR}, {'$', TOKEN_OTHER_CHAR},
    {'@', TOKEN_OTHER_CHAR},  {'|', TOKEN_OTHER_CHAR}, {'`', TOKEN_OTHER_CHAR}, {'>', TOKEN_OTHER_CHAR},
    {'<', TOKEN_OTHER_CHAR},
};

// The kind of c in table, or TOKEN_NONE.
template <std::size_t N>
int LookUpKind(const CharKind (&table)[N], char c) {
    for (const CharKind& entry : table)
        if (entry.c == c) return entry.kind;
    return TOKEN_NONE;
}

// Every character the language knows outside comments (tab, CR and LF are
// admitted separately).
const char* const kAllowedChars =
    "=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.;:,#()[]?-*/"
    "'\\'!%\"&~+^$@|{}`>< ";

// The printable characters other than the blank (ASCII 33 to 126).
bool IsGraphic(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 33 && u <= 126;
}

// Stores the single character c as the token and moves the cursor past it.
void SingleCharToken(int* kind, int k) {
    token.assign(1, *tokenP);
    tokenP++;
    *kind = k;
}

// Word mode, bare: the run of printable characters other than ";". At the
// end of the line nothing is read and word mode stays on, so that a file
// name may follow its "=" on the next line of a file.
void ReadRawWord(int* kind) {
    while (IsGraphic(*tokenP) && *tokenP != ';') token.push_back(*tokenP++);
    *kind = TOKEN_WORD;
    if (!token.empty() || *tokenP != '\0') readWord = 0;
}

// Word mode, quoted: the text up to the closing quote or the end of the
// line. A missing closing quote leaves the cursor at the line's end (its
// line feed, if any, is not part of the name).
void ReadQuotedWord(int* kind) {
    tokenP++;  // the opening quote
    while (*tokenP != '\0' && *tokenP != '"' && *tokenP != '\n' && *tokenP != '\r') token.push_back(*tokenP++);
    if (*tokenP == '"') tokenP++;
    *kind = TOKEN_WORD;
    readWord = 0;
}

// A word or a number. While every character so far is a number character,
// a "-" ends the token (1-10 is a range); after any other character it
// belongs to the word (1e-5, a-b).
void ReadWordOrNumber(int* kind) {
    bool allNumber = true;
    while (*tokenP != '\0' && IsIn(*tokenP, kWordChars) == 1) {
        if (*tokenP == '-' && allNumber) break;
        if (!IsNumberChar(*tokenP)) allNumber = false;
        token.push_back(*tokenP++);
    }
    *kind = allNumber ? TOKEN_NUMBER : TOKEN_WORD;
}

// Fetches the n-th name of taxaNames; an empty name when there is none.
std::vector<char> TaxonName(int n) {
    std::size_t room = taxaNames != nullptr ? std::strlen(taxaNames) + 1 : 1;
    std::vector<char> name(room, '\0');
    if (taxaNames != nullptr && n >= 1) GetNameFromString(taxaNames, name.data(), n);
    return name;
}

// Tells where in the matrix the bad character at position pos stands.
void ReportMatrixPosition(int pos) {
    if (foundNewLine == 0) {
        int charsRead = 0;
        if (taxaInfo != nullptr && taxonCount >= 1 && taxonCount <= numTaxa)
            charsRead = taxaInfo[taxonCount - 1].numCharsRead;
        std::vector<char> name = TaxonName(taxonCount);
        QuorvelPrint("%s   The error is in character %d for taxon %s\n", spacer, pos + charsRead + 1, name.data());
    } else if (taxonCount == 0) {
        QuorvelPrint("%s   The error is in the first taxon name\n", spacer);
    } else {
        std::vector<char> name = TaxonName(taxonCount);
        QuorvelPrint("%s   The error is in the name of the taxon following taxon %s\n", spacer, name.data());
        if (isInterleaved == 1) QuorvelPrint("%s   in one of the interleaved data blocks\n", spacer);
    }
}

bool CurrentCommandIs(const char* name) {
    return commandPtr != nullptr && commandPtr->name != nullptr && std::strcmp(commandPtr->name, name) == 0;
}

// Reports the bad character c at position pos; 0 when the line may still
// be parsed (up to that character), 1 when it must be dropped.
int ReportBadCharacter(char c, int pos) {
    if (commandPtr == nullptr) return 1;
    QuorvelPrint("%s   Unknown character \"%c\" (ASCII code %d)\n", spacer, c,
                 static_cast<int>(static_cast<signed char>(c)));
    if (CurrentCommandIs("Matrix")) {
        ReportMatrixPosition(pos);
        return 1;
    }
    if (CurrentCommandIs("Execute")) {
        QuorvelPrint("%s   Assuming irrelevant characters at beginning of file; processing continues\n", spacer);
        return 0;
    }
    return 1;
}

}  // namespace

void GetToken(int* kind) {
    token.clear();
    if (tokenP == nullptr) {
        *kind = TOKEN_UNKNOWN;
        return;
    }
    while (IsWhite(*tokenP) != 0) tokenP++;

    char c = *tokenP;
    if (readWord == 1 && c != '"') {
        ReadRawWord(kind);
        return;
    }
    if (c == '\0') {
        *kind = TOKEN_UNKNOWN;
        return;
    }
    int k = PunctuationKind(c);
    if (k != TOKEN_NONE) {
        SingleCharToken(kind, k);
    } else if (c == '"' && readWord == 1) {
        ReadQuotedWord(kind);
    } else if (IsWordStartChar(c)) {
        ReadWordOrNumber(kind);
    } else if ((k = SymbolKind(c)) != TOKEN_NONE) {
        SingleCharToken(kind, k);
    } else {
        *kind = TOKEN_UNKNOWN;
    }
}

int CheckStringValidity(const char* line) {
    int depth = numComments;
    bool commented = inComment == 1;
    for (int i = 0; line[i] != '\0'; i++) {
        char c = line[i];
        if (commented) {
            if (c == ']' && --depth <= 0) commented = false;
            continue;
        }
        if (IsIn(c, kAllowedChars) == 1 || IsWhite(c) != 0) {
            if (c == '[') {
                depth++;
                commented = true;
            }
            continue;
        }
        return ReportBadCharacter(c, i);
    }
    return 0;
}

int PunctuationKind(char c) { return LookUpKind(kPunctuation, c); }

int SymbolKind(char c) { return LookUpKind(kSymbols, c); }

bool IsWordStartChar(char c) { return IsIn(c, kWordStart) == 1; }

bool IsNumberChar(char c) { return IsIn(c, kNumberChars) == 1; }

DecimalRead ReadDecimal(const char* tkn, double* value) {
    int digits = 0, points = 0;
    bool wholePart = false;  // a digit other than 0 before the point
    for (const char* c = tkn; *c != '\0'; c++) {
        if (*c == '.') {
            points++;
        } else if (*c >= '0' && *c <= '9') {
            digits++;
            if (points == 0 && *c != '0') wholePart = true;
        } else {
            return DecimalRead::MALFORMED;
        }
    }
    if (digits == 0 || points > 1) return DecimalRead::MALFORMED;
    const char* end = tkn + std::strlen(tkn);
    double v = 0.0;
    // from_chars does not depend on the locale that the line editor may set.
    const auto [ptr, ec] = std::from_chars(tkn, end, v, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        if (wholePart) return DecimalRead::TOO_LARGE;
        v = 0.0;
    } else if (ec != std::errc() || ptr != end) {
        return DecimalRead::MALFORMED;
    }
    if (!std::isfinite(v)) return DecimalRead::TOO_LARGE;
    *value = v;
    return DecimalRead::OK;
}

int IsIn(char c, const char* set) {
    if (c == '\0') return 0;
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

int IsWhite(char c) {
    if (c == ' ' || c == '\t') return 1;
    if (c == '\r' || c == '\n') return 2;
    return 0;
}

}  // namespace qv

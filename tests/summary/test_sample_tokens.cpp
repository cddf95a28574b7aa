// The tokenizers of sample-file lines.
#include "interpreter/execute.h"
#include "interpreter/tokenizer.h"
#include "summary/sample_files.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Tokens = std::vector<std::pair<std::string, int>>;

// Runs GetSumpToken over the line through the global position sumpTokenP and collects text and
// kind. An empty token marks the end and is recorded too, so even an empty line yields one entry.
Tokens TokensOf(const std::string& line) {
    Tokens out;
    sumpTokenP = line.c_str();
    // The bound ends the loop if the tokenizer stops advancing, so a failure shows as a wrong list
    // and not as a hang.
    for (int guard = 0; guard < 1000; guard++) {
        int kind = TOKEN_NONE;
        GetSumpToken(&kind);
        if (sumpToken[0] == '\0') {
            out.emplace_back("", kind);
            break;
        }
        out.emplace_back(sumpToken, kind);
    }
    // The position points into the caller's string, which may be a temporary, so it must not
    // outlive this call.
    sumpTokenP = nullptr;
    return out;
}

struct TokenCase {
    const char* line;
    Tokens expected;
};

TEST(SampleTokens, KindsOfTokens) {
    // Several characters share a kind: the apostrophe is reported as TOKEN_BACKSLASH, and "<",
    // ">", "+" and "@" as TOKEN_OTHER_CHAR. "nan" and "inf" come out as words, not numbers.
    const TokenCase cases[] = {
        {"1\t-2.5\t", {{"1", TOKEN_NUMBER}, {"-", TOKEN_DASH}, {"2.5", TOKEN_NUMBER}, {"", TOKEN_UNKNOWN}}},
        // A dash never continues a word: exponent notation falls apart.
        {"1.5e-05", {{"1.5e", TOKEN_WORD}, {"-", TOKEN_DASH}, {"05", TOKEN_NUMBER}, {"", TOKEN_UNKNOWN}}},
        {"pi(A)",
         {{"pi", TOKEN_WORD}, {"(", TOKEN_LPAREN}, {"A", TOKEN_WORD}, {")", TOKEN_RPAREN}, {"", TOKEN_UNKNOWN}}},
        {"r(A<->C)",
         {{"r", TOKEN_WORD},
          {"(", TOKEN_LPAREN},
          {"A", TOKEN_WORD},
          {"<", TOKEN_OTHER_CHAR},
          {"-", TOKEN_DASH},
          {">", TOKEN_OTHER_CHAR},
          {"C", TOKEN_WORD},
          {")", TOKEN_RPAREN},
          {"", TOKEN_UNKNOWN}}},
        {"[ID: 12]",
         {{"[", TOKEN_LBRACKET},
          {"ID", TOKEN_WORD},
          {":", TOKEN_COLON},
          {"12", TOKEN_NUMBER},
          {"]", TOKEN_RBRACKET},
          {"", TOKEN_UNKNOWN}}},
        {"= ; , # { } ? * / ' \\ ! % \" + @",
         {{"=", TOKEN_EQUALS},
          {";", TOKEN_SEMICOLON},
          {",", TOKEN_COMMA},
          {"#", TOKEN_HASH},
          {"{", TOKEN_LBRACE},
          {"}", TOKEN_RBRACE},
          {"?", TOKEN_QUESTION},
          {"*", TOKEN_ASTERISK},
          {"/", TOKEN_SLASH},
          {"'", TOKEN_BACKSLASH},
          {"\\", TOKEN_BACKSLASH},
          {"!", TOKEN_EXCLAMATION},
          {"%", TOKEN_PERCENT},
          {"\"", TOKEN_QUOTE},
          {"+", TOKEN_OTHER_CHAR},
          {"@", TOKEN_OTHER_CHAR},
          {"", TOKEN_UNKNOWN}}},
        {"nan inf", {{"nan", TOKEN_WORD}, {"inf", TOKEN_WORD}, {"", TOKEN_UNKNOWN}}},
        // An unknown character ends the line where it stands.
        {"3 \x01 4", {{"3", TOKEN_NUMBER}, {"", TOKEN_UNKNOWN}}},
        {"", {{"", TOKEN_UNKNOWN}}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TokensOf(c.line), c.expected);
    }
}

TEST(SampleTokens, EveryCharacterHasTheKindTheCommandTokenizerGivesIt) {
    // One table of character kinds serves both tokenizers.
    for (int code = 1; code < 256; code++) {
        const char text[2] = {static_cast<char>(code), '\0'};
        // White space is skipped and not returned as a token, so there is no kind to compare.
        if (IsWhite(text[0]) != 0) continue;
        SCOPED_TRACE(testing::Message() << "ASCII code " << code);
        readWord = 0;
        tokenP = text;
        int commandKind = TOKEN_NONE;
        GetToken(&commandKind);
        const std::string commandToken = token;
        tokenP = nullptr;
        const Tokens sample = TokensOf(text);
        ASSERT_FALSE(sample.empty());
        // Only the first entry is compared, because TokensOf adds the closing empty token. For a
        // character of unknown kind that closing token is itself the first entry.
        EXPECT_EQ(sample.front(), std::make_pair(commandToken, commandKind));
    }
}

TEST(SampleTokens, LineEndsAreSkippedAndNoted) {
    foundNewLine = 0;
    std::string line = "\r\n  7";
    plotTokenP = line.c_str();
    int kind = TOKEN_NONE;
    // A single call passes the line end and the spaces and returns the token after them. The line
    // end is reported through foundNewLine alone, which callers have to clear themselves.
    GetPlotToken(&kind);
    EXPECT_STREQ(plotToken, "7");
    EXPECT_EQ(kind, TOKEN_NUMBER);
    EXPECT_EQ(foundNewLine, 1);
    plotTokenP = nullptr;
    foundNewLine = 0;
}

TEST(SampleTokens, ReadersKeepTheirOwnPositions) {
    std::string a = "1 2 3";
    std::string b = "x y";
    plotTokenP = a.c_str();
    sumtTokenP = b.c_str();
    int kind = 0;
    // The calls are interleaved so that a shared position or token buffer would show: reading "x"
    // must neither move the plot reader nor overwrite its token.
    GetPlotToken(&kind);
    GetSumtToken(&kind);
    GetPlotToken(&kind);
    EXPECT_STREQ(plotToken, "2");
    EXPECT_STREQ(sumtToken, "x");
    GetSumtToken(&kind);
    EXPECT_STREQ(sumtToken, "y");
    plotTokenP = sumtTokenP = nullptr;
}

TEST(SampleTokens, WordLongerThanTheBufferIsCutButPassed) {
    std::string line = std::string(SAMPLE_TOKEN_SIZE + 500, '7') + " x";
    sumpTokenP = line.c_str();
    int kind = 0;
    GetSumpToken(&kind);
    EXPECT_EQ(kind, TOKEN_NUMBER);
    // One place in the buffer is kept for the terminating zero.
    EXPECT_EQ(std::string(sumpToken).size(), static_cast<std::size_t>(SAMPLE_TOKEN_SIZE - 1));
    GetSumpToken(&kind);
    // The characters that did not fit are dropped, not returned as a second token, so the next
    // call starts at "x".
    EXPECT_STREQ(sumpToken, "x");
    sumpTokenP = nullptr;
}

}  // namespace
}  // namespace qv

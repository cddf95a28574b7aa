// Tests of the tokenizer: token kinds and texts, word mode, the character
// tests and the screen of command lines.
#include "include/records.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/matrix_state.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

struct Tok {
    int kind;
    std::string text;
    // Lets whole vectors of tokens be compared at once, so a difference in either kind or text
    // fails the test.
    bool operator==(const Tok& o) const { return kind == o.kind && text == o.text; }
};

// The test library finds this through the namespace of Tok and uses it to print a failed
// comparison as readable tokens.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.kind << ", \"" << t.text << "\"}"; }

// Every token of line up to the first empty one. The kind of that empty
// token and the cursor's offset at the end are reported too.
struct Scan {
    std::vector<Tok> tokens;
    // Still TOKEN_NONE afterwards if the scan never reached an empty token, which the checks on
    // the end kind would then catch.
    int endKind = TOKEN_NONE;
    std::ptrdiff_t endOffset = 0;
};

// Drives the tokenizer through its shared state: it sets readWord and tokenP, then calls GetToken
// until the token is empty. The cursor keeps pointing into line after the return, so the caller's
// text must outlive any further GetToken call.
Scan Tokenize(const char* line, int wordMode = 0) {
    Scan scan;
    readWord = wordMode;
    tokenP = line;
    // The tokenizer does not move past a character it cannot class, so the loop has a fixed limit
    // in case an empty token never comes.
    for (int guard = 0; guard < 1000; guard++) {
        // Cleared on each pass, so a kind left over from the token before cannot pass for a fresh
        // result.
        int kind = TOKEN_NONE;
        GetToken(&kind);
        if (token.empty()) {
            scan.endKind = kind;
            break;
        }
        // The text is copied because the next GetToken call overwrites the shared token.
        scan.tokens.push_back({kind, token});
    }
    scan.endOffset = tokenP - line;
    return scan;
}

class TokenizerTest : public ::testing::Test {
protected:
    // Each test leaves readWord, token and the cursor changed, and the cursor may point into text
    // local to that test.
    void TearDown() override { qvtest::ResetProgram(); }
};

struct TokenCase {
    const char* line;
    std::vector<Tok> expected;
};

// A dash belongs to a word once the word has begun but ends a number: a-b is one token and 1-10 is
// three. A letter after digits turns the whole run into a word, so 1e-5 stays in one piece. A
// number may hold several dots, as 1.2.3 does, since its form is not judged here.
TEST_F(TokenizerTest, CutsLinesIntoTokensOfTheRightKinds) {
    const std::vector<TokenCase> cases = {
        {"1-10", {{TOKEN_NUMBER, "1"}, {TOKEN_DASH, "-"}, {TOKEN_NUMBER, "10"}}},
        {"a-b", {{TOKEN_WORD, "a-b"}}},
        {"1e-5", {{TOKEN_WORD, "1e-5"}}},
        {"12-ab", {{TOKEN_NUMBER, "12"}, {TOKEN_DASH, "-"}, {TOKEN_WORD, "ab"}}},
        {"1.-2", {{TOKEN_NUMBER, "1."}, {TOKEN_DASH, "-"}, {TOKEN_NUMBER, "2"}}},
        {".5", {{TOKEN_NUMBER, ".5"}}},
        {"1.2.3", {{TOKEN_NUMBER, "1.2.3"}}},
        {"-3", {{TOKEN_DASH, "-"}, {TOKEN_NUMBER, "3"}}},
        {"_x.y-z", {{TOKEN_WORD, "_x.y-z"}}},
        {"a--b-", {{TOKEN_WORD, "a--b-"}}},
        {"nst=6;", {{TOKEN_WORD, "nst"}, {TOKEN_EQUALS, "="}, {TOKEN_NUMBER, "6"}, {TOKEN_SEMICOLON, ";"}}},
        {"\tlset\r\n  nst\n", {{TOKEN_WORD, "lset"}, {TOKEN_WORD, "nst"}}},
        {"(1,2):0.5",
         {{TOKEN_LPAREN, "("},
          {TOKEN_NUMBER, "1"},
          {TOKEN_COMMA, ","},
          {TOKEN_NUMBER, "2"},
          {TOKEN_RPAREN, ")"},
          {TOKEN_COLON, ":"},
          {TOKEN_NUMBER, "0.5"}}},
        {"#NEXUS", {{TOKEN_HASH, "#"}, {TOKEN_WORD, "NEXUS"}}},
        // Apostrophes are tokens of their own: quoted names are not one word.
        {"'my name'", {{TOKEN_BACKSLASH, "'"}, {TOKEN_WORD, "my"}, {TOKEN_WORD, "name"}, {TOKEN_BACKSLASH, "'"}}},
        // Outside word mode a double quote is a token of its own.
        {"\"x\"", {{TOKEN_QUOTE, "\""}, {TOKEN_WORD, "x"}, {TOKEN_QUOTE, "\""}}},
        {"[a]", {{TOKEN_LBRACKET, "["}, {TOKEN_WORD, "a"}, {TOKEN_RBRACKET, "]"}}},
        {"1\\2", {{TOKEN_NUMBER, "1"}, {TOKEN_BACKSLASH, "\\"}, {TOKEN_NUMBER, "2"}}},
    };
    for (const TokenCase& c : cases) {
        Scan scan = Tokenize(c.line);
        EXPECT_EQ(scan.tokens, c.expected) << "line: " << c.line;
        // Running out of line is reported as an empty token of unknown kind, with the cursor on
        // the terminating null and not beyond it.
        EXPECT_EQ(scan.endKind, TOKEN_UNKNOWN) << "line: " << c.line;
        EXPECT_EQ(scan.endOffset, static_cast<std::ptrdiff_t>(std::strlen(c.line))) << "line: " << c.line;
    }
}

TEST_F(TokenizerTest, EveryPunctuationCharacterHasItsKind) {
    // The apostrophe shares its kind with the backslash, so code that must tell them apart has to
    // look at the token's text. Characters without a kind of their own are grouped under
    // TOKEN_OTHER_CHAR.
    const std::vector<std::pair<char, int>> cases = {
        {'=', TOKEN_EQUALS},     {':', TOKEN_COLON},      {';', TOKEN_SEMICOLON},  {',', TOKEN_COMMA},
        {'#', TOKEN_HASH},       {'?', TOKEN_QUESTION},   {'-', TOKEN_DASH},       {'(', TOKEN_LPAREN},
        {')', TOKEN_RPAREN},     {'[', TOKEN_LBRACKET},   {']', TOKEN_RBRACKET},   {'*', TOKEN_ASTERISK},
        {'\\', TOKEN_BACKSLASH}, {'\'', TOKEN_BACKSLASH}, {'/', TOKEN_SLASH},      {'!', TOKEN_EXCLAMATION},
        {'%', TOKEN_PERCENT},    {'"', TOKEN_QUOTE},      {'{', TOKEN_LBRACE},     {'}', TOKEN_RBRACE},
        {'&', TOKEN_OTHER_CHAR}, {'~', TOKEN_OTHER_CHAR}, {'+', TOKEN_OTHER_CHAR}, {'^', TOKEN_OTHER_CHAR},
        {'$', TOKEN_OTHER_CHAR}, {'@', TOKEN_OTHER_CHAR}, {'|', TOKEN_OTHER_CHAR}, {'`', TOKEN_OTHER_CHAR},
        {'>', TOKEN_OTHER_CHAR}, {'<', TOKEN_OTHER_CHAR},
    };
    for (const auto& [c, kind] : cases) {
        // Each character is doubled to show that two in a row are never joined into one token, as
        // letters and digits would be.
        const char line[] = {c, c, '\0'};
        Scan scan = Tokenize(line);
        std::string one(1, c);
        EXPECT_EQ(scan.tokens, (std::vector<Tok>{{kind, one}, {kind, one}})) << "character " << c;
    }
}

TEST_F(TokenizerTest, CharacterOfNoClassEndsTheLineWithoutMovingTheCursor) {
    // The number is the offset where the cursor stops. Blanks before the bad character are
    // skipped, so "lset \x01 nst" stops at 5 and not at 4, and a line of three blanks is read to
    // its end.
    const std::vector<std::pair<const char*, std::ptrdiff_t>> cases = {
        {"abc\x80xyz", 3}, {"lset \x01 nst", 5}, {"\xff", 0}, {"a\vb", 1}, {"", 0}, {"   ", 3},
    };
    for (const auto& [line, stop] : cases) {
        Scan scan = Tokenize(line);
        EXPECT_EQ(scan.endKind, TOKEN_UNKNOWN) << "line: " << line;
        EXPECT_EQ(scan.endOffset, stop) << "line: " << line;
    }
    int kind = TOKEN_NONE;
    tokenP = "\x80";
    GetToken(&kind);
    // The second call starts at the same character, because the first did not move the cursor, and
    // must give the same empty token instead of skipping ahead.
    GetToken(&kind);
    EXPECT_EQ(std::string(token), "");
    EXPECT_EQ(kind, TOKEN_UNKNOWN);
}

struct WordModeCase {
    const char* line;
    std::vector<Tok> expected;
    std::ptrdiff_t endOffset;
};

TEST_F(TokenizerTest, WordModeReadsOneRawOrQuotedWord) {
    // Without quotes the raw word runs to a blank, a semicolon or a character it cannot class, so
    // slashes, commas and brackets stay in it. With quotes it also keeps blanks and semicolons,
    // and the closing quote is consumed but not stored. The last line is split into two literals
    // because c and d are hex digits and would otherwise be read as part of the escape.
    const std::vector<WordModeCase> cases = {
        {"data/my-file.nex;", {{TOKEN_WORD, "data/my-file.nex"}, {TOKEN_SEMICOLON, ";"}}, 17},
        {"  ../x=1,(y)[z];", {{TOKEN_WORD, "../x=1,(y)[z]"}, {TOKEN_SEMICOLON, ";"}}, 16},
        // Only the first word is raw: word mode ends after it.
        {"a-1 b-1", {{TOKEN_WORD, "a-1"}, {TOKEN_WORD, "b-1"}}, 7},
        {"1-10 1-10", {{TOKEN_WORD, "1-10"}, {TOKEN_NUMBER, "1"}, {TOKEN_DASH, "-"}, {TOKEN_NUMBER, "10"}}, 9},
        {"\"my file.nex\";", {{TOKEN_WORD, "my file.nex"}, {TOKEN_SEMICOLON, ";"}}, 14},
        {"\"a;b\" \"c\"", {{TOKEN_WORD, "a;b"}, {TOKEN_QUOTE, "\""}, {TOKEN_WORD, "c"}, {TOKEN_QUOTE, "\""}}, 9},
        {"\"unclosed name", {{TOKEN_WORD, "unclosed name"}}, 14},
        // The line end of a file line is not part of an unclosed name.
        {"\"unclosed name\n", {{TOKEN_WORD, "unclosed name"}}, 15},
        // A tab or a byte above 127 ends a raw word.
        {"ab\tcd", {{TOKEN_WORD, "ab"}, {TOKEN_WORD, "cd"}}, 5},
        {"ab\xe9"
         "cd",
         {{TOKEN_WORD, "ab"}},
         2},
    };
    for (const WordModeCase& c : cases) {
        Scan scan = Tokenize(c.line, 1);
        EXPECT_EQ(scan.tokens, c.expected) << "line: " << c.line;
        EXPECT_EQ(scan.endOffset, c.endOffset) << "line: " << c.line;
        // Reading one word switches the mode off, even when the rest of the line cannot be read.
        EXPECT_EQ(readWord, 0) << "line: " << c.line;
    }
}

// A missing name must not swallow the end of the command. The first call skips the blanks and
// stops in front of the semicolon, and the second returns it as an ordinary token.
TEST_F(TokenizerTest, WordModeAtSemicolonGivesEmptyTokenAndEnds) {
    readWord = 1;
    tokenP = "  ;";
    int kind = TOKEN_NONE;
    GetToken(&kind);
    EXPECT_EQ(std::string(token), "");
    EXPECT_EQ(readWord, 0);
    EXPECT_EQ(*tokenP, ';');
    GetToken(&kind);
    EXPECT_EQ(kind, TOKEN_SEMICOLON);
}

TEST_F(TokenizerTest, WordModeSurvivesTheEndOfALine) {
    // "filename=" at the end of one line of a file: the name on the next
    // line is still read as one word.
    Scan first = Tokenize("filename=\n");
    // The two tokens are the word and the equals sign; the line end adds none. The parser's part
    // is then played by hand by switching word mode on.
    ASSERT_EQ(first.tokens.size(), 2u);
    readWord = 1;
    tokenP = "\n";
    int kind = TOKEN_NONE;
    GetToken(&kind);
    EXPECT_EQ(std::string(token), "");
    // A line end gives an empty token like the semicolon does, but it leaves the mode on, because
    // the name may still follow.
    EXPECT_EQ(readWord, 1);
    // Passing the current readWord carries the mode over to the new line, where Tokenize would
    // otherwise set it to 0. The leading blanks are skipped and the dash stays inside the name.
    Scan next = Tokenize("  out/run-1.nex;\n", readWord);
    EXPECT_EQ(next.tokens, (std::vector<Tok>{{TOKEN_WORD, "out/run-1.nex"}, {TOKEN_SEMICOLON, ";"}}));
}

TEST_F(TokenizerTest, TokensOfAnyLengthComeWhole) {
    // Far beyond any buffer the program once had: a word, a number and a
    // word-mode name each come as one token, with what follows them.
    const std::string word(50000, 'a');
    const std::string digits(30000, '7');
    // Each line has something after the long token, so a token cut short would show up as a wrong
    // text or as extra tokens, and not only as a wrong offset.
    const struct {
        std::string line;
        int wordMode;
        std::vector<Tok> tokens;
    } cases[] = {
        {word + " x;", 0, {{TOKEN_WORD, word}, {TOKEN_WORD, "x"}, {TOKEN_SEMICOLON, ";"}}},
        {digits + "-2", 0, {{TOKEN_NUMBER, digits}, {TOKEN_DASH, "-"}, {TOKEN_NUMBER, "2"}}},
        {word + ";", 1, {{TOKEN_WORD, word}, {TOKEN_SEMICOLON, ";"}}},
        {"\"" + word + "\";", 1, {{TOKEN_WORD, word}, {TOKEN_SEMICOLON, ";"}}},
    };
    for (const auto& c : cases) {
        Scan scan = Tokenize(c.line.c_str(), c.wordMode);
        EXPECT_EQ(scan.tokens, c.tokens);
        EXPECT_EQ(scan.endOffset, static_cast<std::ptrdiff_t>(c.line.size()));
    }
}

TEST(ReadDecimal, NumberTokensAsDecimals) {
    // A value of 401 digits is near 1e400, beyond the largest double of about 1.8e308. The other
    // string is near 1e-401, below the smallest one. The two ends differ: too large is refused,
    // too small is accepted as 0.
    const std::string huge(401, '1');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    // A number needs at least one digit and at most one dot, which may come first or last. Leading
    // zeros are allowed, while signs and exponents are not.
    const struct {
        std::string text;
        DecimalRead result;
        double value;  // when OK
    } cases[] = {
        {"0.5", DecimalRead::OK, 0.5},
        {".25", DecimalRead::OK, 0.25},
        {"3.", DecimalRead::OK, 3.0},
        {"0", DecimalRead::OK, 0.0},
        {"000012.500", DecimalRead::OK, 12.5},
        {tiny, DecimalRead::OK, 0.0},  // below the smallest double: 0
        {"1.5.5", DecimalRead::MALFORMED, 0.0},
        {".", DecimalRead::MALFORMED, 0.0},
        {"..", DecimalRead::MALFORMED, 0.0},
        {"", DecimalRead::MALFORMED, 0.0},
        {"1e-3", DecimalRead::MALFORMED, 0.0},  // no exponents: not a number token
        {"-1", DecimalRead::MALFORMED, 0.0},
        {huge, DecimalRead::TOO_LARGE, 0.0},
        {huge + ".5", DecimalRead::TOO_LARGE, 0.0},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters go into the trace, since some of the texts have more than
        // 400.
        SCOPED_TRACE(c.text.substr(0, 20));
        // No accepted text can give a negative value, so -1 afterwards shows that a refused text
        // stored nothing.
        double value = -1.0;
        EXPECT_EQ(ReadDecimal(c.text.c_str(), &value), c.result);
        if (c.result == DecimalRead::OK)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, -1.0);  // left as it was
    }
}

TEST(CharacterTests, IsInAndIsWhite) {
    EXPECT_EQ(IsIn('a', "abc"), 1);
    EXPECT_EQ(IsIn('c', "abc"), 1);
    EXPECT_EQ(IsIn('d', "abc"), 0);
    // The terminating null of the list does not count as one of its characters, which differs from
    // what strchr would say.
    EXPECT_EQ(IsIn('\0', "abc"), 0);
    EXPECT_EQ(IsIn('a', ""), 0);
    EXPECT_EQ(IsIn('\xe9', "abc"), 0);

    // The result is a class and not just yes or no: 1 for a blank or tab, 2 for either line-end
    // character. Vertical tab and form feed are 0, although the standard isspace accepts them.
    EXPECT_EQ(IsWhite(' '), 1);
    EXPECT_EQ(IsWhite('\t'), 1);
    EXPECT_EQ(IsWhite('\r'), 2);
    EXPECT_EQ(IsWhite('\n'), 2);
    for (char c : {'\0', 'a', '\v', '\f', ';', '\xa0'}) EXPECT_EQ(IsWhite(c), 0) << static_cast<int>(c);
}

// The screen of command lines, from the program as at start-up (no command
// being parsed, outside any comment, echo on); reset afterwards.
class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override { qvtest::ResetProgram(); }

    // The comparison is exact, so the name must be spelt with the table's capitals. An unknown
    // name gives a null pointer, which the screen treats as no command.
    static CommandEntry* Command(const char* name) {
        for (int i = 0; i < NUMCOMMANDS; i++)
            if (std::strcmp(commands[i].name, name) == 0) return &commands[i];
        return nullptr;
    }

    // Runs the screen on line and returns its result; out gets what it printed.
    static int Screen(const std::string& line, std::string* out) {
        // The capture has to start before the call, because the screen prints its message while it
        // checks the line.
        qvtest::StdoutCapture capture;
        int result = CheckStringValidity(line.c_str());
        *out = capture.Text();
        return result;
    }

    // A matrix being read: taxa "Alpha" and "Beta", nothing printed indented.
    void SetUpMatrix() {
        commandPtr = Command("Matrix");
        // The names take 11 bytes, each ended by a bar. The fill then starts at byte 11, over the
        // null that strcpy wrote, and covers 28 bytes up to index 38, leaving the last of the 40
        // for the final null.
        std::strcpy(names, "Alpha|Beta|");
        std::memset(names + 11, ' ', sizeof names - 12);
        names[sizeof names - 1] = '\0';
        taxaNames = names;
        info.assign(3, TaxonInfo{});
        // The program gets plain pointers into this fixture, so info must not be resized
        // afterwards and both members have to last as long as the test uses them.
        taxaInfo = info.data();
        // One more than the names in the list, so a taxon count of 3 has an entry in info but no
        // name.
        numTaxa = 3;
        isInterleaved = 0;
    }

    char names[40] = {};
    std::vector<TaxonInfo> info;
};

// The line holds every character from 32 to 126 in order, so "[" opens a comment and "]" closes it
// two places later. Only the backslash falls inside; the rest are judged as ordinary text.
TEST_F(ScreenTest, EveryPrintableCharacterTabAndLineEndsPass) {
    commandPtr = Command("Lset");
    std::string line;
    for (int c = 32; c <= 126; c++) line += static_cast<char>(c);
    line += "\t\r\n";
    std::string out;
    EXPECT_EQ(Screen(line, &out), 0);
    EXPECT_EQ(out, "");
}

// The code is printed from a signed char, so bytes above 127 come out negative: 0x80 is -128 and
// 0xff is -1. Vertical tab is refused, unlike tab and the two line-end characters.
TEST_F(ScreenTest, BadCharactersOutsideCommentsAreRejected) {
    struct Case {
        std::string line;
        char bad;
        int code;
    };
    const std::vector<Case> cases = {
        {"lset nst=6\x01;", '\x01', 1}, {"lset \x80;", '\x80', -128}, {"a\xff", '\xff', -1},
        {"lset\v", '\v', 11},           {"\x7f", '\x7f', 127},
    };
    commandPtr = Command("Lset");
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Screen(c.line, &out), 1) << c.line;
        // The bad character itself is echoed as a raw byte, so the expected text is built with the
        // same byte.
        std::string expected =
            std::string("   Unknown character \"") + c.bad + "\" (ASCII code " + std::to_string(c.code) + ")\n";
        EXPECT_EQ(out, expected) << c.line;
    }
}

// The command pointer is left as it is at start-up. The line is still refused, so a caller must go
// by the result and not wait for a message.
TEST_F(ScreenTest, NoCommandYetRejectsSilently) {
    std::string out;
    EXPECT_EQ(Screen("abc\x80", &out), 1);
    EXPECT_EQ(out, "");
}

TEST_F(ScreenTest, MessagesCarryTheIndent) {
    commandPtr = Command("Prset");
    // The indent comes in front of the message's own three blanks, which makes six in all.
    std::strcpy(spacer, "   ");
    std::string out;
    EXPECT_EQ(Screen("\x02", &out), 1);
    EXPECT_EQ(out, "      Unknown character \"\x02\" (ASCII code 2)\n");
}

TEST_F(ScreenTest, CommentsLetEveryCharacterPass) {
    struct Case {
        int inComment;
        int depth;
        std::string line;
        int result;
    };
    // The first two fields are the parser's comment flag and depth when the line starts. With
    // depth 2 the first "]" only lowers it to 1, so the \xe9 after it still passes; after a second
    // "]" the same byte is refused.
    const std::vector<Case> cases = {
        {0, 0, "lset [\x80\x01 anything] nst=6;", 0},
        // The comment began on an earlier line.
        {1, 1, "still \xe9 in it] lset;", 0},
        {1, 1, "still in it] \xe9", 1},
        // Two levels open from earlier lines: one "]" does not end them.
        {1, 2, "] \xe9 ]", 0},
        {1, 2, "] ] \xe9", 1},
        // Here a "[" inside a comment does not nest, so the first "]" ends it.
        {0, 0, "[a [b] \xe9 ]", 1},
        // A stray "]" outside a comment passes the screen.
        {0, 0, "] lset;", 0},
    };
    commandPtr = Command("Lset");
    for (const Case& c : cases) {
        // These stand for what the parser would have left behind after the earlier lines.
        inComment = c.inComment;
        numComments = c.depth;
        std::string out;
        EXPECT_EQ(Screen(c.line, &out), c.result) << c.line;
        EXPECT_EQ(out.empty(), c.result == 0) << c.line;
        // The parser's comment state is only read.
        EXPECT_EQ(inComment, c.inComment);
        EXPECT_EQ(numComments, c.depth);
    }
}

// For Execute a bad character is a warning and the screen returns 0. Only the first of the three
// odd bytes is reported; its code is 0xef - 256 = -17.
TEST_F(ScreenTest, ExecuteParsesTheLineUpToTheBadCharacter) {
    commandPtr = Command("Execute");
    std::string line = "#NEXUS\xef\xbb\xbf rest";
    std::string out;
    EXPECT_EQ(Screen(line, &out), 0);
    EXPECT_EQ(out,
              "   Unknown character \"\xef\" (ASCII code -17)\n"
              "   Assuming irrelevant characters at beginning of file; processing continues\n");
    // The tokenizer then stops at the same byte, so the word "rest" is never read from this line.
    Scan scan = Tokenize(line.c_str());
    EXPECT_EQ(scan.tokens, (std::vector<Tok>{{TOKEN_HASH, "#"}, {TOKEN_WORD, "NEXUS"}}));
}

TEST_F(ScreenTest, MatrixSaysWhereTheBadCharacterStands) {
    // With foundNewLine at 1 the line starts with a taxon name, otherwise it goes on with the data
    // of the taxon given by taxonCount, counted from 1.
    struct Case {
        int foundNewLine;
        int taxonCount;
        int charsRead;
        int interleaved;
        std::string line;
        std::string where;
    };
    // In the first case Beta already has 10 characters and four more come before the bad one, so
    // it is number 10 + 4 + 1 = 15. Inside a name the message points to the taxon before it, or to
    // the first name when the count is 0. The interleaved flag adds a line only for names: the
    // second case sets it too and gets none.
    const std::vector<Case> cases = {
        {0, 2, 10, 0, "ACGT\x80", "   The error is in character 15 for taxon Beta\n"},
        {0, 1, 0, 1, "\x80", "   The error is in character 1 for taxon Alpha\n"},
        {1, 0, 0, 0, "Al\x80pha", "   The error is in the first taxon name\n"},
        {1, 1, 0, 0, "Be\x80ta ACGT", "   The error is in the name of the taxon following taxon Alpha\n"},
        {1, 2, 0, 1, "G\x80",
         "   The error is in the name of the taxon following taxon Beta\n"
         "   in one of the interleaved data blocks\n"},
        // More taxa counted than names in the list: the name is empty.
        {1, 3, 0, 0, "x\x80", "   The error is in the name of the taxon following taxon \n"},
    };
    SetUpMatrix();
    for (const Case& c : cases) {
        foundNewLine = c.foundNewLine;
        taxonCount = c.taxonCount;
        isInterleaved = c.interleaved;
        // A count of 0 means no taxon has been read yet, and without this test the index would be
        // -1.
        if (c.taxonCount >= 1) info[c.taxonCount - 1].numCharsRead = c.charsRead;
        std::string out;
        EXPECT_EQ(Screen(c.line, &out), 1) << c.line;
        // Finds where the bad byte stands in the line, so that the expected message repeats
        // exactly that byte.
        std::size_t at = c.line.find('\x80');
        std::string expected = std::string("   Unknown character \"") + c.line[at] + "\" (ASCII code -128)\n" + c.where;
        EXPECT_EQ(out, expected) << c.line;
    }
}

}  // namespace
}  // namespace qv

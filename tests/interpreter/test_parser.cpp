// Lookup of commands, parameters and values, and the dispatch protocol.
#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace qv;

// Exercises the interpreter from name lookup up to whole command lines. The lookups build on each
// other through globals: FindValidCommand selects commandPtr, FindValidParam searches that command
// and selects paramPtr, and IsArgValid matches a value against that parameter's list, so they must
// be called in this order. The ParseCommand tests then run complete lines through ParseInDataBlock
// and check the return code, the printed text and the parser state left behind.
struct CommandCase {
    const char* word;
    int result;
    int matches;
    const char* name;  // selected command when result is 0
};

// Matching ignores case, and a whole name wins over longer names that begin with it: "mcmc" has
// one match although "Mcmcp" exists, while "mcm" fits both and is refused. A word longer than the
// name, such as "lsetx", matches nothing.
TEST(FindValidCommand, UniquePrefixesAndWholeNames) {
    const CommandCase cases[] = {
        {"lset", 0, 1, "Lset"},   {"LSET", 0, 1, "Lset"}, {"ls", 0, 1, "Lset"},  {"mcmc", 0, 1, "Mcmc"},
        {"mcmcp", 0, 1, "Mcmcp"}, {"mcm", 1, 2, nullptr}, {"end", 0, 1, "End"},  {"endb", 0, 1, "Endblock"},
        {"e", 1, 4, nullptr},     {"s", 1, 6, nullptr},   {"#", 0, 1, "#"},      {"calib", 0, 1, "Calibrate"},
        {"pr", 1, 2, nullptr},    {"co", 1, 2, nullptr},  {"su", 1, 2, nullptr}, {"zzz", 1, 0, nullptr},
        {"lsetx", 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Starting from -1 shows that the lookup writes the count itself, even when it is 0.
        int n = -1;
        EXPECT_EQ(FindValidCommand(c.word, &n), c.result);
        EXPECT_EQ(n, c.matches);
        // Despite its name, this flag is 1 after a successful lookup and 0 after a failed one.
        EXPECT_EQ(inValidCommand, c.result == 0 ? 1 : 0);
        if (c.name != nullptr) {
            EXPECT_STREQ(commandPtr->name, c.name);
        }
    }
}

struct ParamCase {
    const char* command;
    const char* word;
    int result;
    int matches;
    const char* name;
};

// A row named "Xxxxxxxxxx" takes a word that fits no named row, so "trees" after Begin selects it
// with one match. Named rows come first: "d" fits two of them and is ambiguous instead of falling
// through to the wildcard. Parameters belong to their command, so "ploidy" is found under Lset but
// not under Mcmc.
TEST(FindValidParam, NamedRowsAndWildcards) {
    const ParamCase cases[] = {
        {"Begin", "data", 0, 1, "Data"},
        {"Begin", "Quorvel", 0, 1, "Quorvel"},
        {"Begin", "trees", 0, 1, "Xxxxxxxxxx"},
        {"Begin", "d", 1, 2, nullptr},
        {"Charset", "x", 0, 1, "Xxxxxxxxxx"},
        {"Lset", "ploidy", 0, 1, "Ploidy"},
        {"Mcmc", "ploidy", 1, 0, nullptr},
        {"Lset", "n", 1, 4, nullptr},
        {"Lset", "nst", 0, 1, "Nst"},
        {"Comparetree", "burn", 0, 1, "Burnin"},
        {"Report", "ratemult", 0, 1, "Ratemult"},
        {"Prset", "swapadjacent", 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.word);
        int n = -1;
        // Selects the command whose parameters the next call searches; without it the lookup would
        // use the command left by the previous case.
        ASSERT_EQ(FindValidCommand(c.command, &n), 0);
        EXPECT_EQ(FindValidParam(c.word, &n), c.result);
        EXPECT_EQ(n, c.matches);
        if (c.name != nullptr) {
            EXPECT_STREQ(paramPtr->name, c.name);
        }
    }
}

TEST(FindValidParam, NoCurrentCommand) {
    commandPtr = nullptr;
    int n = -1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(FindValidParam("nst", &n), 1);
    EXPECT_EQ(capture.Text(), "   Command pointer is NULL\n");
    // The count is reset to 0 even though no search could be made.
    EXPECT_EQ(n, 0);
}

// Whole values win over prefixes here too: "gamma" is accepted although "Gammamean" starts the
// same way, while "gam" fits both and is ambiguous. An accepted word is returned in the spelling
// of the value list, so "u" gives "Uniform".
TEST(IsArgValid, ValueWordsByPrefixAndWholeValue) {
    int n = 0;
    ASSERT_EQ(FindValidCommand("Prset", &n), 0);
    ASSERT_EQ(FindValidParam("Brownscalepr", &n), 0);  // Uniform|Gamma|Gammamean|Fixed|
    struct Case {
        const char* word;
        int result;
        const char* value;
        const char* message;
    } cases[] = {
        {"Gamma", 0, "Gamma", ""},
        {"gamma", 0, "Gamma", ""},
        {"gammam", 0, "Gammamean", ""},
        {"u", 0, "Uniform", ""},
        {"gam", 1, nullptr, "   Argument \"gam\" is ambiguous\n"},
        {"beta", 1, nullptr, "   No valid match for argument \"beta\"\n"},
        {"Gammameans", 1, nullptr, "   No valid match for argument \"Gammameans\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        char out[100] = "";
        qvtest::StdoutCapture capture;
        EXPECT_EQ(IsArgValid(c.word, out), c.result);
        EXPECT_EQ(capture.Text(), c.message);
        if (c.value != nullptr) {
            EXPECT_STREQ(out, c.value);
        }
    }
}

// Parses a line in a data block, as a file would, and returns what it printed.
std::string ParseInDataBlock(const char* line, int* rc) {
    // The parser keeps its state in globals. Resetting the expected token lets a line start afresh
    // after one that failed halfway, but inComment is left alone, which the comment test needs to
    // carry an open comment from one call to the next.
    inDataBlock = 1;
    expecting = Expecting(TOKEN_COMMAND);
    qvtest::StdoutCapture capture;
    *rc = ParseCommand(line);
    std::string out = capture.Text();
    inDataBlock = 0;
    return out;
}

TEST(ParseCommand, DispatchesNamesEqualsAndValuesToTheHandler) {
    int rc = -1;
    std::string out = ParseInDataBlock("DIMENSIONS NTAX=5 nc=8;", &rc);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_NE(out.find("   Matrix has 5 taxa and 8 characters\n"), std::string::npos);
    EXPECT_EQ(numTaxa, 5);
    EXPECT_EQ(numChar, 8);
    // After the ";" the parser must be ready for a new command, or the next line would be refused.
    EXPECT_EQ(expecting, Expecting(TOKEN_COMMAND));
    echoQV = 0;
    // The counts and the matrix are global, so they are released before another test sends its own
    // dimensions command. echoQV is put back to 1 afterwards.
    FreeMatrix();
    echoQV = 1;
}

TEST(ParseCommand, ErrorsNameWhatWentWrong) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"dimensions ntax ntax;", "   Expecting =\n   Instead found 'ntax' in command 'Dimensions'\n"},
        {"dimensions nosuch=4;", "   Could not find parameter \"nosuch\"\n"},
        {"dimensions ntax=x;", "   Expecting <number>\n   Instead found 'x' in command 'Dimensions'\n"},
        {"nosuch;", "   Could not find command \"nosuch\"\n"},
        {";", "   Expecting command\n"},
        {"]", "   Could not find command \"]\"\n   Found \"]\", without having previously found \"[\"\n"},
        {"dimensions ntax=0 nchar=4;",
         "   Ntax must be a whole number from 1 to 2147483647\n   Error when setting parameter \"Ntax\" (2)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int rc = -1;
        std::string out = ParseInDataBlock(c.line, &rc);
        EXPECT_EQ(rc, ERROR);
        EXPECT_EQ(out, c.message);
        // A refused line must not leave the parser inside a comment, or the following lines would
        // be skipped. For the stray "]" this also shows that the nesting count does not drop below
        // 0.
        EXPECT_EQ(inComment, 0);
        EXPECT_EQ(numComments, 0);
    }
}

TEST(ParseCommand, CommentsAreSkippedAndNested) {
    int rc = -1;
    // The first "]" closes only the inner comment, so "c" is still skipped, and the ";" inside
    // brackets does not end the command.
    std::string out = ParseInDataBlock("dimensions [a [b] c] ntax=2 [;] nchar=3;", &rc);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_NE(out.find("Matrix has 2 taxa and 3 characters"), std::string::npos);
    // A comment left open at the end of one line goes on over the next.
    out = ParseInDataBlock("[open", &rc);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_EQ(inComment, 1);
    // Outside a comment "nosuch;" would be an error; the empty output shows that it was skipped
    // until the "]".
    out = ParseInDataBlock("nosuch; still comment]", &rc);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_EQ(out, "");
    EXPECT_EQ(inComment, 0);
    echoQV = 0;
    FreeMatrix();
    echoQV = 1;
}

TEST(ParseCommand, FailedDimensionsKeepsTheCountsInForce) {
    int rc = -1;
    ParseInDataBlock("dimensions ntax=3 nchar=4;", &rc);
    ASSERT_EQ(rc, NO_ERROR);
    // Each count is within the range allowed for a single value, but their product,
    // 10,000,000,000, does not fit in a 32-bit int. The refusal must leave 3 and 4 as they were.
    ParseInDataBlock("dimensions ntax=100000 nchar=100000;", &rc);
    EXPECT_EQ(rc, ERROR);
    EXPECT_EQ(numTaxa, 3);
    EXPECT_EQ(numChar, 4);
    echoQV = 0;
    FreeMatrix();
    echoQV = 1;
}

}  // namespace

// Inputs that once made the program run away: the end of standard input
// while a comment or a block is open, and a file that executes itself more
// than once. Every run is bounded by the harness (time and screen output),
// so a regression fails at once instead of filling the disk.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

constexpr int kTimeoutSeconds = 30;
constexpr long long kOutputCap = 1LL << 20;

const char* const kPrompt = "Quorvel > ";
const char* const kEndOfFile = "End of File encountered on stdin; quitting";
const char* const kTooDeep = "Too many nested files: at most 64 files can be executed one inside another";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

// The start of a long output, enough to see what went wrong.
std::string Head(const std::string& out) { return out.substr(0, 4000); }

struct Files {
    std::vector<std::pair<std::string, std::string>> files;  // name and text
    void WriteInto(const TempDir& dir) const {
        for (const auto& [name, text] : files) dir.write(name, text);
    }
};

// A run that ends at the end of its standard input, with a comment, a block
// or a word still open. It must read each line once, print the end-of-file
// line once and quit with status 0.
struct EndCase {
    const char* name;
    Files files;
    std::vector<std::string> args;
    std::string input;
    int prompts;                     // lines read at the prompt, the end included
    std::string spacer;              // the indent of the end-of-file line
    std::vector<std::string> lines;  // also printed, as whole lines
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

std::vector<EndCase> EndCases() {
    const std::string top = "";
    const std::string inBlock = "   ";
    return {
        {"OpenCommentOnStdin", {}, {}, "[", 2, top, {}},
        {"ForeignBlockOnStdin", {}, {}, "begin foo;", 2, top, {"   Skipping \"foo\" block"}},
        {"TreesBlockOnStdin", {}, {}, "begin trees;", 2, top, {"   Skipping \"trees\" block"}},
        {"FileEndsInsideAForeignBlock",
         {{{"file.nex", "#NEXUS\nbegin paup;\nset x;\n"}}},
         {"-i", "file.nex"},
         "",
         1,
         top,
         {"   Skipping \"paup\" block", "Reached end of file"}},
        // Typed lines inside the skipped block are skipped too, up to the end.
        {"FileEndsInsideATreesBlockThenLinesAreTyped",
         {{{"t.nex", "#NEXUS\nbegin trees;\n tree one = (a,b,c);\n"}}},
         {"-i", "t.nex"},
         "help\nshowmodel\n",
         3,
         top,
         {"   Skipping \"trees\" block"}},
        {"NestedCommentOverTypedLines", {}, {}, "[ a [ b ]\nstill inside\n", 3, top, {}},
        {"CommentOpenInsideAForeignBlock", {}, {}, "begin foo; [ note", 2, top, {"   Skipping \"foo\" block"}},
        {"OwnBlockOnStdin", {}, {}, "begin quorvel;\n", 2, inBlock, {"   Reading Quorvel block"}},
        {"DataBlockOnStdin",
         {},
         {},
         "begin data; dimensions ntax=2 nchar=4;\n",
         2,
         inBlock,
         {"   Reading data block", "      Matrix has 2 taxa and 4 characters", "      Deleting matrix"}},
        {"UnclosedQuoteOnStdin", {}, {}, "execute \"abc", 2, top, {}},
        // A file name awaited in word mode over the end of the file.
        {"FileEndsAwaitingAFileName",
         {{{"w.nex", "log start filename=\n"}}},
         {"-i", "w.nex"},
         "",
         1,
         top,
         {"Reached end of file"}},
    };
}

class EndOfInput : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfInput, QuitsOnceWhateverIsOpen) {
    const EndCase& c = GetParam();
    TempDir dir;
    c.files.WriteInto(dir);
    const RunResult r = RunQv(dir, c.args, c.input, kTimeoutSeconds, kOutputCap);
    ASSERT_EQ(r.exitStatus, 0) << Head(r.out);
    EXPECT_EQ(Count(r.out, kPrompt), c.prompts) << Head(r.out);
    EXPECT_EQ(Count(r.out, kEndOfFile), 1) << Head(r.out);
    EXPECT_EQ(Count(r.out, "Quitting program"), 1) << Head(r.out);
    // The end-of-file line follows the last prompt, and quit ends the output.
    const std::size_t last = r.out.rfind(kPrompt);
    ASSERT_NE(last, std::string::npos) << Head(r.out);
    const std::string atEnd = std::string(kPrompt) + c.spacer + "   " + kEndOfFile + "\n\n";
    EXPECT_EQ(r.out.compare(last, atEnd.size(), atEnd), 0) << Head(r.out);
    const std::string quitting = "   Quitting program\n\n";
    ASSERT_GE(r.out.size(), quitting.size());
    EXPECT_EQ(r.out.substr(r.out.size() - quitting.size()), quitting) << Head(r.out);
    for (const std::string& line : c.lines) EXPECT_TRUE(r.hasLine(line)) << line << "\n" << Head(r.out);
}

INSTANTIATE_TEST_SUITE_P(Prompt, EndOfInput, ::testing::ValuesIn(EndCases()),
                         [](const ::testing::TestParamInfo<EndCase>& test) { return std::string(test.param.name); });

// Files that execute themselves (or each other) more than once. Reaching
// the nesting limit must end every open file at once: 65 files are opened,
// the limit is reported once and the execution fails once.
struct NestCase {
    const char* name;
    Files files;
    std::vector<std::string> args;
    std::string input;
    int exitStatus;
    std::vector<std::string> once;    // printed exactly once
    std::vector<std::string> absent;  // printed nowhere
};

void PrintTo(const NestCase& c, std::ostream* os) { *os << c.name; }

std::vector<NestCase> NestCases() {
    const Files twice{{{"s2.nex", "execute s2.nex;\nexecute s2.nex;\n"}}};
    const std::string failed = "   Error in command \"Execute\"\n";
    const std::string quitOnError = "   Will exit with signal 1 (error) because quitonerror is set to yes\n";
    const std::string quitting = "   Quitting program\n";
    const std::vector<std::string> noReturn = {"Returning execution to calling file", "Tasks completed"};
    return {
        {"BatchFailsWithStatusOne", twice, {"s2.nex"}, "", 1, {failed, quitOnError}, noReturn},
        {"InteractiveFailsOnceAndGivesThePrompt",
         twice,
         {"-i", "s2.nex"},
         "",
         0,
         {failed, quitting},
         {"Returning execution to calling file", quitOnError}},
        // The rest of the typed line is dropped with the failed execution.
        {"TypedAtThePrompt",
         twice,
         {},
         "execute s2.nex; help quit\nquit\n",
         0,
         {failed, quitting},
         {"Returning execution to calling file", "This command quits the program"}},
        {"BothExecutesOnOneLine",
         {{{"s1.nex", "execute s1.nex; execute s1.nex;\n"}}},
         {"s1.nex"},
         "",
         1,
         {failed, quitOnError},
         noReturn},
        {"TwoFilesExecutingEachOther",
         {{{"a.nex", "execute b.nex;\nexecute b.nex;\n"}, {"b.nex", "execute a.nex;\nexecute a.nex;\n"}}},
         {"a.nex"},
         "",
         1,
         {failed, quitOnError},
         noReturn},
        {"InsideTheProgramsOwnBlock",
         {{{"q.nex", "begin quorvel;\n execute q.nex;\n execute q.nex;\nend;\n"}}},
         {"q.nex"},
         "",
         1,
         {failed, quitOnError},
         noReturn},
    };
}

class NestingLimit : public ::testing::TestWithParam<NestCase> {};

TEST_P(NestingLimit, EndsEveryOpenFileAndFailsOnce) {
    const NestCase& c = GetParam();
    TempDir dir;
    c.files.WriteInto(dir);
    const RunResult r = RunQv(dir, c.args, c.input, kTimeoutSeconds, kOutputCap);
    ASSERT_EQ(r.exitStatus, c.exitStatus) << Head(r.out);
    EXPECT_EQ(Count(r.out, "Executing file"), 65) << Head(r.out);
    EXPECT_EQ(Count(r.out, kTooDeep), 1) << Head(r.out);
    EXPECT_EQ(Count(r.out, "Error in command"), 1) << Head(r.out);
    for (const std::string& text : c.once) EXPECT_EQ(Count(r.out, text), 1) << text << "\n" << Head(r.out);
    for (const std::string& text : c.absent) EXPECT_EQ(Count(r.out, text), 0) << text << "\n" << Head(r.out);
}

INSTANTIATE_TEST_SUITE_P(Execute, NestingLimit, ::testing::ValuesIn(NestCases()),
                         [](const ::testing::TestParamInfo<NestCase>& test) { return std::string(test.param.name); });

// The bound itself: a run that prints more than it may is reported as
// such, whether it is stopped or ends first.
TEST(RunBound, ARunPrintingPastTheCapIsReported) {
    TempDir dir;
    const RunResult r = RunQv(dir, {}, "help\n", kTimeoutSeconds, 1000);
    EXPECT_EQ(r.exitStatus, qvtest::kOutputCapped);
    EXPECT_GT(r.out.size(), 1000u);
}

}  // namespace

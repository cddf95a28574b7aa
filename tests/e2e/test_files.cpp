// Executing files: line ends, line lengths, comments, blocks, nesting.
#include "e2e/harness.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The layout of these tables carries meaning.
// clang-format off

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

// The dimensions command is split over two lines on purpose, for the case that checks a command
// spanning lines. The block ends without a matrix, which still counts as a valid block.
const char* const kDataBlock = "begin data;\n dimensions ntax=3\n   nchar=7;\nend;\n";

// The data block of three taxa and seven characters with every line ended
// by eol.
std::string WithLineEnds(const std::string& eol) {
    return "#NEXUS" + eol + "begin data;" + eol + "dimensions ntax=3" + eol + "nchar=7;" + eol + "end;" + eol;
}

// A run of qv on files written into a fresh folder, and what it must print.
// Every run must finish in its time.
struct FileCase {
    const char* name;
    // Written in this order before the program starts. A file can execute another by its bare name
    // because they share the folder.
    std::vector<std::pair<std::string, std::string>> files = {};  // name and text
    std::vector<std::string> args = {};
    // Commands for the cases that start without a file, or with "-i", after whose file the program
    // goes on to read from here.
    std::string input = {};                 // standard input
    std::optional<int> exitStatus = {};     // not checked when empty
    std::vector<std::string> lines = {};    // printed as whole lines
    std::vector<std::string> printed = {};  // printed within some line
    std::vector<std::string> absent = {};   // printed nowhere
    // Returns void because the ASSERT macros can be used only in such functions. A failed ASSERT
    // inside leaves the check, not the calling test.
    std::function<void(const RunResult&)> check = nullptr;  // further checks
    int timeoutSeconds = 60;
};

// Rows fill the fields of FileCase by position, and empty braces stand for fields passed over on
// the way to a later one. A field inserted in the middle of the struct would shift the values of
// all rows.
std::vector<FileCase> FileCases() {
    const std::string matrix37 = "      Matrix has 3 taxa and 7 characters";
    const std::string matrix22 = "      Matrix has 2 taxa and 2 characters";
    // Builds a case whose dimensions must end the program with status 1 before "Allocated matrix"
    // is printed. In TooManyCells each count fits an int, but 100000 x 100000 is 10,000,000,000
    // cells, so the product has to be checked as well.
    const auto refused = [](const char* name, const char* dimensions) {
        return FileCase{name, {{"f.nex", std::string("begin data;\ndimensions ") + dimensions + ";\nend;\n"}},
                        {"f.nex"}, "", 1, {}, {}, {"Allocated matrix"}};
    };
    // A matrix cut short leaves no data behind: quit has nothing to release.
    const auto cutShort = [](const char* name, const char* text) {
        // The failing file must already have printed "Deleting matrix" once. The showmodel that
        // follows checks that the program still takes commands after the failure.
        return FileCase{name, {{"f.nex", text}}, {"-i", "f.nex"}, "showmodel\nquit\n", std::nullopt, {},
                        {"Deleting matrix", "Error in command \"Execute\""}, {}, [](const RunResult& r) {
                            ASSERT_NE(r.out.rfind("Quitting program"), std::string::npos);
                            // The search starts at the last prompt, the one that took quit, so the
                            // deletion reported when the file failed isn't counted.
                            EXPECT_EQ(r.out.find("Deleting matrix", r.out.rfind("Quorvel > ")), std::string::npos)
                                << r.out;
                        }};
    };
    // Four rows of 30,000 states, each on one line.
    std::string wide = "begin data;\ndimensions ntax=4 nchar=30000;\nformat datatype=dna;\nmatrix\n";
    for (const char* name : {"a", "b", "c", "d"}) {
        std::string row(30000, 'A');
        // The factor runs from 1 for "a" to 4 for "d", and j / 7 moves the pattern on by one every
        // seven columns. For "b" at j = 7 this gives (14 + 1) % 4 = 3, a T. Without the j / 7 term
        // row "d" would be all A, since 4j is divisible by 4.
        for (std::size_t j = 0; j < row.size(); j++) row[j] = "ACGT"[(j * (name[0] - 'a' + 1) + j / 7) % 4];
        // Name, blank and 30000 states make 30002 characters, the longest line expected for
        // wide.nex.
        wide += std::string(name) + " " + row + "\n";
    }
    wide += ";\nend;\n";
    // Expected line lengths leave out the line end. A comment of 19847 characters with its two
    // brackets gives 19849; 100000 characters, two brackets and the 12 of " begin data;" give
    // 100014. The self-executing file gets 120 seconds instead of 60, as it has to reach the
    // nesting limit first.
    return {
        // Every kind of line end parses the same.
        {"UnixLineEnds", {{"f.nex", WithLineEnds("\n")}}, {"f.nex"}, "", 0,
         {"   UNIX line termination", matrix37, "   Exiting data block"}},
        {"MacLineEnds", {{"f.nex", WithLineEnds("\r")}}, {"f.nex"}, "", 0,
         {"   Macintosh line termination", matrix37, "   Exiting data block"}},
        {"DosLineEnds", {{"f.nex", WithLineEnds("\r\n")}}, {"f.nex"}, "", 0,
         {"   DOS line termination", matrix37, "   Exiting data block"}},
        {"FileWithoutAnyLineEnd", {{"f.nex", "begin data; dimensions ntax=2 nchar=5; end;"}}, {"f.nex"}, "", 0,
         {"   UNIX line termination", "   Longest line length = 43", "      Matrix has 2 taxa and 5 characters",
          "   Reached end of file"}},
        // Lines of any length are read whole: no line buffer bounds them.
        {"LineAtTheFormerLengthLimit", {{"ok.nex", "[" + std::string(19847, 'c') + "]\n"}}, {"ok.nex"}, "", 0,
         {"   Longest line length = 19849"}},
        {"LineOfAnyLength", {{"long.nex", "[" + std::string(100000, 'c') + "] begin data;\n"}}, {"long.nex"}, "", 0,
         {"   Longest line length = 100014", "   Reading data block", "   Reached end of file"}, {},
         {"A maximum of"}},
        {"MatrixRowsOfAnyLength", {{"wide.nex", wide}}, {"wide.nex"}, "", 0,
         {"   Longest line length = 30002", "      Matrix has 4 taxa and 30000 characters",
          "      Successfully read matrix"}},
        {"CommandSpanningLinesRunsOnce", {{"f.nex", kDataBlock}}, {"f.nex"}, "", 0, {matrix37}},
        {"NestedCommentsAreSkipped",
         {{"f.nex", "[outer [inner] still ; nosuch]\nbegin data; [x] dimensions\n[a\n[b]\n]ntax=2 nchar=2; end;\n"}},
         {"f.nex"}, "", 0, {matrix22}},
        {"StrayClosingBracketIsReported", {{"f.nex", "]\n"}}, {"f.nex"}, "", 1,
         {"   Found \"]\", without having previously found \"[\""}},
        {"CommentOpenAtEndOfFileFails", {{"f.nex", "#NEXUS\n[ never closed\n"}, {"after.nex", "[fine]\n"}},
         {"-i", "f.nex"}, "execute after.nex\nquit\n", std::nullopt,
         {"Reached end of file", "   ERROR: Reached end of file while in comment.", "   Error in command \"Execute\"",
          // The comment state was cleared: the next file parses normally.
          "   Executing file \"after.nex\""},
         {}, {},
         [](const RunResult& r) {
             // The search begins at the first mention of after.nex, because the error of f.nex
             // before it is expected.
             EXPECT_EQ(r.out.find("Error in command \"Execute\"", r.out.find("after.nex")), std::string::npos);
         }},
        {"ForeignAndTreesBlocksAreSkipped",
         {{"f.nex", "#NEXUS\nbegin trees;\n tree one = (a,b,c);\n nosuch command;\nend;\n"
                    "begin otherprog;\n whatever goes here;\nendblock;\nbegin data; dimensions ntax=2 nchar=2; end;\n"}},
         {"f.nex"}, "", 0, {"   Skipping \"trees\" block", "   Skipping \"otherprog\" block", matrix22}},
        {"SecondDataBlockDiscardsTheFirst", {{"f.nex", std::string(kDataBlock) + kDataBlock}}, {"f.nex"}, "", 0,
         {"      Deleting matrix"}},
        {"EndWithoutBlockFails", {{"f.nex", "end;\n"}}, {"f.nex"}, "", 1, {"   Unknown \"end\" statement"}},
        {"FailingNestedFileReturnsToItsCaller",
         {{"inner.nex", "nosuchcommand;\n"},
          {"next.nex", "#NEXUS\n"},
          {"outer.nex", "begin quorvel;\n execute inner.nex;\n execute next.nex;\nend;\n"}},
         {"outer.nex"}, "", 0, {"      Executing file \"next.nex\""}, {}, {},
         [](const RunResult& r) {
             const int err = r.findLine("   Could not find command \"nosuchcommand\"");
             const int back = r.findLine("   Returning execution to calling file ...");
             // Has to come before the comparison: a missing error line gives a negative index, and
             // any found return line would then seem to follow it.
             ASSERT_GE(err, 0);
             EXPECT_GT(back, err);
         }},
        {"QuitInANestedFileEndsTheProgram",
         {{"inner.nex", "quit;\n"}, {"never.nex", "#NEXUS\n"}, {"outer.nex", "execute inner.nex;\nexecute never.nex;\n"}},
         {"-i", "outer.nex"}, "execute never.nex\n", 0, {"   Quitting program"}, {}, {"never.nex"}},
        {"CommandAfterExecuteOnTheSameLineRuns", {{"a.nex", "#NEXUS\n"}, {"b.nex", "#NEXUS\n"}}, {},
         "execute a.nex; execute b.nex\n", std::nullopt, {},
         {"Executing file \"a.nex\"", "Executing file \"b.nex\""}},
        {"SelfExecutingFileStopsAtTheNestingLimit", {{"self.nex", "execute self.nex;\n"}}, {"self.nex"}, "", 1,
         {"   Error in command \"Execute\""}, {"Too many nested files"},
         {"Tasks completed", "Returning execution to calling file"}, nullptr, 120},
        {"ExecuteWithoutAName", {}, {}, "execute\nquit\n", 0, {}, {}, {"Executing file"}},
        {"QuotedFileNameWithBlanks", {{"my data.nex", "#NEXUS\n"}}, {}, "execute \"my data.nex\"\n", std::nullopt,
         {}, {"Executing file \"my data.nex\"", "Reached end of file"}},
        {"DimensionsOutsideADataBlockAndIncomplete", {}, {},
         "dimensions ntax=4 nchar=10\nbegin data\ndimensions ntax=4\n", std::nullopt,
         {"   Dimensions can only be defined in a data block"}, {"Expecting both Ntax and Nchar to be defined"}},
        // Counts that cannot be held are refused before anything is allocated.
        refused("NoTaxa", "ntax=0 nchar=5"),
        refused("TooManyCharacters", "ntax=5 nchar=99999999999"),
        refused("TooManyCells", "ntax=100000 nchar=100000"),
        {"FractionalCountIsTruncated", {{"f.nex", "begin data;\ndimensions ntax=4.9 nchar=3;\nend;\n"}}, {"f.nex"}, "",
         0, {"      Matrix has 4 taxa and 3 characters"}},
        cutShort("FileEndsInsideTheMatrix",
                 "begin data;\ndimensions ntax=2 nchar=4;\nformat datatype=dna;\nmatrix\na ACGT\n"),
        cutShort("RefusedByteInATaxonName",
                 "begin data;\ndimensions ntax=2 nchar=4;\nformat datatype=dna;\nmatrix\na ACGT\nb\xE9 ACGT\n;\nend;\n"),
    };
}

// The test framework calls this to show the parameter of a failed test, in place of a dump of its
// bytes. It is found through the type of its argument, so it must stay in the namespace of
// FileCase.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class Files : public ::testing::TestWithParam<FileCase> {};

TEST_P(Files, RunPrintsWhatItMust) {
    const FileCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    const RunResult r = RunQv(dir, c.args, c.input, c.timeoutSeconds);
    // RunQv reports a timeout as -2. This is checked apart from the expected status, so that cases
    // which leave exitStatus empty also fail when the program hangs.
    EXPECT_NE(r.exitStatus, -2) << "timed out\n" << r.out;
    if (c.exitStatus) {
        EXPECT_EQ(r.exitStatus, *c.exitStatus) << r.out;
    }
    // These must equal an entire output line, leading blanks included, while the texts in printed
    // and absent are searched for anywhere in the output.
    for (const std::string& line : c.lines) EXPECT_TRUE(r.hasLine(line)) << line << "\n" << r.out;
    for (const std::string& text : c.printed) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    // Most cases set no check, and calling an empty std::function would throw.
    if (c.check) c.check(r);
}

// The case name becomes part of the test name, so it must be unique in the table and consist of
// letters, digits and underscores, without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Execute, Files, ::testing::ValuesIn(FileCases()),
                         [](const ::testing::TestParamInfo<FileCase>& test) { return std::string(test.param.name); });

}  // namespace
// clang-format on

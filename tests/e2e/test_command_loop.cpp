// The command loop: start-up, batch mode, the prompt, exit statuses.
#include "e2e/harness.h"

#include <gtest/gtest.h>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// These texts, leading blanks included, are used by several tests, both to require a message and
// to forbid it. When the program's wording changes, update them here: with a stale text the checks
// for absence would still pass while testing nothing.
const char* const kTasksCompleted = "   Tasks completed, exiting program because mode is noninteractive";
const char* const kQuitOnError = "   Will exit with signal 1 (error) because quitonerror is set to yes";
const char* const kEndOfFile = "   End of File encountered on stdin; quitting";

TEST(CommandLoop, NoArgumentsShowsBannerAndQuitsAtEndOfInput) {
    TempDir dir;
    // With no file argument and no input text the program goes to the prompt and meets the end of
    // input at once, which counts as a normal end with status 0.
    auto r = RunQv(dir, {});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("                               Quorvel v3.1.2"));
    EXPECT_TRUE(r.hasLine("                      (Bayesian Analysis of Phylogeny)"));
    EXPECT_TRUE(r.hasLine("               Type \"help\" or \"help <command>\" for information"));
    // The prompt and the end-of-file message are searched as substrings of the whole output, so
    // other text on the same line does not matter.
    EXPECT_NE(r.out.find("Quorvel > "), std::string::npos);
    EXPECT_NE(r.out.find(kEndOfFile), std::string::npos);
    EXPECT_TRUE(r.hasLine("   Quitting program"));
}

TEST(CommandLoop, BatchRunsEveryFileInOrderThenStops) {
    TempDir dir;
    dir.write("a.nex", "#NEXUS\n");
    dir.write("b.nex", "#NEXUS\n");
    auto r = RunQv(dir, {"a.nex", "b.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    int a = r.findLine("   Executing file \"a.nex\"");
    int b = r.findLine("   Executing file \"b.nex\"");
    // The lookups must rise, a before b before the closing message. They are ASSERTs because done
    // is used as an index next: a result of -1 would make done + 1 point at the first line of
    // output.
    ASSERT_GE(a, 0);
    ASSERT_GT(b, a);
    int done = r.findLine(kTasksCompleted);
    ASSERT_GT(done, b);
    EXPECT_EQ(r.lines()[done + 1], "   To return control to the command line after completion of file processing, ");
    EXPECT_EQ(r.lines()[done + 2], "   set mode to interactive with 'qv -i <filename>' (i is for interactive)");
    EXPECT_EQ(r.lines()[done + 3], "   or use 'set mode=interactive'");
    // No prompt in the output shows that batch mode ended by itself and never waited for typed
    // input.
    EXPECT_EQ(r.out.find("Quorvel > "), std::string::npos);
}

TEST(CommandLoop, BatchStopsWithStatusOneAtTheFirstFailingFile) {
    TempDir dir;
    // The failing file is named first, so the missing "Executing file" line for b.nex proves that
    // the run stopped there.
    dir.write("bad.nex", "nosuchcommand;\n");
    dir.write("b.nex", "#NEXUS\n");
    auto r = RunQv(dir, {"bad.nex", "b.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("   Could not find command \"nosuchcommand\""));
    EXPECT_TRUE(r.hasLine("   Error in command \"Execute\""));
    int q = r.findLine(kQuitOnError);
    ASSERT_GE(q, 0);
    EXPECT_EQ(r.lines()[q + 1], "   If you want control to be returned to the command line on error,");
    EXPECT_EQ(r.lines()[q + 2], "   use 'qv -i <filename>' (i is for interactive) or use 'set quitonerror=no'");
    EXPECT_FALSE(r.hasLine("   Executing file \"b.nex\""));
    EXPECT_FALSE(r.hasLine(kTasksCompleted));
}

TEST(CommandLoop, MissingFileFailsLikeExecute) {
    TempDir dir;
    auto r = RunQv(dir, {"missing.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("   Could not open file \"missing.nex\""));
    EXPECT_TRUE(r.hasLine("   Error in command \"Execute\""));
}

TEST(CommandLoop, InteractiveFlagFirstGivesThePromptAndKeepsGoingAfterErrors) {
    TempDir dir;
    dir.write("bad.nex", "nosuchcommand;\n");
    // The "quit" is typed input, read after bad.nex has failed. Status 0 therefore comes from
    // quit, and the error in the file leaves no trace in the exit status.
    auto r = RunQv(dir, {"-i", "bad.nex"}, "quit\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Error in command \"Execute\""));
    EXPECT_FALSE(r.hasLine(kQuitOnError));
    EXPECT_NE(r.out.find("Quorvel > "), std::string::npos);
    EXPECT_TRUE(r.hasLine("   Quitting program"));
}

TEST(CommandLoop, InteractiveFlagInALaterPlaceIsAFileName) {
    TempDir dir;
    dir.write("a.nex", "#NEXUS\n");
    // A file really named "-i" exists, so the second argument can be opened. Taken as a flag, it
    // would give no "Executing file" line of its own.
    dir.write("-i", "#NEXUS\n");
    auto r = RunQv(dir, {"a.nex", "-i"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Executing file \"-i\""));
    EXPECT_TRUE(r.hasLine(kTasksCompleted));
}

TEST(CommandLoop, ArgumentIsAFileNameNeverCommandText) {
    TempDir dir;
    // If the argument were pasted into a command line, it would split at the ";" and run quit,
    // which prints "Quitting program".
    dir.write("odd; quit name.nex", "#NEXUS\n");
    auto r = RunQv(dir, {"odd; quit name.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Executing file \"odd; quit name.nex\""));
    EXPECT_FALSE(r.hasLine("   Quitting program"));
    EXPECT_TRUE(r.hasLine(kTasksCompleted));
}

TEST(CommandLoop, TypedLines) {
    TempDir dir;
    // An empty line and a line starting with ";" do nothing; a bad byte is
    // refused; quit ends the program before the last line is read.
    auto r = RunQv(dir, {}, "\n;nosuchcommand\nfoo\xE9\nquit\nnosuchcommand\n");
    EXPECT_EQ(r.exitStatus, 0);
    // The input holds this word twice, after the leading ";" and after quit, so one check covers
    // both the ignored line and the unread one.
    EXPECT_FALSE(r.hasLine("   Could not find command \"nosuchcommand\""));
    EXPECT_TRUE(r.hasLine("   Unknown character in command string"));
    EXPECT_TRUE(r.hasLine("   Quitting program"));
    // Without the end-of-file message, it was quit that ended the loop and not the end of the
    // input.
    EXPECT_EQ(r.out.find(kEndOfFile), std::string::npos);
}

TEST(CommandLoop, TypedLineEndsWithAnEmptyCommand) {
    TempDir dir;
    // The line's end closes one more command after the ";". That command is empty, and inside the
    // block just opened it is reported as "Expecting command".
    auto r = RunQv(dir, {}, "begin quorvel;\n");
    EXPECT_TRUE(r.hasLine("   Reading Quorvel block"));
    EXPECT_TRUE(r.hasLine("      Expecting command"));
}

TEST(CommandLoop, LookupOfCommands) {
    TempDir dir;
    // One letter fits several commands and is refused without ending the session, while "qu" is
    // already enough to reach quit.
    auto r = RunQv(dir, {}, "s\ne\nqu\n");
    EXPECT_TRUE(r.hasLine("   Ambiguous command \"s\""));
    EXPECT_TRUE(r.hasLine("   Ambiguous command \"e\""));
    EXPECT_TRUE(r.hasLine("   Quitting program"));
    EXPECT_EQ(r.exitStatus, 0);
}

TEST(CommandLoop, TypedLineIsReadWhole) {
    TempDir dir;
    // A command word far beyond 19998 characters comes whole, with its
    // tail: a typed line is never cut.
    std::string word(50000, 'x');
    auto r = RunQv(dir, {}, word + "TAIL\n");
    // On failure only the first 2000 characters are shown, as the echoed word alone has 50004.
    EXPECT_TRUE(r.hasLine("   Could not find command \"" + word + "TAIL\"")) << r.out.substr(0, 2000);
}

TEST(CommandLoop, QuitReportsNoHeldMemoryAfterData) {
    TempDir dir;
    // The block gives dimensions but no matrix rows, so quitting has to release data that were set
    // up and never filled.
    dir.write("d.nex", "begin data;\n dimensions ntax=4 nchar=10;\nend;\n");
    auto r = RunQv(dir, {"-i", "d.nex"}, "quit\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("      Matrix has 4 taxa and 10 characters"));
    EXPECT_TRUE(r.hasLine("   Deleting matrix"));
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos);
}

}  // namespace

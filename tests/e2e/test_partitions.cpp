// Partitions made current with set, the run conditions of set, and the log
// file, on a real coding alignment.
#include "e2e/harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using qvtest::LinesFrom;
using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// QV_EXAMPLES_DIR is a macro that must be defined outside this code. Holding it in a std::string
// lets the tests append a file name with +.
const std::string kExamples = QV_EXAMPLES_DIR;

// The lines of a text, without the empty lines at its end (the command
// loop prints one after every command).
std::vector<std::string> SplitLines(const std::string& text) {
    // A text with nothing but empty lines gives an empty vector, so front() and back() may only be
    // used on the result after a size check, as the log test does.
    std::vector<std::string> lines = qvtest::Lines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Counts whole lines that are equal to the given one, so the leading spaces matter. The lines are
// held in one local vector so that both iterators belong to the same container.
int CountLines(const qvtest::RunResult& r, const std::string& line) {
    std::vector<std::string> lines = r.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(Partitions, ChoosingAPartitionResetsTheModelAndCharstatShowsIt) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // The order of the commands matters: nst=6 is set before the partition is chosen, so that the
    // reset has a changed value to wipe out. In 1-.\3 the dot stands for the last character and \3
    // takes every third one.
    dir.write("parts.nex",
              "#NEXUS\n"
              "begin quorvel;\n"
              "   partition bycodon = 3: 1-.\\3, 2-.\\3, 3-.\\3;\n"
              "   partition halves = 2: 1-426, 427-855;\n"
              "   lset nst=6;\n"
              "   set partition=bycodon;\n"
              "   showmodel;\n"
              "   set partition=3;\n"
              "   charstat;\n"
              "end;\n");
    auto r = RunQv(dir, {"abglobin.nex", "parts.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> defined = {
        "      Defining partition called bycodon",
        "      Defining partition called halves",
        "      Setting Nst to 6",
        "      Successfully set likelihood model parameters",
        "      Setting bycodon as the partition, dividing characters into 3 parts.",
        "      Resetting model values to defaults (NB! Any existing model settings will be deleted!)",
        "      Reinitializing link table (linking all parameters)",
    };
    // The whole block is compared at once, so an additional, missing or reordered line between
    // these messages fails too.
    EXPECT_EQ(LinesFrom(r.lines(), defined[0], defined.size()), defined) << r.out;
    // The three codon positions have their own records, all at the defaults.
    EXPECT_EQ(CountLines(r, "            Nst       = 1"), 3) << r.out;
    // The value set before the partition was chosen must not survive in one of the divisions.
    EXPECT_EQ(CountLines(r, "            Nst       = 6"), 0) << r.out;

    // Choosing by number counts the built-in "Default" as 1, so 3 is halves, the second partition
    // that the file defines. The last three columns of the table give the division of a character
    // in each partition: character 2 is in division 2 of bycodon and in division 1 of halves.
    const std::vector<std::string> byNumber = {
        "      Setting halves as the partition, dividing characters into 2 parts.",
        "      Resetting model values to defaults",
        "      Reinitializing link table (linking all parameters)",
        "      3 character partitions defined:",
        "         Partition 1 (\"Default\") does not divide the characters",
        "         Partition 2 (\"bycodon\") divides the characters into 3 parts",
        "         Partition 3 (\"halves\") divides the characters into 2 parts",
        "         Current partition is \"halves\"",
        "",
        "      Showing character status:",
        "",
        "                                                       Partition(s)",
        "         #      Type      In/Out    Ambiguity Order    1  2  3",
        "      --------------------------------------------------------",
        "         1 --    DNA   4  Included       None Unord    1  1  1",
        "         2 --    DNA   4  Included       None Unord    1  2  1",
    };
    EXPECT_EQ(LinesFrom(r.lines(), byNumber[0], byNumber.size()), byNumber) << r.out;
    // These rows lie at the edges of the divisions. 426 = 3 * 142 is a third codon position and
    // the last of the first half, 427 is a first position and opens the second half, and 855 = 3 *
    // 285 is a third position again.
    EXPECT_TRUE(r.hasLine("       426 --    DNA   4  Included       None Unord    1  3  1"));
    EXPECT_TRUE(r.hasLine("       427 --    DNA   4  Included       None Unord    1  1  2"));
    EXPECT_TRUE(r.hasLine("       855 --    DNA   4  Included       None Unord    1  3  2"));
    // Noninteractive runs never wait for the return key.
    EXPECT_EQ(r.out.find("Hit return key"), std::string::npos);
}

// The lines must stand in the order in which the program prints them, since the test looks for
// each one after the line before it.
struct RefusalCase {
    const char* command;
    std::vector<std::string> lines;
};

TEST(Partitions, RefusalsStopTheFile) {
    // Each case breaks one rule on a fresh matrix, where "Default" is the only partition. In the
    // first, the range ends at 426, so 427 is the first character left over. In the third, 151 is
    // one above the limit, and the limit is reported although just one range follows.
    const RefusalCase cases[] = {
        {"partition p = 2: 1-426;",
         {"      Character 427 not included in partition", "      Error in command \"Partition\""}},
        {"partition p = 2: 1-100, 101-200, 201-300, 301-855;", {"      Too many partitions of the data (expecting 2)"}},
        {"partition p = 151: 1-855;", {"      A partition cannot have more than 150 divisions"}},
        {"partition Default = 1: 1-855;", {"      Partition name 'Default' has been used previously"}},
        {"set partition=2;",
         {"      Partition number 2 is not a valid parition. Only 1 partitions", "      have been defined.",
          "      Error when setting parameter \"Partition\" (2)"}},
        {"set partition=halves;", {"      Could not find \"halves\" as a defined partition"}},
        {"set nowarnings=perhaps;",
         {"      Invalid argument for nowarnings", "      Error when setting parameter \"Nowarnings\" (2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
        // The set command after the tested one is a marker: its message would show that reading
        // went on past the refusal.
        dir.write("cmd.nex", std::string("begin quorvel;\n") + c.command + "\nset autoclose=no;\nend;\n");
        auto r = RunQv(dir, {"abglobin.nex", "cmd.nex"});
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        // The search begins at the block that holds the command, so that messages printed earlier
        // cannot satisfy the expectations.
        int at = r.findLine("   Reading Quorvel block");
        ASSERT_GE(at, 0) << r.out;
        for (const auto& line : c.lines) {
            // findLine also looks at the line it starts from, so a match has to lie strictly
            // behind the last one. The position moves only on a success; after a missing line the
            // remaining ones are still searched from the last good place.
            int found = r.findLine(line, at);
            EXPECT_GT(found, at) << "missing: [" << line << "]\n" << r.out;
            if (found > at) at = found;
        }
        EXPECT_EQ(r.out.find("Setting autoclose"), std::string::npos) << r.out;
    }
}

TEST(SetModes, QuitOnErrorEndsTheProgramWithStatusOne) {
    TempDir dir;
    auto on = RunQv(dir, {}, "set quitonerror=yes\nnosuchcommand\nset autoclose=yes\nquit\n");
    EXPECT_EQ(on.exitStatus, 1) << on.out;
    EXPECT_TRUE(on.hasLine("   Setting quitonerror to yes"));
    EXPECT_EQ(on.out.find("Setting autoclose"), std::string::npos) << on.out;

    // Switching the mode on and then off shows that "no" really undoes "yes". The unknown command
    // is then passed over, the next one is carried out and quit gives status 0.
    auto off = RunQv(dir, {}, "set quitonerror=yes\nset quitonerror=no\nnosuchcommand\nset autoclose=yes\nquit\n");
    EXPECT_EQ(off.exitStatus, 0) << off.out;
    EXPECT_TRUE(off.hasLine("   Setting quitonerror to no"));
    EXPECT_TRUE(off.hasLine("   Setting autoclose to yes"));
}

TEST(SetModes, AutoCloseDecidesWhetherCharstatWaits) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // "-i" switches autoclose off; set switches it on again.
    auto r = RunQv(dir, {"-i", "abglobin.nex"}, "set autoclose=yes\ncharstat\nset autoclose=no\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.find("Hit return key"), std::string::npos);
    // This message also shows that charstat left the next input line alone instead of taking it as
    // the answer to a prompt.
    EXPECT_TRUE(r.hasLine("   Setting autoclose to no"));
}

// The three runs share one directory and one log file, and each builds on what the last one left,
// so their order must be kept.
TEST(Log, TheFileHoldsTheScreenOutputInReplaceAndAppendModes) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    auto first = RunQv(
        dir, {}, "log start filename=screen.log\nset autoclose=yes\nexecute abglobin.nex\ncharstat\nlog stop\nquit\n");
    EXPECT_EQ(first.exitStatus, 0) << first.out;
    ASSERT_TRUE(dir.exists("screen.log"));
    const std::vector<std::string> logged = SplitLines(dir.read("screen.log"));
    // The table of charstat alone has 855 rows, one for each character, and other messages come on
    // top. The check also has to come before front() and back().
    ASSERT_GT(logged.size(), 855u);
    EXPECT_EQ(logged.front(), "   Logging screen output to file \"screen.log\"");
    // Every logged line is on the screen, in the same order; the prompt and
    // the closing message are not in the file.
    const std::vector<std::string> screen = first.lines();
    int at = first.findLine(logged.front());
    ASSERT_GE(at, 0);
    for (const std::string& line : logged) {
        if (line.find("Quorvel > ") != std::string::npos) continue;
        // The comparison allows the same place again, because equal lines, such as empty ones, may
        // follow each other. The loop therefore proves the order of the lines, not how often each
        // occurs.
        const int found = first.findLine(line, at);
        ASSERT_GE(found, at) << "not on the screen: [" << line << "]";
        at = found;
    }
    EXPECT_TRUE(std::count(logged.begin(), logged.end(), "      Successfully read matrix") == 1);
    // The last table row ends the file, so the message about ending the log goes to the screen
    // only. The row has three leading spaces fewer than in the partition test, where charstat ran
    // inside a block.
    EXPECT_EQ(logged.back(), "    855 --    DNA   4  Included       None Unord    1");
    EXPECT_TRUE(first.hasLine("   Terminating log output"));

    // Append keeps what the file held.
    auto second = RunQv(dir, {}, "log append start filename=screen.log\nset nowarnings=no\nlog stop\nquit\n");
    EXPECT_EQ(second.exitStatus, 0) << second.out;
    const std::vector<std::string> appended = SplitLines(dir.read("screen.log"));
    // The second run adds at least two lines, its opening message and that of set. The length must
    // be checked first, since std::equal below reads as many elements of appended as logged has.
    ASSERT_GT(appended.size(), logged.size() + 1);
    EXPECT_TRUE(std::equal(logged.begin(), logged.end(), appended.begin()));
    EXPECT_EQ(std::count(appended.begin(), appended.end(), "   Logging screen output to file \"screen.log\""), 2);
    EXPECT_EQ(appended.back(), "   Setting nowarnings to no");

    // Replace, the default, starts the file afresh.
    auto third = RunQv(dir, {}, "log start filename=screen.log\nlog stop\nquit\n");
    EXPECT_EQ(third.exitStatus, 0) << third.out;
    // Comparing the whole content shows that nothing of the two earlier runs is left.
    EXPECT_EQ(SplitLines(dir.read("screen.log")),
              std::vector<std::string>{"   Logging screen output to file \"screen.log\""});
}

// A log that cannot be opened is no error for the run: the commands after it are carried out and
// the status stays 0. The last check makes sure that later output is not sent to the file that
// failed to open.
TEST(Log, AFileThatCannotBeCreatedLeavesLoggingOff) {
    TempDir dir;
    auto r = RunQv(dir, {}, "log start filename=no/such/dir/x.log\nset autoclose=yes\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("   Could not open log file \"no/such/dir/x.log\""));
    EXPECT_TRUE(r.hasLine("   Setting autoclose to yes"));
    EXPECT_EQ(r.out.find("Could not print log output"), std::string::npos) << r.out;
}

}  // namespace

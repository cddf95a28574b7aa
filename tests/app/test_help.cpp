// The help command, the tables of current settings, the manual command and
// the information texts.
#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "summary/summary_params.h"
#include "app/handlers.h"
#include "app/help.h"

#include "support/capture.h"
#include "support/command_line.h"
#include "support/program_reset.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace qv;
using qvtest::Captured;
using qvtest::Lines;
using qvtest::ReadFile;

// Three blanks, the dashes and three blanks fill the same 81 columns as a line of text, and the
// trailing blanks count: IndexOf and the frame checks compare whole lines.
const std::string kSeparator = "   ---------------------------------------------------------------------------   ";

// Fills text with blanks up to column 81, the width the help code gives its prose lines. Longer
// text comes back unchanged, which also keeps the unsigned subtraction from wrapping.
std::string Padded(const std::string& text) {
    std::string line = text;
    if (line.size() < 81) line.append(81 - line.size(), ' ');
    return line;
}

// Exact match of a whole line, trailing blanks included; -1 when there is none. A caller that uses
// the result as an index has to rule out -1 first. With from, the search can be held to the lines
// after a heading.
int IndexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); i++)
        if (lines[i] == line) return i;
    return -1;
}

// Parses one line of commands from the prompt's state; the text printed.
std::string Parse(const char* line, int* result) {
    // The status goes out through result and the printed text is returned, so a caller can check
    // both, also for a line that is refused.
    const qvtest::LineRun r = qvtest::RunCommandLine(line, false);
    *result = r.status;
    return r.out;
}

// Asks for the text by the name as the table spells it, without the parser. A wrong status is
// recorded with the name, and whatever was printed still comes back for the caller's checks.
std::string HelpOf(const char* name) {
    return Captured([&] { EXPECT_EQ(GetUserHelp(name), NO_ERROR) << name; });
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// ---------------------------------------------------------------- help

TEST(HelpList, ListsTheShownCommandsInTheirTwoGroups) {
    // DoHelp is called directly here, so the flag is put into the state in which a parsed help
    // command is expected to leave it.
    foundFirst = 0;
    const auto lines = Lines(Captured([] { EXPECT_EQ(DoHelp(), NO_ERROR); }));
    // Stops the test here on short output, because front() and back() must not be called on an
    // empty vector.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines.front(), kSeparator);
    EXPECT_EQ(lines.back(), kSeparator);
    // The headings are wrapped sentences, so the first line of each is enough to mark where a
    // group begins. Their trailing blanks belong to the match.
    const int group0 =
        IndexOf(lines, "   Commands that are available from the command                                  ");
    const int group1 =
        IndexOf(lines, "   Commands that should be in a NEXUS file (data                                 ");
    const int note =
        IndexOf(lines, "   Note that this program supports the use of the shortest unambiguous           ");
    // The chain of strict comparisons also proves that no heading is missing: once group0 is at
    // least 0, a -1 for group1 or note fails.
    ASSERT_GE(group0, 0);
    ASSERT_GT(group1, group0);
    ASSERT_GT(note, group1);
    // The names are padded to the longest name, Acknowledgments.
    for (int i = 1; i < NUMCOMMANDS; i++) {
        // The rows expected are built from the command table itself, so a new command or a changed
        // description is covered without an edit here. The loop starts at 1 and leaves entry 0
        // out.
        const CommandEntry& c = commands[i];
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        // Mcmc gets 11 blanks, Acknowledgments none. The subtraction is unsigned, so a name of
        // more than 15 letters would wrap to a huge count and append would throw; a longer name in
        // the table needs a larger width here.
        name.append(15 - name.size(), ' ');
        const std::string row = "   " + name + " -- " + c.description;
        const int at = IndexOf(lines, row);
        // A command that is not shown must have no row in either group.
        if (c.shown != 1) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_GE(at, 0);
        // With cmdUse 0 the row belongs between the two headings; with another value it belongs
        // after the second heading and before the closing note.
        if (c.cmdUse == 0) {
            EXPECT_TRUE(at > group0 && at < group1);
        } else {
            EXPECT_TRUE(at > group1 && at < note);
        }
    }
    for (const auto& line : lines) {
        // Stricter than the row check above: the name may not appear anywhere in the list, not
        // even inside a description.
        EXPECT_EQ(line.find("Calibrate"), std::string::npos);
        // rfind with position 0 tests only the start of the line, so 0 would mean that the row
        // begins with a number sign.
        EXPECT_NE(line.rfind("   #", 0), 0u);
    }
}

// A line for the parser and what it must lead to. A check whose pointer is nullptr is skipped, so
// a case states just what matters for it.
struct HelpCase {
    const char* line;
    int result;
    const char* title;       // the title line of the text printed, or nullptr
    const char* message;     // a message line printed, or nullptr
    const char* absentText;  // text the output must not hold, or nullptr
};

// Covers the ways a name is resolved: "exe" is completed to Execute, "MCMCP" matches without
// regard to case, and "mc" is refused because it fits both Mcmc and Mcmcp. "mcmc" is also the
// start of Mcmcp, yet as a full name it wins and is not ambiguous.
TEST(HelpCommand, NamesAreMatchedLikeCommands) {
    const HelpCase cases[] = {
        {"help mc;", ERROR, nullptr, "   Ambiguous command \"mc\"", "Current Setting"},
        {"help xyz;", ERROR, nullptr, "   Could not find command \"xyz\"", nullptr},
        // The parser's command stays help: mcmc itself does not run.
        {"help mcmc;", NO_ERROR, "   Mcmc", nullptr, "A character matrix must be defined first"},
        {"help MCMCP;", NO_ERROR, "   Mcmcp", nullptr, "Ordertaxa"},
        {"help exe;", NO_ERROR, "   Execute", nullptr, nullptr},
        {"help end;", NO_ERROR, "   End", nullptr, nullptr},
        {"help calibrate;", NO_ERROR, nullptr, "   Problem getting help for command \"Calibrate\"", kSeparator.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int result = -1;
        const std::string out = Parse(c.line, &result);
        EXPECT_EQ(result, c.result);
        const auto lines = Lines(out);
        if (c.title != nullptr) {
            ASSERT_GE(lines.size(), 2u);
            // Index 0 is the separator, so the title is the second line.
            EXPECT_EQ(lines[1], Padded(c.title));
        }
        if (c.message != nullptr) {
            EXPECT_GE(IndexOf(lines, c.message), 0) << out;
        }
        if (c.absentText != nullptr) {
            EXPECT_EQ(out.find(c.absentText), std::string::npos);
        }
        // The command list is not printed after the text of one command.
        EXPECT_EQ(out.find("Commands that are available"), std::string::npos);
        // The cases run one after another in the same process, so the flag has to be back at 0
        // after a refused name as well as after a good one.
        EXPECT_EQ(foundFirst, 0);
    }
}

TEST(HelpCommand, HelpAloneAtTheEndOfALinePrintsTheList) {
    int result = -1;
    // No name stands before the semicolon, so the list is the answer. The heading is searched for
    // as part of the output, hence without its trailing blanks.
    const std::string out = Parse("help;", &result);
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_NE(out.find("   Commands that are available from the command"), std::string::npos);
}

TEST(HelpTexts, EveryListedCommandHasAFramedText) {
    for (int i = 1; i < NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        SCOPED_TRACE(c.name);
        if (c.shown != 1) {
            // A hidden command is refused just like a name that is not in the table. This is the
            // failure behind the "Problem getting help" message expected for Calibrate above.
            EXPECT_EQ(GetUserHelp(c.name), ERROR);
            continue;
        }
        const auto lines = Lines(HelpOf(c.name));
        // Guards the fixed indexes 0 to 2 and back() below.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], kSeparator);
        EXPECT_EQ(lines[1], Padded(std::string("   ") + c.name));
        EXPECT_EQ(lines[2], Padded(""));
        EXPECT_EQ(lines.back(), kSeparator);
        // Prose lines are exactly 81 characters; only the rows of a table of
        // settings may be longer.
        bool inTable = false;
        // Runs over the lines between the two separators. Writing k + 1 < size instead of
        // subtracting from the size avoids unsigned wrapping.
        for (std::size_t k = 1; k + 1 < lines.size(); k++) {
            // Once set, the flag stays set for the rest of the text. The heading of the table and
            // whatever follows it therefore have 81 as a lower limit only, while the prose before
            // it must match exactly.
            if (lines[k].find("Current Setting") != std::string::npos) inTable = true;
            EXPECT_GE(lines[k].size(), 81u) << lines[k];
            if (!inTable) {
                EXPECT_EQ(lines[k].size(), 81u) << lines[k];
            }
        }
    }
    EXPECT_EQ(GetUserHelp("mcmc"), ERROR);  // names are exact, as the table spells them
    EXPECT_EQ(GetUserHelp("#"), ERROR);
}

TEST(HelpTexts, LogTextNamesTheCurrentLogFile) {
    qvtest::ScopedValue name(logFileName, "my_run.log");
    // The quotes are part of the search, so the name has to be filled into the sentence from
    // logFileName at the time of printing.
    EXPECT_NE(HelpOf("Log").find("\"my_run.log\""), std::string::npos);
}

// ------------------------------------------------------ tables of settings

// The value in the column "Current Setting" of the first row of the table
// whose name is name, trailing blanks removed; "<none>" when there is none.
std::string ValueOf(const std::string& out, const std::string& name, int occurrence = 0) {
    // The column is taken from the heading most recently passed, so the tables may differ in
    // layout. Until a heading is found, no line counts as a row.
    std::size_t column = std::string::npos;
    for (const auto& line : Lines(out)) {
        const std::size_t at = line.find("Current Setting");
        // Both words must be on the line; prose that mentions just one of them is not taken for a
        // heading.
        if (at != std::string::npos && line.find("Parameter") != std::string::npos) {
            column = at;
            continue;
        }
        // The blank after the name makes it a full match: asking for Filename does not stop at a
        // row named Filename2.
        if (column == std::string::npos || line.rfind("   " + name + " ", 0) != 0) continue;
        // Counts matching rows across the tables of the output. With occurrence 1 the first match
        // is passed over and the second one, from the next partition's table, is returned.
        if (occurrence-- > 0) continue;
        std::string value = line.size() > column ? line.substr(column) : "";
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    return "<none>";
}

class SettingsTables : public testing::Test {
protected:
    // The tests write to global settings, so the program is reset after each of them, also when an
    // assertion ended the test early.
    void TearDown() override { qvtest::ResetProgram(); }
};

// One setting to change and the text its row must then show. An empty change checks the value that
// holds right after a reset.
struct SettingCase {
    const char* command;
    const char* row;
    std::function<void()> change;
    const char* value;
};

TEST_F(SettingsTables, ShowTheLiveValues) {
    // The values are compared as printed, so the number of decimals matters: temp 0.5 shows as
    // 0.500000. The 0.125 of Displaygeq is exact in binary and lies midway between two decimals;
    // the tie goes to the even digit, giving 0.12.
    const SettingCase cases[] = {
        {"Mcmc", "Ngen", [] { chainParams.ngen = 12345; }, "12345"},
        {"Mcmcp", "Ngen", [] { chainParams.ngen = 777; }, "777"},
        {"Mcmc", "Swapseed", [] { swapSeed = 4242; }, "4242"},
        {"Mcmc", "Temp", [] { chainParams.temp = 0.5; }, "0.500000"},
        {"Mcmc", "Reweight",
         [] {
             // The two numbers are printed with two decimals, index 0 before the v and index 1
             // before the ^, so exchanging them would show.
             chainParams.reweight[0] = 10;
             chainParams.reweight[1] = 2.5;
         },
         "10.00 v 2.50 ^"},
        {"Mcmc", "Stoprule", [] { chainParams.stopRule = 1; }, "Yes"},
        {"Mcmc", "Printall", [] { chainParams.printAll = 0; }, "No"},
        {"Mcmc", "Filename", [] { chainParams.fileName = "primates"; }, "primates.<p/t>"},
        {"Mcmc", "Startingtree", [] { chainParams.startingTree = "User"; }, "User"},
        {"Mcmc", "Ordertaxa", [] { chainParams.orderTaxa = 1; }, "Yes"},
        {"Mcmcp", "Ordertaxa", [] {}, "<none>"},
        {"Sumt", "Filename",
         [] {
             // The four Sumt cases cover the combinations of one or several runs and trees. With
             // one of both, just the ending .t is added to the name.
             sumtParams.fileName = "t";
             sumtParams.numRuns = 1;
             sumtParams.numTrees = 1;
         },
         "t<.t>"},
        {"Sumt", "Filename",
         [] {
             // More than one run adds .run<i>; a single tree adds nothing.
             sumtParams.fileName = "t";
             sumtParams.numRuns = 2;
             sumtParams.numTrees = 1;
         },
         "t<.run<i>.t>"},
        {"Sumt", "Filename",
         [] {
             // More than one tree adds .tree<i>, although there is a single run.
             sumtParams.fileName = "t";
             sumtParams.numRuns = 1;
             sumtParams.numTrees = 3;
         },
         "t<.tree<i>.t>"},
        {"Sumt", "Filename",
         [] {
             // When both parts are needed, the tree part comes before the run part.
             sumtParams.fileName = "t";
             sumtParams.numRuns = 2;
             sumtParams.numTrees = 3;
         },
         "t<.tree<i>.run<i>.t>"},
        {"Sumt", "Displaygeq", [] { sumtParams.displayGeq = 0.125; }, "0.12"},
        {"Sumt", "Contype", [] { sumtParams.conType = "Allcompat"; }, "Allcompat"},
        {"Sumt", "Calctrprobs", [] { sumtParams.calcTrprobs = 0; }, "No"},
        {"Sump", "Filename",
         [] {
             // Sump has no part for trees, so the number of runs alone decides: 1 gives p<.p>, and
             // 3 in the next case gives p<.run<i>.p>.
             sumpParams.fileName = "p";
             sumpParams.numRuns = 1;
         },
         "p<.p>"},
        {"Sump", "Filename",
         [] {
             sumpParams.fileName = "p";
             sumpParams.numRuns = 3;
         },
         "p<.run<i>.p>"},
        {"Sump", "Printtofile", [] { sumpParams.printToFile = 1; }, "Yes"},
        {"Sump", "Outputname", [] { sumpParams.outputName = "out.stat"; }, "out.stat"},
        {"Comparetree", "Filename2", [] { comptreeParams.fileName2 = "b.run2.t"; }, "b.run2.t"},
        {"Comparetree", "Burnin", [] { comptreeParams.burnin = 17; }, "17"},
        {"Plot", "Match", [] { plotParams.match = "Consistentwith"; }, "Consistentwith"},
        {"Plot", "Parameter", [] { plotParams.parameter = "pi"; }, "pi"},
        {"Manual", "Filename", [] { manFileName = "ref.txt"; }, "ref.txt"},
        {"Lset", "Nst", [] { SetModelText(modelParams[0].nst, "6"); }, "6"},
        {"Lset", "Rates", [] { SetModelText(modelParams[0].ratesModel, "Invgamma"); }, "Invgamma"},
        {"Lset", "Ngammacat", [] { modelParams[0].numGammaCats = 8; }, "8"},
        {"Prset", "Tratiopr", [] {}, "Beta(1.0,1.0)"},
        {"Prset", "Tratiopr",
         [] {
             // The text chooses which number the row prints. After the change to Fixed it is
             // tratioFix, 4 shown as 4.0, in place of the two Beta values of the case before.
             SetModelText(modelParams[0].tratioPr, "Fixed");
             modelParams[0].tratioFix = 4;
         },
         "Fixed(4.0)"},
        {"Prset", "Revmatpr", [] {}, "Dirichlet(1.0,1.0,1.0,1.0,1.0,1.0)"},
        {"Prset", "Aamodelpr", [] {}, "Fixed(Poisson)"},
        {"Prset", "Aarevmatpr", [] {}, "Dirichlet(1.0,1.0,...)"},
        {"Prset", "Aarevmatpr", [] { SetModelText(modelParams[0].aaRevmatPr, "Fixed"); },
         "Fixed (use 'Showmodel' to see values set by user)"},
        {"Prset", "Symdirihyperpr", [] {}, "Fixed(Infinity)"},
        {"Prset", "Shapepr",
         [] {
             SetModelText(modelParams[0].shapePr, "Exponential");
             modelParams[0].shapeExp = 5;
         },
         "Exponential(5.0)"},
        {"Prset", "Statefreqpr", [] { SetModelText(modelParams[0].stateFreqPr, "Fixed"); }, "Fixed(Equal)"},
        {"Prset", "Brlenspr", [] {}, "Unconstrained:Exponential(10.0)"},
        {"Prset", "Brlenspr",
         [] {
             // Under Clock the row names the clock prior, without the number in parentheses that
             // the unconstrained default shows.
             SetModelText(modelParams[0].brlensPr, "Clock");
             SetModelText(modelParams[0].clockPr, "Birthdeath");
         },
         "Clock:Birthdeath"},
        {"Prset", "Topologypr",
         [] {
             // Constraints are counted from 1 when printed: indexes 0 and 2 give 1 and 3, and
             // index 1, which is not set, is left out.
             SetModelText(modelParams[0].topologyPr, "Constraints");
             modelParams[0].activeConstraints[0] = modelParams[0].activeConstraints[2] = 1;
         },
         "Constraints(1,3)"},
        {"Prset", "Sampleprob", [] { modelParams[0].sampleProb = 0.25; }, "0.25"},
        {"Report", "Ancstates", [] { SetModelText(modelParams[0].inferAncStates, "Yes"); }, "Yes"},
        {"Report", "Revmat", [] {}, "Dirichlet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.row + " " + c.value);
        // The reset comes before the change. Later cases rely on default values, such as
        // Beta(1.0,1.0) for Tratiopr, and would otherwise see what an earlier case had set.
        qvtest::ResetProgram();
        c.change();
        // Reads the first matching row, which is why the model cases change modelParams[0].
        EXPECT_EQ(ValueOf(HelpOf(c.command), c.row), c.value);
    }
}

TEST_F(SettingsTables, LsetCodeAndCodingTakeTwoLines) {
    // The choices for these two rows do not fit on one line, and the current value stands on the
    // second. ValueOf looks at a single line, so the lines are compared directly.
    SetModelText(modelParams[0].geneticCode, "Metmt");
    SetModelText(modelParams[0].coding, "Variable");
    const auto lines = Lines(HelpOf("Lset"));
    const int code = IndexOf(lines, Padded("   Code         Universal/Vertmt/Mycoplasma/"));
    // A result of -1 would make code + 1 point at the first line of the output, so the test must
    // stop here.
    ASSERT_GE(code, 0);
    EXPECT_EQ(lines[code + 1], Padded("                Yeast/Ciliates/Metmt                  Metmt"));
    const int coding = IndexOf(lines, Padded("   Coding       All/Variable/Noabsencesites/"));
    ASSERT_GE(coding, 0);
    EXPECT_EQ(lines[coding + 1], Padded("                Nopresencesites                       Variable"));
}

TEST_F(SettingsTables, ModelTablesFollowTheDivisions) {
    // Without divisions there is one table under the default heading. With divisions, that heading
    // gives way to a numbered one for each partition.
    numCurrentDivisions = 0;
    std::string out = HelpOf("Prset");
    EXPECT_NE(out.find(Padded("   Default model settings:")), std::string::npos);
    EXPECT_EQ(out.find("Model settings for partition"), std::string::npos);

    numCurrentDivisions = 3;
    // Index 1 is partition 2. Partition 1 keeps its default, so the three tables must show 1, 2
    // and 6, which proves that each reads its own entry.
    SetModelText(modelParams[1].nst, "2");
    SetModelText(modelParams[2].nst, "6");
    out = HelpOf("Lset");
    EXPECT_EQ(out.find("Default model settings"), std::string::npos);
    const std::size_t p1 = out.find("   Model settings for partition 1:");
    const std::size_t p3 = out.find("   Model settings for partition 3:");
    ASSERT_NE(p1, std::string::npos);
    ASSERT_NE(p3, std::string::npos);
    EXPECT_LT(p1, out.find("   Model settings for partition 2:"));
    EXPECT_EQ(ValueOf(out, "Nst", 0), "1");
    EXPECT_EQ(ValueOf(out, "Nst", 1), "2");
    EXPECT_EQ(ValueOf(out, "Nst", 2), "6");
    // A fourth row would mean a table too many for three divisions.
    EXPECT_EQ(ValueOf(out, "Nst", 3), "<none>");

    SetModelText(modelParams[2].tratioFormat, "Dirichlet");
    out = HelpOf("Report");
    EXPECT_NE(out.find(Padded("   Current settings for partition 3:")), std::string::npos);
    // Occurrence 1 is partition 2, which must keep Ratio while partition 3 shows the change.
    EXPECT_EQ(ValueOf(out, "Tratio", 1), "Ratio");
    EXPECT_EQ(ValueOf(out, "Tratio", 2), "Dirichlet");

    numCurrentDivisions = 0;
    out = HelpOf("Report");
    EXPECT_NE(out.find(Padded("   Current settings:")), std::string::npos);
    // Back at no divisions there is a single table, so a second Tratio row must not exist.
    EXPECT_EQ(ValueOf(out, "Tratio", 1), "<none>");
}

// ------------------------------------------------------------------ manual

class Manual : public testing::Test {
protected:
    // DoManual refuses a file that already exists, so one left behind by an interrupted run has to
    // be removed before the test.
    void SetUp() override {
        path = testing::TempDir() + "qv_commref_test.txt";
        std::remove(path.c_str());
        manFileName = path;
    }
    void TearDown() override {
        std::remove(path.c_str());
        qvtest::ResetProgram();
    }
    // Kept apart from manFileName, which the tests and the reset change, so that TearDown still
    // removes the right file.
    std::string path;
};

TEST_F(Manual, WritesTheReferenceOnceAndNeverOverwritesIt) {
    int result = -1;
    const std::string screen = Captured([&] { result = DoManual(); });
    ASSERT_EQ(result, NO_ERROR);
    // The comparison covers the whole screen output: the two messages appear, and none of the
    // manual's own text.
    EXPECT_EQ(screen, "   Producing command reference file \"" + path + "\"\n" +
                          "   Successfully produced command reference file \"" + path + "\"\n");
    // After the manual is written, echo must be on again and logging off with no file, as a caller
    // needs for its next output.
    EXPECT_EQ(echoQV, 1);
    EXPECT_EQ(logToFile, 0);
    EXPECT_EQ(logFileFp, nullptr);

    const std::string text = ReadFile(path);
    const auto lines = Lines(text);
    ASSERT_GT(lines.size(), 100u);
    // Four blank lines come before the title, which puts it at index 4.
    for (int i = 0; i < 4; i++) EXPECT_EQ(lines[i], Padded(""));
    const std::string title = "Command Reference for Quorvel ver. 3.1.2";
    // The blanks are spelled out because this line is not 81 wide: 21 on each side of the 40
    // characters of the title make 82.
    EXPECT_EQ(lines[4], std::string(6 + 15, ' ') + title + std::string(15 + 6, ' '));
    const int box1 =
        IndexOf(lines, "   *  1. Command summary                                                     *   ");
    const int box2 =
        IndexOf(lines, "   *  2. Quorvel commands                                                    *   ");
    const int box3 =
        IndexOf(lines, "   *  3. 'Data' or 'tree' block commands (in #NEXUS file)                    *   ");
    // Starting from the title's index 4, each box must lie below the one before, which also rules
    // out a -1 for a missing box.
    ASSERT_GT(box1, 4);
    ASSERT_GT(box2, box1);
    ASSERT_GT(box3, box2);
    EXPECT_GT(IndexOf(lines, "   Commands that are available from the command                                  "),
              box1);
    // Every listed command has its text in its own section; Calibrate none.
    for (int i = 1; i < NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        SCOPED_TRACE(c.name);
        // The search starts at the second box, so a title in the summary would not count. The line
        // holds nothing but the name, which keeps it apart from the rows of the command list,
        // where a description follows.
        const int at = IndexOf(lines, Padded(std::string("   ") + c.name), box2);
        if (c.shown != 1) {
            EXPECT_EQ(at, -1);
        } else if (c.cmdUse == 0) {
            EXPECT_TRUE(at > box2 && at < box3);
        } else {
            EXPECT_GT(at, box3);
        }
    }

    // A second manual with the same name is refused and leaves the file as it was.
    const std::string again = Captured([&] { result = DoManual(); });
    EXPECT_EQ(result, ERROR);
    EXPECT_EQ(again, "   File \"" + path + "\" already exists \n");
    // The refusal must come before the file is opened for writing, since opening it that way would
    // already empty it.
    EXPECT_EQ(ReadFile(path), text);
}

TEST_F(Manual, LogGetsOnlyTheMessagesAndLoggingIsRestored) {
    const std::string logPath = testing::TempDir() + "qv_manual_log.txt";
    FILE* log = std::fopen(logPath.c_str(), "w+");
    ASSERT_NE(log, nullptr);
    // Logging is turned on with the test's own file, so that DoManual has a state to put back.
    logFileFp = log;
    logToFile = 1;
    int result = -1;
    Captured([&] { result = DoManual(); });
    EXPECT_EQ(logToFile, 1);
    EXPECT_EQ(logFileFp, log);
    // The globals are cleared before the file is closed, so nothing can be printed to a closed
    // stream. Closing also flushes the buffer, and ReadFile below depends on that.
    logToFile = 0;
    logFileFp = nullptr;
    std::fclose(log);
    EXPECT_EQ(result, NO_ERROR);
    const std::string logged = ReadFile(logPath);
    std::remove(logPath.c_str());
    EXPECT_NE(logged.find("   Producing command reference file"), std::string::npos);
    EXPECT_NE(logged.find("   Successfully produced command reference file"), std::string::npos);
    // The title has to be in the manual and missing from the log, while the messages before and
    // after the writing are in the log.
    EXPECT_EQ(logged.find("Command Reference for Quorvel"), std::string::npos);
    EXPECT_NE(ReadFile(path).find("Command Reference for Quorvel"), std::string::npos);
}

TEST_F(Manual, FilenameParameterAndUnwritablePlace) {
    int result = -1;
    const std::string line = "manual filename=" + path + ";";
    // A different name is set first, so path can get into manFileName only through the parsed
    // parameter.
    manFileName = "unused";
    std::string out = Parse(line.c_str(), &result);
    EXPECT_EQ(result, NO_ERROR) << out;
    EXPECT_EQ(manFileName, path);
    EXPECT_TRUE(FileExists(path));

    // The folder does not exist, so the check for an existing file finds nothing and it is the
    // opening that fails.
    manFileName = testing::TempDir() + "no_such_folder/ref.txt";
    out = Captured([&] { result = DoManual(); });
    EXPECT_EQ(result, ERROR);
    EXPECT_EQ(out, "   Could not open file for writing\n");
    // Echo must be on after a failure too, or later messages would not reach the screen.
    EXPECT_EQ(echoQV, 1);
}

// ------------------------------------------------------- information texts

struct InfoCase {
    const char* command;
    CmdFxn handler;
    const char* title;
    const char* someLine;  // a line of the text, unpadded
};

TEST(InfoTexts, FramedLinesOfEightyOneCharacters) {
    const InfoCase cases[] = {
        {"about", DoAbout, "About the program", "      Pr[Ti | X] = Pr[X | Ti] X Pr[Ti] / Pr[X]"},
        {"acknowledgments", DoAcknowledgments, "Acknowledgments", nullptr},
        {"citations", DoCitations, "Citations", "   Dayhoff --"},
        {"disclaimer", DoDisclaimer, "Disclaimer", nullptr},
        {"version", DoVersion, "Version", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        int result = -1;
        const auto lines = Lines(Captured([&] { result = c.handler(); }));
        EXPECT_EQ(result, NO_ERROR);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], kSeparator);
        EXPECT_EQ(lines[1], Padded(std::string("   ") + c.title));
        EXPECT_EQ(lines[2], Padded(""));
        EXPECT_EQ(lines.back(), kSeparator);
        for (const auto& line : lines) {
            // A line with the version in it is longer by the version's length less 2.
            const bool hasVersion = line.find("3.1.2") != std::string::npos;
            // The line is padded to 81 while it still holds the two characters of %s; the five of
            // 3.1.2 then replace them, so 81 - 2 + 5 = 84.
            EXPECT_EQ(line.size(), hasVersion ? 84u : 81u) << line;
        }
        if (c.someLine != nullptr) {
            EXPECT_GE(IndexOf(lines, Padded(c.someLine)), 0);
        }
    }
}

TEST(InfoTexts, VersionIsFiveLines) {
    const auto lines = Lines(Captured([] { DoVersion(); }));
    // Separator, title, blank line, version and separator again, which puts the version at index
    // 3.
    ASSERT_EQ(lines.size(), 5u);
    // The line is padded as "   Quorvel v%s" and then the version filled in.
    EXPECT_EQ(lines[3], "   Quorvel v3.1.2" + std::string(81 - 14, ' '));
}

TEST(InfoTexts, CommandsTakeNothingButTheSemicolon) {
    // A word, a number and a lone equals sign are different kinds of token, and each must be
    // refused.
    for (const char* line : {"version x;", "about 1;", "citations =;"}) {
        SCOPED_TRACE(line);
        int result = -1;
        const std::string out = Parse(line, &result);
        EXPECT_EQ(result, ERROR);
        // The missing separator shows that the text was not printed at all: the error comes before
        // the handler has any output.
        EXPECT_EQ(out.find(kSeparator), std::string::npos);
    }
    int result = -1;
    // The same command with just its semicolon must still work after the refused lines.
    const std::string out = Parse("version;", &result);
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_NE(out.find("   Quorvel v3.1.2"), std::string::npos);
}

}  // namespace

// The props dialogue through the program: the listing of the move types, the
// answers read from standard input (at the prompt and when props stands in a
// file), the refusals, the edited table reaching the next run, the reset by
// a new matrix and the developer-level hook QV_USERLEVEL=3.
#include "e2e/harness.h"
#include "e2e/small_data.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

using qvtest::kFiveTaxa;
using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::ScopedEnvironment;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

// The closing semicolon is needed because this command stands in a file. The seeds are fixed so
// that a run can be repeated, and filename=r gives the r.p and r.t that the tests read.
const char* const kRun = "mcmc ngen=400 samplefreq=20 printfreq=200 nchains=1 nruns=1 seed=3 swapseed=4 filename=r;\n";

// Visible rows at the standard level (see the default table).
constexpr int kRows = 36;
// These are the numbers typed at the prompt and start at 1, so a row of LastListing is found at
// the number minus 1. They hold for the standard level only; a row added or hidden before them
// would shift them.
constexpr int kBrlensMultiplier = 4;
constexpr int kExtendingTbr = 8;
constexpr int kLocal = 11;

// The messages of a command in a file start with the block's spacer.
const std::string kSp = "   ";

// The two numbers depend on kRows: the last row is 36, and the choice that zeroes all rates is one
// more, 37.
const std::string kSelect = "Select a parameter to change (1 - 36; 0 to exit; 37 to zero all proposal rates): ";

// Runs a file holding the data and the commands, with the answers on
// standard input.
RunResult RunWithAnswers(const TempDir& dir, const std::string& commands, const std::string& answers) {
    // The commands come from the file, which leaves standard input to the dialogue. Autoclose is
    // switched on first, so that no wait for the return key takes a line meant as an answer.
    dir.write("d.nex", WithCommands(kFiveTaxa, "set autoclose=yes nowarn=yes;\n" + commands));
    return RunQv(dir, {"d.nex"}, answers);
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The searched text must not be
// empty, because the search would then stay at one place and never end.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

// The last listing the dialogue printed: the value lines of each row.
std::vector<std::vector<std::string>> LastListing(const std::string& out) {
    // The search runs from the end because the dialogue prints its listing again after changes,
    // and the last one shows the final values. Without a listing the result is empty, so callers
    // check the size before indexing.
    const std::size_t at = out.rfind("Available proposal mechanisms:");
    std::vector<std::vector<std::string>> rows;
    if (at == std::string::npos) return rows;
    const std::regex entry(R"(^ +(\d+) -- Change .*)");
    for (const std::string& line : Lines(out.substr(at))) {
        // The prompt ends in ": " as well, and without this stop it would be added to the last row
        // as a value line.
        if (line.find("Select a parameter") != std::string::npos) break;
        // A heading such as "8 -- Change ..." opens a new row, and the lines with ": " after it
        // belong to that row. Each row thus holds its heading at index 0 and its values from index
        // 1, the proposal rate first.
        if (std::regex_match(line, entry))
            rows.push_back({line});
        else if (!rows.empty() && line.find(": ") != std::string::npos)
            rows.back().push_back(line);
    }
    return rows;
}

// The move lines of "The MCMC sampler will use the following moves".
std::vector<std::string> MoveLines(const std::string& out) {
    std::vector<std::string> lines;
    bool in = false;
    for (const std::string& line : Lines(out)) {
        if (line.find("will use the following moves") != std::string::npos) {
            in = true;
            continue;
        }
        // Everything before the announcement is passed over, and so is the column heading under
        // it. The first line after that without a percentage and a parameter number ends the list.
        if (!in || line.find("With prob.") != std::string::npos) continue;
        if (line.find(" %   param.") == std::string::npos) break;
        // The percentages are aligned with leading spaces; cutting them lets the tests compare
        // against "75.00 %" directly. The line holds a percent sign at this point, so a character
        // other than a space is always found.
        lines.push_back(line.substr(line.find_first_not_of(' ')));
    }
    return lines;
}

// The acceptance rate printed for the move whose name ends the line.
double AcceptanceOf(const std::string& out, const std::string& name) {
    // A result of -1 means that the table or the move is missing. No real rate is negative, so a
    // test for at least 0 also proves that the move was listed.
    const std::size_t table = out.find("Acceptance rates for the moves:");
    if (table == std::string::npos) return -1.0;
    for (const std::string& line : Lines(out.substr(table)))
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return std::stod(line);
    // Reached when no line of the table ends in the name. For a line that does, std::stod has read
    // the number at its start and ignored the rest.
    return -1.0;
}

TEST(Props, DefaultListingShowsTheStandardRowsAndExits) {
    TempDir dir;
    const RunResult r = RunWithAnswers(dir, "props;\n", "0\n");
    EXPECT_EQ(r.exitStatus, 0);
    const std::vector<std::vector<std::string>> rows = LastListing(r.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    const std::vector<std::string> expected = {
        "        8 -- Change (topology and branch lengths) with extending TBR", "                proposal rate: 15.000",
        "                extension probability: 0.800", "                multiplier tuning parameter (lambda): 0.940"};
    EXPECT_EQ(rows[kExtendingTbr - 1], expected);
    EXPECT_EQ(Count(r.out, "Available proposal mechanisms:"), 1);
    // The answers are piped in and not echoed, so the reply of the program follows the prompt on
    // the same line.
    EXPECT_NE(r.out.find(kSelect + kSp + "   Exit props\n"), std::string::npos);
    // Developer-level rows, e.g. the random SPR variants, stay hidden.
    EXPECT_EQ(r.out.find("random SPR"), std::string::npos);
}

TEST(Props, ZeroAllThenRaiseTwoRowsGivesTheRunOnlyThoseMoves) {
    TempDir dir;
    // The answers in order: 37 zeroes all rates, row 8 gets rate 15 and two blank lines keep its
    // two tuning values, row 11 gets rate 5 and one blank line keeps its single tuning value, and
    // 0 leaves. The shares are then 15 / 20 = 75 % and 5 / 20 = 25 %.
    const std::string answers =
        "37\n" + std::to_string(kExtendingTbr) + "\n15\n\n\n" + std::to_string(kLocal) + "\n5\n\n0\n";
    const RunResult r = RunWithAnswers(dir, std::string("props;\n") + kRun, answers);
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.out.find("Setting all proposal rates to zero (this is very dangerous)"), std::string::npos);
    const std::vector<std::string> moves = MoveLines(r.out);
    ASSERT_EQ(moves.size(), 2u) << r.out;
    EXPECT_EQ(moves[0], "75.00 %   param. 2 (topology and branch lengths) with extending TBR");
    EXPECT_EQ(moves[1], "25.00 %   param. 2 (topology and branch lengths) with LOCAL");
    EXPECT_GE(AcceptanceOf(r.out, "with extending TBR"), 0.0);
    EXPECT_GE(AcceptanceOf(r.out, "with LOCAL"), 0.0);
    // The listing after the zeroing shows every rate at 0.000.
    const std::size_t zeroed = r.out.find("this is very dangerous");
    // The text is cut at the next prompt, so that the later listings, in which two rates are
    // raised again, are not counted.
    const std::size_t next = r.out.find(kSelect, zeroed);
    EXPECT_EQ(Count(r.out.substr(zeroed, next - zeroed), "proposal rate: 0.000"), kRows);
}

TEST(Props, TuningValueOfARowSwitchedOnReachesTheRun) {
    // Only the branch-length multiplier, with a tiny lambda: nearly every
    // proposal is accepted, and the topology never changes.
    TempDir dir;
    // After the zeroing, row 4 gets rate 1 and lambda 0.01. As the only rate above zero it takes
    // 100 % of the proposals, whatever its size.
    const std::string answers = "37\n" + std::to_string(kBrlensMultiplier) + "\n1\n0.01\n0\n";
    const RunResult r = RunWithAnswers(dir, std::string("props;\n") + kRun, answers);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> moves = MoveLines(r.out);
    ASSERT_EQ(moves.size(), 1u) << r.out;
    EXPECT_EQ(moves[0], "100.00 %   param. 3 (branch lengths) with multiplier");
    EXPECT_GT(AcceptanceOf(r.out, "(branch lengths) with multiplier"), 95.0);
    std::set<std::string> topologies;
    // Removing each colon with its number leaves the bare tree, so samples that differ only in
    // branch lengths become equal strings. The text before the equals sign is cut off as well,
    // since it names the sample.
    const std::regex lengths(R"(:[0-9.eE+-]+)");
    for (const std::string& line : Lines(dir.read("r.t")))
        if (line.find("tree rep.") != std::string::npos)
            topologies.insert(std::regex_replace(line.substr(line.find('=')), lengths, ""));
    EXPECT_EQ(topologies.size(), 1u);
}

// The answers must hold one line for each question of the row, plus one for each refusal. With a
// line too few, the 0 that is meant to leave the dialogue would be taken as a value.
struct Refused {
    const char* what;
    std::string answers;              // after the selection of the extending TBR
    int messages;                     // "Incorrect value...try again" lines
    std::vector<std::string> values;  // the row's value lines afterwards
};

// Ten wrong answers are the limit for one question. After the tenth the old value stays and the
// dialogue goes on to the next question by itself.
std::string TenRefusals() {
    std::string answers;
    for (int i = 0; i < 10; i++) answers += "x\n";
    return answers;
}

TEST(Props, RefusedAnswersChangeNothing) {
    const std::string rate = "                proposal rate: ";
    const std::string ext = "                extension probability: ";
    const std::string lambda = "                multiplier tuning parameter (lambda): ";
    // The row asks for a rate and two tuning values. In the second case 1000 is refused, 999.9 is
    // taken and two blank lines keep the rest. In the fourth a blank line keeps the rate, 1.5 is
    // refused, 0.99 is taken, and 0.00001 is taken but shows as 0.000 with three decimals. The
    // last case has two blank lines only, because the ten refusals have used up the question about
    // the rate.
    const std::vector<Refused> cases = {
        {"rate 0, then kept", "0\n\n\n\n", 1, {rate + "15.000", ext + "0.800", lambda + "0.940"}},
        {"rate 1000, then 999.9", "1000\n999.9\n\n\n", 1, {rate + "999.900", ext + "0.800", lambda + "0.940"}},
        {"text, a leading number counts", "abc\n7.5 moves\n\n\n", 1, {rate + "7.500", ext + "0.800", lambda + "0.940"}},
        {"tuning above its maximum, then the maximum and the minimum",
         "\n1.5\n0.99\n0.00001\n",
         1,
         {rate + "15.000", ext + "0.990", lambda + "0.000"}},
        {"ten refusals keep the old value",
         TenRefusals() + "\n\n",
         10,
         {rate + "15.000", ext + "0.800", lambda + "0.940"}},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = RunWithAnswers(dir, "props;\n", std::to_string(kExtendingTbr) + "\n" + c.answers + "0\n");
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(Count(r.out, kSp + "      Incorrect value...try again\n"), c.messages);
        EXPECT_NE(r.out.find(kSp + "   Proposal 8: Change (topology and branch lengths) with extending TBR\n"),
                  std::string::npos);
        const std::vector<std::vector<std::string>> rows = LastListing(r.out);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
        // The heading of the row is left out of the comparison; it was checked through the
        // "Proposal 8" message.
        EXPECT_EQ(std::vector<std::string>(rows[kExtendingTbr - 1].begin() + 1, rows[kExtendingTbr - 1].end()),
                  c.values);
    }
}

TEST(Props, PromptsAndSelectionByVisibleNumber) {
    TempDir dir;
    // The typed 3 has to reach the row listed under that number. The two blank lines answer its
    // rate and its one tuning value, and the brackets of the prompts show the values that are
    // kept.
    const RunResult r = RunWithAnswers(dir, "props;\n", "3\n\n\n0\n");
    EXPECT_NE(r.out.find(kSp + "   Proposal 3: Change (symmetric Dirichlet/Beta) with multiplier\n" + kSp +
                         "      New proposal rate (<return> to keep old = 1.000):  " + kSp +
                         "      New multiplier tuning parameter (lambda) (<return> to keep old = 0.811): "),
              std::string::npos)
        << r.out;
}

TEST(Props, TenInvalidSelectionsStartTheNextPass) {
    TempDir dir;
    std::string answers;
    // The list holds ten entries, as many as one pass allows. 38 lies just above the highest
    // choice, 37, and the row of nines is too large for an integer.
    const char* const bad[] = {"", "x", "-1", "38", "1000", "  ", "one", "?", "99999999999999999999", "+"};
    for (const char* b : bad) answers += std::string(b) + "\n";
    const RunResult r = RunWithAnswers(dir, "props;\n", answers + "0\n");
    EXPECT_EQ(r.exitStatus, 0);
    // Ten prompts take the wrong entries and an eleventh, after the listing has been printed
    // again, takes the 0.
    EXPECT_EQ(Count(r.out, kSelect), 11);
    EXPECT_NE(
        r.out.find(kSelect + kSp + "      Too many invalid entries\n" + kSp + "   Available proposal mechanisms:"),
        std::string::npos);
    EXPECT_EQ(Count(r.out, "Exit props"), 1);
}

TEST(Props, OverLongAnswerNeverAnswersTheNextQuestion) {
    // The tail of a 130-character selection line would be a rate of 2 if it
    // were read as the next answer; the blank answer keeps 15.
    TempDir dir;
    // The line is an 8, 120 spaces and a 2. It still selects row 8, and the three blank lines that
    // follow answer the three questions of that row.
    const std::string longLine = std::to_string(kExtendingTbr) + std::string(120, ' ') + "2";
    const RunResult r = RunWithAnswers(dir, "props;\n", longLine + "\n\n\n\n0\n");
    const std::vector<std::vector<std::string>> rows = LastListing(r.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(rows[kExtendingTbr - 1][1], "                proposal rate: 15.000");
    // The end of the long line must not turn up as a refused answer either.
    EXPECT_EQ(Count(r.out, "Incorrect value"), 0);
}

TEST(Props, EndOfInputEndsTheDialogueAndTheFileGoesOn) {
    // The answers stop in the middle of a row; the dialogue ends and the
    // run after props uses what was answered.
    TempDir dir;
    // Row 8 gets rate 20 and the input ends at its first tuning value. The rate already given
    // counts, and being the only one above zero it yields 100 %.
    const RunResult r = RunWithAnswers(dir, std::string("props;\n") + kRun, "37\n8\n20\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(Count(r.out, "Exit props"), 1);
    // One listing is printed at the start and one after the zeroing. The end of input leads
    // straight to the exit message without a third.
    EXPECT_EQ(Count(r.out, "Available proposal mechanisms:"), 2);
    const std::vector<std::string> moves = MoveLines(r.out);
    ASSERT_EQ(moves.size(), 1u) << r.out;
    EXPECT_EQ(moves[0], "100.00 %   param. 2 (topology and branch lengths) with extending TBR");
    EXPECT_TRUE(dir.exists("r.p"));
}

TEST(Props, AtThePromptAnswersAndLaterCommandsShareTheInput) {
    TempDir dir;
    dir.write("d.nex", kFiveTaxa);
    // The dialogue must take exactly the five lines from 8 to 0. One line more or less, and the
    // second props would not be read as a command.
    const RunResult r = RunQv(dir, {}, "execute d.nex\nprops\n8\n12\n\n\n0\nprops\n0\nquit\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(Count(r.out, "Exit props"), 2);
    // The line has three spaces fewer than in the tests that run from a file, since commands typed
    // at the prompt print without the block's spacer.
    EXPECT_EQ(LastListing(r.out)[kExtendingTbr - 1][1], "             proposal rate: 12.000");
    EXPECT_NE(r.out.find("Quitting program"), std::string::npos);
}

TEST(Props, NewMatrixResetsTheTable) {
    TempDir dir;
    dir.write("d.nex", kFiveTaxa);
    // The same edit as in the test before, but with the matrix read again before the second props,
    // which must then show 15 instead of 12.
    const RunResult r = RunQv(dir, {}, "execute d.nex\nprops\n8\n12\n\n\n0\nexecute d.nex\nprops\n0\nquit\n");
    EXPECT_EQ(Count(r.out, "Exit props"), 2);
    EXPECT_EQ(LastListing(r.out)[kExtendingTbr - 1][1], "             proposal rate: 15.000");
}

TEST(Props, RateThresholdOfTheMoveListIsStrict) {
    // 0.00001 is accepted by props but gives no move; 0.00002 gives one at
    // 0.00 % beside the extending TBR.
    for (const std::string rate : {"0.00001", "0.00002"}) {
        // Naming the loop variable's type as std::string turns each literal into a string, which
        // the comparison and the joining below need.
        SCOPED_TRACE(rate);
        TempDir dir;
        const std::string answers = "37\n8\n15\n\n\n" + std::to_string(kBrlensMultiplier) + "\n" + rate + "\n\n0\n";
        const RunResult r = RunWithAnswers(dir, std::string("props;\n") + kRun, answers);
        EXPECT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_EQ(Count(r.out, "Incorrect value"), 0);
        const std::vector<std::string> moves = MoveLines(r.out);
        if (rate == "0.00001") {
            ASSERT_EQ(moves.size(), 1u) << r.out;
        } else {
            // The share of the small rate is 0.00002 / 15.00002, about 0.0001 %, which prints as
            // 0.00 %. The multiplier comes second here although its row in props has the lower
            // number.
            ASSERT_EQ(moves.size(), 2u) << r.out;
            EXPECT_EQ(moves[1], "0.00 %   param. 3 (branch lengths) with multiplier");
        }
    }
}

TEST(Props, DeveloperHookShowsEveryRowAndSurvivesResets) {
    {
        // The variable has to be set before the program starts, because it is read from the
        // inherited environment. The block limits the object's lifetime, so the second half begins
        // without it.
        ScopedEnvironment level("QV_USERLEVEL", "3");
        TempDir dir;
        dir.write("d.nex", kFiveTaxa);
        // Props is opened once before a matrix exists and once after one was read. Both prompts
        // must offer all 51 rows, with 52 as the choice that zeroes the rates.
        const RunResult r = RunQv(dir, {}, "props\n0\nexecute d.nex\nprops\n0\nquit\n");
        EXPECT_EQ(Count(r.out, "Select a parameter to change (1 - 51; 0 to exit; 52 to zero all proposal rates): "), 2);
        EXPECT_EQ(LastListing(r.out).size(), 51u);
    }
    {
        ScopedEnvironment level("QV_USERLEVEL", "2");
        TempDir dir;
        const RunResult r = RunQv(dir, {}, "props\n0\nquit\n");
        // Level 2 gives the same prompt as the standard level, with 36 rows.
        EXPECT_EQ(Count(r.out, kSelect), 1);
    }
}

}  // namespace

// The data reports: showmatrix, charstat (with its paging) and taxastat.
#include "include/qv_types.h"
#include "interpreter/data.h"

#include "data_commands_fixture.h"
#include "support/capture.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv;
using datacmdtest::DataCommandsTest;
using qvtest::Lines;

// Compares the printed reports with their expected text, down to the spacing, so a change in
// layout shows up here as well as a wrong value. The tests load a small matrix, change its state
// with commands such as exclude, pairs or constraint, run one report and compare its output whole
// or by line. Because charstat can stop for the return key, autoClose is on by default; the paging
// test turns it off and feeds standard input through WithStdin, which also tells how much of the
// input was used.
class ReportTest : public DataCommandsTest {
protected:
    void SetUp() override {
        DataCommandsTest::SetUp();
        // Set after the base class has done its setup, so that nothing there can override it.
        // Without it a long charstat report would wait on the standard input of the test run.
        autoClose = 1;
    }
};

TEST_F(ReportTest, AllReportsNeedAMatrix) {
    for (const char* command : {"showmatrix;", "charstat;", "taxastat;"}) {
        SCOPED_TRACE(command);
        std::string out;
        EXPECT_EQ(Run(command, &out), ERROR);
        // Only the first line is compared, as the output may go on after the message.
        EXPECT_EQ(Lines(out).front(), "   A character matrix must be defined first");
    }
}

// ---- showmatrix ----

TEST_F(ReportTest, ShowMatrixPrintsEveryDataTypeByItsLetters) {
    // The brackets hold 19 amino acids, all but V, so the cell is ambiguous without being fully
    // unknown and prints as "*". The missing DNA character prints as "?", the missing standard one
    // as "N". Continuous values get two decimals and columns of their own.
    Load(2, 6, "format datatype=mixed(dna:1-2,protein:3,standard:4,continuous:5-6) missing=?;",
         {"alpha A? (ARNDCQEGHILKMFPSTWY) ? 1.5 -2", "b AC W 1 1 0.25"});
    std::string out;
    EXPECT_EQ(Run("showmatrix;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "          1\n"
              "   alpha  A?*N  1.50 -2.00\n"
              "   b      ACW1  1.00  0.25\n"
              "\n");
}

TEST_F(ReportTest, ShowMatrixPrintsBlocksOfFiftyCharacters) {
    // 120 characters make blocks of 50, 50 and 20, each headed by the number of its first
    // character: 1, 51 and 101. Both names are padded to the width of the longer one, "taxon2",
    // which keeps the columns aligned.
    Load(2, 120, "format datatype=dna;", {"t1 " + std::string(120, 'A'), "taxon2 " + std::string(120, 'C')});
    std::string out;
    EXPECT_EQ(Run("showmatrix;", &out), NO_ERROR);
    const std::vector<std::string> lines = Lines(out);
    const std::vector<std::string> expected = {
        "           1",   "   t1      " + std::string(50, 'A'), "   taxon2  " + std::string(50, 'C'), "",
        "           51",  "   t1      " + std::string(50, 'A'), "   taxon2  " + std::string(50, 'C'), "",
        "           101", "   t1      " + std::string(20, 'A'), "   taxon2  " + std::string(20, 'C'), "",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ReportTest, ShowMatrixStopsAtAnUnknownDataType) {
    LoadDna(2, 4);
    // charInfo counts from 0, so this is the third character. The two before it are already
    // printed when the report stops, which is why the message follows them on the same line.
    charInfo[2].charType = 42;
    std::string out;
    EXPECT_EQ(Run("showmatrix;", &out), ERROR);
    EXPECT_EQ(out,
              "       1\n"
              "   t1  CC   Unknown data type\n"
              "   Error in command \"Showmatrix\"\n");
}

// ---- charstat ----

TEST_F(ReportTest, CharStatWithTheDefaultPartition) {
    // Only "?" is declared as missing, yet the N in the fourth column still marks that character
    // as ambiguous, because N stands for any nucleotide. Excluding character 2 changes its status
    // but keeps its row and its division.
    Load(2, 4, "format datatype=dna missing=?;", {"a ACGN", "b ACGT"});
    RunOk("exclude 2;");
    std::string out;
    EXPECT_EQ(Run("charstat;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   1 character partition defined:\n"
              "      Partition 1 (\"Default\") does not divide the characters\n"
              "      Current partition is \"Default\"\n"
              "\n"
              "   Showing character status:\n"
              "\n"
              "                                                    Partition(s)\n"
              "      #      Type      In/Out    Ambiguity Order    1\n"
              "   --------------------------------------------------\n"
              "      1 --    DNA   4  Included       None Unord    1\n"
              "      2 --    DNA   4  Excluded       None Unord    1\n"
              "      3 --    DNA   4  Included       None Unord    1\n"
              "      4 --    DNA   4  Included  MissAmbig Unord    1\n");
}

TEST_F(ReportTest, CharStatShowsPartitionsPairsAndBreaks) {
    LoadDna(2, 8);
    RunOk("partition halves = 2: 1-4, 5-8;");
    // Pairing is shown from both sides: the row of 3 names 7, and the row of 7 names 3.
    RunOk("pairs 3:7;");
    RunOk("databreaks 4;");
    RunOk("set partition=halves;");
    std::string out;
    EXPECT_EQ(Run("charstat;", &out), NO_ERROR);
    const std::vector<std::string> lines = Lines(out);
    const std::vector<std::string> head = {
        "   2 character partitions defined:",
        "      Partition 1 (\"Default\") does not divide the characters",
        "      Partition 2 (\"halves\") divides the characters into 2 parts",
        "      Current partition is \"halves\"",
        "",
        "   Showing character status:",
        "",
        "                                                    Partition(s)",
        "      #      Type      In/Out    Ambiguity Order    1  2",
        "   -----------------------------------------------------",
    };
    // Eight character rows and one break line must follow the heading, which makes nine.
    ASSERT_GE(lines.size(), head.size() + 9);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(lines[head.size() + 2], "      3 --    DNA   4  Included       None Unord    1  1 (coupled with 7)");
    EXPECT_EQ(lines[head.size() + 3], "      4 --    DNA   4  Included       None Unord    1  1");
    // The break is printed after character 4, so the rows from 5 onwards sit one line lower:
    // character 7 is at offset 7 instead of 6.
    EXPECT_EQ(lines[head.size() + 4], "        - - - - - - - - - - - - - - - - - - - -  ");
    EXPECT_EQ(lines[head.size() + 7], "      7 --    DNA   4  Included       None Unord    1  2 (coupled with 3)");
}

TEST_F(ReportTest, CharStatTypesStatesAndOrderings) {
    // The last column shows "Default" dividing a mixed matrix by data type, so the four characters
    // fall in divisions 1 to 4. Character 3 has only the states 0 and 2 but counts as having
    // three, since the number of states follows the highest one. Continuous characters have no
    // finite number and show "Inf".
    Load(2, 4, "format datatype=mixed(protein:1,restriction:2,standard:3,continuous:4);", {"a W 0 2 1.5", "b Y 1 0 2"});
    RunOk("ctype dollo: 3;");
    std::string out;
    EXPECT_EQ(Run("charstat;", &out), NO_ERROR);
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[9], "      1 --   Prot  20  Included       None Unord    1");
    EXPECT_EQ(lines[10], "      2 --   Rest   2  Included       None Unord    2");
    EXPECT_EQ(lines[11], "      3 --  Stand   3  Included       None Dollo    3");
    EXPECT_EQ(lines[12], "      4 --   Cont Inf  Included       None Unord    4");
}

// Feeds text to standard input while f runs; returns what f left unread.
template <typename F>
std::string WithStdin(const std::string& text, F f) {
    // A failure to set up the pipe comes back as text, which then fails the caller's comparison
    // with the expected remainder.
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "write failed";
    // With the write end closed, reading past the text gives end of file; otherwise the loop that
    // collects the rest would never finish.
    close(fds[1]);
    const int savedStdin = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    f();
    std::string rest;
    // The rest is read straight from the descriptor, before the old standard input is put back. It
    // therefore counts as used whatever f took from the pipe, including input that was buffered
    // ahead without being needed.
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1) rest.push_back(c);
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    return rest;
}

TEST_F(ReportTest, CharStatWaitsAfterEveryHundredCharacters) {
    LoadDna(2, 250);
    const std::string prompt = "   Hit return key to continue  ";
    autoClose = 0;
    std::string out;
    // 250 characters give pauses after 100 and 200 but none at the end, so two of the three
    // answers are used.
    const std::string rest = WithStdin("first\nsecond\nthird\n", [&] { EXPECT_EQ(Run("charstat;", &out), NO_ERROR); });
    // One answer per page, and nothing more.
    EXPECT_EQ(rest, "third\n");
    const std::vector<std::string> lines = Lines(out);
    const int header = 9;
    // The prompt ends without a line break and the next row follows on the same line, so pausing
    // adds no lines: nine of heading and 250 of characters.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(header + 250));
    // With nine heading lines, index 109 is the row of character 101, the first one after the
    // pause. The added 10 covers the width of "    101 --".
    EXPECT_EQ(lines[header + 100].substr(0, prompt.size() + 10), prompt + "    101 --");
    EXPECT_EQ(lines[header + 200].substr(0, prompt.size() + 10), prompt + "    201 --");
    EXPECT_EQ(out.find(prompt), out.rfind(prompt, out.find(prompt)));

    // With autoclose on, nothing is asked.
    autoClose = 1;
    // The unread "x" shows that the report did not touch standard input at all, which a missing
    // prompt alone would not prove.
    const std::string unread = WithStdin("x\n", [&] { EXPECT_EQ(Run("charstat;", &out), NO_ERROR); });
    EXPECT_EQ(unread, "x\n");
    EXPECT_FALSE(Has(out, prompt));
}

// ---- taxastat ----

TEST_F(ReportTest, TaxaStatWithoutConstraints) {
    LoadDna(5, 4);
    // Deleted taxa stay in the list and in the total of 5; only the included count drops, to 3.
    // The arrow follows the outgroup command to taxon 3.
    RunOk("delete 2 4;");
    RunOk("outgroup 3;");
    std::string out;
    EXPECT_EQ(Run("taxastat;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Showing taxon status:\n"
              "\n"
              "     Number of taxa        = 5 (of which 3 are included)\n"
              "     Number of constraints = 0\n"
              "\n"
              "     Taxon       Inclusion   \n"
              "   -----------------------\n"
              "      1 (t1)  -- Included    \n"
              "      2 (t2)  -- Deleted     \n"
              " ->   3 (t3)  -- Included    \n"
              "      4 (t4)  -- Deleted     \n"
              "      5 (t5)  -- Included    \n"
              "\n"
              "   Arrow indicates current outgroup\n");
}

TEST_F(ReportTest, TaxaStatWithConstraints) {
    Load(3, 2, "format datatype=dna;", {"human AC", "chimp AC", "gorilla AG"});
    // One constraint is given by names and the other by a range of numbers, and both lead to the
    // same kind of column. A "*" marks a member and a "." the others, so chimp, which is in both,
    // has two stars. No outgroup is chosen here, and the arrow stands at the first taxon.
    RunOk("constraint hc 1 = human chimp;");
    RunOk("constraint cg 1 = 2-3;");
    std::string out;
    EXPECT_EQ(Run("taxastat;", &out), NO_ERROR);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{
                              "   Showing taxon status:",
                              "",
                              "     Number of taxa        = 3 (all of which are included)",
                              "     Number of constraints = 2",
                              "",
                              "      1 -- Trees with constraint \"hc\" are infinitely",
                              "           more probable than those without ",
                              "      2 -- Trees with constraint \"cg\" are infinitely",
                              "           more probable than those without ",
                              "",
                              "                                    Constraints",
                              "     Taxon            Inclusion     1  2",
                              "   --------------------------------------",
                              " ->   1 (human)    -- Included      *  .",
                              "      2 (chimp)    -- Included      *  *",
                              "      3 (gorilla)  -- Included      .  *",
                              "",
                              "   Arrow indicates current outgroup",
                          }));
}

}  // namespace

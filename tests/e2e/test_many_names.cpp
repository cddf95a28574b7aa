// Inputs with many names, through the program: an interleaved matrix of
// 10,000 taxa, a caterpillar user tree of all of them (the deepest tree of
// that many taxa), and sump over a parameter file of 100,000 columns. The
// names must keep their order and be found whatever their case, and
// duplicates and unknown names must be refused as in small inputs.
#include "e2e/harness.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

constexpr int kTaxa = 10000;

// The name of taxon i (from 1) as the input writes it: every 1000th in
// capitals, which the lookups must not mind.
std::string Typed(int i) { return (i % 1000 == 0 ? "T" : "t") + std::to_string(i); }

// Two blocks of two characters; the second block names the taxa as typed.
std::string InterleavedMatrix() {
    std::string text = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(kTaxa) +
                       " nchar=4;\nformat datatype=dna interleave=yes;\nmatrix\n";
    const char* pairs[] = {"AC", "GT", "CA", "TG"};
    for (int i = 1; i <= kTaxa; i++) text += "t" + std::to_string(i) + " " + pairs[i % 4] + "\n";
    text += "\n";
    for (int i = 1; i <= kTaxa; i++) text += Typed(i) + " " + pairs[(i + 1) % 4] + "\n";
    return text + ";\nend;\n";
}

// ((((t1,t2),t3),t4),...), over lines of at most a few thousand characters.
std::string CaterpillarTree() {
    std::string text = "#NEXUS\nbegin quorvel;\nusertree =\n";
    for (int i = 1; i < kTaxa; i++) text += i % 1000 == 0 ? "(\n" : "(";
    text += Typed(1) + "," + Typed(2) + ")";
    for (int i = 3; i <= kTaxa; i++) text += (i % 100 == 0 ? "\n," : ",") + Typed(i) + ")";
    return text + "\n;\nend;\n";
}

// The tip names of a drawing, top to bottom: what stands after the margin
// and the 59 columns of the drawing, from line first on.
std::vector<std::string> DrawnTips(const std::vector<std::string>& lines, int first) {
    std::vector<std::string> tips;
    for (std::size_t i = static_cast<std::size_t>(first); i < lines.size(); i++) {
        const std::string& line = lines[i];
        if (line.rfind("   ", 0) != 0 || line.size() < 63) break;
        if (line.size() > 63) tips.push_back(line.substr(63));
    }
    return tips;
}

TEST(ManyNames, TenThousandTaxaAndTheirCaterpillarUserTree) {
    TempDir dir;
    dir.write("data.nex", InterleavedMatrix());
    dir.write("tree.nex", CaterpillarTree());
    dir.write("small.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=2;\nformat datatype=dna;\nmatrix\n"
              "a AC\nb AG\nc AT\nd CA\n;\nend;\n");
    const std::string typed =
        "execute data.nex;\n"
        "execute tree.nex;\n"
        "showtree;\n"
        "outgroup T9999;\n"
        "usertree = (t10000,(t5000,T10000));\n"
        "usertree = (t1,(t2,t10001));\n"
        "usertree = (9999,(t1,t2));\n"
        "showtree;\n"
        "execute small.nex;\n"
        "outgroup t5;\n"
        "outgroup C;\n"
        "quit;\n";
    const auto r = RunQv(dir, {"-i"}, typed);
    EXPECT_EQ(r.exitStatus, 0) << r.out.substr(0, 2000);
    EXPECT_TRUE(r.hasLine("      Taxon    1 -> t1"));
    EXPECT_TRUE(r.hasLine("      Taxon 10000 -> t10000"));
    EXPECT_TRUE(r.hasLine("      Successfully read matrix"));
    EXPECT_TRUE(r.hasLine("      Defining a rooted user tree"));

    // Every tip of the drawing, in the order of the tree, labelled as typed.
    const std::vector<std::string> lines = r.lines();
    const int drawing = r.findLine("   Tree is rooted:");
    ASSERT_GE(drawing, 0);
    const std::vector<std::string> tips = DrawnTips(lines, drawing + 2);
    ASSERT_EQ(tips.size(), static_cast<std::size_t>(kTaxa));
    for (int i = 1; i <= kTaxa; i++) ASSERT_EQ(tips[static_cast<std::size_t>(i - 1)], Typed(i)) << i;

    EXPECT_TRUE(r.hasLine("   Setting outgroup to taxon \"t9999\""));
    EXPECT_TRUE(r.hasLine("   Taxon name T10000 already used in tree"));
    EXPECT_TRUE(r.hasLine("   Could not find taxon t10001 in list of taxa"));
    // A number is the taxon of that number when no taxon bears it as a name.
    const int numbered = r.findLine("   Defining a rooted user tree");
    ASSERT_GT(numbered, drawing);
    const int second = r.findLine("   Tree is rooted:", numbered);
    ASSERT_GT(second, numbered);
    EXPECT_EQ(DrawnTips(lines, second + 2), (std::vector<std::string>{"t9999", "t1", "t2"}));

    // A new data block brings its own names; the old ones are gone.
    const int small = r.findLine("      Taxon 4 -> d", second);
    ASSERT_GT(small, second);
    EXPECT_GT(r.findLine("   Setting outgroup to taxon \"c\"", small), small);
    EXPECT_EQ(r.findLine("   Setting outgroup to taxon \"t5\"", small), -1);
}

constexpr int kColumns = 100000;
constexpr int kRows = 21;

// Column j (from 0) of the parameter file: Gen, LnL, then p(A){1@1},
// p(C){1@1}, ... as the ancestral states of many characters are named.
std::string ColumnName(int j) {
    if (j == 0) return "Gen";
    if (j == 1) return "LnL";
    const char bases[] = "ACGT";
    return std::string("p(") + bases[j % 4] + "){" + std::to_string(j / 4 + 1) + "@" + std::to_string(j % 15 + 1) + "}";
}

// Row r of column j >= 2: (r + j mod 10) / 4, so that over the 21 rows the
// mean and the median are (10 + j mod 10) / 4, the lowest and highest
// values (j mod 10) / 4 and (20 + j mod 10) / 4, and the variance 38.5 / 16.
double Value(int r, int j) { return (r + j % 10) / 4.0; }

std::string ParameterFile() {
    std::string text = "[ID: 1234]\n";
    for (int j = 0; j < kColumns; j++) text += (j > 0 ? "\t" : "") + ColumnName(j);
    text += "\n";
    char value[32];
    for (int r = 0; r < kRows; r++) {
        text += std::to_string(10 * r) + "\t-" + std::to_string(1000 + r);
        for (int j = 2; j < kColumns; j++) {
            std::snprintf(value, sizeof value, "\t%.2f", Value(r, j));
            text += value;
        }
        text += "\n";
    }
    return text;
}

// The row of the parameter table for column j, split at blanks.
std::vector<std::string> ExpectedRow(int j) {
    char numbers[200];
    std::snprintf(numbers, sizeof numbers, "%.6f %.6f %.6f %.6f %.6f", (10 + j % 10) / 4.0, 38.5 / 16.0, Value(0, j),
                  Value(kRows - 1, j), (10 + j % 10) / 4.0);
    std::vector<std::string> row = {ColumnName(j)};
    std::istringstream in(numbers);
    for (std::string word; in >> word;) row.push_back(word);
    return row;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(ManyNames, SumpOfAHundredThousandColumns) {
    TempDir dir;
    dir.write("anc.p", ParameterFile());
    const auto r = RunQv(dir, {"-i"}, "sump filename=anc nruns=1;\nquit;\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out.substr(0, 4000);
    EXPECT_TRUE(r.hasLine("   21 rows and 100000 columns in each row"));
    EXPECT_TRUE(r.hasLine("   Successfully read 21 lines from last parameter block"));

    // Every column but Gen and LnL has its row in the table, in the order of
    // the header.
    const std::vector<std::string> lines = r.lines();
    int first = -1;
    for (std::size_t i = 0; i < lines.size() && first < 0; i++)
        if (lines[i].rfind("   Parameter ", 0) == 0) first = static_cast<int>(i);
    ASSERT_GE(first, 0) << r.out.substr(0, 4000);
    EXPECT_EQ(Words(lines[static_cast<std::size_t>(first)]),
              (std::vector<std::string>{"Parameter", "Mean", "Variance", "Lower", "Upper", "Median"}));
    ASSERT_GE(lines.size(), static_cast<std::size_t>(first) + 2 + kColumns - 2);
    for (int j = 2; j < kColumns; j++)
        ASSERT_EQ(Words(lines[static_cast<std::size_t>(first + j)]), ExpectedRow(j)) << j;
    EXPECT_EQ(lines[static_cast<std::size_t>(first + kColumns)].find("   ---"), 0u);
}

// A second sump in the same session reads the names of its own file, in
// buffers that may well take the place of the first one's.
TEST(ManyNames, SumpReadsTheNamesOfEachFile) {
    TempDir dir;
    dir.write("first.p", "[ID: 1]\nGen\tLnL\tbeta\tgamma\n10\t-5.0\t0.5\t1\n20\t-4.0\t1.5\t2\n");
    dir.write("small.p", "[ID: 1]\nGen\tLnL\talpha\n10\t-5.0\t0.5\n20\t-4.0\t1.5\n");
    const auto r = RunQv(dir, {"-i"}, "sump filename=first nruns=1 table=no;\nsump filename=small table=yes;\nquit;\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out.substr(0, 4000);
    const int second = r.findLine("   2 rows and 3 columns in each row");
    ASSERT_GE(second, 0) << r.out.substr(0, 4000);
    const std::vector<std::string> lines = r.lines();
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = static_cast<std::size_t>(second); i < lines.size(); i++) {
        const std::vector<std::string> words = Words(lines[i]);
        if (words.size() == 6 && words[0] != "Parameter") rows.push_back(words);
    }
    EXPECT_EQ(
        rows,
        (std::vector<std::vector<std::string>>{{"alpha", "1.000000", "0.500000", "0.500000", "1.500000", "1.500000"}}));
}

}  // namespace

// Lines far longer than any line buffer, typed at the prompt and written on
// one line of an executed file: each is read whole, so no command ever runs
// from part of a line.
#include "e2e/harness.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// A DNA data block of ntax taxa t1, t2, ... and nchar characters.
std::string DnaBlock(int ntax, int nchar) {
    std::vector<std::string> rows;
    for (int i = 1; i <= ntax; i++) {
        std::string row(static_cast<std::size_t>(nchar), 'A');
        for (int j = 0; j < nchar; j++) row[static_cast<std::size_t>(j)] = "ACGT"[(i + j) % 4];
        rows.push_back(row);
    }
    return qvtest::DataBlock("datatype=dna", rows);
}

// exclude with every odd character of 6000, from the last down, each number
// right-aligned in 17 columns: a list of about 51,000 characters, whose tail
// (the smallest numbers) a cut line would drop.
std::string ExcludeOddCharacters() {
    std::string line = "exclude";
    for (int j = 5999; j >= 1; j -= 2) {
        char field[32];
        std::snprintf(field, sizeof field, "%17d", j);
        line += field;
    }
    return line;
}

// A balanced rooted tree of taxa t1 to tn: pairs, pairs of pairs, and so on.
std::string BalancedTree(int n) {
    std::vector<std::string> groups;
    for (int i = 1; i <= n; i++) groups.push_back("t" + std::to_string(i));
    while (groups.size() > 2) {
        std::vector<std::string> next;
        for (std::size_t i = 0; i + 1 < groups.size(); i += 2)
            next.push_back("(" + groups[i] + "," + groups[i + 1] + ")");
        if (groups.size() % 2 == 1) next.push_back(groups.back());
        groups = next;
    }
    return "(" + groups[0] + "," + groups[1] + ")";
}

int CountLinesContaining(const qvtest::RunResult& r, const std::string& text) {
    int n = 0;
    for (const std::string& line : r.lines())
        if (line.find(text) != std::string::npos) n++;
    return n;
}

// The command either typed at the prompt or written on one line of a file
// that the prompt executes; then what follows it is typed.
qvtest::RunResult RunLongLine(const TempDir& dir, const std::string& data, const std::string& command, bool typed,
                              const std::string& after) {
    dir.write("data.nex", data);
    std::string input = "set autoclose=yes\n";
    if (typed) {
        input += command + "\n";
    } else {
        dir.write("long.nex", "#NEXUS\nbegin quorvel;\n" + command + ";\nend;\n");
        input += "execute long.nex\n";
    }
    return RunQv(dir, {"-i", "data.nex"}, input + after + "quit\n", 120);
}

TEST(LongLines, ALongExcludeListIsReadWhole) {
    const std::string command = ExcludeOddCharacters();
    ASSERT_GT(command.size(), 50000u);
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "in a file");
        TempDir dir;
        auto r = RunLongLine(dir, DnaBlock(4, 6000), command, typed, "charstat\n");
        EXPECT_EQ(r.exitStatus, 0) << r.out.substr(0, 4000);
        EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out.substr(0, 4000);
        // Every odd character, the first ones included, and no even one.
        EXPECT_EQ(CountLinesContaining(r, "  Excluded  "), 3000);
        EXPECT_EQ(CountLinesContaining(r, "  Included  "), 3000);
        EXPECT_NE(r.out.find("      1 --    DNA   4  Excluded"), std::string::npos);
        EXPECT_NE(r.out.find("      2 --    DNA   4  Included"), std::string::npos);
        if (!typed) {
            EXPECT_TRUE(r.hasLine("   Longest line length = " + std::to_string(command.size() + 1)));
        }
    }
}

TEST(LongLines, AUserTreeOfFiveThousandTaxaIsReadWhole) {
    const std::string tree = BalancedTree(5000);
    ASSERT_GT(tree.size(), 30000u);
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "in a file");
        TempDir dir;
        auto r = RunLongLine(dir, DnaBlock(5000, 1), "usertree = " + tree, typed, "showtree\n");
        EXPECT_EQ(r.exitStatus, 0);
        // A cut would have turned a name such as t3012 into t3.
        EXPECT_EQ(r.out.find("already used in tree"), std::string::npos);
        EXPECT_EQ(r.out.find("Error"), std::string::npos);
        EXPECT_EQ(CountLinesContaining(r, "Defining a rooted user tree"), 1);
        // The drawing holds every tip: a branch ending in its name.
        EXPECT_EQ(CountLinesContaining(r, "- t"), 5000);
        EXPECT_EQ(CountLinesContaining(r, "- t5000"), 1);
    }
}

}  // namespace

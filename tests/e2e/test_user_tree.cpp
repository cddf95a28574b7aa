// The user tree on the real binary: typed at the prompt and read from a
// file, drawn, rooted and derooted.
#include "e2e/harness.h"
#include "e2e/malformed_trees.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

const std::string kExamples = QV_EXAMPLES_DIR;

std::string Dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One line of a drawing: the margin, 59 positions, then the name.
std::string Row(const std::string& drawn, const std::string& name = "") {
    // A name starts at column 63: 3 blanks of margin, 59 positions and one blank. Row("|")
    // therefore still ends in 59 blanks, which the comparison of whole lines needs. The drawing
    // must not exceed 59 characters, since Blanks casts a negative count to a huge unsigned one.
    return "   " + drawn + Blanks(59 - static_cast<int>(drawn.size())) + " " + name;
}

// ((human,goat_cow),(rabbit,rat),marsupial), held at the outgroup marsupial.
const std::vector<std::string> kUnrootedDrawing = {
    "   Tree is unrooted:",
    "",
    Row(Blanks(30) + "/" + Dashes(28), "human"),
    Row("/" + Dashes(29) + "+"),
    Row("|" + Blanks(29) + "\\" + Dashes(28), "goat_cow"),
    Row("|"),
    Row("|" + Blanks(29) + "/" + Dashes(28), "rabbit"),
    Row("+" + Dashes(29) + "+"),
    Row("|" + Blanks(29) + "\\" + Dashes(28), "rat"),
    "   |",
    "   \\" + Dashes(58) + " marsupial",
};

// The lines of r from line start on, as many as expected has.
std::vector<std::string> LinesAt(const qvtest::RunResult& r, int start, std::size_t count) {
    const std::vector<std::string> lines = r.lines();
    // A negative start, as from a search that found nothing, or a range past the end gives an
    // empty vector. The comparison with the expected drawing then fails instead of reading out of
    // bounds.
    if (start < 0 || static_cast<std::size_t>(start) + count > lines.size()) return {};
    return std::vector<std::string>(lines.begin() + start, lines.begin() + start + static_cast<long>(count));
}

TEST(UserTree, TypedAtThePromptDrawnRootedAndDerooted) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // The first showtree runs before usertree, to get the message that no tree is defined; the
    // later ones draw the tree as typed, after root and after deroot.
    const std::string typed =
        "showtree\n"
        "outgroup marsupial\n"
        "usertree = ((human,goat_cow),(rabbit,rat),marsupial)\n"
        "showtree\n"
        "root\n"
        "showtree\n"
        "deroot\n"
        "showtree\n"
        "quit\n";
    auto r = RunQv(dir, {"-i", "abglobin.nex"}, typed);
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.out.find("   A user tree has not been defined\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.hasLine("   Defining an unrooted user tree")) << r.out;
    const int first = r.findLine(kUnrootedDrawing[0]);
    // Each later search starts from the line found before it, so the test also checks the order of
    // the output and must stop when one search fails.
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(LinesAt(r, first, kUnrootedDrawing.size()), kUnrootedDrawing) << r.out;

    const int rooted =
        r.findLine("   Rooting user tree midway between the outgroup (marsupial) and the ingroup", first);
    ASSERT_GT(rooted, first) << r.out;
    const int drawnRooted = r.findLine("   Tree is rooted:", rooted);
    ASSERT_GT(drawnRooted, rooted) << r.out;
    // Skips the heading and the blank line below it. Only the top row is compared: the branch of
    // the outgroup, a corner and 58 dashes, fills all 59 positions.
    EXPECT_EQ(LinesAt(r, drawnRooted + 2, 1), (std::vector<std::string>{Row("/" + Dashes(58), "marsupial")}));

    // Derooted at the outgroup, the tree is the one typed.
    const int derooted = r.findLine("   Derooting user tree", drawnRooted);
    ASSERT_GT(derooted, drawnRooted) << r.out;
    // Starting at the derooting message keeps this from finding the first drawing again.
    const int second = r.findLine(kUnrootedDrawing[0], derooted);
    ASSERT_GT(second, derooted) << r.out;
    EXPECT_EQ(LinesAt(r, second, kUnrootedDrawing.size()), kUnrootedDrawing) << r.out;
}

TEST(UserTree, ReadFromAFileAndReplacedAfterAFailure) {
    TempDir dir;
    dir.copyIn(kExamples + "/abglobin.nex", "abglobin.nex");
    // Numbers and names are mixed, only some branches have lengths and the command spans two
    // lines, yet the same drawing is expected as for the tree typed by name.
    dir.write("tree.nex",
              "#NEXUS\n"
              "begin quorvel;\n"
              "   outgroup 5;\n"
              "   usertree = ((1,2),\n"
              "               (3:0.1,rat:0.2),marsupial:0.3);\n"
              "   showtree;\n"
              "end;\n");
    dir.write("bad.nex",
              "#NEXUS\n"
              "begin quorvel;\n"
              "   usertree = ((human,goat_cow),(rabbit,human),marsupial);\n"
              "end;\n");
    // tree.nex is read at startup, then bad.nex and tree.nex again from the prompt, so a good tree
    // comes both before and after the refused one.
    auto r = RunQv(dir, {"-i", "abglobin.nex", "tree.nex"}, "execute bad.nex\nexecute tree.nex\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const int first = r.findLine("      Defining an unrooted user tree");
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(LinesAt(r, r.findLine(kUnrootedDrawing[0], first), kUnrootedDrawing.size()), kUnrootedDrawing) << r.out;
    const int refused = r.findLine("      Taxon name human already used in tree", first);
    EXPECT_GT(refused, first) << r.out;
    // Searching from the refusal finds the second definition, not the one made at startup.
    const int again = r.findLine("      Defining an unrooted user tree", refused);
    ASSERT_GT(again, refused) << r.out;
    EXPECT_EQ(LinesAt(r, r.findLine(kUnrootedDrawing[0], again), kUnrootedDrawing.size()), kUnrootedDrawing) << r.out;
}

// Each refused tree leaves no user tree behind, and the next command runs.
TEST(UserTree, MalformedTreesAreRefused) {
    for (const qvtest::MalformedTree& c : qvtest::MalformedTrees()) {
        SCOPED_TRACE(c.tree.substr(0, 40));
        TempDir dir;
        dir.write("five.nex", qvtest::kFiveTaxaAToE);
        auto r = RunQv(dir, {"-i", "five.nex"}, "usertree = " + c.tree + "\nshowtree\nquit\n");
        EXPECT_EQ(r.exitStatus, 0);
        // The newline requires the expected message to end its line.
        EXPECT_NE(r.out.find(c.userTree + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Defining an unrooted user tree"), std::string::npos) << r.out;
        // Printed by the showtree that follows the refused usertree.
        EXPECT_TRUE(r.hasLine("   A user tree has not been defined")) << r.out;
    }
}

// A tree of fifty taxa with branch lengths, written on one line of a file.
TEST(UserTree, FiftyTaxaWithLengthsOnOneLine) {
    TempDir dir;
    std::string data = "#NEXUS\nbegin data;\n dimensions ntax=50 nchar=4;\n format datatype=dna;\n matrix\n";
    for (int i = 1; i <= 50; i++) data += " taxon_" + std::to_string(i) + " " + std::string(4, "ACGT"[i % 4]) + "\n";
    data += " ;\nend;\n";
    dir.write("fifty.nex", data);
    // A balanced tree: pairs, then pairs of pairs, and so on.
    std::vector<std::string> groups;
    // The last digit runs from 1 to 9, so no length is zero: taxon 8 gets 0.09 and taxon 9 gets
    // 0.01.
    for (int i = 1; i <= 50; i++) groups.push_back("taxon_" + std::to_string(i) + ":0.0" + std::to_string(i % 9 + 1));
    // The number of groups goes 50, 25, 13, 7, 4, 2.
    while (groups.size() > 2) {
        std::vector<std::string> next;
        for (std::size_t i = 0; i + 1 < groups.size(); i += 2)
            next.push_back("(" + groups[i] + "," + groups[i + 1] + "):0.5");
        // An odd group out moves up unpaired; without this its taxa would be lost.
        if (groups.size() % 2 == 1) next.push_back(groups.back());
        groups = next;
    }
    // Two groups at the top level make this a rooted tree, as the message checked below says.
    const std::string tree = "(" + groups[0] + "," + groups[1] + ")";
    dir.write("tree.nex", "#NEXUS\nbegin quorvel;\nusertree = " + tree + ";\nshowtree;\nend;\n");
    auto r = RunQv(dir, {"fifty.nex", "tree.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("      Defining a rooted user tree")) << r.out;
    int tips = 0;
    // Counts names only at column 63, where a drawing puts them. The size test comes first because
    // compare throws when the position lies past the end of the line.
    for (const std::string& line : r.lines())
        if (line.size() > 63 && line.compare(63, 6, "taxon_") == 0) tips++;
    EXPECT_EQ(tips, 50) << r.out;
}

}  // namespace

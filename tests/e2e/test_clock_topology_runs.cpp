// The topology of clock trees sampled by the program without data: under
// the uniform clock prior every ranked labelled history of 5 taxa has 1/180,
// which gives the shapes (((x,x),x),(x,x)), the caterpillar and
// (((x,x),(x,x)),x) the probabilities 1/2, 1/3 and 1/6, and under a
// constraint the histories that keep its clade are equally likely. The
// default moves of a clock run do this: the extending SPR with the node
// slider and the tree-height multiplier.
#include "numerics/special_functions.h"

#include "e2e/harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <vector>

using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::ScopedEnvironment;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

// The interior nodes of a rooted Newick text with numbered tips and branch
// lengths: the clade of each (sorted tip numbers) with its height above the
// tips.
struct Node {
    std::vector<int> clade;
    double height;
};

double ReadTree(const std::string& s, std::size_t& i, std::vector<int>& clade, std::vector<Node>& interior) {
    double height = 0.0;
    if (s[i] == '(') {
        std::vector<int> mine;
        do {
            i++;
            std::vector<int> child;
            const double h = ReadTree(s, i, child, interior);
            std::size_t used = 0;
            const double length = s[i] == ':' ? std::stod(s.substr(i + 1), &used) : 0.0;
            i += s[i] == ':' ? 1 + used : 0;
            height = std::max(height, h + length);
            mine.insert(mine.end(), child.begin(), child.end());
        } while (s[i] == ',');
        i++;
        std::sort(mine.begin(), mine.end());
        interior.push_back({mine, height});
        clade = mine;
    } else {
        std::size_t used = 0;
        clade.push_back(std::stoi(s.substr(i), &used));
        i += used;
    }
    return height;
}

// The ranked labelled history of a tree: its clades from the oldest down.
std::vector<std::vector<int>> History(const std::string& text) {
    std::vector<Node> interior;
    std::vector<int> all;
    std::size_t i = 0;
    ReadTree(text, i, all, interior);
    // Heights printed to six decimals may tie; an ancestor (the larger clade)
    // comes first then.
    std::sort(interior.begin(), interior.end(), [](const Node& a, const Node& b) {
        return a.height != b.height ? a.height > b.height : a.clade.size() > b.clade.size();
    });
    std::vector<std::vector<int>> h;
    for (const Node& n : interior) h.push_back(n.clade);
    return h;
}

std::vector<std::string> TreeTexts(const std::string& file) {
    std::vector<std::string> trees;
    const std::regex line("   tree rep\\.[0-9]+ = (.*);");
    for (const std::string& l : Lines(file)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) trees.push_back(m[1]);
    }
    return trees;
}

// 0 for (((x,x),x),(x,x)), 1 for the caterpillar, 2 for (((x,x),(x,x)),x).
int Shape5(const std::vector<std::vector<int>>& history) {
    // history[0] is the crown; its larger part is the oldest clade below it.
    const std::size_t below = history[1].size();
    if (below == 3 || below == 2) return 0;
    // The four-taxon clade: a caterpillar when a three-taxon clade is below it.
    for (const auto& c : history)
        if (c.size() == 3) return 1;
    return 2;
}

double ChiSquare(const std::vector<double>& counts, const std::vector<double>& probs) {
    double n = 0.0, stat = 0.0;
    for (double c : counts) n += c;
    for (std::size_t k = 0; k < counts.size(); k++)
        stat += (counts[k] - n * probs[k]) * (counts[k] - n * probs[k]) / (n * probs[k]);
    return stat;
}

void ExpectFits(const std::vector<double>& counts, const std::vector<double>& probs, const std::string& what) {
    const double stat = ChiSquare(counts, probs);
    EXPECT_LT(stat, qv::PointChi2(0.999, static_cast<double>(counts.size() - 1))) << what << ": chi-square " << stat;
}

std::string Matrix(int n) {
    const char* rows[] = {"a ACGTACGTACGT", "b ACGTACGAACGT", "c ACGAACGTTCGT", "d ACGAACGTTCGA", "e TCGAACGTTCGA"};
    std::string m = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(n) +
                    " nchar=12;\nformat datatype=dna missing=?;\nmatrix\n";
    for (int i = 0; i < n; i++) m += std::string(rows[i]) + "\n";
    return m + ";\nend;\n";
}

TEST(ClockTopologyRuns, RankedHistoriesOfTheUniformClockPrior) {
    const struct {
        const char* what;
        int taxa;
        const char* commands;
        int histories;
        std::vector<int> clade;  // the constrained clade, if any
    } cases[] = {
        {"5 taxa", 5, "", 180, {}},
        {"5 taxa, clade abc", 5, "constraint abc 100 = a b c;\nprset topologypr=constraints(abc);\n", 15, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("f.nex", WithCommands(Matrix(c.taxa), std::string(c.commands) +
                                                            "prset brlenspr=clock:uniform;\n"
                                                            "mcmc ngen=400000 samplefreq=100 printfreq=1000000 "
                                                            "nruns=1 nchains=1 seed=5 swapseed=7 data=no "
                                                            "filename=q;\nquit;\n"));
        const RunResult r = RunQv(dir, {"f.nex"}, "", 240);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        std::map<std::vector<std::vector<int>>, double> counts;
        std::vector<double> shapes(3, 0.0);
        const std::vector<std::string> trees = TreeTexts(dir.read("q.t"));
        if (qvtest::SanitizerBuild()) continue;
        ASSERT_GE(trees.size(), 4000u);
        for (const std::string& t : trees) {
            const auto h = History(t);
            if (!c.clade.empty()) {
                ASSERT_NE(std::find(h.begin(), h.end(), c.clade), h.end()) << t;
            }
            counts[h] += 1.0;
            if (c.taxa == 5 && c.clade.empty()) shapes[static_cast<std::size_t>(Shape5(h))] += 1.0;
        }
        EXPECT_EQ(static_cast<int>(counts.size()), c.histories);
        std::vector<double> n;
        for (const auto& [h, k] : counts) n.push_back(k);
        ExpectFits(n, std::vector<double>(n.size(), 1.0 / c.histories), "histories");
        if (c.taxa == 5 && c.clade.empty()) ExpectFits(shapes, {0.5, 1.0 / 3.0, 1.0 / 6.0}, "shapes");
    }
}

// The clock LOCAL (rate 0 by default) and the clock SPR (a developer-level
// move), each as the only topology move beside the node slider and the
// tree-height multiplier, switched on through props at the developer level
// (all rows numbered by table row + 1: 20 clock LOCAL, 43 clock SPR, 24 node
// slider (clock), 50 tree height, 52 zero all).
TEST(ClockTopologyRuns, EachClockTopologyMoveAloneThroughProps) {
    ScopedEnvironment level("QV_USERLEVEL", "3");
    const struct {
        const char* what;
        const char* row;
        const char* name;
        int samplefreq;
    } cases[] = {{"clock LOCAL", "20", "with clock-constrained LOCAL", 100},
                 {"clock SPR", "43", "with clock-constrained SPR", 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("f.nex", WithCommands(Matrix(5),
                                        "prset brlenspr=clock:uniform;\nprops;\n"
                                        "mcmc ngen=" +
                                            std::to_string(qvtest::Generations(4000 * c.samplefreq)) +
                                            " samplefreq=" + std::to_string(c.samplefreq) +
                                            " printfreq=10000000 nruns=1 nchains=1 seed=5 swapseed=7 "
                                            "data=no filename=q;\nquit;\n"));
        const std::string answers = std::string("52\n") + c.row + "\n1\n\n\n24\n1\n\n\n50\n1\n\n\n0\n";
        const RunResult r = RunQv(dir, {"f.nex"}, answers, 240);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const std::size_t list = r.out.find("The MCMC sampler will use the following moves:");
        ASSERT_NE(list, std::string::npos) << r.out;
        const std::string moves = r.out.substr(list, r.out.find("\n\n", list) - list);
        EXPECT_EQ(moves.find("extending SPR (clock)"), std::string::npos) << moves;
        EXPECT_NE(moves.find(c.name), std::string::npos) << moves;
        std::map<std::vector<std::vector<int>>, double> counts;
        std::vector<double> shapes(3, 0.0);
        const std::vector<std::string> trees = TreeTexts(dir.read("q.t"));
        if (qvtest::SanitizerBuild()) continue;
        ASSERT_GE(trees.size(), 4000u);
        for (const std::string& t : trees) {
            const auto h = History(t);
            counts[h] += 1.0;
            shapes[static_cast<std::size_t>(Shape5(h))] += 1.0;
        }
        EXPECT_EQ(static_cast<int>(counts.size()), 180);
        ExpectFits(shapes, {0.5, 1.0 / 3.0, 1.0 / 6.0}, "shapes");
    }
}

}  // namespace

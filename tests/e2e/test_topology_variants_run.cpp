// The developer-level topology moves through the real chain loop: with the
// developer hook QV_USERLEVEL=3, props zeroes every rate and gives only the
// move under test one, and a run without data (mcmc data=no) must sample the
// prior: 15 unrooted topologies of five taxa 1/15 each, a tree length of
// mean 0.7 (seven branches, each Exp(10)); with the clade of a and b
// constrained, the 3 topologies that hold it 1/3 each and no other.
#include "numerics/special_functions.h"

#include "e2e/harness.h"
#include "e2e/newick_splits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using qvtest::Generations;
using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::SanitizerBuild;
using qvtest::ScopedEnvironment;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

const char* const kFiveTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ACGTACGTACGT\nb ACGTACGAACGT\nc ACGAACGTTCGT\nd ACGAACGTTCGA\ne TCGAACGTTCGA\n;\nend;\n";

struct Row {
    const char* name;  // the end of the move's name
    int row;           // its row in the move-type table; props numbers it row + 1 at the developer level
};

const Row kMoves[] = {
    {"extending TBR1", 12}, {"extending TBR2", 13}, {"extending TBR3", 14}, {"extending TBR4", 15},
    {"extending SPR1", 7},  {"extending SPR2", 8},  {"extending SS", 10},   {"random SPR1", 34},
    {"random SPR2", 35},    {"random SPR3", 36},    {"random SPR4", 37},
};

// The topology of a Newick text of numbered taxa: its nontrivial splits,
// each as the side without taxon 1.
std::set<std::set<int>> Topology(const std::string& newick, int nTaxa) {
    std::set<std::set<int>> splits;
    for (const auto& [side, length] : qvtest::NewickSplits(newick, nTaxa).Read())
        if (side.size() >= 2) splits.insert(side);
    return splits;
}

std::vector<std::string> TreeTexts(const std::string& t) {
    std::vector<std::string> trees;
    const std::regex line("   tree rep\\.[0-9]+ = (.*);");
    for (const std::string& l : Lines(t)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) trees.push_back(m[1]);
    }
    return trees;
}

double MeanOfColumn(const std::string& p, const std::string& name) {
    const std::vector<std::string> lines = Lines(p);
    const std::vector<std::string> header = Split(lines.at(1), '\t');
    std::size_t col = header.size();
    for (std::size_t i = 0; i < header.size(); i++)
        if (header[i] == name) col = i;
    EXPECT_LT(col, header.size()) << name;
    if (col == header.size()) return NAN;
    double sum = 0.0;
    for (std::size_t i = 2; i < lines.size(); i++) sum += std::stod(Split(lines[i], '\t').at(col));
    return sum / static_cast<double>(lines.size() - 2);
}

// Runs the move alone without data; answers props at the developer level.
RunResult RunAlone(const TempDir& dir, const Row& move, bool constrained) {
    const std::string commands = std::string("set autoclose=yes nowarn=yes;\nlset nst=1;\n") +
                                 "prset statefreqpr=fixed(equal)" +
                                 (constrained ? " topologypr=constraints(ab);\n" : ";\n") + "props;\n" +
                                 "mcmc ngen=" + std::to_string(Generations(400000)) +
                                 " samplefreq=100 printfreq=400000 nruns=1 nchains=1 seed=17 "
                                 "swapseed=5 filename=q data=no;\nquit;\n";
    const std::string data = constrained ? WithCommands(kFiveTaxa, "constraint ab 1 = a b;\n" + commands)
                                         : WithCommands(kFiveTaxa, commands);
    dir.write("d.nex", data);
    // Zero all rates (52), then the move's row: rate 1, both tuning values kept.
    const std::string answers = "52\n" + std::to_string(move.row + 1) + "\n1\n\n\n0\n";
    return RunQv(dir, {"d.nex"}, answers, 240);
}

void ExpectPrior(const Row& move, bool constrained) {
    SCOPED_TRACE(std::string(move.name) + (constrained ? ", constrained" : ""));
    ScopedEnvironment level("QV_USERLEVEL", "3");
    ScopedEnvironment check("QV_CHECK_LNL", "1000");
    TempDir dir;
    const RunResult r = RunAlone(dir, move, constrained);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    // The move is the run's only move.
    EXPECT_NE(r.out.find("100.00 %   param. 2 (topology and branch lengths) with " + std::string(move.name) + "\n"),
              std::string::npos)
        << r.out;
    std::map<std::set<std::set<int>>, double> counts;
    const std::vector<std::string> trees = TreeTexts(dir.read("q.t"));
    if (SanitizerBuild()) {
        for (const std::string& t : trees)
            if (constrained) {
                EXPECT_EQ(Topology(t, 5).count({3, 4, 5}), 1u) << t;
            }
        return;
    }
    ASSERT_GT(trees.size(), 3000u);
    for (const std::string& t : trees) {
        const std::set<std::set<int>> s = Topology(t, 5);
        // The clade of a and b, as the side without taxon 1: c, d and e.
        if (constrained) {
            EXPECT_EQ(s.count({3, 4, 5}), 1u) << t;
        }
        counts[s] += 1.0;
    }
    const int expected = constrained ? 3 : 15;
    EXPECT_EQ(static_cast<int>(counts.size()), expected);
    double stat = 0.0;
    const double e = static_cast<double>(trees.size()) / expected;
    for (const auto& [topology, n] : counts) stat += (n - e) * (n - e) / e;
    EXPECT_LT(stat, qv::PointChi2(0.999, expected - 1)) << "chi-square " << stat;
    const std::string p = dir.read("q.p");
    // Tree length Gamma(7, 10): standard deviation 0.26; 4000 samples 100
    // generations apart are nearly independent (the batch means of longer
    // runs give a Monte Carlo standard error near 0.006), so within 0.03.
    EXPECT_NEAR(MeanOfColumn(p, "TL"), 0.7, 0.03);
}

TEST(TopologyVariantsRun, EachMoveAloneSamplesThePrior) {
    for (const Row& move : kMoves) ExpectPrior(move, false);
}

TEST(TopologyVariantsRun, EachMoveAloneSamplesTheConstrainedPrior) {
    for (const Row& move : kMoves) ExpectPrior(move, true);
}

}  // namespace

// The three developer-level proposals on unrooted trees, each alone in a run
// without data (mcmc data=no) but with informative data in the matrix, so
// that the parsimony bias is at work: each must sample the prior. The rows
// are switched on through props at the developer level (QV_USERLEVEL=3).
// Topologies are compared with their uniform prior by chi-square, tree
// lengths by their gamma distribution (sum of exponential branches).
#include "moves/stat_support.h"

#include "e2e/harness.h"
#include "e2e/small_data.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using qvtest::Generations;
using qvtest::kFiveTaxa;
using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::SanitizerBuild;
using qvtest::ScopedEnvironment;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

// Seven taxa with one split the data favour strongly ({e, f, g}) and two
// single changes, in 200 characters.
std::string SevenTaxa() {
    const std::string constant(196, 'A');
    const char* rows[7][2] = {{"a", "AAAA"}, {"b", "AACA"}, {"c", "AAAA"}, {"d", "ACAA"},
                              {"e", "CAAA"}, {"f", "CAAA"}, {"g", "CAAA"}};
    std::string text = "#NEXUS\nbegin data;\ndimensions ntax=7 nchar=200;\nformat datatype=dna;\nmatrix\n";
    for (const auto& r : rows) text += std::string(r[0]) + " " + r[1] + constant + "\n";
    return text + ";\nend;\n";
}

// The sides without the first taxon of the interior branches of a Newick
// tree of taxa 1 .. n.
std::set<std::vector<int>> SplitsOf(const std::string& newick, int n) {
    std::set<std::vector<int>> splits;
    std::vector<std::vector<int>> open;
    std::size_t i = newick.find('(');
    for (; i < newick.size(); i++) {
        const char ch = newick[i];
        if (ch == '(') {
            open.emplace_back();
        } else if (ch >= '0' && ch <= '9') {
            int v = 0;
            while (i < newick.size() && newick[i] >= '0' && newick[i] <= '9') v = 10 * v + (newick[i++] - '0');
            i--;
            if (i > 0 && newick[i - std::to_string(v).size()] == ':') continue;
            if (!open.empty()) open.back().push_back(v - 1);
        } else if (ch == ':') {
            while (i + 1 < newick.size() && newick[i + 1] != ',' && newick[i + 1] != ')') i++;
        } else if (ch == ')') {
            std::vector<int> members = open.back();
            open.pop_back();
            if (!open.empty()) {
                open.back().insert(open.back().end(), members.begin(), members.end());
                std::vector<bool> in(static_cast<std::size_t>(n), false);
                for (int m : members) in[static_cast<std::size_t>(m)] = true;
                std::vector<int> side;
                for (int k = 0; k < n; k++)
                    if (in[static_cast<std::size_t>(k)] != in[0]) side.push_back(k);
                if (side.size() >= 2 && side.size() <= static_cast<std::size_t>(n - 2)) splits.insert(side);
            }
        }
    }
    return splits;
}

struct Samples {
    std::map<std::set<std::vector<int>>, double> topologies;
    std::vector<std::set<std::vector<int>>> sequence;  // in sample order
    std::vector<double> lengths;
};

// Topologies of the tree file and tree lengths of the parameter file,
// skipping the first `burnin` samples.
Samples Read(const TempDir& dir, int n, std::size_t burnin) {
    Samples s;
    std::size_t k = 0;
    for (const std::string& line : Lines(dir.read("r.t")))
        if (line.find("tree rep.") != std::string::npos && k++ >= burnin) {
            s.sequence.push_back(SplitsOf(line.substr(line.find('=')), n));
            s.topologies[s.sequence.back()] += 1.0;
        }
    const std::vector<std::string> lines = Lines(dir.read("r.p"));
    int column = -1;
    for (std::size_t i = 0; i < lines.size(); i++) {
        const std::vector<std::string> f = Split(lines[i], '\t');
        if (column < 0) {
            for (std::size_t c = 0; c < f.size(); c++)
                if (f[c].rfind("TL", 0) == 0) column = static_cast<int>(c);
            if (column >= 0) k = 0;
            continue;
        }
        if (static_cast<int>(f.size()) > column && k++ >= burnin)
            s.lengths.push_back(std::stod(f[static_cast<std::size_t>(column)]));
    }
    return s;
}

void ExpectUniform(const Samples& s, int expected, const std::string& what) {
    EXPECT_EQ(static_cast<int>(s.topologies.size()), expected) << what;
    std::vector<double> c;
    for (const auto& [t, n] : s.topologies) c.push_back(n);
    const double stat = movetest::ChiSquare(c, std::vector<double>(c.size(), 1.0 / static_cast<double>(c.size())));
    EXPECT_LT(stat, movetest::Critical(expected - 1)) << what << ": chi-square " << stat;
}

std::function<double(double)> GammaCdf(double k, double rate) {
    return [k, rate](double x) { return qv::IncompleteGamma(rate * x, k, qv::LnGamma(k)); };
}

// Zeroes every rate, then gives row `row` rate 1 and the tuning values.
RunResult RunAlone(const TempDir& dir, const std::string& data, int row, const std::string& tuning, int ngen,
                   int samplefreq) {
    ScopedEnvironment level("QV_USERLEVEL", "3");
    dir.write(
        "d.nex",
        WithCommands(data, "set autoclose=yes nowarn=yes;\nprops;\nmcmc data=no ngen=" + std::to_string(ngen) +
                               " samplefreq=" + std::to_string(samplefreq) + " printfreq=" + std::to_string(ngen) +
                               " nchains=1 nruns=1 seed=7 swapseed=3 filename=r diagnfreq=" + std::to_string(ngen) +
                               ";\n"));
    return RunQv(dir, {"d.nex"}, "52\n" + std::to_string(row) + "\n1\n" + tuning + "0\n", 280);
}

TEST(ParsimonyMovesPrior, BiasedSprAndBranchSliderAloneSampleThePriorOfFiveTaxa) {
    const struct {
        const char* what;
        int row;
        const char* tuning;  // the answers for the two tuning values
        const char* name;
    } cases[] = {
        {"biased SPR", 4, "2.0\n\n", "(topology and branch lengths) with biased SPR"},
        {"branch slider", 51, "2.0\n\n", "(topology and branch lengths) with branch slider"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = RunAlone(dir, kFiveTaxa, c.row, c.tuning, static_cast<int>(Generations(300000)), 100);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("100.00 %   param. ")), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.name), std::string::npos);
        if (SanitizerBuild()) continue;
        const Samples s = Read(dir, 5, 10);
        ExpectUniform(s, 15, c.what);
        movetest::ExpectFits(s.lengths, GammaCdf(7.0, 10.0), std::string(c.what) + " tree length");
    }
}

TEST(ParsimonyMovesPrior, ParsimonyEraserAloneSamplesThePriorOfSevenTaxa) {
    TempDir dir;
    const RunResult r = RunAlone(dir, SevenTaxa(), 33, "\n\n", static_cast<int>(Generations(25000)), 10);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.out.find("100.00 %   param. "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("with parsimony eraser 1"), std::string::npos);
    if (SanitizerBuild()) return;
    const Samples s = Read(dir, 7, 10);
    const double n = static_cast<double>(s.lengths.size());
    ASSERT_GT(n, 2400.0);
    EXPECT_GT(s.topologies.size(), 700u);
    // Each two-taxon split 1/9 and each three-taxon split 1/21, within four
    // Monte Carlo standard errors of the correlated samples.
    std::set<std::vector<int>> all;
    for (const auto& t : s.sequence) all.insert(t.begin(), t.end());
    std::size_t two = 0, three = 0;
    for (const std::vector<int>& side : all) {
        const std::size_t k = std::min<std::size_t>(side.size(), 7 - side.size());
        const double p = k == 2 ? 1.0 / 9.0 : 1.0 / 21.0;
        (k == 2 ? two : three)++;
        std::vector<double> in;
        for (const auto& t : s.sequence) in.push_back(t.count(side) ? 1.0 : 0.0);
        double freq = 0.0;
        for (double v : in) freq += v / static_cast<double>(in.size());
        EXPECT_NEAR(freq, p, 4.0 * movetest::BatchMeansError(in, std::sqrt(p * (1.0 - p) / n))) << "split of " << k;
    }
    EXPECT_EQ(two, 21u);
    EXPECT_EQ(three, 35u);
    // Tree length: Gamma(11, 10), mean 1.1.
    double mean = 0.0;
    for (double x : s.lengths) mean += x / n;
    EXPECT_NEAR(mean, 1.1, 4.0 * movetest::BatchMeansError(s.lengths, 0.3317 / std::sqrt(n)));
}

// With the likelihood on, the three proposals together mark every node
// whose likelihood changes: the self-check recomputes the chain in every
// generation and would stop the run on a difference. The run releases the
// parsimony and SPR state sets with the rest.
TEST(ParsimonyMovesPrior, WithDataEveryChangedNodeIsRecomputed) {
    ScopedEnvironment level("QV_USERLEVEL", "3");
    TempDir dir;
    const std::string data =
        "#NEXUS\nbegin data;\ndimensions ntax=8 nchar=60;\nformat datatype=dna;\nmatrix\n"
        "a CGATAATGTCTTTCCCTAACGGAGTTCTTCGAACTCGTGTTGTCGAGCGACGGAAGTAGA\n"
        "b CGATAAAGCATTTCCCTAGCAGAGTTCTTCGAACTCGTGGTATCGAGCGACGGAATTAGA\n"
        "c CGATAAAGCATTTCCCTAGCAGAGTTCGTCGAACTCGTGTTGTCGAGCGACGGAAATAGG\n"
        "d ATGGAATGCCTTTCCCTAACAGAGGTTTTGGACCTGGTGCTGTCGAGCGACGGAATTAGA\n"
        "e TCGTAATGCCTTTCCCTAACAGAGGTTTTCGACGTGGGGTTGTGGAGTGACGGAATTAGA\n"
        "f TAGTAATGCCTTTCCCTAACAGAGGTTTTCGACGTGGGGTTGTAGAGCGACGGAATTAGA\n"
        "g CCGTAAAGCCTGTCCCTAATAGAGTTTTTCGAACTCGTGTTGTCGAGCGACGGAGTTAGA\n"
        "h CCGTAAGGCCTTTCCGTAACACAGTTTTCCGAACTCCTGTTATCGAGCGACGGAATTAGA\n"
        ";\nend;\n";
    dir.write("run.nex", WithCommands(data,
                                      "set autoclose=yes nowarn=yes;\nlset nst=2 rates=gamma;\nprops;\n"
                                      "mcmc ngen=3000 samplefreq=100 printfreq=1000 nchains=2 nruns=1 "
                                      "filename=r diagnfreq=1000 seed=9;\n"));
    const RunResult r = RunQv(dir, {"run.nex"}, "52\n4\n1\n\n\n33\n1\n\n\n51\n1\n\n\n0\n", 280);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("      Allocating space for SPR parsimony sets")) << r.out;
    EXPECT_EQ(r.out.find("Likelihood check failed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
    for (const char* move : {"with biased SPR", "with parsimony eraser 1", "with branch slider"})
        EXPECT_NE(r.out.find(std::string("33.33 %   param. 4 (topology and branch lengths) ") + move),
                  std::string::npos)
            << move;
}

}  // namespace

// Clock analyses through the program: sampled log likelihoods of a clock
// tree against the double-precision reference on the sampled tree, the
// calibrated-tree files and their "calRate" column, and the clock priors
// that chains without data must sample (tree height, coalescent times,
// theta, the birth-death rates). Means are compared within four Monte Carlo
// standard errors estimated by batch means, since the samples of a chain are
// correlated.
#include "e2e/clock_runs.h"
#include "e2e/harness.h"
#include "support/nuc4_reference.h"
#include "support/tree_graph.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using qvtest::Generations;
using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::SanitizerBuild;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

// The columns and rows of a ".p" file.
struct ParamSamples {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;

    explicit ParamSamples(const std::string& text) {
        const std::vector<std::string> lines = Lines(text);
        if (lines.size() < 2) return;
        names = Split(lines[1], '\t');
        for (std::size_t i = 2; i < lines.size(); i++) {
            std::vector<double> row;
            for (const std::string& f : Split(lines[i], '\t'))
                if (!f.empty()) row.push_back(std::stod(f));
            rows.push_back(row);
        }
    }
    std::vector<double> column(const std::string& name) const {
        std::vector<double> out;
        for (std::size_t c = 0; c < names.size(); c++)
            if (names[c] == name)
                for (const auto& r : rows) out.push_back(r.at(c));
        EXPECT_FALSE(out.empty()) << "no column " << name;
        return out;
    }
};

// The Newick texts of the "tree rep.N = ...;" lines of a tree file.
std::vector<std::string> TreeTexts(const std::string& text) {
    std::vector<std::string> trees;
    const std::regex line("   tree rep\\.[0-9]+ = (.*);");
    for (const std::string& l : Lines(text)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) trees.push_back(m[1]);
    }
    return trees;
}

// A rooted tree of Newick text with numbered tips: per node its clade (the
// sorted tip numbers), the number after its colon (-1 when none) and its
// parent.
struct RootedTree {
    std::vector<std::vector<int>> clade;
    std::vector<double> value;
    std::vector<int> parent;

    explicit RootedTree(const std::string& text) {
        std::size_t i = 0;
        Read(text, i, -1);
    }
    // The node whose clade is c, or -1.
    int find(const std::vector<int>& c) const {
        for (std::size_t v = 0; v < clade.size(); v++)
            if (clade[v] == c) return static_cast<int>(v);
        return -1;
    }
    // The largest sum of values from the top node's children to a tip.
    double height(int v = 0) const {
        double best = 0.0;
        for (std::size_t w = 0; w < clade.size(); w++)
            if (parent[w] == v) best = std::max(best, value[w] + height(static_cast<int>(w)));
        return best;
    }

private:
    int Read(const std::string& s, std::size_t& i, int up) {
        const int v = static_cast<int>(clade.size());
        clade.emplace_back();
        value.push_back(-1.0);
        parent.push_back(up);
        if (s[i] == '(') {
            do {
                i++;
                const int child = Read(s, i, v);
                clade[static_cast<std::size_t>(v)].insert(clade[static_cast<std::size_t>(v)].end(),
                                                          clade[static_cast<std::size_t>(child)].begin(),
                                                          clade[static_cast<std::size_t>(child)].end());
            } while (s[i] == ',');
            i++;  // ')'
            std::sort(clade[static_cast<std::size_t>(v)].begin(), clade[static_cast<std::size_t>(v)].end());
        } else {
            std::size_t used = 0;
            clade[static_cast<std::size_t>(v)].push_back(std::stoi(s.substr(i), &used));
            i += used;
        }
        if (i < s.size() && s[i] == ':') {
            std::size_t used = 0;
            value[static_cast<std::size_t>(v)] = std::stod(s.substr(i + 1), &used);
            i += 1 + used;
        }
        return v;
    }
};

double Mean(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x) s += v;
    return s / static_cast<double>(x.size());
}

// The standard error of the mean of correlated samples by 20 batch means.
double BatchStandardError(const std::vector<double>& x) {
    const std::size_t batches = 20, size = x.size() / batches;
    std::vector<double> means;
    for (std::size_t b = 0; b < batches; b++)
        means.push_back(Mean(std::vector<double>(x.begin() + static_cast<long>(b * size),
                                                 x.begin() + static_cast<long>((b + 1) * size))));
    const double m = Mean(means);
    double var = 0.0;
    for (double v : means) var += (v - m) * (v - m);
    return std::sqrt(var / (batches - 1) / batches);
}

void ExpectMean(const std::vector<double>& x, double mean, const std::string& what) {
    ASSERT_GE(x.size(), 200u) << what;
    EXPECT_NEAR(Mean(x), mean, 4.0 * BatchStandardError(x))
        << what << " (standard error " << BatchStandardError(x) << ")";
}

const char* const kFourTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ACGTACGTACGT\nb ACGTACGAACGT\nc ACGAACGTTCGT\nd ACGAACGTTCGA\n;\nend;\n";

const char* const kFiveTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ACGTACGTACGT\nb ACGTACGAACGT\nc ACGAACGTTCGT\nd ACGAACGTTCGA\ne TCGAACGTTCGA\n;\nend;\n";

// A chain without data on the clock prior of `prset`, long enough for the
// default tuning of the depth moves, sampled every 100 generations.
RunResult RunPrior(const TempDir& dir, const std::string& data, const std::string& prset, int ngen = 400000) {
    dir.write("f.nex", WithCommands(data, prset + "\nmcmc ngen=" + std::to_string(ngen) +
                                              " samplefreq=100 printfreq=1000000 nruns=1 nchains=1 "
                                              "seed=29 swapseed=7 data=no filename=q;\nquit;\n"));
    qvtest::ScopedEnvironment check("QV_CHECK_LNL", "100000");
    return RunQv(dir, {"f.nex"}, "", 240);
}

std::vector<double> TreeHeights(const std::string& treeFile) {
    std::vector<double> h;
    for (const std::string& t : TreeTexts(treeFile)) h.push_back(RootedTree(t).height());
    return h;
}

// The ranked labelled history of a tree: the clades it forms, in the order
// of their heights (the whole tree last, left out).
std::vector<std::vector<int>> History(const std::string& text) {
    const RootedTree t(text);
    std::vector<std::pair<double, std::vector<int>>> formed;
    for (std::size_t v = 1; v < t.clade.size(); v++)
        if (t.clade[v].size() > 1) formed.push_back({t.height(static_cast<int>(v)), t.clade[v]});
    std::sort(formed.begin(), formed.end());
    std::vector<std::vector<int>> history;
    for (const auto& f : formed) history.push_back(f.second);
    return history;
}

// The uniform clock prior through the default moves: the three rooted trees
// of three taxa, and the 18 ranked labelled histories of four, are equally
// probable (chi-square at p = 0.001).
TEST(ClockRuns, UniformClockPriorMakesRankedHistoriesEquallyProbable) {
    struct Case {
        const char* data;
        std::size_t histories;
        double critical;  // chi-square, p = 0.001
    };
    const char* const threeTaxa =
        "#NEXUS\nbegin data;\ndimensions ntax=3 nchar=4;\nformat datatype=dna;\nmatrix\n"
        "a ACGT\nb ACGA\nc AGGA\n;\nend;\n";
    for (const Case& c : {Case{threeTaxa, 3, 13.82}, Case{kFourTaxa, 18, 40.79}}) {
        SCOPED_TRACE(c.histories);
        TempDir dir;
        const RunResult r = RunPrior(dir, c.data, "prset brlenspr=clock:uniform;", 400000);
        SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        std::map<std::vector<std::vector<int>>, double> counts;
        double n = 0.0;
        for (const std::string& t : TreeTexts(dir.read("q.t"))) {
            counts[History(t)] += 1.0;
            n += 1.0;
        }
        ASSERT_EQ(counts.size(), c.histories);
        double chi2 = 0.0;
        const double expected = n / static_cast<double>(c.histories);
        for (const auto& [history, count] : counts) chi2 += (count - expected) * (count - expected) / expected;
        EXPECT_LT(chi2, c.critical);
    }
}

// Without data the tree height of the uniform clock prior follows the
// tree-height prior: Exponential(2) has mean 0.5, Gamma(rate 2, shape 3)
// mean 1.5.
TEST(ClockRuns, UniformClockHeightFollowsTheTreeHeightPrior) {
    struct Case {
        const char* prior;
        double mean;
    };
    for (const Case& c : {Case{"exponential(2)", 0.5}, Case{"gamma(2,3)", 1.5}}) {
        SCOPED_TRACE(c.prior);
        TempDir dir;
        const RunResult r =
            RunPrior(dir, kFourTaxa, std::string("prset brlenspr=clock:uniform treeheightpr=") + c.prior + ";");
        SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        ExpectMean(TreeHeights(dir.read("q.t")), c.mean, "tree height");
    }
}

// The coalescent with theta fixed at 1 on four taxa: the height is
// Exp(12) + Exp(6) + Exp(2), mean 0.75; with theta estimated under an
// Exponential(2) prior, theta keeps its prior mean 0.5.
TEST(ClockRuns, CoalescentHeightAndTheta) {
    {
        TempDir dir;
        const RunResult r = RunPrior(dir, kFourTaxa, "prset brlenspr=clock:coalescence thetapr=fixed(1);");
        SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        ExpectMean(TreeHeights(dir.read("q.t")), 0.75, "coalescent height");
    }
    {
        TempDir dir;
        const RunResult r = RunPrior(dir, kFourTaxa, "prset brlenspr=clock:coalescence thetapr=exponential(2);");
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        ExpectMean(ParamSamples(dir.read("q.p")).column("theta"), 0.5, "theta");
    }
}

// Birth-death rates below each other: Exponential(1) priors give means 1.5
// and 0.5, the default Uniform(0,10) priors the triangle (20/3 and 10/3).
TEST(ClockRuns, BirthDeathRatesFollowTheirPriorsBelowEachOther) {
    struct Case {
        const char* prset;
        double speciation, extinction;
    };
    const Case cases[] = {
        {"prset brlenspr=clock:birthdeath speciationpr=exponential(1) extinctionpr=exponential(1);", 1.5, 0.5},
        {"prset brlenspr=clock:birthdeath;", 20.0 / 3.0, 10.0 / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prset);
        TempDir dir;
        const RunResult r = RunPrior(dir, kFourTaxa, c.prset);
        SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const ParamSamples p(dir.read("q.p"));
        const std::vector<double> lambda = p.column("lambda"), mu = p.column("mu");
        ASSERT_EQ(lambda.size(), mu.size());
        for (std::size_t i = 0; i < lambda.size(); i++) ASSERT_LE(mu[i], lambda[i]) << "sample " << i;
        ExpectMean(lambda, c.speciation, "speciation");
        ExpectMean(mu, c.extinction, "extinction");
    }
}

// Calibrated trees without data: every ".cal" sample has the fixed age
// exactly and the uniform ages within their bounds, on a tip and on a
// constrained node; every ".t" length is the age difference in ".cal" times
// the sample's "calRate".
TEST(ClockRuns, CalibratedSamplesKeepTheirAges) {
    TempDir dir;
    const RunResult r = RunPrior(dir, kFiveTaxa,
                                 "constraint ab 100 = a b;\n"
                                 "calibrate a = fixed(0.5);\ncalibrate c = uniform(0.2,0.8);\n"
                                 "calibrate ab = uniform(1,3);\n"
                                 "prset brlenspr=clock:uniform topologypr=constraints(ab);",
                                 40000);
    SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> cal = TreeTexts(dir.read("q.cal")), t = TreeTexts(dir.read("q.t"));
    const std::vector<double> rate = ParamSamples(dir.read("q.p")).column("calRate");
    ASSERT_EQ(cal.size(), 401u);
    ASSERT_EQ(t.size(), cal.size());
    ASSERT_EQ(rate.size(), cal.size());
    std::set<double> rates;
    for (std::size_t k = 0; k < cal.size(); k++) {
        SCOPED_TRACE(cal[k]);
        const RootedTree ages(cal[k]), lengths(t[k]);
        EXPECT_EQ(ages.value[static_cast<std::size_t>(ages.find({1}))], 0.5);
        const double ageC = ages.value[static_cast<std::size_t>(ages.find({3}))];
        EXPECT_GE(ageC, 0.2);
        EXPECT_LE(ageC, 0.8);
        const int ab = ages.find({1, 2});
        ASSERT_GE(ab, 0);
        EXPECT_GE(ages.value[static_cast<std::size_t>(ab)], 1.0);
        EXPECT_LE(ages.value[static_cast<std::size_t>(ab)], 3.0);
        // Below the crown (whose age the file leaves out) every branch
        // spans its two ages; six printed decimals bound the difference.
        for (std::size_t v = 0; v < ages.clade.size(); v++) {
            const int up = ages.parent[v];
            if (up < 0 || ages.value[static_cast<std::size_t>(up)] < 0.0) continue;
            const int w = lengths.find(ages.clade[v]);
            ASSERT_GE(w, 0);
            const double span = (ages.value[static_cast<std::size_t>(up)] - ages.value[v]) * rate[k];
            EXPECT_NEAR(lengths.value[static_cast<std::size_t>(w)], span, 2e-6 * (1.0 + rate[k]) + 1e-6);
        }
        rates.insert(rate[k]);
    }
    EXPECT_GT(rates.size(), 100u);  // the clock rate moves with the tree height
}

// The tree-height multiplier alone (props at the developer level: row 52
// zeroes every rate, row 50 is the tree height) with its default tuning on
// five taxa of missing data: it acts from the first generation on every
// seed, as no starting tree holds a branch too short for its factors (a
// random tree could, and every proposal was then refused), and, as it
// scales the whole tree, the height follows its prior, Exponential(2) with
// mean 0.5.
TEST(ClockRuns, TreeHeightMultiplierAloneMovesOnEverySeedAndSamplesItsPrior) {
    qvtest::ScopedEnvironment level("QV_USERLEVEL", "3");
    qvtest::ScopedEnvironment check("QV_CHECK_LNL", "100000");
    const std::string data =
        "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=4;\nformat datatype=dna missing=?;\nmatrix\n"
        "a ????\nb ????\nc ????\nd ????\ne ????\n;\nend;\n";
    const std::regex acceptance(" +([0-9.]+) %   param\\. [0-9]+ \\(tree height\\) with multiplier");
    for (int seed = 1; seed <= 7; seed++) {
        SCOPED_TRACE(seed);
        const bool prior = seed == 7;
        TempDir dir;
        dir.write("f.nex", WithCommands(data,
                                        "prset brlenspr=clock:uniform treeheightpr=exponential(2);\nprops;\n"
                                        "mcmc data=no ngen=" +
                                            std::string(prior ? "1000000" : "2000") +
                                            " samplefreq=100 printfreq=1000000 nruns=1 nchains=1 seed=" +
                                            std::to_string(seed) + " swapseed=8 filename=q;\nquit;\n"));
        const RunResult r = RunQv(dir, {"f.nex"}, "52\n50\n1\n\n\n0\n", 240);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        double rate = -1.0;
        for (const std::string& line : Lines(r.out)) {
            std::smatch m;
            if (std::regex_match(line, m, acceptance)) rate = std::stod(m[1]);
        }
        EXPECT_GT(rate, 50.0) << r.out;
        const std::vector<std::string> trees = TreeTexts(dir.read("q.t"));
        EXPECT_GT(std::set<std::string>(trees.begin(), trees.end()).size(), trees.size() / 2);
        if (prior) ExpectMean(TreeHeights(dir.read("q.t")), 0.5, "tree height");
    }
}

// A clock analysis of the lungfish alignment under HKY+G4 with fixed
// parameters: every sampled log likelihood is that of the double-precision
// reference on the sampled rooted tree (lengths printed with six decimals).
TEST(ClockRuns, SampledLogLikelihoodsMatchTheReference) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
    dir.write("f.nex",
              "#NEXUS\nbegin quorvel;\nexecute lungfish.nex;\n"
              "lset nst=2 rates=gamma ngammacat=4;\n"
              "prset tratiopr=fixed(3.5) statefreqpr=fixed(0.35,0.15,0.2,0.3) shapepr=fixed(0.6) "
              "brlenspr=clock:uniform;\n"
              "mcmc ngen=2000 samplefreq=200 printfreq=1000 nruns=1 nchains=2 seed=17 swapseed=3 "
              "filename=c;\nquit;\nend;\n");
    const RunResult r = RunQv(dir, {"f.nex"}, "", 240);
    SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const nuc4_test::Alignment aln = nuc4_test::ReadNexusMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex");
    nuc4_test::Model m;
    m.kind = nuc4_test::ModelKind::HKY;
    m.freqs = {0.35, 0.15, 0.2, 0.3};
    m.kappa = 3.5;
    m.numCats = 4;
    m.alpha = 0.6;
    std::vector<std::string> taxa;
    for (int i = 1; i <= aln.numTaxa; i++) taxa.push_back(std::to_string(i));
    const std::vector<double> lnL = ParamSamples(dir.read("c.p")).column("LnL");
    const std::vector<std::string> trees = TreeTexts(dir.read("c.t"));
    ASSERT_EQ(trees.size(), 11u);
    ASSERT_EQ(lnL.size(), trees.size());
    // The unoptimised reference is slow in the sanitizer build: every fifth
    // sample there.
    const std::size_t step = SanitizerBuild() ? 5 : 1;
    for (std::size_t k = 0; k < trees.size(); k += step) {
        SCOPED_TRACE(trees[k]);
        nuc4_test::TestTree tree = qvtest::TreeGraph(trees[k]).Reference(taxa);
        const double expected = nuc4_test::ReferenceLnL(tree, aln, m);
        // The file holds three decimals of the log likelihood and six of
        // each length: the reference may move by the sum over the branches
        // of its slope times half a unit of the sixth decimal.
        double bound = 0.0005;
        for (std::size_t v = 1; v < tree.length.size(); v++) {
            const double h = 1e-7, saved = tree.length[v];
            tree.length[v] = saved + h;
            const double up = nuc4_test::ReferenceLnL(tree, aln, m);
            tree.length[v] = saved;
            bound += std::fabs(up - expected) / h * 5e-7;
        }
        EXPECT_NEAR(lnL[k], expected, 1.5 * bound + 1e-4);
    }
}

}  // namespace

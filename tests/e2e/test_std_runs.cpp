// Runs of restriction-site and standard (morphological) data complete, and
// every sampled log likelihood equals the independent double-precision
// computation (likelihood/std_reference.h) for the sampled tree and
// parameters.
#include "numerics/rate_categories.h"
#include "likelihood/std_reference.h"

#include "e2e/harness.h"
#include "support/tree_graph.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

struct Sample {
    std::map<std::string, double> values;  // the columns of the .p line
    std::string tree;                      // Newick text with taxon numbers
};

// The samples of a run: the .p lines with the tree of the same generation.
std::vector<Sample> ReadSamples(const TempDir& dir, const std::string& stem) {
    std::vector<Sample> samples;
    const std::vector<std::string> lines = qvtest::Lines(dir.read(stem + ".p"));
    std::vector<std::string> header;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '[') continue;
        std::vector<std::string> cells = qvtest::Split(line, '\t');
        if (header.empty()) {
            header = cells;
            continue;
        }
        Sample s;
        for (std::size_t i = 0; i < cells.size() && i < header.size(); i++)
            if (!cells[i].empty()) s.values[header[i]] = std::stod(cells[i]);
        samples.push_back(s);
    }
    std::size_t next = 0;
    for (const std::string& line : qvtest::Lines(dir.read(stem + ".t"))) {
        const std::size_t at = line.find("tree rep.");
        if (at == std::string::npos) continue;
        std::string text = line.substr(line.find("= ") + 2);
        if (text.rfind("[&U] ", 0) == 0) text = text.substr(5);
        if (!text.empty() && text.back() == ';') text.pop_back();
        EXPECT_LT(next, samples.size());
        if (next < samples.size()) samples[next++].tree = text;
    }
    EXPECT_EQ(next, samples.size());
    return samples;
}

// Each sample's log likelihood against the reference, within the rounding
// of the printed values.
// freqs: the restriction frequencies pi(0), pi(1); betaCats: the number of
// beta categories of binary standard characters, whose frequency pairs
// follow from the sampled hyperparameter symdir, or from fixedSymdir when
// that is above 0.
void ExpectSampledLnL(const TempDir& dir, const std::string& stem, const std::vector<std_ref::Character>& chars,
                      int numTaxa, int numCats, std_ref::Coding coding, bool freqs, int betaCats = 0,
                      double fixedSymdir = 0.0) {
    const std::vector<Sample> samples = ReadSamples(dir, stem);
    ASSERT_GE(samples.size(), 3u);
    std::vector<std::string> taxa;
    for (int t = 1; t <= numTaxa; t++) taxa.push_back(std::to_string(t));
    for (const Sample& s : samples) {
        std_ref::Model m;
        if (numCats > 1) {
            const double alpha = s.values.at("alpha");
            m.catRates.assign(static_cast<std::size_t>(numCats), 1.0);
            qv::DiscreteGamma(m.catRates.data(), alpha, alpha, numCats, 0);
        }
        if (freqs) m.betaFreqs = {{s.values.at("pi(0)"), s.values.at("pi(1)")}};
        if (betaCats > 0) {
            const double a = fixedSymdir > 0.0 ? fixedSymdir : s.values.at("symdir");
            std::vector<double> b(static_cast<std::size_t>(betaCats));
            qv::BetaBreaks(a, a, b.data(), betaCats);
            m.betaFreqs.clear();
            for (double x : b) m.betaFreqs.push_back({x, 1.0 - x});
        }
        const double ref = std_ref::ReferenceLnL(qvtest::TreeGraph(s.tree).Reference(taxa), chars, m, coding);
        EXPECT_NEAR(s.values.at("LnL"), ref, 0.01) << "generation " << s.values.at("Gen");
    }
}

TEST(StdRuns, RestrictionSitesWithoutAbsenceSites) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish_ry.nex", "lungfish_ry.nex");
    const RunResult r = RunQv(dir, {"-i", "lungfish_ry.nex"},
                              "lset coding=noabsencesites rates=gamma ngammacat=4;\n"
                              "mcmc ngen=300 samplefreq=50 printfreq=100 diagnfreq=100 nruns=1 nchains=2 seed=4 "
                              "swapseed=9 filename=r\nno\nquit\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    ASSERT_NE(r.out.find("Analysis completed in"), std::string::npos) << r.out;
    const std::vector<std_ref::Character> chars =
        std_ref::ReadRows(nuc4_test::NexusMatrixRows(std::string(QV_EXAMPLES_DIR) + "/lungfish_ry.nex"));
    ExpectSampledLnL(dir, "r", chars, 17, 4, std_ref::Coding::NoAbsence, true);
}

TEST(StdRuns, MultistateCharactersCodedVariable) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/stewart_classes.nex", "stewart_classes.nex");
    const RunResult r = RunQv(dir, {"-i", "stewart_classes.nex"},
                              "lset coding=variable rates=gamma ngammacat=4;\n"
                              "mcmc ngen=300 samplefreq=50 printfreq=100 diagnfreq=100 nruns=1 nchains=2 seed=6 "
                              "swapseed=2 filename=s\nno\nquit\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    ASSERT_NE(r.out.find("Analysis completed in"), std::string::npos) << r.out;
    const std::vector<std_ref::Character> chars =
        std_ref::ReadRows(nuc4_test::NexusMatrixRows(std::string(QV_EXAMPLES_DIR) + "/stewart_classes.nex"));
    ExpectSampledLnL(dir, "s", chars, 6, 4, std_ref::Coding::Variable, false);
}

// The first 150 characters of lungfish_ry.nex as binary standard
// characters: their rows, and the data block in b.nex of dir.
std::vector<std::string> WriteBinaryMatrix(const TempDir& dir) {
    std::vector<std::string> rows = nuc4_test::NexusMatrixRows(std::string(QV_EXAMPLES_DIR) + "/lungfish_ry.nex");
    std::string matrix;
    for (std::size_t t = 0; t < rows.size(); t++) {
        rows[t] = rows[t].substr(0, 150);
        matrix += "t" + std::to_string(t + 1) + " " + rows[t] + "\n";
    }
    dir.write("b.nex",
              "#NEXUS\nbegin data;\ndimensions ntax=17 nchar=150;\nformat datatype=standard missing=?;\n"
              "matrix\n" +
                  matrix + ";\nend;\n");
    return rows;
}

TEST(StdRuns, BinaryCharactersWithFourBetaCategories) {
    TempDir dir;
    const std::vector<std::string> rows = WriteBinaryMatrix(dir);
    const RunResult r = RunQv(dir, {"-i", "b.nex"},
                              "lset coding=variable nbetacat=4;\nprset symdirihyperpr=exponential(1.0);\n"
                              "mcmc ngen=300 samplefreq=50 printfreq=100 diagnfreq=100 nruns=1 nchains=2 seed=8 "
                              "swapseed=3 filename=b\nno\nquit\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    ASSERT_NE(r.out.find("Analysis completed in"), std::string::npos) << r.out;
    ExpectSampledLnL(dir, "b", std_ref::ReadRows(rows), 17, 1, std_ref::Coding::Variable, false, 4);
}

// Without data the symmetric Dirichlet hyperparameter samples its prior:
// alone with binary characters (whose beta categories follow it), and with
// the frequencies of multistate characters, which depend on it and are moved
// too. Mean and variance against the prior's, the mean within four Monte
// Carlo standard errors (from batch means).
TEST(StdRuns, WithoutDataTheHyperparameterSamplesItsPrior) {
    struct Case {
        const char* what;
        const char* rows;
        const char* prior;
        double mean, variance;
    };
    const Case cases[] = {
        {"binary characters, four beta categories", "a 01101\nb 10110\nc 00111\nd 01001\ne 11000\n",
         "prset symdirihyperpr=exponential(2.0);\nlset nbetacat=4;\n", 0.5, 0.25},
        {"multistate characters", "a 01201\nb 12310\nc 20031\nd 01121\ne 10200\n",
         "prset symdirihyperpr=uniform(1,10);\n", 5.5, 81.0 / 12.0},
    };
    // A million generations: the likelihood self-check every thousand keeps
    // the run as short as without it.
    const qvtest::ScopedEnvironment check("QV_CHECK_LNL", "1000");
    const long long ngen = qvtest::Generations(1000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("f.nex", std::string("#NEXUS\nbegin data;\ndimensions ntax=5 nchar=5;\nformat datatype=standard;\n"
                                       "matrix\n") +
                               c.rows + ";\nend;\n");
        const RunResult r =
            RunQv(dir, {"-i", "f.nex"},
                  std::string(c.prior) + "mcmc data=no ngen=" + std::to_string(ngen) +
                      " samplefreq=100 printfreq=1000000 nruns=1 nchains=1 seed=5 filename=q\nno\nquit\n",
                  240);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        std::vector<double> v;
        for (const Sample& s : ReadSamples(dir, "q")) v.push_back(s.values.at("symdir"));
        ASSERT_EQ(v.size(), static_cast<std::size_t>(ngen / 100 + 1));
        if (qvtest::SanitizerBuild()) continue;
        const std::size_t batches = 20, size = v.size() / batches;
        double mean = 0.0, var = 0.0, batchVar = 0.0;
        for (double x : v) mean += x / static_cast<double>(v.size());
        for (double x : v) var += (x - mean) * (x - mean) / static_cast<double>(v.size() - 1);
        for (std::size_t b = 0; b < batches; b++) {
            double m = 0.0;
            for (std::size_t i = b * size; i < (b + 1) * size; i++) m += v[i] / static_cast<double>(size);
            batchVar += (m - mean) * (m - mean) / static_cast<double>(batches - 1);
        }
        const double mcse = std::sqrt(batchVar / batches);
        EXPECT_NEAR(mean, c.mean, 4.0 * mcse) << "standard error " << mcse;
        EXPECT_NEAR(var / c.variance, 1.0, 0.15);
    }
}

// What the likelihood of these divisions refuses stops the run at set-up
// with one line, before any sample file is written.
TEST(StdRuns, RefusedCodingsStopTheSetUpWithoutFiles) {
    struct Case {
        const char* example;
        const char* commands;
        const char* line;
    };
    const Case cases[] = {
        {"stewart_classes.nex", "lset coding=informative;",
         "   Division 1: coding Informative is available for binary characters only (character 15 has 4 states)"},
        {"stewart_classes.nex", "ctype dollo: 1-130;",
         "   Division 1: character 2 is of type Dollo, which has no likelihood model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        TempDir dir;
        dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + c.example, c.example);
        const RunResult r = RunQv(dir, {"-i", c.example},
                                  std::string(c.commands) + "\nmcmc ngen=10 nruns=1 nchains=1 filename=x\nquit\n");
        EXPECT_TRUE(r.hasLine(c.line)) << r.out;
        EXPECT_TRUE(r.hasLine("   Error in command \"Mcmc\"")) << r.out;
        for (const char* f : {"x.p", "x.t", "x.mcmc"}) EXPECT_FALSE(dir.exists(f)) << f;
    }
}

// A run at the prompt that ended normally, with no error on the way, after
// which the session went on: the model summary asked for next is printed.
void ExpectCompletedAndGoneOn(const RunResult& r) {
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    const std::vector<std::string> lines = r.lines();
    int done = -1;
    for (std::size_t i = 0; i < lines.size() && done < 0; i++)
        if (lines[i].rfind("   Analysis completed in", 0) == 0) done = static_cast<int>(i);
    ASSERT_GE(done, 0) << r.out;
    EXPECT_GT(r.findLine("   Model settings:", done), done) << r.out;
}

// Symmetric Dirichlet hyperparameters of 1e5 and more, whose beta
// categories crowd around 1/2, run to the end: fixed on binary characters
// (the sampled log likelihoods agree with the reference under those
// categories) and on a multistate matrix coded variable (its dummy patterns
// are binary). The session goes on.
TEST(StdRuns, HugeSymmetricDirichletHyperparametersRunToTheEnd) {
    struct Case {
        const char* what;
        bool binary;
        const char* commands;
        double symdir;
    };
    const Case cases[] = {
        {"binary, fixed 1e5", true, "lset nbetacat=4;\nprset symdirihyperpr=fixed(100000);\n", 1e5},
        {"binary, fixed 1e12", true, "lset nbetacat=4;\nprset symdirihyperpr=fixed(1000000000000);\n", 1e12},
        {"multistate coded variable, fixed 1e5", false, "lset coding=variable;\nprset symdirihyperpr=fixed(100000);\n",
         1e5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> rows;
        if (c.binary)
            rows = WriteBinaryMatrix(dir);
        else
            dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/stewart_classes.nex", "b.nex");
        const RunResult r = RunQv(dir, {"-i", "b.nex"},
                                  std::string(c.commands) +
                                      "mcmc ngen=300 samplefreq=50 printfreq=100 diagnfreq=100 nruns=1 nchains=2 "
                                      "seed=8 swapseed=3 filename=h\nno\nshowmodel\nquit\n");
        ExpectCompletedAndGoneOn(r);
        if (c.binary)
            ExpectSampledLnL(dir, "h", std_ref::ReadRows(rows), 17, 1, std_ref::Coding::Variable, false, 4, c.symdir);
    }
}

// Without data a uniform prior up to 1e12 takes the hyperparameter of binary
// characters far beyond 1e5 within the run, where each proposal recomputes
// the beta categories; the run ends normally and the session goes on.
TEST(StdRuns, AHyperparameterProposedUpTo1e12RunsOn) {
    TempDir dir;
    WriteBinaryMatrix(dir);
    const RunResult r = RunQv(dir, {"-i", "b.nex"},
                              "prset symdirihyperpr=uniform(0,1000000000000);\n"
                              "mcmc data=no ngen=100000 samplefreq=1000 printfreq=100000 diagnfreq=100000 nruns=1 "
                              "nchains=1 seed=3 filename=u\nno\nshowmodel\nquit\n");
    ExpectCompletedAndGoneOn(r);
    double largest = 0.0;
    for (const Sample& s : ReadSamples(dir, "u")) largest = std::max(largest, s.values.at("symdir"));
    EXPECT_GT(largest, 1e9);
}

// A hyperparameter that is no finite number (a fixed value of 401 digits
// reads as infinity) has no beta categories: the run fails at its set-up
// with that message, writes no sample file and reports no success; at the
// prompt the session goes on, and from a file the program ends with status 1.
TEST(StdRuns, AHyperparameterWithoutBetaCategoriesFailsTheRun) {
    const std::string huge = "1" + std::string(400, '0');
    const std::string commands =
        "prset symdirihyperpr=fixed(" + huge + ");\nmcmc ngen=100 nruns=1 nchains=1 filename=x;\nshowmodel;\n";
    const char* message = "   Error: No beta categories for Beta(inf,inf): both parameters must be finite and above 0.";
    TempDir dir;
    WriteBinaryMatrix(dir);
    const RunResult prompt = RunQv(dir, {"-i", "b.nex"}, commands + "quit\n");
    EXPECT_EQ(prompt.exitStatus, 0) << prompt.out;
    const int error = prompt.findLine(message);
    ASSERT_GE(error, 0) << prompt.out;
    EXPECT_EQ(prompt.findLine("   Error in command \"Mcmc\"", error), error + 1) << prompt.out;
    EXPECT_GT(prompt.findLine("   Model settings:", error), error) << prompt.out;
    EXPECT_EQ(prompt.out.find("Analysis completed"), std::string::npos) << prompt.out;
    for (const char* f : {"x.p", "x.t", "x.mcmc"}) EXPECT_FALSE(dir.exists(f)) << f;

    dir.write("run.nex", "#NEXUS\nbegin quorvel;\nexecute b.nex;\n" + commands + "end;\n");
    const RunResult batch = RunQv(dir, {"run.nex"});
    EXPECT_EQ(batch.exitStatus, 1) << batch.out;
    EXPECT_TRUE(batch.hasLine(std::string("   ") + message)) << batch.out;  // inside the block
    for (const char* f : {"x.p", "x.t", "x.mcmc"}) EXPECT_FALSE(dir.exists(f)) << f;
}

}  // namespace

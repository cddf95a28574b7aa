// Analyses under the codon models with several omega classes: Ny98, M3 and
// M10 runs complete with finite samples (the incremental log likelihoods
// checked against fresh ones at every generation), and an M3 run reporting
// positive selection writes one probability per codon.
#include "e2e/harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using qvtest::IsFiniteNumber;
using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

std::string Globin() { return qvtest::ReadFile(std::string(QV_EXAMPLES_DIR) + "/abglobin.nex"); }

// The tab-separated fields of a sample line, without the empty one after
// the last tab.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f = Split(line, '\t');
    if (!f.empty() && f.back().empty()) f.pop_back();
    return f;
}

RunResult Analyse(const TempDir& dir, const std::string& model) {
    dir.write("f.nex", WithCommands(Globin(), "lset nucmodel=codon " + model +
                                                  "\nmcmc ngen=40 samplefreq=10 printfreq=20 nruns=1 nchains=1"
                                                  " seed=6 swapseed=2 filename=r;\nquit;\n"));
    return RunQv(dir, {"f.nex"});
}

void ExpectCleanRun(const RunResult& r) {
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    for (const char* bad : {"ERROR", "not available", "LIKE_EPSILON", "Complex eigenvalues", "differs"})
        EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;
    EXPECT_NE(r.out.find("      Analysis completed in"), std::string::npos) << r.out;
}

TEST(OmegaClassRuns, Ny98M3AndM10Complete) {
    const struct {
        const char* model;
        std::vector<std::string> moves;
    } cases[] = {
        {"omegavar=ny98;",
         {"(omega 1/-) with sliding window", "(omega 3/+) with sliding window",
          "(omega cat. freqs.) with sliding window"}},
        {"omegavar=m3;", {"(omega 2) with sliding window"}},
        {"omegavar=m10;", {"(M10 beta distribution) with multiplier", "(M10 gamma distribution) with multiplier"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TempDir dir;
        const RunResult r = Analyse(dir, c.model);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r));
        for (const std::string& m : c.moves) EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
        const std::vector<std::string> p = Lines(dir.read("r.p"));
        ASSERT_EQ(p.size(), 7u);
        for (std::size_t i = 2; i < p.size(); i++)
            for (const std::string& v : Fields(p[i])) EXPECT_TRUE(IsFiniteNumber(v)) << p[i];
    }
}

// One "pr+" column per codon, named by its three characters in matrix
// order, each value a probability.
TEST(OmegaClassRuns, M3ReportsPositiveSelectionPerCodon) {
    TempDir dir;
    const RunResult r = Analyse(dir, "omegavar=m3;\nreport possel=yes;");
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r));
    const std::vector<std::string> p = Lines(dir.read("r.p"));
    ASSERT_EQ(p.size(), 7u);
    const std::vector<std::string> header = Fields(p[1]);
    std::size_t first = 0;
    while (first < header.size() && header[first].rfind("pr+", 0) != 0) first++;
    ASSERT_LT(first, header.size()) << p[1];
    ASSERT_EQ(header.size() - first, 285u) << p[1];
    for (int k = 0; k < 285; k++)
        EXPECT_EQ(header[first + static_cast<std::size_t>(k)], "pr+(" + std::to_string(3 * k + 1) + "," +
                                                                   std::to_string(3 * k + 2) + "," +
                                                                   std::to_string(3 * k + 3) + ")");
    for (std::size_t i = 2; i < p.size(); i++) {
        const std::vector<std::string> row = Fields(p[i]);
        ASSERT_EQ(row.size(), header.size()) << p[i];
        for (std::size_t k = first; k < row.size(); k++) {
            ASSERT_TRUE(IsFiniteNumber(row[k])) << header[k] << " " << row[k];
            const double v = std::stod(row[k]);
            EXPECT_GE(v, 0.0) << header[k];
            EXPECT_LE(v, 1.0) << header[k];
        }
    }
}

// Without omega classes there is nothing to report: no columns.
TEST(OmegaClassRuns, PositiveSelectionWithOneOmegaPrintsNoColumns) {
    TempDir dir;
    const RunResult r = Analyse(dir, ";\nreport possel=yes;");
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r));
    const std::vector<std::string> p = Lines(dir.read("r.p"));
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[1].find("pr+"), std::string::npos) << p[1];
}

}  // namespace

namespace {

// Two M3 divisions, positive selection reported for the first only: its
// codons alone have columns, in the header and in every line alike.
TEST(OmegaClassRuns, PositiveSelectionOfOneDivisionOfTwo) {
    TempDir dir;
    const RunResult r = Analyse(dir,
                                "omegavar=m3;\ncharset first = 1-426;\ncharset second = 427-855;\n"
                                "partition halves = 2: first, second;\nset partition=halves;\n"
                                "lset applyto=(all) nucmodel=codon omegavar=m3;\nreport applyto=(1) possel=yes;");
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r));
    const std::vector<std::string> p = Lines(dir.read("r.p"));
    ASSERT_EQ(p.size(), 7u);
    const std::vector<std::string> header = Fields(p[1]);
    int columns = 0;
    for (const std::string& h : header)
        if (h.rfind("pr+", 0) == 0) columns++;
    EXPECT_EQ(columns, 142) << p[1];
    EXPECT_EQ(header.back(), "pr+(424,425,426)");
    for (std::size_t i = 2; i < p.size(); i++) EXPECT_EQ(Fields(p[i]).size(), header.size()) << p[i];
}

}  // namespace

namespace {

// A run without data samples the prior: the Ny98 omegas keep their order
// and the class frequencies sum to 1 in every sample.
TEST(OmegaClassRuns, Ny98WithoutData) {
    TempDir dir;
    dir.write("f.nex", WithCommands(Globin(),
                                    "lset nucmodel=codon omegavar=ny98;\n"
                                    "mcmc data=no ngen=100000 samplefreq=500 printfreq=50000 "
                                    "diagnfreq=50000 nruns=1 nchains=1 seed=3 filename=r;\nquit;\n"));
    const RunResult r = RunQv(dir, {"f.nex"});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r));
    const std::vector<std::string> p = Lines(dir.read("r.p"));
    ASSERT_EQ(p.size(), 203u);
    const std::vector<std::string> header = Fields(p[1]);
    ASSERT_GE(header.size(), 9u);
    ASSERT_EQ(std::vector<std::string>(header.begin() + 3, header.begin() + 9),
              (std::vector<std::string>{"omega(-)", "omega(N)", "omega(+)", "pi(-)", "pi(N)", "pi(+)"}));
    for (std::size_t i = 2; i < p.size(); i++) {
        const std::vector<std::string> row = Fields(p[i]);
        ASSERT_EQ(row.size(), header.size()) << p[i];
        EXPECT_EQ(std::stod(row[1]), 0.0) << p[i];
        const double w1 = std::stod(row[3]), w2 = std::stod(row[4]), w3 = std::stod(row[5]);
        EXPECT_GE(w1, 0.0) << p[i];
        EXPECT_LE(w1, 1.0) << p[i];
        EXPECT_EQ(w2, 1.0) << p[i];
        EXPECT_GE(w3, 1.0) << p[i];
        EXPECT_NEAR(std::stod(row[6]) + std::stod(row[7]) + std::stod(row[8]), 1.0, 1e-5) << p[i];
    }
}

}  // namespace

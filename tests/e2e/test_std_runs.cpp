// Runs of restriction-site and standard (morphological) data complete, and
// every sampled log likelihood equals the independent double-precision
// computation (likelihood/std_reference.h) for the sampled tree and
// parameters.
#include "e2e/harness.h"
#include "likelihood/std_reference.h"
#include "numerics/rate_categories.h"
#include "support/tree_graph.h"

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
void ExpectSampledLnL(const TempDir& dir, const std::string& stem, const std::vector<std_ref::Character>& chars,
                      int numTaxa, int numCats, std_ref::Coding coding, bool freqs) {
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

}  // namespace

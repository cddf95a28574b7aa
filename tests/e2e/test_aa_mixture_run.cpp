// Short analyses of protein divisions under the mixture of the fixed
// amino-acid models, with the state frequencies and the model shared across
// divisions or not: each run completes with finite log likelihoods, without
// a zero site likelihood, the likelihood self-check stays quiet after every
// switch of model, every move is accepted some of the time, and the sampled
// models change.
#include "e2e/harness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <set>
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

// The charsets below divide these 8 characters completely, so a change of nchar has to be carried
// over to both partitions.
const char* const kFourTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=8;\nformat datatype=protein;\nmatrix\n"
    "a KIFERCEL\n"
    "b KVFERCEL\n"
    "c KVYERCEF\n"
    "d KVFSKCEL\n"
    ";\nend;\n";

const char* const kTwoDivisions = "charset x = 1-4; charset y = 5-8; partition two = 2: x, y; set partition=two;\n";
const char* const kThreeDivisions =
    "charset x = 1-3; charset y = 4-6; charset z = 7-8; partition three = 3: x, y, z; set partition=three;\n";

struct MixtureRun {
    const char* name;
    const char* partition;
    const char* model;  // the commands between the partition and mcmc
    int ngen;
    int nruns;
    int nchains;
    bool mixed;  // the run switches between models
};

// The run with the fixed model is the counterexample: the test expects no model column in its
// samples and does not ask for switches of model.
const MixtureRun kRuns[] = {
    {"unlinked_frequencies", kTwoDivisions, "unlink statefreq=(all); prset aamodelpr=mixed;", 100, 1, 1, true},
    {"three_divisions", kThreeDivisions, "unlink statefreq=(all); prset aamodelpr=mixed;", 300, 2, 2, true},
    {"one_division_unlinked", kThreeDivisions, "unlink statefreq=(2); prset aamodelpr=mixed;", 300, 1, 2, true},
    {"dirichlet_frequency_prior", kTwoDivisions,
     "unlink statefreq=(all); prset statefreqpr=dirichlet(2.0) aamodelpr=mixed;", 300, 1, 1, true},
    {"models_and_frequencies_unlinked", kThreeDivisions, "unlink aamodel=(all) statefreq=(all); prset aamodelpr=mixed;",
     300, 1, 1, true},
    {"fixed_wag_unlinked_frequencies", kTwoDivisions, "unlink statefreq=(all); prset aamodelpr=fixed(wag);", 100, 1, 1,
     false},
};

// The names follow from filename=r in the mcmc command: a single run writes r.p, while two runs
// write r.run1.p and r.run2.p.
std::vector<std::string> SampleFiles(const MixtureRun& c) {
    if (c.nruns == 1) return {"r.p"};
    std::vector<std::string> files;
    for (int r = 1; r <= c.nruns; r++) files.push_back("r.run" + std::to_string(r) + ".p");
    return files;
}

// The parameter is an index into kRuns, from which the suite also takes the name of each case.
class AaMixtureRuns : public ::testing::TestWithParam<int> {};

// Works through one run in stages: exit status and forbidden words, starting likelihoods,
// acceptance tables, then sample files. The counts of chains, tables and rows are checked as well,
// so output that no pattern matches cannot pass unnoticed.
TEST_P(AaMixtureRuns, FiniteAcceptedAndSelfConsistent) {
    const MixtureRun& c = kRuns[GetParam()];
    TempDir dir;
    // The seeds are fixed because the later checks concern chance events, accepted moves and
    // visited models; another seed or a shorter run can change their outcome.
    const std::string mcmc = "mcmc ngen=" + std::to_string(c.ngen) + " nruns=" + std::to_string(c.nruns) +
                             " nchains=" + std::to_string(c.nchains) +
                             " samplefreq=10 printfreq=50 seed=3 swapseed=4 filename=r;\nquit;\n";
    dir.write("f.nex", WithCommands(kFourTaxa, std::string(c.partition) + c.model + "\n" + mcmc));
    const RunResult r = RunQv(dir, {"f.nex"});
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    // These are plain substring searches over the whole output, so a harmless word that contains
    // "nan" would fail the test too.
    for (const char* bad : {"LIKE_EPSILON", "Likelihood check failed", "ERROR", "-inf", "nan"})
        EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;

    // Every chain starts finite.
    const std::vector<std::string> lines = r.lines();
    int starts = 0;
    for (const std::string& l : lines) {
        std::smatch m;
        // The pattern takes whatever stands after the dashes, so a start printed as "inf" or "nan"
        // is matched and then fails, rather than being skipped.
        if (std::regex_match(l, m, std::regex(" +Chain [0-9]+ -- (\\S+)"))) {
            EXPECT_TRUE(IsFiniteNumber(m[1].str())) << l;
            starts++;
        }
    }
    // With 2 runs of 2 chains, 4 starting values are expected.
    EXPECT_EQ(starts, c.nruns * c.nchains) << r.out;

    // The acceptance tables: every move of every run accepted some of the
    // time, the switch of model among them.
    const std::regex accepted("^ +([0-9]+\\.[0-9]{2}) %   param\\. [0-9]+ (.*)$");
    int tables = 0, rows = 0, switches = 0;
    bool inTable = false;
    for (const std::string& l : lines) {
        if (l.rfind("      Acceptance rates for the moves", 0) == 0) {
            tables++;
            inTable = true;
            continue;
        }
        std::smatch m;
        if (inTable && std::regex_match(l, m, accepted)) {
            rows++;
            // Rates are printed with two decimals, so a move accepted so rarely that it shows as
            // 0.00 fails as well.
            EXPECT_GT(std::stod(m[1].str()), 0.0) << l;
            if (m[2].str().find("(amino acid model) randomly") != std::string::npos) switches++;
        } else if (inTable && l.find("Chain accepted changes to") == std::string::npos) {
            // The first line that is neither a row nor the column title closes the table, so
            // similar lines further down are not counted as moves.
            inTable = false;
        }
    }
    EXPECT_EQ(tables, c.nruns) << r.out;
    EXPECT_GT(rows, 0) << r.out;
    if (c.mixed) {
        EXPECT_GT(switches, 0) << r.out;
    }

    // Every sample finite; the cold chain visited more than one model.
    for (const std::string& file : SampleFiles(c)) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(dir.exists(file));
        const std::vector<std::string> p = Lines(dir.read(file));
        // The header is the second line and samples begin at the third, so this asks for at least
        // two samples.
        ASSERT_GT(p.size(), 3u);
        const std::vector<std::string> header = Split(p[1], '\t');
        ASSERT_EQ(header.at(1), "LnL");
        std::vector<std::size_t> models;
        for (std::size_t k = 0; k < header.size(); k++)
            if (header[k].rfind("aamodel", 0) == 0) models.push_back(k);
        // A mixed run must have at least one column whose name starts with "aamodel", and the
        // fixed run must have none.
        EXPECT_EQ(models.empty(), !c.mixed) << p[1];
        // One set per model column collects the distinct values as text, so repeated samples of
        // the same model count once.
        std::vector<std::set<std::string>> visited(models.size());
        for (std::size_t i = 2; i < p.size(); i++) {
            const std::vector<std::string> row = Split(p[i], '\t');
            ASSERT_EQ(row.size(), header.size()) << p[i];
            // The finiteness test comes first so that stod is not called on text that is no
            // number.
            EXPECT_TRUE(IsFiniteNumber(row[1]) && std::stod(row[1]) < 0.0) << p[i];
            for (std::size_t k = 0; k < models.size(); k++) visited[k].insert(row[models[k]]);
        }
        // Each model column has to change by itself; where the model is unlinked, movement in one
        // division does not make up for another that stays put.
        for (std::size_t k = 0; k < models.size(); k++) EXPECT_GT(visited[k].size(), 1u) << header[models[k]];
    }
}

// Range leaves out its upper end, so the indices run from 0 to 5 for the six entries. The names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Links, AaMixtureRuns, ::testing::Range(0, static_cast<int>(std::size(kRuns))),
                         [](const ::testing::TestParamInfo<int>& test) { return std::string(kRuns[test.param].name); });

}  // namespace

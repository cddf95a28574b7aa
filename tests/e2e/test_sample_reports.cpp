// Ancestral states and site rates in the sample file: the columns of two
// interleaved divisions and two constrained nodes sit under their own
// names, each state row sums to 1, and sump reads the file.
#include "e2e/harness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

// Odd characters (division 1) are A in every taxon, except character 3 (G
// in a and b) and character 5 (G in d and e); even characters (division 2)
// are C, with changes in a and b (2, 6), in d and e (4, 8) and in single
// taxa (10 to 24).
std::string Data() {
    const std::string taxa = "abcdef";
    std::vector<std::string> rows(6, std::string(24, 'A'));
    for (int c = 2; c <= 24; c += 2)
        for (std::string& row : rows) row[static_cast<std::size_t>(c - 1)] = 'C';
    auto set = [&](int c, const std::string& who, char state) {
        for (char t : who) rows[taxa.find(t)][static_cast<std::size_t>(c - 1)] = state;
    };
    set(3, "ab", 'G');
    set(5, "de", 'G');
    set(2, "ab", 'T');
    set(6, "ab", 'G');
    set(4, "de", 'T');
    set(8, "de", 'A');
    for (int c = 10; c <= 24; c += 2) set(c, std::string(1, taxa[static_cast<std::size_t>(c / 2 % 6)]), 'G');
    std::string block = "#NEXUS\nbegin data;\ndimensions ntax=6 nchar=24;\nformat datatype=dna;\nmatrix\n";
    for (std::size_t t = 0; t < 6; t++) block += std::string(1, taxa[t]) + " " + rows[t] + "\n";
    return block + ";\nend;\n";
}

const char* const kCommands =
    "set autoclose=yes nowarn=yes;\n"
    "charset odd = 1-.\\2; charset even = 2-.\\2; partition byparity = 2: odd, even; set partition=byparity;\n"
    "constraint ab 1 = a b; constraint de 1 = d e;\n"
    "prset topologypr=constraints(ab,de);\n"
    "lset applyto=(all) rates=gamma;\n"
    "report ancstates=yes siterates=yes;\n"
    "mcmc ngen=2000 samplefreq=20 printfreq=1000 nruns=1 nchains=1 seed=5 swapseed=6 filename=r;\n"
    "sump;\n";

TEST(SampleReports, InterleavedDivisionsAndTwoConstraintsKeepTheirColumns) {
    TempDir dir;
    dir.write("d.nex", WithCommands(Data(), kCommands));
    const RunResult r = RunQv(dir, {"d.nex"}, "", 120);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> lines = Lines(dir.read("r.p"));
    ASSERT_GT(lines.size(), 50u);
    std::vector<std::string> header = Split(lines[1], '\t');
    header.pop_back();
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); i++) column[header[i]] = i;

    // Site rates in value order: division 1's characters, then division 2's.
    std::vector<std::string> rateNames;
    for (const std::string& h : header)
        if (h.rfind("r(", 0) == 0) rateNames.push_back(h);
    std::vector<std::string> expected;
    for (int c = 1; c <= 24; c += 2) expected.push_back("r(" + std::to_string(c) + ")");
    for (int c = 2; c <= 24; c += 2) expected.push_back("r(" + std::to_string(c) + ")");
    EXPECT_EQ(rateNames, expected);
    // Division by division, node by node, character by character.
    ASSERT_TRUE(column.count("p(A){1@1}") && column.count("p(A){23@2}") && column.count("p(A){2@1}"));
    EXPECT_LT(column["p(T){23@1}"], column["p(A){1@2}"]);
    EXPECT_LT(column["p(T){23@2}"], column["p(A){2@1}"]);

    double slowOdd = 0.0, fastEven = 0.0;
    int rows = 0;
    for (std::size_t i = 2; i < lines.size(); i++) {
        std::vector<std::string> f = Split(lines[i], '\t');
        f.pop_back();
        ASSERT_EQ(f.size(), header.size()) << lines[i];
        auto value = [&](const std::string& name) { return std::stod(f.at(column.at(name))); };
        for (int node = 1; node <= 2; node++)
            for (int c = 1; c <= 24; c++) {
                const std::string at = "{" + std::to_string(c) + "@" + std::to_string(node) + "}";
                double sum = 0.0;
                for (const char* s : {"A", "C", "G", "T"}) sum += value(std::string("p(") + s + ")" + at);
                EXPECT_NEAR(sum, 1.0, 5e-6) << lines[i];
            }
        // A constant character of division 1 is A at both nodes. The trees
        // hang from taxon a, so the node of the clade (a, b) is the one
        // below which c, d, e and f lie: the G of a and b (character 3)
        // does not show there, while the G and the T that d and e share
        // (characters 5 and 4, of the two divisions) show at their node
        // only.
        EXPECT_GT(value("p(A){1@1}"), 0.9);
        EXPECT_GT(value("p(A){1@2}"), 0.9);
        EXPECT_GT(value("p(A){3@1}"), 0.5);
        EXPECT_GT(value("p(G){5@2}"), 0.5);
        EXPECT_LT(value("p(G){5@1}"), 0.5);
        EXPECT_GT(value("p(T){4@2}"), 0.5);
        EXPECT_LT(value("p(T){4@1}"), 0.5);
        slowOdd += value("r(1)");
        fastEven += value("r(2)");
        for (const auto& [name, at] : column) {
            if (name.rfind("r(", 0) == 0) {
                EXPECT_TRUE(std::isfinite(value(name))) << name;
            }
        }
        rows++;
    }
    EXPECT_LT(slowOdd / rows, fastEven / rows);
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("p(A){1@1}"), std::string::npos);  // sump lists the new columns
}

TEST(SampleReports, DivisionsWithoutOutputSaySoAndWriteNoColumns) {
    TempDir dir;
    dir.write("d.nex", WithCommands(Data(),
                                    "set autoclose=yes nowarn=yes;\n"
                                    "lset covarion=yes rates=gamma;\n"
                                    "report ancstates=yes siterates=yes;\n"
                                    "mcmc ngen=100 samplefreq=10 nruns=1 nchains=1 seed=5 filename=c;\n"
                                    "lset covarion=no;\n"
                                    "mcmc ngen=100 samplefreq=10 nruns=1 nchains=1 seed=5 filename=n;\n"));
    const RunResult r = RunQv(dir, {"d.nex"}, "", 60);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("      Division 1: ancestral states are not reported for the covarion model")) << r.out;
    EXPECT_TRUE(r.hasLine("      Division 1: site rates are not reported for the covarion model")) << r.out;
    EXPECT_EQ(Lines(dir.read("c.p")).at(1).find("r("), std::string::npos);
    EXPECT_TRUE(r.hasLine("      Division 1: no constrained node, so no ancestral states are reported")) << r.out;
    const std::string header = Lines(dir.read("n.p")).at(1);
    EXPECT_NE(header.find("r(24)"), std::string::npos);
    EXPECT_EQ(header.find("p(A)"), std::string::npos);
}

// A constraint on a single taxon locks no node of the tree: it has no
// values, so it has no columns either, and the columns of the node that is
// reported keep their values on every line.
TEST(SampleReports, AConstraintWithoutANodeGetsNoColumns) {
    TempDir dir;
    dir.write("d.nex", WithCommands(Data(),
                                    "set autoclose=yes nowarn=yes;\n"
                                    "constraint lone 1 = c; constraint de 1 = d e;\n"
                                    "prset topologypr=constraints(lone,de);\n"
                                    "report ancstates=yes;\n"
                                    "mcmc ngen=400 samplefreq=20 nruns=1 nchains=1 seed=5 filename=r;\n"));
    const RunResult r = RunQv(dir, {"d.nex"}, "", 60);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> lines = Lines(dir.read("r.p"));
    ASSERT_GT(lines.size(), 10u);
    std::vector<std::string> header = Split(lines[1], '\t');
    header.pop_back();
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); i++) column[header[i]] = i;
    // One node: 24 characters of four states.
    int stateColumns = 0;
    for (const std::string& h : header) stateColumns += h.rfind("p(", 0) == 0 ? 1 : 0;
    EXPECT_EQ(stateColumns, 24 * 4);
    ASSERT_TRUE(column.count("p(G){5@1}"));
    for (std::size_t i = 2; i < lines.size(); i++) {
        std::vector<std::string> f = Split(lines[i], '\t');
        f.pop_back();
        ASSERT_EQ(f.size(), header.size()) << lines[i];
        // The G that d and e share shows at their node.
        EXPECT_GT(std::stod(f[column["p(G){5@1}"]]), 0.5) << lines[i];
    }
}

}  // namespace

namespace {

// The reports read the chain and change nothing of it: a seeded run samples
// the same trees and log likelihoods with and without them.
TEST(SampleReports, ReportsLeaveTheChainAsItIs) {
    std::vector<std::string> lnLs, trees;
    for (const char* report : {"", "report ancstates=yes siterates=yes;\n"}) {
        TempDir dir;
        dir.write("d.nex",
                  WithCommands(Data(), std::string("set autoclose=yes nowarn=yes;\n"
                                                   "constraint de 1 = d e;\nprset topologypr=constraints(de);\n"
                                                   "lset rates=invgamma;\n") +
                                           report +
                                           "mcmc ngen=1000 samplefreq=10 nruns=1 nchains=2 seed=8 swapseed=9 "
                                           "filename=r;\n"));
        const RunResult r = RunQv(dir, {"d.nex"}, "", 60);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        std::string lnL;
        const std::vector<std::string> lines = Lines(dir.read("r.p"));
        for (std::size_t i = 2; i < lines.size(); i++) lnL += Split(lines[i], '\t').at(1) + " ";
        lnLs.push_back(lnL);
        const std::string t = dir.read("r.t");
        trees.push_back(t.substr(t.find("tree rep.")));
    }
    EXPECT_EQ(lnLs[0], lnLs[1]);
    EXPECT_EQ(trees[0], trees[1]);
}

}  // namespace

namespace {

// Standard characters of 2 to 6 states and restriction sites: every
// character prints as many probabilities as it has states, each group
// summing to 1; sump reads the file.
TEST(SampleReports, StandardAndRestrictionDivisions) {
    for (const char* example : {"stewart_classes.nex", "lungfish_ry.nex"}) {
        SCOPED_TRACE(example);
        TempDir dir;
        dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + example, "data.nex");
        const bool standard = std::string(example) == "stewart_classes.nex";
        const std::string constraint = standard ? "constraint pair 1 = Human Baboon;\n" : "constraint pair 1 = 2 3;\n";
        dir.write("run.nex", "#NEXUS\nbegin quorvel;\nset autoclose=yes nowarn=yes;\nexecute data.nex;\n" + constraint +
                                 "prset topologypr=constraints(pair);\n"
                                 "lset rates=gamma ngammacat=3" +
                                 std::string(standard ? " nbetacat=2" : "") +
                                 ";\n"
                                 "report ancstates=yes siterates=yes;\n"
                                 "mcmc ngen=400 samplefreq=20 printfreq=1000 nruns=1 nchains=1 seed=3 filename=r;\n"
                                 "sump nruns=1 filename=r;\nend;\n");
        const RunResult r = RunQv(dir, {"run.nex"}, "", 120);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const std::vector<std::string> lines = Lines(dir.read("r.p"));
        ASSERT_GT(lines.size(), 10u);
        std::vector<std::string> header = Split(lines[1], '\t');
        header.pop_back();
        // Columns of each character "{c}", in order.
        std::map<std::string, std::vector<std::size_t>> groups;
        int rates = 0;
        for (std::size_t i = 0; i < header.size(); i++) {
            if (header[i].rfind("r(", 0) == 0) rates++;
            if (header[i].rfind("p(", 0) == 0) groups[header[i].substr(header[i].find('{'))].push_back(i);
        }
        EXPECT_GT(rates, 0);
        ASSERT_FALSE(groups.empty());
        std::set<std::size_t> sizes;
        for (const auto& [name, columns] : groups) sizes.insert(columns.size());
        if (standard) {
            EXPECT_GT(sizes.size(), 1u);  // characters of several state counts
        }
        for (std::size_t i = 2; i < lines.size(); i++) {
            std::vector<std::string> f = Split(lines[i], '\t');
            f.pop_back();
            ASSERT_EQ(f.size(), header.size());
            for (const auto& [name, columns] : groups) {
                double sum = 0.0;
                for (std::size_t c : columns) sum += std::stod(f[c]);
                EXPECT_NEAR(sum, 1.0, 1e-5) << name;
            }
            for (std::size_t c = 0; c < header.size(); c++) {
                if (header[c].rfind("r(", 0) == 0) {
                    EXPECT_TRUE(std::isfinite(std::stod(f[c]))) << header[c];
                }
            }
        }
        EXPECT_NE(r.out.find(header.back()), std::string::npos);  // sump lists the last column
    }
}

}  // namespace

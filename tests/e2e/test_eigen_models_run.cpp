// Short analyses under the models whose transition probabilities come from
// eigen systems: the nucleotide covarion model (one system per gamma
// category), doublets of paired stem sites beside a four-state loop
// division, and amino-acid GTR. Each run completes, its samples hold finite
// log likelihoods, and the printed run agrees with its sample files; so
// under the scalar kernels, which start from the same log likelihoods.
#include "e2e/harness.h"
#include "e2e/kernels.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using qvtest::IsFiniteNumber;
using qvtest::Kernels;
using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

std::string Example(const char* name) { return qvtest::ReadFile(std::string(QV_EXAMPLES_DIR) + "/" + name); }

// An RNA stem of ten pairs (characters i and 25 - i) around a loop of four,
// with compensatory and non-canonical changes between the taxa.
const char* const kStemLoop =
    "#NEXUS\nbegin data;\ndimensions ntax=6 nchar=24;\nformat datatype=rna missing=? gap=-;\nmatrix\n"
    "t1 CGAUUCAAAUGAAAAUUUGAAUCG\n"
    "t2 CGAUUCAAGUGAAAACUAGAAUCG\n"
    "t3 CGAUCCAAGUGAAAACUUGGAUCG\n"
    "t4 CGAAGCAAAUGCAAAUUUGCUUCG\n"
    "t5 CGCUUACAAGGAUACUUGUAAGCG\n"
    "t6 GGAUUCUACGGAAGCGUAGAAUCC\n"
    ";\nend;\n";

const char* const kStemLoopModel =
    "charset stem = 1-10 15-24;\ncharset loop = 11-14;\npartition byrole = 2: stem, loop;\n"
    "set partition=byrole;\npairs 1:24, 2:23, 3:22, 4:21, 5:20, 6:19, 7:18, 8:17, 9:16, 10:15;\n"
    "lset applyto=(1) nucmodel=doublet rates=gamma;\nlset applyto=(2) nst=2;\n";

struct RunCase {
    const char* name;
    std::string data;
    std::string model;  // commands before mcmc
    int nruns;
    int nchains;
    std::vector<std::string> columns;  // some of the columns of the .p files
    const char* move;                  // a proposal the run must make
};

std::vector<RunCase> Cases() {
    return {
        {"dna covarion",
         Example("lungfish.nex"),
         "lset covarion=yes rates=gamma;\n",
         1,
         2,
         {"alpha", "s(off->on)", "s(on->off)"},
         "(covarion switch rates) with sliding window"},
        {"doublets",
         kStemLoop,
         kStemLoopModel,
         2,
         2,
         {"pi(AA){1}", "pi(CG){1}", "pi(TT){1}", "alpha{1}", "kappa{2}", "pi(A){2}"},
         "(state frequencies) with Dirichlet proposal"},
        {"amino-acid gtr",
         Example("stewart.nex"),
         "prset aamodelpr=fixed(gtr);\nlset rates=gamma;\n",
         2,
         1,
         {"r(A<->R)", "r(Y<->V)", "pi(Ala)", "pi(Val)", "alpha"},
         "(revmat) with Dirichlet proposal"},
    };
}

std::vector<std::string> SampleFiles(const RunCase& c) {
    if (c.nruns == 1) return {"r.p"};
    std::vector<std::string> files;
    for (int r = 1; r <= c.nruns; r++) files.push_back("r.run" + std::to_string(r) + ".p");
    return files;
}

// The cold chain's log likelihood of each run on the progress line of
// generation gen, as printed: "[x]" marks the cold chain of a run with
// several chains; a run with one chain prints its value bare.
std::vector<std::string> ColdValuesAt(const RunResult& r, int gen) {
    const std::regex line("^ +" + std::to_string(gen) + " -- (.*?)( -- [0-9]+:[0-9]{2}:[0-9]{2})? *$");
    for (const std::string& l : r.lines()) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        std::vector<std::string> cold;
        const std::string runs = m[1].str();
        std::size_t start = 0;
        while (start <= runs.size()) {
            const std::size_t star = runs.find(" * ", start);
            const std::string part = runs.substr(start, star == std::string::npos ? std::string::npos : star - start);
            std::smatch v;
            if (std::regex_search(part, v, std::regex("\\[(-?[0-9]+\\.[0-9]{3})\\]")) ||
                std::regex_search(part, v, std::regex("(-?[0-9]+\\.[0-9]{3})")))
                cold.push_back(v[1].str());
            if (star == std::string::npos) break;
            start = star + 3;
        }
        return cold;
    }
    return {};
}

class EigenModelRuns : public ::testing::TestWithParam<std::tuple<int, Kernels>> {};

TEST_P(EigenModelRuns, CompleteWithFiniteSamplesThatMatchTheScreen) {
    const RunCase c = Cases()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const Kernels& kernels = std::get<1>(GetParam());
    TempDir dir;
    const std::string mcmc = "mcmc ngen=200 samplefreq=50 printfreq=100 nruns=" + std::to_string(c.nruns) +
                             " nchains=" + std::to_string(c.nchains) + " seed=9 swapseed=4 filename=r;\nquit;\n";
    dir.write("f.nex", WithCommands(c.data, c.model + mcmc));
    const RunResult r = qvtest::RunFileUnder(kernels, dir, "f.nex");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    for (const char* bad : {"ERROR", "Complex eigenvalues", "LIKE_EPSILON", "has not been freed", "not free"})
        EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;

    // The run's lines, in order, and the initial value of every chain.
    const std::string initial =
        c.nruns == 1 ? "      Initial log likelihoods:" : "      Initial log likelihoods for run 1:";
    int at = r.findLine(initial);
    ASSERT_GE(at, 0) << r.out;
    const std::vector<std::string> lines = r.lines();
    int chainLines = 0;
    for (std::size_t i = static_cast<std::size_t>(at); i < lines.size(); i++) {
        std::smatch m;
        if (std::regex_match(lines[i], m, std::regex(" +Chain [0-9]+ -- (-[0-9]+\\.[0-9]{6})"))) {
            EXPECT_TRUE(IsFiniteNumber(m[1].str())) << lines[i];
            chainLines++;
        } else if (lines[i].find("Chain results:") != std::string::npos) {
            break;
        }
    }
    EXPECT_EQ(chainLines, c.nruns * c.nchains) << r.out;
    for (const char* text : {"      Chain results:", "      Analysis completed in"}) {
        bool found = false;
        for (std::size_t i = static_cast<std::size_t>(at); i < lines.size() && !found; i++)
            if (lines[i].rfind(text, 0) == 0) {
                found = true;
                at = static_cast<int>(i);
            }
        EXPECT_TRUE(found) << text << "\n" << r.out;
    }
    const std::regex best("      Likelihood of best state .*was (-[0-9]+\\.[0-9]{2})");
    int bests = 0;
    for (const std::string& l : lines) {
        std::smatch m;
        if (std::regex_match(l, m, best)) {
            EXPECT_TRUE(IsFiniteNumber(m[1].str())) << l;
            bests++;
        }
    }
    EXPECT_EQ(bests, c.nruns) << r.out;
    // Proposed and accepted: in the move list and in the acceptance
    // table of every run.
    int moveLines = 0;
    for (const std::string& l : lines)
        if (l.find(c.move) != std::string::npos) moveLines++;
    EXPECT_GT(moveLines, 0) << r.out;
    EXPECT_EQ(moveLines % (1 + c.nruns), 0) << r.out;

    // Samples at generations 1, 50, ..., 200, every log likelihood
    // finite; the cold chain of each run printed the values its file
    // holds at 100 and 200.
    const std::vector<std::string> cold100 = ColdValuesAt(r, 100), cold200 = ColdValuesAt(r, 200);
    ASSERT_EQ(cold100.size(), static_cast<std::size_t>(c.nruns)) << r.out;
    ASSERT_EQ(cold200.size(), static_cast<std::size_t>(c.nruns)) << r.out;
    const std::vector<std::string> files = SampleFiles(c);
    for (std::size_t f = 0; f < files.size(); f++) {
        SCOPED_TRACE(files[f]);
        ASSERT_TRUE(dir.exists(files[f]));
        const std::vector<std::string> p = Lines(dir.read(files[f]));
        ASSERT_EQ(p.size(), 7u);
        const std::vector<std::string> header = Split(p[1], '\t');
        ASSERT_GE(header.size(), 3u);
        EXPECT_EQ(header[0], "Gen");
        EXPECT_EQ(header[1], "LnL");
        for (const std::string& col : c.columns)
            EXPECT_NE(std::find(header.begin(), header.end(), col), header.end()) << col;
        const int gens[] = {1, 50, 100, 150, 200};
        for (int i = 0; i < 5; i++) {
            const std::vector<std::string> row = Split(p[static_cast<std::size_t>(i + 2)], '\t');
            ASSERT_EQ(row.size(), header.size()) << p[static_cast<std::size_t>(i + 2)];
            EXPECT_EQ(row[0], std::to_string(gens[i]));
            EXPECT_TRUE(IsFiniteNumber(row[1]) && std::stod(row[1]) < 0.0) << row[1];
            for (std::size_t k = 2; k + 1 < row.size(); k++) EXPECT_TRUE(IsFiniteNumber(row[k])) << header[k];
            if (gens[i] == 100) {
                EXPECT_EQ(row[1], cold100[f]);
            } else if (gens[i] == 200) {
                EXPECT_EQ(row[1], cold200[f]);
            }
        }
    }
    qvtest::ExpectTheDefaultKernelsAgree(kernels, dir, "f.nex", r);
}

INSTANTIATE_TEST_SUITE_P(Models, EigenModelRuns,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Cases().size())),
                                            ::testing::Values(qvtest::kDefaultKernels, qvtest::kGenericKernels)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Kernels>>& test) {
                             std::string name = Cases()[static_cast<std::size_t>(std::get<0>(test.param))].name;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             const Kernels& kernels = std::get<1>(test.param);
                             return kernels.forced == nullptr ? name : name + "_" + kernels.name;
                         });

}  // namespace

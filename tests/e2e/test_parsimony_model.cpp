// Runs under the parsimony model through the program: every one-word data
// type samples with the likelihood self-check on (the incremental Fitch
// length against a recomputation in every generation), and codon divisions
// are refused before any output file is written.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

const char* const kStandard =
    "#NEXUS\nbegin data;\ndimensions ntax=6 nchar=7;\nformat datatype=standard missing=? gap=-;\nmatrix\n"
    "t1 0120(01)30\nt2 1021040\nt3 0?12143\nt4 110-240\nt5 0122(12)03\nt6 1002312\n;\nend;\n";
const char* const kRestriction =
    "#NEXUS\nbegin data;\ndimensions ntax=6 nchar=10;\nformat datatype=restriction missing=? gap=-;\nmatrix\n"
    "t1 0101100111\nt2 0110101101\nt3 1001011010\nt4 11010?0110\nt5 0101-01011\nt6 1110010100\n;\nend;\n";
const char* const kCodons =
    "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=6;\nformat datatype=dna;\nmatrix\n"
    "t1 ATGAAA\nt2 ATGAAC\nt3 ATGCAA\nt4 ATGAGA\n;\nend;\n";

const char* const kRun = "mcmc ngen=300 nchains=2 samplefreq=50 printfreq=100 diagnfreq=100 seed=11 swapseed=5";

RunResult RunData(TempDir& dir, const std::string& data, const std::string& lset) {
    dir.write("data.nex", data);
    return RunQv(dir, {"-i", "data.nex"},
                 std::string("lset parsmodel=yes ") + lset + "\n" + kRun + " filename=out\nquit\n");
}

TEST(ParsimonyModel, RunsOfEveryOneWordDataTypeAgreeWithTheirRecomputation) {
    const struct {
        const char* what;
        std::string data;
        const char* example;  // instead of data
    } cases[] = {
        {"DNA", "", "abglobin.nex"},
        {"amino acids", "", "stewart.nex"},
        {"standard, multistate", kStandard, nullptr},
        {"restriction", kRestriction, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RunResult r;
        if (c.example != nullptr) {
            dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + c.example, "data.nex");
            r = RunQv(dir, {"-i", "data.nex"}, std::string("lset parsmodel=yes\n") + kRun + " filename=out\nquit\n");
        } else {
            r = RunData(dir, c.data, "");
        }
        EXPECT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_TRUE(dir.exists("out.run1.p")) << r.out;
        EXPECT_EQ(r.out.find("not available yet"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
        // Every sampled log likelihood is a finite negative number.
        const std::vector<std::string> lines = qvtest::Lines(dir.read("out.run1.p"));
        ASSERT_GE(lines.size(), 4u);
        for (std::size_t i = 2; i < lines.size(); i++) {
            const std::vector<std::string> f = qvtest::Split(lines[i], '\t');
            ASSERT_GE(f.size(), 2u);
            EXPECT_TRUE(qvtest::IsFiniteNumber(f[1])) << lines[i];
            EXPECT_LT(std::stod(f[1]), 0.0) << lines[i];
        }
    }
}

// A division under the parsimony model that shares its tree with a
// likelihood division meets the topology proposals of trees with branch
// lengths, which prune and regraft: a node whose sets stay the same can lie
// below one that received a new child. The self-check recomputes the Fitch
// length in every generation.
TEST(ParsimonyModel, ADivisionSharingItsTreeWithALikelihoodDivisionStaysExact) {
    const char* const data =
        "#NEXUS\nbegin data;\ndimensions ntax=8 nchar=60;\nformat datatype=dna;\nmatrix\n"
        "a CGATAATGTCTTTCCCTAACGGAGTTCTTCGAACTCGTGTTGTCGAGCGACGGAAGTAGA\n"
        "b CGATAAAGCATTTCCCTAGCAGAGTTCTTCGAACTCGTGGTATCGAGCGACGGAATTAGA\n"
        "c CGATAAAGCATTTCCCTAGCAGAGTTCGTCGAACTCGTGTTGTCGAGCGACGGAAATAGG\n"
        "d ATGGAATGCCTTTCCCTAACAGAGGTTTTGGACCTGGTGCTGTCGAGCGACGGAATTAGA\n"
        "e TCGTAATGCCTTTCCCTAACAGAGGTTTTCGACGTGGGGTTGTGGAGTGACGGAATTAGA\n"
        "f TAGTAATGCCTTTCCCTAACAGAGGTTTTCGACGTGGGGTTGTAGAGCGACGGAATTAGA\n"
        "g CCGTAAAGCCTGTCCCTAATAGAGTTTTTCGAACTCGTGTTGTCGAGCGACGGAGTTAGA\n"
        "h CCGTAAGGCCTTTCCGTAACACAGTTTTCCGAACTCCTGTTATCGAGCGACGGAATTAGA\n;\nend;\n";
    TempDir dir;
    dir.write("data.nex", data);
    const RunResult r = RunQv(dir, {"-i", "data.nex"},
                              "charset one = 1-30\ncharset two = 31-60\npartition p = 2: one, two\n"
                              "set partition=p\nlset applyto=(2) parsmodel=yes\n"
                              "mcmc ngen=2000 nchains=2 nruns=1 samplefreq=100 printfreq=1000 diagnfreq=1000 seed=9 "
                              "swapseed=5 filename=out\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.out.find("Parsmodel = Yes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("with extending TBR"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Likelihood check failed"), std::string::npos) << r.out;
    EXPECT_TRUE(dir.exists("out.p")) << r.out;
}

TEST(ParsimonyModel, CodonDivisionsAreRefusedBeforeAnyFileIsWritten) {
    TempDir dir;
    const RunResult r = RunData(dir, kCodons, "nucmodel=codon");
    EXPECT_TRUE(r.hasLine("   Division 1: the parsimony model cannot be used with codon data")) << r.out;
    EXPECT_FALSE(dir.exists("out.run1.p"));
    EXPECT_FALSE(dir.exists("out.p"));
    EXPECT_FALSE(dir.exists("out.mcmc"));
    EXPECT_EQ(r.out.find("has not been freed"), std::string::npos) << r.out;
}

}  // namespace

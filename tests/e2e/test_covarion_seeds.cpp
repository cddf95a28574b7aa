// The amino-acid covarion model on the lysozyme alignment over forty seeds:
// the 40-state rate matrices (with many repeated eigenvalues under the
// default equal-rates model) always get a real eigen system, so no proposal
// is refused for "complex eigenvalues" and no chain starts at minus
// infinity.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

// Forty short analyses in one session (eight in the sanitizer build); the
// first pair of seeds once started a chain at minus infinity.
int NumSeeds() { return qvtest::SanitizerBuild() ? 8 : 40; }

std::string FortySeeds() {
    std::string s =
        "#NEXUS\nbegin quorvel;\nset autoclose=yes nowarn=yes;\nexecute stewart.nex;\nlset covarion=yes;\n"
        "mcmc ngen=20 nruns=2 nchains=2 samplefreq=10 printfreq=10 diagnfreq=10 seed=805670 swapseed=576812 "
        "filename=s0;\n";
    for (int i = 1; i < NumSeeds(); i++)
        s += "mcmc seed=" + std::to_string(100000 + 17389 * i) + " swapseed=" + std::to_string(500000 + 7919 * i) +
             " filename=s" + std::to_string(i) + ";\n";
    return s + "end;\n";
}

TEST(CovarionSeeds, EveryChainHasARealEigenSystem) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/stewart.nex", "stewart.nex");
    dir.write("seeds.nex", FortySeeds());
    const RunResult r = RunQv(dir, {"seeds.nex"}, "", 120);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    for (const char* bad : {"Complex eigenvalues", "Error in ComputeEigenSystem", "ERROR"})
        EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;
    int completed = 0, initial = 0;
    const std::regex chainStart(" +Chain [0-9]+ -- (.*)");
    const std::regex finite("-[0-9]+\\.[0-9]+");
    for (const std::string& line : r.lines()) {
        if (line.rfind("      Analysis completed in", 0) == 0) completed++;
        std::smatch m;
        if (std::regex_match(line, m, chainStart)) {
            initial++;
            EXPECT_TRUE(std::regex_match(m[1].str(), finite)) << line;
        }
        // Progress lines: no chain at minus infinity or not a number.
        if (line.find(" -- ") != std::string::npos) {
            EXPECT_EQ(line.find("inf"), std::string::npos) << line;
            EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(completed, NumSeeds()) << r.out;
    EXPECT_EQ(initial, NumSeeds() * 2 * 2) << r.out;
}

}  // namespace

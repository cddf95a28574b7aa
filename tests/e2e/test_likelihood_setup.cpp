// The likelihood set-up of an mcmc run through the program: the state sets
// and the storage are built for four-state nucleotide models, and every
// model whose likelihood (or report output) the program does not provide
// yet stops the run with one line; the run's storage is released either way.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

RunResult RunExample(const char* example, const std::string& commands) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + example, example);
    return RunQv(dir, {"-i", example},
                 "mcmcp nruns=1 nchains=1 ngen=2 samplefreq=1 printfreq=1\n" + commands + "quit\n");
}

// None of the blocks of the likelihood storage is still held at quit.
void ExpectStorageReleased(const RunResult& r) {
    for (int slot : {35, 36, 37, 38, 44, 49, 50, 51, 52, 53, 54, 55, 56, 67, 73})
        EXPECT_FALSE(r.hasLine("   WARNING: Memory (" + std::to_string(slot) + ") has not been freed")) << slot << "\n"
                                                                                                        << r.out;
}

TEST(LikelihoodSetup, NucleotideRunsBuildTheirStorage) {
    const RunResult r = RunExample("lungfish.nex", "lset nst=2 rates=invgamma\nmcmc\n");
    int at = 0;
    for (const char* line : {"   Creating parsimony (bitset) matrix for division 1",
                             "   Initializing conditional likelihoods for terminals",
                             "   Initializing invariable-site conditional likelihoods",
                             "   Initializing conditional likelihoods for internal nodes"}) {
        const int found = r.findLine(line, at);
        ASSERT_GE(found, 0) << "missing (in order): " << line << "\n" << r.out;
        at = found + 1;
    }
    EXPECT_EQ(r.out.find("not free"), std::string::npos) << r.out;
    ExpectStorageReleased(r);
}

TEST(LikelihoodSetup, ModelsWithoutLikelihoodStopTheRunWithOneLine) {
    const struct {
        const char* example;
        const char* commands;
        const char* line;
    } cases[] = {
        {"lungfish.nex", "exclude 3-.\npairs 1:2\nlset nucmodel=doublet rates=adgamma\nmcmc\n",
         "   Division 1: the autocorrelated gamma model is not available for doublets"},
        {"lungfish.nex", "lset augment=yes\nmcmc\n",
         "   Data augmentation (Augment=Yes) is not supported; set Augment=No with lset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const RunResult r = RunExample(c.example, c.commands);
        const int found = r.findLine(c.line);
        ASSERT_GE(found, 0) << r.out;
        EXPECT_EQ(r.findLine("   Error in command \"Mcmc\"", found), found + 1) << r.out;
        EXPECT_EQ(r.exitStatus, 0);
        ExpectStorageReleased(r);
    }
}

}  // namespace

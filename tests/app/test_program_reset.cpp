// The program reset of the unit tests: after a whole analysis every block
// is released and the program is as at start-up, so that the same analysis
// run again writes the same sample files (its seeds, stamp and settings all
// start afresh).
#include "support/capture.h"
#include "support/program_reset.h"
#include "support/run_fixture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace runtest {
namespace {

using qvtest::ReadFile;

using ProgramReset = RunTest;

TEST_F(ProgramReset, TheSameAnalysisAfterTheResetWritesTheSameFiles) {
    std::string samples[2];
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        Load(DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT", "GCAGCATTTT"}));
        ASSERT_EQ(Run("set autoclose=yes;").status, qv::NO_ERROR);
        ASSERT_EQ(Run("lset nst=2 rates=gamma;").status, qv::NO_ERROR);
        const std::string stem = testing::TempDir() + "reset" + std::to_string(k);
        const Captured c = Run("mcmc ngen=20 samplefreq=5 printfreq=10 nruns=1 nchains=2 filename=" + stem + ";");
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        samples[k] = ReadFile(stem + ".p") + ReadFile(stem + ".t");
        ASSERT_NE(samples[k], "");
        qvtest::ResetProgram();
        for (int slot : qv::kAllocSlots) EXPECT_EQ(qv::memAllocs[slot], 0) << "slot " << slot;
        EXPECT_EQ(qv::matrix, nullptr);
        EXPECT_EQ(qv::defMatrix, 0);
        EXPECT_EQ(qv::chainParams.seed, 1);
        EXPECT_EQ(qv::autoClose, 0);
        EXPECT_STREQ(qv::modelParams[0].nst, "1");
        EXPECT_EQ(qv::echoQV, 1);
    }
    EXPECT_EQ(samples[0], samples[1]);
}

}  // namespace
}  // namespace runtest

// A calibrated birth-death analysis with swaps on close sequences, with the
// likelihood self-check in every generation. Most sites are constant, so a
// few site patterns carry most of the weight, and the rounding of their
// tree scalers (kept by differences in single precision) reaches the log
// likelihood hundreds of times over: about 0.0045 by generation 407 here,
// which the check used to report as a failure after the tree-height
// multiplier. The check takes the drift of the kept scalers out and passes.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

TEST(ScalerDriftRun, ACalibratedBirthDeathRunWithSwapsOnCloseSequencesPassesTheSelfCheck) {
    TempDir dir;
    dir.copyIn(std::string(QV_TEST_DATA_DIR) + "/close_sequences.nex", "close.nex");
    const RunResult r =
        RunQv(dir, {"-i"},
              "execute close.nex; calibrate t03 = fixed(0.01); prset brlenspr=clock:birthdeath; mcmc ngen=1500 "
              "samplefreq=20 printfreq=400 diagnfreq=200 nruns=2 nchains=2 seed=7 swapseed=14;\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.find("Likelihood check failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Analysis completed"), std::string::npos) << r.out;
    EXPECT_TRUE(dir.exists("close.nex.run1.p")) << r.out;
}

}  // namespace

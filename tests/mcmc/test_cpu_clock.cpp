// The processor time of a run through a clock the test drives: the seconds
// are those of every generation, the time spent waiting for the answer to
// the extension question left out, and a 20,000-generation run reads the
// clock at most 200 times.
#include "base/print.h"
#include "mcmc/cpu_clock.h"

#include "support/run_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The clock of the tests: the ticks the test lets pass (and fakeStep more
// after each reading), and how often it was read.
std::clock_t fakeTicks = 0;
std::clock_t fakeStep = 0;
int fakeReads = 0;

std::clock_t ReadFakeClock() {
    fakeReads++;
    const std::clock_t now = fakeTicks;
    fakeTicks += fakeStep;
    return now;
}

class CpuClockTest : public runtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        fakeTicks = 1000000;
        fakeStep = 0;
        fakeReads = 0;
    }
    qvtest::ScopedValue<std::clock_t (*)()> clock_{qv::cpuClockRead, ReadFakeClock};
};

TEST_F(CpuClockTest, EveryGenerationCountsAndTheWaitingDoesNot) {
    qv::CpuClock cpu;
    cpu.Start();
    std::clock_t counted = 0;
    for (int n = 1; n <= 20000; n++) {
        const std::clock_t spent = 40 + n % 17;  // some generations take longer
        fakeTicks += spent;
        counted += spent;
        cpu.Generation(n);
        if (n == 12345) {
            // The extension question: an hour of waiting for the answer.
            cpu.Fold();
            fakeTicks += 3600 * static_cast<std::clock_t>(CLOCKS_PER_SEC);
            cpu.Restart();
        }
    }
    cpu.Fold();
    EXPECT_NEAR(cpu.Seconds(), static_cast<double>(counted) / CLOCKS_PER_SEC, 1e-6);
    EXPECT_LE(fakeReads, 200);
}

TEST_F(CpuClockTest, ARunOfTwentyThousandGenerationsReadsTheClockAtMost200Times) {
    Load(runtest::DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT"}));
    const std::string stem = testing::TempDir() + "qv-cpu-clock-" + std::to_string(::getpid());
    qvtest::ScopedValue<int> autoClose(qv::autoClose, 1);
    qvtest::ScopedValue<int> autoOverwrite(qv::autoOverwrite, 1);
    fakeStep = CLOCKS_PER_SEC / 100;  // a hundredth of a second between readings
    const runtest::Captured c =
        Run("mcmc ngen=20000 nruns=1 nchains=1 samplefreq=5000 printfreq=20000 mcmcdiagn=no "
            "seed=3 filename=" +
            stem + ";");
    for (const char* end : {".p", ".t"}) std::remove((stem + end).c_str());
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_LE(fakeReads, 200);
    EXPECT_GE(fakeReads, 2);
    // Every reading after the first adds its hundredth of a second.
    const std::string used = qv::FormatString("   Analysis used %1.2f seconds of CPU time\n", (fakeReads - 1) / 100.0);
    EXPECT_TRUE(c.Has(used)) << used << c.out;
}

}  // namespace

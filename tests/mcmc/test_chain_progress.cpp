// The progress line of a generation and the end-of-run reports.
#include "moves/move_list.h"
#include "mcmc/chain_report.h"

#include "support/chain_test_support.h"

namespace chaintest {
namespace {

using qv::chainParams;

// Compares the text printed for a generation and at the end of a run with fixed expected strings.
// Line passes PrintToScreen a generation and two clock values, while SetLnL and the settings of
// each test supply what the line shows. MakeChains has to run before SetLnL, because SetLnL drops
// values beyond numLocalChains. The last test gives PrintRunSummary made-up times, so no real run
// is needed.
class Progress : public ChainStateTest {
protected:
    std::string Line(int gen, std::time_t end = 0, std::time_t start = 0) {
        return Printed([&] { qv::PrintToScreen(gen, end, start); });
    }
    void SetLnL(std::initializer_list<double> values) {
        int c = 0;
        for (double v : values)
            if (c < qv::numLocalChains) qv::curLnL[c++] = v;
    }
};

TEST_F(Progress, EntriesOfColdHeatedAndSeparateRuns) {
    struct Case {
        int runs, chains, printMax, printAll;
        const char* line;
    };
    // With printMax 2, two of the four chains are printed and .. stands for the rest. With
    // printMax 3 and two runs of two, the * between the runs disappears as well. With printAll 0,
    // only the cold chain of each run appears, followed by its position in the run counted from 1.
    const Case cases[] = {
        {1, 1, 8, 1, "     100 -- -1.000 -- 0:00:00\n"},
        {2, 1, 8, 1, "     100 -- -1.000 * -2.000 -- 0:00:00\n"},
        {1, 4, 8, 1, "     100 -- [-1.000] (-2.000) (-3.000) (-4.000) -- 0:00:00\n"},
        {1, 4, 2, 1, "     100 -- [-1.000] (-2.000) .. -- 0:00:00\n"},
        {2, 2, 8, 0, "     100 -- [-1.000][1] .. * [-3.000][1] .. -- 0:00:00\n"},
        {2, 2, 8, 1, "     100 -- [-1.000] (-2.000) * [-3.000] (-4.000) -- 0:00:00\n"},
        {2, 2, 3, 1, "     100 -- [-1.000] (-2.000) [-3.000] .. -- 0:00:00\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        MakeChains(k.runs, k.chains);
        chainParams.printMax = k.printMax;
        chainParams.printAll = k.printAll;
        // Line(100) then asks for the last generation, so the remaining time is 0:00:00.
        chainParams.ngen = 100;
        SetLnL({-1, -2, -3, -4});
        EXPECT_EQ(Line(100), k.line);
        // Each case starts from a rebuilt fixture; ending on SetUp leaves a live state for the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(Progress, TheColdMarkFollowsTheHeatAndTheFirstLineHasTheTitle) {
    MakeChains(1, 3);
    chainParams.printAll = 0;
    chainParams.ngen = 1000;
    SetLnL({-1, -2, -3});
    // Slot 2 now holds the cold id 0, so the line must show -3.000 and position 3.
    qv::chainId[0] = 2;
    qv::chainId[2] = 0;
    EXPECT_EQ(Line(1), "\n   Chain results:\n\n       1 -- [-3.000][3] .. \n");
    // 10 seconds for 100 of 1000 generations leave 90 seconds.
    EXPECT_EQ(Line(100, 1010, 1000), "     100 -- [-3.000][3] .. -- 0:01:30\n");
    // 4000 seconds for 10 generations are 400 each; the other 990 need 396000 seconds, or 110
    // hours, which are not turned into days.
    EXPECT_EQ(Line(10, 1000 + 4000, 1000), "      10 -- [-3.000][3] .. -- 110:00:00\n");
}

TEST_F(Progress, RunSummaryTimesBestStatesAndWarning) {
    MakeChains(2, 1);
    qv::maxLnL0[0] = -123.456;
    qv::maxLnL0[1] = -99.5;
    qv::numMoves = 0;
    struct Case {
        std::time_t seconds;
        const char* text;
    };
    const Case cases[] = {{0, "   Analysis completed in less than 1 second\n"},
                          {1, "   Analysis completed in 1 second\n"},
                          {2, "   Analysis completed in 2 seconds\n"},
                          {125, "   Analysis completed in 125 seconds\n"}};
    for (const Case& k : cases) {
        const qv::RunTimes times{1000, 1000 + k.seconds, 0.5};
        const std::string out = Printed([&] { EXPECT_EQ(qv::PrintRunSummary(times, 0.0), qv::NO_ERROR); });
        // Searching backwards from position 0 can match only at the start, so the elapsed time
        // must open the report.
        EXPECT_EQ(out.rfind(std::string(k.text) + "   Analysis used 0.50 seconds of CPU time\n", 0), 0u) << out;
        EXPECT_NE(out.find("   Likelihood of best state for run 1 was -123.46\n"
                           "   Likelihood of best state for run 2 was -99.50\n"),
                  std::string::npos);
        EXPECT_NE(out.find("   Acceptance rates for the moves in run 2:\n"), std::string::npos);
        EXPECT_EQ(out.find("WARNING"), std::string::npos);
    }
    const qv::RunTimes times{0, 0, 0.0};
    const std::string warned = Printed([&] { qv::PrintRunSummary(times, 0.1234); });
    EXPECT_NE(warned.find("\n   ************************* WARNING!! ************************************  \n"
                          "   Quorvel suspects that your runs have not converged because the tree       \n"),
              std::string::npos)
        << warned;
    EXPECT_NE(warned.find("   cies larger than 0.10 (0.12)). Quorvel suggests that you run the ana-   \n"),
              std::string::npos);
    // The limit is exclusive: 0.10 itself gives no warning, while 0.1234 above does and prints as
    // 0.12.
    const std::string atLimit = Printed([&] { qv::PrintRunSummary(times, 0.10); });
    EXPECT_EQ(atLimit.find("WARNING"), std::string::npos);
}

}  // namespace
}  // namespace chaintest

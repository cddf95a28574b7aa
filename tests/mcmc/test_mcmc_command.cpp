// The mcmcp and mcmc commands: every setting with its confirmation and
// refusal, the summary file names, the run set-up of mcmc up to the first
// step that is not available, after which the run is released, and the
// signal handlers of a run (an interrupt or a termination signal raised
// from inside the run).
#include "base/termination.h"
#include "run/run_output.h"
#include "tree/run_trees.h"
#include "summary/summary_params.h"
#include "mcmc/lnl_check.h"
#include "mcmc/mcmc_command.h"
#include "mcmc/run_interrupt.h"

#include "support/capture.h"
#include "support/chain_test_support.h"
#include "support/run_fixture.h"

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

namespace runtest {
namespace {

using qv::chainParams;

// Every test below starts from this matrix of four taxa and ten characters. Later tests count on
// its size: deleting one taxon leaves 3, excluding three characters leaves 7, and ten characters
// cannot be split into codons.
class McmcCommand : public RunTest {
protected:
    // The base fixture is set up first and the matrix loaded after it. Without a matrix both
    // commands are refused before any setting is looked at, as MatrixFirstAndParametersRequired
    // shows.
    void SetUp() override {
        RunTest::SetUp();
        Load(DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT"}));
    }
};

// The rows run in order against the same global settings, so a refused row expects what the rows
// before it left behind. For example seed=0 must leave the 2147483646 of the first row, and ngen=0
// the 1000000 that no row has changed yet.
TEST_F(McmcCommand, IntegerSettings) {
    struct Case {
        const char* line;
        // Points at the live setting, so the loop reads the value as it stands after the command
        // has run.
        int* field;
        int value;  // expected afterwards
        const char* message;
        int status;
    };
    int& seed = chainParams.seed;
    // The refused swapseed and runidseed rows take their expected value from the variable itself
    // while the table is being built, before any command runs. They must therefore stay ahead of
    // the accepted rows for the same setting. The twenty-digit seed does not fit in 64 bits and
    // must still get the plain range message. nchains=256 and nruns=120 are each accepted here,
    // because mcmcp does not refuse their product; mcmc does.
    const Case cases[] = {
        {"mcmcp seed=2147483646;", &seed, 2147483646, "   Setting chain seed to 2147483646\n", qv::NO_ERROR},
        {"mcmcp seed=0;", &seed, 2147483646, "   The seed must be between 1 and 2147483646\n", qv::ERROR},
        {"mcmcp seed=2147483647;", &seed, 2147483646, "   The seed must be between 1 and 2147483646\n", qv::ERROR},
        {"mcmcp seed=99999999999999999999;", &seed, 2147483646, "   The seed must be between 1 and 2147483646\n",
         qv::ERROR},
        {"mcmcp seed=1;", &seed, 1, "   Setting chain seed to 1\n", qv::NO_ERROR},
        {"mcmcp swapseed=0;", &qv::swapSeed, qv::swapSeed, "   The seed must be between 1 and 2147483646\n", qv::ERROR},
        {"mcmcp swapseed=77;", &qv::swapSeed, 77, "   Setting swapseed to 77\n", qv::NO_ERROR},
        {"mcmcp runidseed=2147483647;", &qv::runIDSeed, qv::runIDSeed, "   The seed must be between 1 and 2147483646\n",
         qv::ERROR},
        {"mcmcp runidseed=2000000000;", &qv::runIDSeed, 2000000000,
         "   Setting run ID [stamp] seed to 2000000000 [for GRID use]\n", qv::NO_ERROR},
        {"mcmcp ngen=0;", &chainParams.ngen, 1000000, "   Too few generations\n", qv::ERROR},
        {"mcmcp ngen=3000000000;", &chainParams.ngen, 1000000,
         "   The number 3000000000 is too large (maximum 2147483647)\n", qv::ERROR},
        {"mcmcp ngen=5000;", &chainParams.ngen, 5000, "   Setting number of generations to 5000\n", qv::NO_ERROR},
        {"mcmcp samplefreq=0;", &chainParams.sampleFreq, 100, "   Sampling chain too infrequently\n", qv::ERROR},
        {"mcmcp samplefreq=10;", &chainParams.sampleFreq, 10, "   Setting sample frequency to 10\n", qv::NO_ERROR},
        {"mcmcp printfreq=0;", &chainParams.printFreq, 100, "   Printing to screen too infrequently\n", qv::ERROR},
        {"mcmcp printfreq=7;", &chainParams.printFreq, 7, "   Setting print frequency to 7\n", qv::NO_ERROR},
        {"mcmcp nchains=0;", &chainParams.nChains, 4, "   Too few chains (minimum of 1 chain)\n", qv::ERROR},
        {"mcmcp nchains=257;", &chainParams.nChains, 4, "   Too many chains (maximum of 256 chains)\n", qv::ERROR},
        {"mcmcp nchains=256;", &chainParams.nChains, 256, "   Setting number of chains to 256\n", qv::NO_ERROR},
        {"mcmcp burnin=12;", &chainParams.burnin, 12, "   Setting chain burn-in to 12\n", qv::NO_ERROR},
        {"mcmcp nperts=3;", &chainParams.nPerts, 3, "   Setting number of perturbations to start tree to 3\n",
         qv::NO_ERROR},
        {"mcmcp swapfreq=0;", &chainParams.swapFreq, 1, "   Swapping states too infrequently\n", qv::ERROR},
        {"mcmcp swapfreq=2;", &chainParams.swapFreq, 2, "   Setting swap frequency to 2\n", qv::NO_ERROR},
        {"mcmcp diagnfreq=0;", &chainParams.diagnFreq, 1000, "   Diagnosing MCMC behavior too infrequently\n",
         qv::ERROR},
        {"mcmcp diagnfreq=50;", &chainParams.diagnFreq, 50, "   Setting diagnosing frequency to 50\n", qv::NO_ERROR},
        {"mcmcp nruns=0;", &chainParams.nRuns, 2, "   Too few runs (minimum of 1 run)\n", qv::ERROR},
        {"mcmcp nruns=121;", &chainParams.nRuns, 2, "   Too many runs (maximum of 120 runs)\n", qv::ERROR},
        {"mcmcp nruns=120;", &chainParams.nRuns, 120, "   Setting number of runs to 120\n", qv::NO_ERROR},
        {"mcmcp printmax=0;", &chainParams.printMax, 8, "   You need to print at least one chain\n", qv::ERROR},
        {"mcmcp printmax=3;", &chainParams.printMax, 3, "   Setting maximum number of chains to print to screen to 3\n",
         qv::NO_ERROR},
        {"mcmcp nswaps=0;", &chainParams.nSwaps, 1, "   There must be at least one swap per swapping cycle\n",
         qv::ERROR},
        {"mcmcp nswaps=4;", &chainParams.nSwaps, 4, "   Setting number of swaps per swapping cycle to 4\n",
         qv::NO_ERROR},
    };
    for (const Case& k : cases) {
        const Captured c = Run(k.line);
        EXPECT_EQ(c.status, k.status) << k.line;
        EXPECT_TRUE(c.Has(k.message)) << k.line << "\n" << c.out;
        // Checked for refused rows as well, which shows that a bad value is not stored before it
        // is rejected.
        EXPECT_EQ(*k.field, k.value) << k.line;
    }
}

// Each upper limit is tried at the limit and just above it: 0.8 passes and 0.81 fails, 0.2 passes
// and 0.21 fails, 0.5 passes and 0.51 fails.
TEST_F(McmcCommand, RealAndWordSettings) {
    struct Case {
        const char* line;
        const char* message;  // nullptr: nothing printed by the handler
        int status;
    };
    const Case cases[] = {
        {"mcmcp minpartfreq=0.8;", "   Setting minimum partition frequency to 0.80\n", qv::NO_ERROR},
        {"mcmcp minpartfreq=0.81;", "   Minimum partition frequency too high (> 0.8)\n", qv::ERROR},
        {"mcmcp minpartfreq=0.009;", "   Minimum partition frequency too low (< 0.01)\n", qv::ERROR},
        {"mcmcp stopval=0.2;", nullptr, qv::NO_ERROR},
        {"mcmcp stopval=0.21;", "   Stop value too high (> 0.20)\n", qv::ERROR},
        {"mcmcp stopval=0.0000005;", "   Stop value too low (< 0.000001)\n", qv::ERROR},
        {"mcmcp burninfrac=0.5;", "   Setting burnin fraction to 0.50\n", qv::NO_ERROR},
        {"mcmcp burninfrac=0.51;", "   Burnin fraction too high (> 0.50)\n", qv::ERROR},
        {"mcmcp burninfrac=0.005;", "   Burnin fraction too low (< 0.01)\n", qv::ERROR},
        {"mcmcp startingtree=user;", "   Setting starting tree to \"User\"\n", qv::NO_ERROR},
        {"mcmcp startingtree=bad;", "   Invalid starting tree argument\n", qv::ERROR},
        {"mcmcp savebrlens=maybe;", "   Invalid argument for saving branch lengths\n", qv::ERROR},
        {"mcmcp pbf=1;", nullptr, qv::ERROR},
        {"mcmcp pbfsamplefreq=1;", nullptr, qv::ERROR},
    };
    for (const Case& k : cases) {
        const Captured c = Run(k.line);
        EXPECT_EQ(c.status, k.status) << k.line;
        if (k.message != nullptr) {
            EXPECT_TRUE(c.Has(k.message)) << k.line << "\n" << c.out;
        } else if (k.status == qv::NO_ERROR) {
            // A setting that prints nothing of its own leaves the closing line of the command as
            // the whole output, so the comparison is exact.
            EXPECT_EQ(c.out, "   Successfully set chain parameters\n") << k.line;
        } else {
            // For a refusal without a message of its own, the general error has to be the very
            // first thing printed, hence position 0 and not merely a match somewhere.
            EXPECT_EQ(c.out.find("   Error when setting parameter"), 0u) << k.line << "\n" << c.out;
        }
    }
    // The refused rows came after the accepted ones, so these values also show that 0.81 and 0.009
    // left the 0.8 alone, and likewise for the other settings.
    EXPECT_DOUBLE_EQ(chainParams.minPartFreq, 0.8);
    EXPECT_DOUBLE_EQ(chainParams.stopVal, 0.2);
    EXPECT_DOUBLE_EQ(chainParams.burninFrac, 0.5);
    EXPECT_EQ(chainParams.startingTree, "User");
}

// Whatever a setting holds at the start, one of its two commands has to change it, so a handler
// that prints its text without storing the value fails. The answers "y" and "No" also cover an
// abbreviated word and mixed case.
TEST_F(McmcCommand, YesNoSettings) {
    struct Case {
        const char* name;
        int* field;
        const char* yes;
        const char* no;
    };
    qv::ChainParams& cp = chainParams;
    const Case cases[] = {
        {"savebrlens", &cp.saveBrlens, "Setting program to save branch length information",
         "Setting program to not save branch lengths"},
        {"swapadjacent", &cp.swapAdjacent,
         "Setting program to attempt swaps only between chains of adjacent temperatures",
         "Setting program to attempt all possible swaps between chains"},
        {"allchains", &cp.allChains, "Calculating MCMC diagnostics for all chains",
         "Calculating MCMC diagnostics only for cold chain(s)"},
        {"mcmcdiagn", &cp.mcmcDiagn, "Calculating MCMC diagnostics", "Not calculating MCMC diagnostics"},
        {"stoprule", &cp.stopRule, "Using stopping rule.", "Not using stopping rule."},
        {"relburnin", &cp.relBurnin, "Using relative burnin (a fraction of samples discarded).",
         "Using absolute burnin (a fixed number of samples discarded)."},
        {"allcomps", &cp.allComps, "Calculating MCMC diagnostics for all pairwise run comparisons",
         "Only calculating overall MCMC diagnostics"},
        {"printall", &cp.printAll, "Printing all chains to screen", "Printing only cold chains to screen"},
        {"data", &cp.data, "Running with data (standard analysis).",
         "Running without data (only for checking priors!)."},
        {"ordertaxa", &cp.orderTaxa, "Setting ordertaxa to yes", "Setting ordertaxa to no"},
        {"swapdescendall", &cp.swapDescendAll, "Setting program to attempt swaps descending order",
         "Setting program to attempt all possible swaps between chains"},
    };
    for (const Case& k : cases) {
        for (int yes : {1, 0}) {
            const std::string line = std::string("mcmcp ") + k.name + (yes ? "=y;" : "=No;");
            const Captured c = Run(line);
            EXPECT_EQ(c.status, qv::NO_ERROR) << line;
            // The full output is compared: three spaces, the confirmation, then the closing line.
            // An extra warning or a confirmation printed twice would fail.
            EXPECT_EQ(c.out, std::string("   ") + (yes ? k.yes : k.no) + "\n   Successfully set chain parameters\n")
                << line;
            EXPECT_EQ(*k.field, yes) << line;
        }
    }
    // Redirect=Yes silences its own confirmation.
    Captured c = Run("mcmcp redirect=yes;");
    // Even the closing success line is missing, so the setting already acts on the rest of the
    // command that turns it on. Turning it off works the same way round: both lines are back at
    // once.
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(chainParams.redirect, 1);
    c = Run("mcmcp redirect=no;");
    EXPECT_EQ(c.out, "   Setting program not to redirect information\n   Successfully set chain parameters\n");
}

// The steps build on each other: the plain value 0.5 is set while no user heats exist, and it must
// survive all that follows in its own field.
TEST_F(McmcCommand, HeatingParameterAndUserHeats) {
    Captured c = Run("mcmcp temp=0.5;");
    EXPECT_TRUE(c.Has("   Setting heating parameter to 0.500000\n")) << c.out;
    EXPECT_DOUBLE_EQ(chainParams.temp, 0.5);
    EXPECT_EQ(chainParams.userDefinedTemps, 0);

    // A list in parentheses switches to user heats. It has three values, so the fourth entry
    // checked below must still be 1.0: a short list does not touch the entries after its end.
    c = Run("mcmcp temp=(1.0,0.8,0.6);");
    EXPECT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_TRUE(c.Has("   Setting user-defined temperatures\n"));
    EXPECT_EQ(chainParams.userDefinedTemps, 1);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[0], 1.0);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[1], 0.8);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[2], 0.6);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[3], 1.0);

    // With user heats a plain number is the first heat of a list.
    c = Run("mcmcp temp=0.3;");
    // The command fails because no list follows, yet the number has already been stored as the
    // first heat by then. The single heating parameter keeps its 0.5.
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_DOUBLE_EQ(chainParams.userTemps[0], 0.3);
    EXPECT_DOUBLE_EQ(chainParams.temp, 0.5);

    std::string list = "mcmcp temp=(1.0";
    // The loop adds 256 values to the leading 1.0, which makes 257, one more than the maximum.
    for (int i = 1; i < 257; i++) list += ",0.5";
    c = Run(list + ");");
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   Too many user-defined temperatures (256 maximum)\n")) << c.out;
    // Index 255 is the last entry. It holds 0.5 because the values up to the limit are stored
    // before the one too many is refused.
    EXPECT_DOUBLE_EQ(chainParams.userTemps[255], 0.5);
}

// Unlike the integer settings, a refused reweighting does not keep the previous values: all three
// go back to 0, 0 and 1.
TEST_F(McmcCommand, Reweighting) {
    struct Case {
        const char* line;
        const char* message;
        int status;
        double d, i, inc;  // reweight afterwards
    };
    // Order matters here. The second row gives no increment and expects the 0.5 left by the first
    // row. The sum may reach 100, as (50,50) does, but (60,50) makes 110 and is refused; (100,0)
    // stays within the sum and is refused for a reason of its own. An increment of 1 is still
    // allowed, 0 is not.
    const Case cases[] = {
        {"mcmcp reweight=(10,10,0.5);", "   Setting reweighting parameter to (10.00 v, 10.00 ^) increment = 0.50\n",
         qv::NO_ERROR, 10, 10, 0.5},
        {"mcmcp reweight=(50,50);", "   Setting reweighting parameter to (50.00 v, 50.00 ^) increment = 0.50\n",
         qv::NO_ERROR, 50, 50, 0.5},
        {"mcmcp reweight=(100,0);", "   Cannot decrease weight of all characters\n", qv::ERROR, 0, 0, 1},
        {"mcmcp reweight=(10,10,0);", "   The reweighting increment must be between 0 and 1\n", qv::ERROR, 0, 0, 1},
        {"mcmcp reweight=(10,10,1.5);", "   The reweighting increment must be between 0 and 1\n", qv::ERROR, 0, 0, 1},
        {"mcmcp reweight=(101,0);", "   The reweighting parameter must be between 0 and 100\n", qv::ERROR, 0, 0, 1},
        {"mcmcp reweight=(60,50);", "   The sum of the reweighting parameters cannot exceed 100 %\n", qv::ERROR, 0, 0,
         1},
        {"mcmcp reweight=(0,25,1);", "   Setting reweighting parameter to (0.00 v, 25.00 ^) increment = 1.00\n",
         qv::NO_ERROR, 0, 25, 1},
    };
    for (const Case& k : cases) {
        const Captured c = Run(k.line);
        EXPECT_EQ(c.status, k.status) << k.line;
        EXPECT_TRUE(c.Has(k.message)) << k.line << "\n" << c.out;
        EXPECT_DOUBLE_EQ(chainParams.reweight[0], k.d) << k.line;
        EXPECT_DOUBLE_EQ(chainParams.reweight[1], k.i) << k.line;
        EXPECT_DOUBLE_EQ(chainParams.reweight[2], k.inc) << k.line;
    }
}

// A change of the stem or of the number of runs rewrites the file names of the summary commands.
// With one run the names are plain, as in "stem.t"; with several they point at the first run, as
// in "stem.run1.t".
TEST_F(McmcCommand, OutputStemSetsTheSummaryFileNames) {
    Captured c = Run("mcmcp filename=stem nruns=1;");
    EXPECT_EQ(c.status, qv::NO_ERROR);
    EXPECT_TRUE(c.Has("   Setting chain output file names to \"stem.<p/t>\"\n")) << c.out;
    EXPECT_EQ(chainParams.fileName, "stem");
    EXPECT_EQ(qv::sumtParams.fileName, "stem");
    EXPECT_EQ(qv::sumpParams.fileName, "stem");
    EXPECT_EQ(qv::sumpParams.outputName, "stem.stat");
    EXPECT_EQ(qv::comptreeParams.fileName1, "stem.t");
    EXPECT_EQ(qv::comptreeParams.fileName2, "stem.t");
    EXPECT_EQ(qv::plotParams.fileName, "stem.p");
    EXPECT_EQ(qv::sumtParams.numRuns, 1);
    // The flag is down again once the names have been passed on; otherwise a later command without
    // a new stem would count as a change.
    EXPECT_EQ(qv::fileNameChanged, 0);

    // Only the number of runs changes here, which is enough to derive the names again from the
    // stored stem.
    c = Run("mcmcp nruns=3;");
    EXPECT_TRUE(c.Has("   Setting chain output file names to \"stem.<run<i>.p/run<i>.t>\"\n")) << c.out;
    EXPECT_EQ(qv::comptreeParams.fileName1, "stem.run1.t");
    EXPECT_EQ(qv::plotParams.fileName, "stem.run1.p");
    EXPECT_EQ(qv::sumpParams.numRuns, 3);

    // Without a change of stem or runs the names are left alone.
    qv::plotParams.fileName = "other.p";
    // The name put in by hand just above serves as a marker: had this command derived the names
    // again, it would have been overwritten with "stem.run1.p".
    c = Run("mcmcp ngen=10;");
    EXPECT_EQ(c.out.find("Setting chain output file names"), std::string::npos);
    EXPECT_EQ(qv::plotParams.fileName, "other.p");

    // Any word, however long, is a stem.
    const std::string longStem(300, 's');
    // Three runs are still set at this point, and the ".stat" name has no run part all the same.
    c = Run("mcmcp filename=" + longStem + ";");
    EXPECT_EQ(chainParams.fileName, longStem);
    EXPECT_EQ(qv::sumpParams.outputName, longStem + ".stat");
}

// The first command is refused although a matrix is loaded, because it names no parameter. Only
// after that is the matrix freed, so that the two later refusals have the missing matrix as their
// cause.
TEST_F(McmcCommand, MatrixFirstAndParametersRequired) {
    Captured c = Run("mcmcp;");
    EXPECT_EQ(c.status, qv::ERROR);
    qv::FreeMatrix();
    c = Run("mcmcp ngen=5;");
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   A character matrix must be defined first\n"));
    c = Run("mcmc;");
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   A character matrix must be defined first\n"));
}

// The trees of a run are built: none of the failures of that step shows, and
// the run stops at a later step with the error of the command.

// Every run slot is free: nothing of a run survives the command.
void ExpectRunReleased() {
    // The slots are checked one by one with their number in the message, so a failure tells which
    // allocation outlived the run.
    for (int slot : {qv::ALLOC_PARAMS, qv::ALLOC_LOCTAXANAMES, qv::ALLOC_LOCTAXONCAL, qv::ALLOC_COMPMATRIX,
                     qv::ALLOC_NUMSITESOFPAT, qv::ALLOC_COMPCOLPOS, qv::ALLOC_COMPCHARPOS, qv::ALLOC_ORIGCHAR,
                     qv::ALLOC_PARAMVALS, qv::ALLOC_STDTYPE, qv::ALLOC_SYMPIINDEX, qv::ALLOC_MCMCTREES})
        EXPECT_EQ(qv::memAllocs[slot], 0) << "slot " << slot;
    // The pointers are checked apart from the slots, since a slot marked free with its old pointer
    // left in place would pass the loop.
    EXPECT_EQ(qv::params, nullptr);
    EXPECT_EQ(qv::compMatrix, nullptr);
    EXPECT_EQ(qv::localTaxonNames, nullptr);
}

// Two passes show that a run can follow another in the same process: the second one has to
// allocate again everything that the first one released.
TEST_F(McmcCommand, McmcBuildsAndRunsTheChainsThenReleasesTheRun) {
    ASSERT_EQ(Run("mcmcp seed=4242 swapseed=17 nruns=1 nchains=2 ngen=20 samplefreq=10 printfreq=10;").status,
              qv::NO_ERROR);
    const std::regex stampLine("   MCMC stamp = [0-9]{10}\n");
    std::string stamps[2];
    for (int pass = 0; pass < 2; pass++) {
        // A completed run stores its advanced seed, so the seeds have to be set again or the
        // second pass would not print "Seed = 4242". The run ID seed is left alone on purpose of
        // the last check, which expects two different stamps.
        ASSERT_EQ(Run("mcmcp seed=4242 swapseed=17;").status, qv::NO_ERROR);
        const int seedBefore = chainParams.seed;
        const Captured c = Run("mcmc;");
        EXPECT_EQ(c.status, qv::NO_ERROR) << c.out;
        // The ten characters give ten site patterns because no two columns of the fixture's matrix
        // are equal.
        const std::vector<std::string> inOrder = {"   Running Markov chain\n",
                                                  "   MCMC stamp = ",
                                                  "   Seed = 4242\n   Swapseed = 17\n",
                                                  "   Active parameters: \n",
                                                  "   Number of taxa = 4\n   Number of characters = 10\n",
                                                  "   Compressing data matrix for division 1\n",
                                                  "   Division 1 has 10 unique site patterns\n"};
        std::size_t at = 0;
        for (const std::string& text : inOrder) {
            // Each search begins where the previous match ended, so the texts must appear in this
            // order and not just somewhere in the output. The search for the end of the analysis
            // further down starts from the same position.
            const std::size_t found = c.out.find(text, at);
            ASSERT_NE(found, std::string::npos) << "missing in order: " << text << "\n" << c.out;
            at = found + text.size();
        }
        EXPECT_NE(c.out.find("   Analysis completed", at), std::string::npos) << c.out;
        EXPECT_TRUE(std::regex_search(c.out, stampLine)) << c.out;
        stamps[pass] = qv::stamp;
        EXPECT_EQ(c.out.find("not free"), std::string::npos) << c.out;
        ExpectRunReleased();
        EXPECT_NE(chainParams.seed, seedBefore);  // a completed run stores the advanced seed
        // One run of two chains. The count is still readable after the release, which frees the
        // arrays but does not reset this number.
        EXPECT_EQ(qv::numLocalChains, 2);
    }
    EXPECT_NE(stamps[0], stamps[1]);
}

// The settings are given on the mcmc line itself and stay in force from row to row.
TEST_F(McmcCommand, McmcRefusesBadHeatsAndTooManyChainsBeforeBuilding) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The second row sets the first heat back to 1.0, replacing the 0.9 of the row before, so that
    // only its chain total of 2 x 200 = 400 is wrong.
    const Case cases[] = {
        {"mcmc temp=(0.9,0.8);", "   The first user-defined temperature must be 1.0.\n"},
        {"mcmc temp=(1.0) nruns=2 nchains=200;",
         "   Too many chains in all (2 runs x 200 chains = 400; maximum of 256 chains)\n"},
        {"mcmc nruns=120 nchains=256;",
         "   Too many chains in all (120 runs x 256 chains = 30720; maximum of 256 chains)\n"},
    };
    for (const Case& k : cases) {
        const Captured c = Run(k.line);
        EXPECT_EQ(c.status, qv::ERROR) << k.line;
        EXPECT_TRUE(c.Has(k.message)) << k.line << "\n" << c.out;
        // The stamp is among the first things a run prints, so its absence shows that the refusal
        // came before the run was set up.
        EXPECT_EQ(c.out.find("MCMC stamp"), std::string::npos) << k.line;
        ExpectRunReleased();
    }
    // 1 x 256 chains fit.
    const Captured c = Run("mcmc nruns=1 nchains=256 ngen=1 samplefreq=1 printfreq=1;");
    // The limit of 256 is inclusive, and it applies to the product of runs and chains. One
    // generation keeps a run with so many chains short.
    EXPECT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_NE(c.out.find("   Analysis completed"), std::string::npos) << c.out;
    ExpectRunReleased();
}

// The run ID seed is set to 5 before each run because making a stamp moves it on. Equal seeds must
// then give equal stamps, whatever the chain seed has become in between.
TEST_F(McmcCommand, TheStampComesFromTheRunIdSeed) {
    std::string stamps[2];
    for (std::string& s : stamps) {
        ASSERT_EQ(Run("mcmcp runidseed=5;").status, qv::NO_ERROR);
        const Captured c = Run("mcmc ngen=1;");
        s = qv::stamp;
        EXPECT_TRUE(c.Has("   MCMC stamp = " + s + "\n")) << c.out;
        EXPECT_NE(qv::runIDSeed, 5);
    }
    EXPECT_EQ(stamps[0], stamps[1]);
    ASSERT_EQ(stamps[0].size(), 10u);
    // Finding no character outside the digits means that the stamp consists of digits alone.
    EXPECT_EQ(stamps[0].find_first_not_of("0123456789"), std::string::npos);
}

// Excluding characters 1 to 3 leaves 10 - 3 = 7, and deleting taxon 2 leaves 4 - 1 = 3. Only these
// printed counts are checked, not how the run ends.
TEST_F(McmcCommand, McmcCountsOnlyTheDataInUse) {
    ASSERT_EQ(Run("exclude 1-3;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("delete 2;").status, qv::NO_ERROR);
    const Captured c = Run("mcmc;");
    EXPECT_TRUE(c.Has("   Number of taxa = 3\n   Number of characters = 7\n")) << c.out;
}

// Ten characters make three codons with one left over. The failure must come before the taxon
// count is printed, and what was allocated up to then must be released.
TEST_F(McmcCommand, ModelAndExpandedModelFailuresStopTheBuild) {
    ASSERT_EQ(Run("lset nucmodel=codon;").status, qv::NO_ERROR);
    const Captured c = Run("mcmc;");
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   The number of characters is not divisible by three.\n")) << c.out;
    EXPECT_EQ(c.out.find("Number of taxa"), std::string::npos);
    ExpectRunReleased();
}

// Raises a signal from inside a run, at its first proposal.
int signalToRaise = 0;
// Zero means that nothing is to be raised. The request is copied and cleared before the signal
// goes out, so it is raised once and every later proposal returns at the first line.
void RaiseAtFirstProposal(int /*chain*/, int /*move*/) {
    if (signalToRaise == 0) return;
    const int sig = signalToRaise;
    signalToRaise = 0;
    std::raise(sig);
}

// Passing no new action makes sigaction a pure query, so looking at the handler does not replace
// it. The result is meaningful for handlers installed without SA_SIGINFO.
sighandler_t HandlerOf(int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

// Does nothing when called; it is there for its address, which the test can tell apart from the
// default action and from the handler of a run.
void Marker(int) {}

// Runs long enough to be stopped early: 1000 generations with a sample at each one, so the length
// of the output files shows how far a run got.
class McmcSignals : public McmcCommand {
protected:
    void SetUp() override {
        McmcCommand::SetUp();
        // The process number keeps test processes running at the same time from writing to each
        // other's files.
        stem_ = testing::TempDir() + "qv-signals-" + std::to_string(::getpid());
        ASSERT_EQ(
            Run("mcmcp seed=99 nruns=2 nchains=2 ngen=1000 samplefreq=1 printfreq=1000 filename=" + stem_ + ";").status,
            qv::NO_ERROR);
    }
    // Files that a test never created are simply not removed, as the result of the call is
    // ignored.
    void TearDown() override {
        for (const char* end : {".run1.p", ".run2.p", ".run1.t", ".run2.t", ".mcmc"})
            std::remove((stem_ + end).c_str());
        McmcCommand::TearDown();
    }
    // Raises sig at the first proposal of the run that line starts; the
    // answers are fed on standard input.
    Captured RunWith(int sig, const std::string& line, const std::string& answers = "") {
        // The feed and the hook last only as long as this function, so later runs in the same test
        // make their proposals without raising anything.
        chaintest::StdinFeed feed(answers);
        signalToRaise = sig;
        qvtest::ScopedValue<qv::ProposalTestSeam> seam(qv::proposalTestSeam, RaiseAtFirstProposal);
        return Run(line);
    }
    // The text of one of the run's files.
    std::string Read(const std::string& end) const { return qvtest::ReadFile(stem_ + end); }
    // No question but the stop question reads the answers.
    qvtest::ScopedValue<int> autoClose_{qv::autoClose, 1};
    qvtest::ScopedValue<int> noWarn_{qv::noWarn, 1};
    // Several runs in one test write to the same stem, so existing files have to be replaced
    // without a question that would use up the answer.
    qvtest::ScopedValue<int> autoOverwrite_{qv::autoOverwrite, 1};
    std::string stem_;
};

// The run's interrupt handler stays after a failed or an aborted run, so an
// interrupt at the prompt only raises the flag, which the next run clears;
// a completed run puts back the handler of before the runs.
TEST_F(McmcSignals, TheInterruptHandlerStaysUntilARunCompletes) {
    // A handler of the test's own stands for whatever was installed before the runs; the real one
    // is kept in "original" and put back at the end.
    struct sigaction mine {};
    mine.sa_handler = Marker;
    sigemptyset(&mine.sa_mask);
    struct sigaction original {};
    ASSERT_EQ(sigaction(SIGINT, &mine, &original), 0);
    // Starts from a lowered flag, since a flag left raised would look like an interrupt.
    qvtest::ScopedValue<volatile std::sig_atomic_t> flag(qv::confirmAbortRun, 0);
    const int seed = chainParams.seed;

    // The folder does not exist, so the output files cannot be opened and the run fails after its
    // handler has been installed.
    Captured c = Run("mcmc filename=" + stem_ + "/no/such/folder;");
    EXPECT_EQ(c.status, qv::ERROR) << c.out;
    EXPECT_EQ(HandlerOf(SIGINT), &qv::CatchInterrupt);
    c = Run("mcmc filename=" + stem_ + ";");  // back to the stem of the fixture
    ASSERT_TRUE(c.Has("   Analysis completed")) << c.out;
    // This run started with CatchInterrupt already in place from the failed one, yet Marker comes
    // back. The handler to restore is therefore the one found before the first run, not the one
    // found at the start of the run that completes.
    EXPECT_EQ(HandlerOf(SIGINT), &Marker);

    // The completed run has moved the seed on. It is set to 99 again so that it can be compared
    // with the value saved above, which an aborted run must leave unchanged.
    ASSERT_EQ(Run("mcmcp seed=99;").status, qv::NO_ERROR);
    c = RunWith(SIGINT, "mcmc;", "y\n");
    EXPECT_TRUE(c.Has("   Control C detected\n")) << c.out;
    EXPECT_TRUE(c.Has("   Mcmc run aborted\n")) << c.out;
    EXPECT_EQ(chainParams.seed, seed);
    ExpectRunReleased();
    EXPECT_EQ(HandlerOf(SIGINT), &qv::CatchInterrupt);

    // Lowered by hand so that the check after the raise can only pass if the handler itself sets
    // it. With the default action in place, the same signal would end the test process.
    qv::confirmAbortRun = 0;
    std::raise(SIGINT);  // as at the prompt
    EXPECT_EQ(qv::confirmAbortRun, 1);
    // The flag is 1 when this run starts. Without being cleared it would be taken for a fresh
    // interrupt and the run would ask whether to stop.
    c = Run("mcmc;");
    EXPECT_EQ(c.out.find("Control C detected"), std::string::npos) << c.out;
    EXPECT_TRUE(c.Has("   Analysis completed")) << c.out;
    EXPECT_EQ(HandlerOf(SIGINT), &Marker);
    sigaction(SIGINT, &original, nullptr);
}

// A termination signal stops the run at the start of the next generation
// without a question, closes its files whole, drops the rest of the line
// and puts the termination actions of before the run back.
TEST_F(McmcSignals, ATerminationSignalStopsTheRunAtTheNextGeneration) {
    qvtest::ScopedValue<volatile std::sig_atomic_t> flag(qv::terminationSignal, 0);
    // Both termination signals are recorded, although only SIGTERM is raised, because the run has
    // to put back the actions of both.
    const sighandler_t before[] = {HandlerOf(SIGTERM), HandlerOf(SIGHUP)};
    const int seed = chainParams.seed;
    // The second command on the line would set ngen to 7, so an unchanged 1000 afterwards shows
    // that it was dropped. The answer is there to be read only if a question were asked.
    const Captured c = RunWith(SIGTERM, "mcmc; mcmcp ngen=7;", "y\n");
    EXPECT_TRUE(c.Has("   Mcmc run aborted\n")) << c.out;
    EXPECT_EQ(c.out.find("Control C detected"), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("Analysis completed"), std::string::npos) << c.out;
    EXPECT_STREQ(qv::TerminationSignalName(), "SIGTERM");
    EXPECT_EQ(chainParams.ngen, 1000);  // the rest of the line did not run
    EXPECT_EQ(chainParams.seed, seed);
    ExpectRunReleased();
    EXPECT_EQ(HandlerOf(SIGTERM), before[0]);
    EXPECT_EQ(HandlerOf(SIGHUP), before[1]);
    for (const char* run : {".run1", ".run2"}) {
        SCOPED_TRACE(run);
        // Generation 1 was finished and sampled; generation 2 never began.
        const std::vector<std::string> p = qvtest::Lines(Read(std::string(run) + ".p"));
        // Two lines come before the samples, so the row of generation 1 is the third. With a
        // sample at every generation, a second one would have added a fourth line.
        ASSERT_EQ(p.size(), 3u);
        // A match at position 0 means that the row starts with this text; the tab keeps generation
        // 10 or 100 from matching.
        EXPECT_EQ(p[2].rfind("1\t", 0), 0u);
        const std::string t = Read(std::string(run) + ".t");
        // A shorter text would make the unsigned subtraction below wrap round, and substr would
        // throw instead of reporting a failed check.
        ASSERT_GE(t.size(), 5u);
        EXPECT_EQ(t.substr(t.size() - 5), "end;\n");
    }
}

}  // namespace
}  // namespace runtest

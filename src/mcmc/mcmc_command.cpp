// The mcmcp and mcmc commands: mcmcp records the chain settings; mcmc checks
// them, prints the model summary, builds the run in a fixed order, runs the
// chains and releases the run, whatever the outcome.
#include "mcmc/mcmc_command.h"

#include "base/print.h"
#include "base/settings.h"
#include "base/termination.h"
#include "numerics/special_functions.h"
#include "interpreter/data.h"
#include "model/model_summary.h"
#include "run/chain_params.h"
#include "run/compress.h"
#include "run/dummy_chars.h"
#include "run/expanded_models.h"
#include "run/initial_values.h"
#include "run/run_output.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "run/std_chars.h"
#include "tree/run_trees.h"
#include "moves/pars_tools.h"
#include "summary/summary_params.h"
#include "mcmc/free_chain.h"
#include "mcmc/handlers.h"
#include "mcmc/run_interrupt.h"
#include "mcmc/run_questions.h"

namespace qv {

namespace {

int RequireMatrix() {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A character matrix must be defined first\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// The chain-state table of a run has room for MAX_CHAINS chains in all.
int CheckTotalChains() {
    const long total = static_cast<long>(chainParams.nRuns) * chainParams.nChains;
    if (total > MAX_CHAINS) {
        QuorvelPrint("%s   Too many chains in all (%d runs x %d chains = %ld; maximum of %d chains)\n", spacer,
                     chainParams.nRuns, chainParams.nChains, total, MAX_CHAINS);
        return ERROR;
    }
    return NO_ERROR;
}

// A matrix whose every taxon is deleted leaves nothing to analyse.
int RequireSomeTaxon() {
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 0) return NO_ERROR;
    QuorvelPrint("%s   There are no taxa in the analysis: every taxon is deleted\n", spacer);
    return ERROR;
}

// The taxa and characters in use.
int CountLocalData() {
    if (RequireSomeTaxon() == ERROR) return ERROR;
    numLocalTaxa = NumNonExcludedTaxa();
    // Fewer than three taxa make no tree of either kind; the trees of the
    // run check for four on unrooted trees once they are built.
    if (numLocalTaxa < 3) {
        QuorvelPrint("%s   There must be at least three taxa in the analysis\n", spacer);
        return ERROR;
    }
    QuorvelPrint("%s   Number of taxa = %d\n", spacer, numLocalTaxa);
    numLocalChar = NumNonExcludedChar();
    QuorvelPrint("%s   Number of characters = %d\n", spacer, numLocalChar);
    return NO_ERROR;
}

// The build of the run, in its fixed order, up to the first failure.
int BuildRun(int* seed) {
    if (CompressData() == ERROR || AddDummyChars() == ERROR || ProcessStdChars() == ERROR ||
        SetChainParams() == ERROR || FillNormalParams(seed) == ERROR || FillTreeParams(seed) == ERROR ||
        SetMoves() == ERROR || CheckParsimonyMoveDivisions() == ERROR || SetLikeFunctions() == ERROR ||
        FillNumSitesOfPat() == ERROR)
        return ERROR;
    if (CreateParsMatrix() == ERROR || SetUpTermState() == ERROR || InitTermCondLikes() == ERROR ||
        InitInvCondLikes() == ERROR || InitChainCondLikes() == ERROR || InitSprParsSetsOfRun() == ERROR ||
        InitParsSets() == ERROR)
        return ERROR;
    return NO_ERROR;
}

// Everything before the chains run: checks, stamp, model summary and build.
int PrepareRun(int* seed) {
    if (RequireMatrix() == ERROR) return ERROR;
    QuorvelPrint("%s   Running Markov chain\n", spacer);
    if (CheckTemperature() == ERROR || CheckTotalChains() == ERROR) return ERROR;

    *seed = chainParams.seed;
    GetStamp();
    QuorvelPrint("%s   Seed = %d\n", spacer, chainParams.seed);
    QuorvelPrint("%s   Swapseed = %d\n", spacer, swapSeed);
    if (CheckModel() == ERROR) return ERROR;
    QuorvelPrint("\n");
    numLocalChains = chainParams.nRuns * chainParams.nChains;
    if (CheckExpandedModels() == ERROR || CountLocalData() == ERROR) return ERROR;
    return BuildRun(seed);
}

}  // namespace

int CheckTemperature() {
    if (chainParams.userDefinedTemps == 1 && AreDoublesEqual(chainParams.userTemps[0], 1.0, 1.0e-30) == 0) {
        QuorvelPrint("%s   The first user-defined temperature must be 1.0.\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

void SetSummaryFileNames() {
    const ChainParams& cp = chainParams;
    sumtParams.numRuns = cp.nRuns;
    sumpParams.numRuns = cp.nRuns;
    if (fileNameChanged != 1) return;
    SetSummaryFileNames(cp.fileName, cp.nRuns);
    if (cp.nRuns <= 1)
        QuorvelPrint("%s   Setting chain output file names to \"%s.<p/t>\"\n", spacer, cp.fileName.c_str());
    else
        QuorvelPrint("%s   Setting chain output file names to \"%s.<run<i>.p/run<i>.t>\"\n", spacer,
                     cp.fileName.c_str());
    fileNameChanged = 0;
}

int DoMcmcp() {
    if (RequireMatrix() == ERROR) return ERROR;
    SetSummaryFileNames();
    QuorvelPrint("%s   Successfully set chain parameters\n", spacer);
    return NO_ERROR;
}

int DoMcmc() {
    SetSummaryFileNames();
    int seed = chainParams.seed;
    if (PrepareRun(&seed) == ERROR) {
        FreeChainMemory();
        return ERROR;
    }
    if (sumpParams.printToFile == 1) {
        QuorvelPrint("%s   Resetting sump PrintToFile parameter\n", spacer);
        sumpParams.printToFile = 0;
    }

    InstallInterruptHandler();
    InstallTerminationHandlers();
    // An interrupt that came while no run was going (the handler stays
    // installed after an aborted run) does not stop this one.
    confirmAbortRun = 0;
    const int rc = RunChain(&seed);
    if (rc == NO_ERROR) {
        // After a completed run the interrupt key acts as before the runs;
        // after an aborted or failed one the run's handler stays, so an
        // interrupt at the prompt only raises the flag.
        RestoreInterruptHandler();
        chainParams.seed = seed;
        globalSeed = seed;
    }
    FreeChainMemory();
    // The termination signals get their old action back only once the
    // files of an aborted or failed run are closed.
    RestoreTerminationHandlers();
    return rc == NO_ERROR ? NO_ERROR : (rc == RUN_ABORTED ? RUN_ABORTED : ERROR);
}

}  // namespace qv

// The Metropolis-coupled chain loop: set-up of the chains, the generations
// (one proposal per chain, heat swaps, progress lines, samples, diagnoses,
// the interrupt and extension questions) and the end-of-run reports.
#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "base/termination.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "tree/run_trees.h"
#include "likelihood/loglike.h"
#include "likelihood/storage/like_storage.h"
#include "moves/move_list.h"
#include "summary/summary_params.h"
#include "mcmc/chain_report.h"
#include "mcmc/cpu_clock.h"
#include "mcmc/diagnostics.h"
#include "mcmc/lnl_check.h"
#include "mcmc/log_prior.h"
#include "mcmc/output_files.h"
#include "mcmc/run_diagnosis.h"
#include "mcmc/run_interrupt.h"
#include "mcmc/run_questions.h"
#include "mcmc/swaps.h"

#include <climits>
#include <cmath>
#include <ctime>

namespace qv {

namespace {

// The scaler marks are renewed every this many generations.
constexpr int kScalerRenewal = 20;

int CheckTaxa() {
    bool unrooted = false;
    for (int t = 0; t < numTrees; t++)
        if (GetTreeFromIndex(t, 0, state[0])->isRooted == 0) unrooted = true;
    if (numLocalTaxa < 4 && unrooted) {
        QuorvelPrint("%s   There must be at least four taxa in the analysis\n", spacer);
        return ERROR;
    }
    if (numLocalTaxa < 3) {
        QuorvelPrint("%s   There must be at least three taxa in the analysis\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// The tree file of the first run is the default input of comparetree.
void SetComparetreeDefault() {
    const std::string& stem = chainParams.fileName;
    const bool several = chainParams.nRuns > 1;
    if (numTrees >= 2)
        comptreeParams.fileName1 = stem + (several ? ".tree1.run1.t" : ".tree1.t");
    else
        comptreeParams.fileName1 = stem + (several ? ".run1.t" : ".t");
    comptreeParams.fileName2 = comptreeParams.fileName1;
}

// A chain whose starting state has likelihood 0 (a fixed setting rules out
// the data) is named once; the run goes on.
void WarnImpossibleStart(int c) {
    if (!(std::isinf(curLnL[c]) && curLnL[c] < 0.0)) return;
    const int n = chainParams.nChains;
    if (chainParams.nRuns == 1)
        QuorvelPrint(
            "%s   WARNING: The initial log likelihood of chain %d is minus infinity: its state is "
            "impossible under the fixed settings\n",
            spacer, c % n + 1);
    else
        QuorvelPrint(
            "%s   WARNING: The initial log likelihood of chain %d of run %d is minus infinity: its "
            "state is impossible under the fixed settings\n",
            spacer, c % n + 1, c / n + 1);
}

// The log likelihood and log prior of every chain's starting state.
int InitialState() {
    const int n = chainParams.nChains;
    for (int c = 0; c < numLocalChains; c++) {
        if (c % n == 0) {
            if (chainParams.nRuns == 1)
                QuorvelPrint("%s   Initial log likelihoods:\n", spacer);
            else
                QuorvelPrint("%s   Initial log likelihoods for run %d:\n", spacer, c / n + 1);
        }
        TouchAllTrees(c);
        curLnL[c] = LogLike(c);
        QuorvelPrint("%s      Chain %d -- %.6lf\n", spacer, c % n + 1, curLnL[c]);
        WarnImpossibleStart(c);
        if (LogPrior(c, &curLnPr[c]) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

// Everything before the first generation. ERROR with the blocks made so far
// left to FreeChainMemory.
int SetUpChains() {
    if (CheckTaxa() == ERROR) return ERROR;
    SetComparetreeDefault();
    if (AllocateChainState() == ERROR) return ERROR;
    int countersOk = NO_ERROR;
    if (chainParams.mcmcDiagn == 1 && chainParams.nRuns > 1) {
        countersOk = SetUpPartitionCounters();
        if (AllocateDiagnosticStorage() == ERROR) return ERROR;
    }
    GetChainIds();
    ResetScalers();
    TouchAllPartitions();
    if (InitialState() == ERROR) return ERROR;
    StartLnLCheck();
    if (PreparePrintFiles() == ERROR || countersOk == ERROR) return ERROR;
    for (int r = 0; r < chainParams.nRuns; r++) maxLnL0[r] = MAX_LNL_START;
    return NO_ERROR;
}

// One proposal of chain c: copy the state into the spare slot and make it
// current, propose, and accept or flip back to the untouched copy.
int ProposeMove(int c, int* seed) {
    CopyTreesAndScalers(c);
    CopyParams(c);
    state[c] ^= 1;

    const int k = PickProposal(seed);
    Move& mv = moves[k];
    QvlFlt lnPriorRatio = 0.0;
    QvlFlt lnProposalRatio = 0.0;
    abortMove = 0;
    for (int part = 0; part < mv.parm->nRelParts; part++) modelSettings[mv.parm->relParts[part]].touched = 1;
    if (mv.moveFxn(mv.parm, c, seed, &lnPriorRatio, &lnProposalRatio, mv.tuningParam) == ERROR) {
        QuorvelPrint("%s   Error in move %s\n", spacer, mv.name);
        return ERROR;
    }
    if (proposalTestSeam != nullptr) proposalTestSeam(c, k);

    QvlFlt lnLike = 0.0;
    QvlFlt p = 0.0;
    if (abortMove == 0) {
        lnLike = LogLike(c);
        const QvlFlt beta = Temperature(chainId[c]);
        const QvlFlt r = beta * lnPriorRatio + beta * (lnLike - curLnL[c]) + lnProposalRatio;
        p = AcceptanceProbability(r);
    }
    mv.nTried[chainId[c]]++;
    if (abortMove == 1 || !(RandomNumber(seed) < p)) {
        state[c] ^= 1;
    } else {
        mv.nAccepted[chainId[c]]++;
        NoteAcceptedMove(c, k);
        curLnL[c] = lnLike;
        curLnPr[c] += lnPriorRatio;
    }

    const int run = chainId[c] / chainParams.nChains;
    if (chainId[c] % chainParams.nChains == 0 && curLnL[c] > maxLnL0[run]) maxLnL0[run] = curLnL[c];
    return NO_ERROR;
}

bool IsSampleGeneration(int n) { return n == 1 || n == chainParams.ngen || n % chainParams.sampleFreq == 0; }

// The extension question at the last generation; the time spent answering
// does not count as run time.
void AskToExtend(std::time_t& startingT, CpuClock& cpu) {
    cpu.Fold();
    const std::time_t asked = std::time(nullptr);
    const int extra = ExtendChainQuery();
    const long grown = static_cast<long>(chainParams.ngen) + extra;
    chainParams.ngen = grown >= INT_MAX ? INT_MAX - 1 : static_cast<int>(grown);
    startingT += std::time(nullptr) - asked;
    cpu.Restart();
}

// The generations. NO_ERROR at the end or the stop rule, RUN_ABORTED when
// the user stops the run, ERROR when a step fails.
int RunGenerations(int* seed, std::time_t& startingT, CpuClock& cpu) {
    const ChainParams& cp = chainParams;
    DiagnosisState ds;
    for (int n = 1; n <= cp.ngen; n++) {
        cpu.Generation(n);
        // A termination signal stops the run as a confirmed interrupt does,
        // without asking.
        if (TerminationRequested()) return RUN_ABORTED;
        if (confirmAbortRun == 1 && RequestAbortRun() == 1) return RUN_ABORTED;
        if (n % kScalerRenewal == 0) ResetScalers();
        for (int c = 0; c < numLocalChains; c++)
            if (ProposeMove(c, seed) == ERROR) return ERROR;
        if (cp.nChains > 1 && n % cp.swapFreq == 0) SwapCycle(seed);
        if (CheckLnL(n) == ERROR) return ERROR;
        if (n == 1 || n % cp.printFreq == 0) PrintToScreen(n, std::time(nullptr), startingT);
        if (IsSampleGeneration(n)) {
            if (PrintStatesToFiles(n) == ERROR) return ERROR;
            CountSample(n, ds);
        }
        if (DiagnoseGeneration(n, ds) == ERROR) return ERROR;
        if (cp.stopRule == 1 && ds.stopFlag == 1) {
            QuorvelPrint("\n%s   Analysis stopped because convergence diagnostic hit stop value.\n", spacer);
            break;
        }
        if (n == cp.ngen && autoClose == 0 && !TerminationRequested()) AskToExtend(startingT, cpu);
    }
    return NO_ERROR;
}

}  // namespace

int RunChain(int* seed) {
    if (SetUpChains() == ERROR) return ERROR;

    CpuClock cpu;
    std::time_t startingT = std::time(nullptr);
    cpu.Start();
    const int rc = RunGenerations(seed, startingT, cpu);
    if (rc != NO_ERROR) return rc;

    RunTimes times{startingT, std::time(nullptr), 0.0};
    cpu.Fold();
    times.cpuSeconds = cpu.Seconds();
    CloseQVPrintFiles();
    QuorvelPrint("\n");
    return PrintRunSummary(times, LargestAvgStdDev());
}

}  // namespace qv

// Build steps of a run that are not built yet. Each prints one line and
// fails, so that mcmc stops there and releases the run; a step leaves this
// file when it is built.
#include "mcmc/run_steps.h"

#include "include/qv_types.h"
#include "interpreter/print.h"
#include "interpreter/qv.h"

namespace qv {

namespace {

int NotBuiltYet(const char* what) {
    QuorvelPrint("%s   %s is not available yet\n", spacer, what);
    return ERROR;
}

}  // namespace

int FillTreeParams(int*) { return NotBuiltYet("Building the trees of a run"); }
int SetMoves() { return NotBuiltYet("Setting the moves of a run"); }
int SetLikeFunctions() { return NotBuiltYet("Setting the likelihood functions of a run"); }
int CreateParsMatrix() { return NotBuiltYet("Building the parsimony matrix of a run"); }
int SetUpTermState() { return NotBuiltYet("Setting the terminal states of a run"); }
int InitTermCondLikes() { return NotBuiltYet("Building the terminal likelihoods of a run"); }
int InitInvCondLikes() { return NotBuiltYet("Building the invariable-site likelihoods of a run"); }
int InitChainCondLikes() { return NotBuiltYet("Building the conditional likelihoods of a run"); }
int InitParsSets() { return NotBuiltYet("Building the parsimony sets of a run"); }
int RunChain(int*) { return NotBuiltYet("Running the chains"); }

}  // namespace qv

// The mutable globals of the run layer with their initial values, and
// their reset.
#include "run/state.h"

#include "base/state_reset.h"
#include "run/chain_params.h"
#include "run/initial_values.h"

namespace qv {

// chain_params
ChainParams chainParams;

// chain_state
QvlFlt* curLnL = nullptr;
QvlFlt* curLnPr = nullptr;
QvlFlt* maxLnL0 = nullptr;
int* chainId = nullptr;
int*** swapInfo = nullptr;

// compress
int numLocalChar = 0;
int* compMatrix = nullptr;
int compMatrixRowSize = 0;
int numCompressedChars = 0;
// FillNumSitesOfPat grows this block with realloc, so it has to come from the malloc family, and
// pointers into it do not survive that call.
CLFlt* numSitesOfPat = nullptr;
int* origChar = nullptr;
int* compCharPos = nullptr;
int* compColPos = nullptr;

// empirical_freqs
QvlFlt empiricalFreqs[NUM_EMPIRICAL_FREQS];

// initial_values
int* sympiIndex = nullptr;

// model_info
ModelSettings modelSettings[MAX_NUM_DIVS];

// run_output
std::string stamp;

// run_params
Param* params = nullptr;
int numParams = 0;
int* relevantParts = nullptr;
int numTrees = 0;
int numCalibratedTrees = 0;
int chainHasAdgamma = 0;
// With 4 local chains there are 8 rows, and chain 3 in slot 1 has row 2 x 3 + 1 = 7.
QvlFlt* paramValues = nullptr;
int paramValsRowSize = 0;

// run_state
int numLocalTaxa = 0;
char* localTaxonNames = nullptr;
Calibration** localTaxonCalibration = nullptr;
int localOutGroup = 0;
int numLocalChains = 0;
int state[MAX_CHAINS] = {};

// std_chars
int* stdType = nullptr;
// This and the next two are views into the stdType block, set by ProcessStdChars, and must not be
// freed themselves. With 5 standard characters the block has 20 ints and the views start at 5, 10
// and 15.
int* stateSize = nullptr;
int* tiIndex = nullptr;
int* bsIndex = nullptr;

// Pointers are set to null without freeing what they point at, so the blocks have to be released
// beforehand. The memAllocs flags are not touched either, and ProcessStdChars refuses to allocate
// while ALLOC_STDTYPE is set.
void ResetRunState() {
    chainParams = {};
    curLnL = nullptr;
    curLnPr = nullptr;
    maxLnL0 = nullptr;
    chainId = nullptr;
    swapInfo = nullptr;
    numLocalChar = 0;
    compMatrix = nullptr;
    compMatrixRowSize = 0;
    numCompressedChars = 0;
    numSitesOfPat = nullptr;
    origChar = nullptr;
    compCharPos = nullptr;
    compColPos = nullptr;
    ResetToInitial(empiricalFreqs);
    sympiIndex = nullptr;
    ResetToInitial(modelSettings);
    stamp = {};
    params = nullptr;
    numParams = 0;
    relevantParts = nullptr;
    numTrees = 0;
    numCalibratedTrees = 0;
    chainHasAdgamma = 0;
    paramValues = nullptr;
    paramValsRowSize = 0;
    numLocalTaxa = 0;
    localTaxonNames = nullptr;
    localTaxonCalibration = nullptr;
    localOutGroup = 0;
    numLocalChains = 0;
    ResetToInitial(state);
    stdType = nullptr;
    stateSize = nullptr;
    tiIndex = nullptr;
    bsIndex = nullptr;
}

}  // namespace qv

// Globals of the run being built.
#include "mcmc/run_state.h"

namespace qv {

int numLocalTaxa = 0;
char* localTaxonNames = nullptr;
Calibration** localTaxonCalibration = nullptr;
int localOutGroup = 0;

int numLocalChains = 0;
int state[MAX_CHAINS] = {};

}  // namespace qv

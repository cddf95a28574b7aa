// The mutable globals of the model layer with their initial values, and
// their reset.
#include "model/state.h"

#include "base/state_reset.h"

namespace qv {

// model_globals
ModelParams modelParams[MAX_NUM_DIVS];
int linkTable[NUM_LINKED][MAX_NUM_DIVS];
int linkNum = 0;
int tempLinkUnlink[NUM_LINKED][MAX_NUM_DIVS];
int tempLinkUnlinkVec[MAX_NUM_DIVS];
int activeParams[NUM_LINKED][MAX_NUM_DIVS];
int activeParts[MAX_NUM_DIVS];

void ResetModelState() {
    ResetToInitial(modelParams);
    ResetToInitial(linkTable);
    linkNum = 0;
    ResetToInitial(tempLinkUnlink);
    ResetToInitial(tempLinkUnlinkVec);
    ResetToInitial(activeParams);
    ResetToInitial(activeParts);
}

}  // namespace qv

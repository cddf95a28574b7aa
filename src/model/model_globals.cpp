// The records of the model subsystem.
#include "model/model.h"

namespace qv {

ModelParams modelParams[MAX_NUM_DIVS];

int linkTable[NUM_LINKED][MAX_NUM_DIVS];
int linkNum = 0;
int tempLinkUnlink[NUM_LINKED][MAX_NUM_DIVS];
int tempLinkUnlinkVec[MAX_NUM_DIVS];
int activeParams[NUM_LINKED][MAX_NUM_DIVS];
int activeParts[MAX_NUM_DIVS];

}  // namespace qv

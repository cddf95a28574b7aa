// Count of the divisions chosen by Applyto.
#include "interpreter/data.h"
#include "model/model.h"

namespace qv {

int NumActiveParts() {
    int n = 0;
    for (int i = 0; i < numCurrentDivisions && i < MAX_NUM_DIVS; i++) {
        if (activeParts[i] == 1) {
            n++;
        }
    }
    return n;
}

}  // namespace qv

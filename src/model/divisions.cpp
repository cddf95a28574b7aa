/*
 * Fills the data type, state count and default coding of the model records, either from a table of
 * division types or by walking the characters and looking up the division of each; divisions count
 * from 1, records from 0.
 */
#include "model/divisions.h"

#include "include/model_params.h"
#include "interpreter/data.h"
#include "model/model.h"

#include <cstdio>

namespace qv {

void SetDivisionModels(int numDivs, const int* divisionType) {
    for (int d = 1; d <= numDivs; d++) {
        ModelParams& mp = modelParams[d - 1];
        mp.dataType = divisionType[d];
        mp.nStates = NumStates(d - 1);
        if (mp.dataType == STANDARD)
            std::snprintf(mp.coding, sizeof mp.coding, "%s", "Variable");
        else if (mp.dataType == RESTRICTION)
            std::snprintf(mp.coding, sizeof mp.coding, "%s", "Noabsencesites");
    }
}

void SetDivisionCodings() {
    for (int j = 0; j < numChar; j++) {
        const int d = PartitionId(j, 0);
        // Characters whose division number has no model record are passed over, which keeps the
        // index d - 1 inside modelParams.
        if (d < 1 || d > MAX_NUM_DIVS) continue;
        char* coding = modelParams[d - 1].coding;
        if (charInfo[j].charType == RESTRICTION)
            std::snprintf(coding, sizeof modelParams[d - 1].coding, "%s", "Noabsencesites");
        else if (charInfo[j].charType == STANDARD)
            std::snprintf(coding, sizeof modelParams[d - 1].coding, "%s", "Variable");
    }
}

}  // namespace qv

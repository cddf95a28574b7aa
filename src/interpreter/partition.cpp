// Partitions: the division data of a partition for the model records, and
// the check of the partition made by format.
#include "interpreter/partition.h"

#include "include/qv_types.h"
#include "interpreter/data.h"
#include "interpreter/print.h"
#include "interpreter/qv.h"
#include "model/model.h"

#include <cstdio>

namespace qv {

int SetPartitionInfo(int p) {
    if (p < 0 || p >= MAX_NUM_PARTITIONS || charInfo == nullptr) return 0;
    int divisionType[MAX_NUM_DIVS + 1] = {};
    int numDivs = 0;
    for (int j = 0; j < numChar; j++) {
        const int d = charInfo[j].partitionId[p];
        if (d < 1 || d > MAX_NUM_DIVS) continue;
        divisionType[d] = charInfo[j].charType;
        if (d > numDivs) numDivs = d;
    }
    for (int d = 1; d <= numDivs; d++) {
        ModelParams& mp = modelParams[d - 1];
        mp.dataType = divisionType[d];
        mp.nStates = NumStates(d - 1);
        if (mp.dataType == STANDARD)
            std::snprintf(mp.coding, sizeof mp.coding, "%s", "Variable");
        else if (mp.dataType == RESTRICTION)
            std::snprintf(mp.coding, sizeof mp.coding, "%s", "Noabsencesites");
    }
    return numDivs;
}

int CheckInitialPartitions() {
    for (int j = 0; j < numChar; j++) {
        const int d = charInfo[j].partitionId[0];
        if (d < 1 || d > numPartitions) {
            QuorvelPrint("%s   The partition for site %d is incorrect\n", spacer, j + 1);
            return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

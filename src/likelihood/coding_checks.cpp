// Refusals of the likelihood of restriction-site and standard divisions.
#include "likelihood/coding_checks.h"

#include "include/model_settings.h"
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "likelihood/kernels/std_kernels.h"

namespace qv {

namespace {

enum Refusal { NONE, DOLLO_TYPE, STATE_COUNT, INFORMATIVE_MULTISTATE };

// What the likelihood refuses in compressed character x of standard
// division m (the first rule that applies).
Refusal RefusalOf(const ModelSettings& m, const ModelParams& mp, int x) {
    if (m.stdType[x] == DOLLO) return DOLLO_TYPE;
    if (m.stateSize[x] < 2 || m.stateSize[x] > STD_MAX_STATES) return STATE_COUNT;
    if (m.stateSize[x] > 2 && Is(mp.coding, "Informative")) return INFORMATIVE_MULTISTATE;
    return NONE;
}

}  // namespace

int CheckLikelihoodCoding(int d) {
    const ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    if (m.parsModelId == 1 || (m.dataType != RESTRICTION && m.dataType != STANDARD)) return NO_ERROR;
    if (m.numChars <= m.numDummyChars) {
        QuorvelPrint(
            "%s   Division %d: no characters are left after those incompatible with coding %s were "
            "excluded\n",
            spacer, d + 1, mp.coding);
        return ERROR;
    }
    if (m.dataType != STANDARD) return NO_ERROR;
    // The message names the refused character that comes first in the data
    // matrix (the run set-up orders the compressed characters by type and
    // number of states).
    int first = -1;
    for (int x = m.numDummyChars; x < m.numChars; x++)
        if (RefusalOf(m, mp, x) != NONE &&
            (first < 0 || origChar[m.compMatrixStart + x] < origChar[m.compMatrixStart + first]))
            first = x;
    if (first < 0) return NO_ERROR;
    const int c = origChar[m.compMatrixStart + first], k = m.stateSize[first];
    switch (RefusalOf(m, mp, first)) {
        case DOLLO_TYPE:
            QuorvelPrint("%s   Division %d: character %d is of type Dollo, which has no likelihood model\n", spacer,
                         d + 1, c + 1);
            break;
        case STATE_COUNT:
            QuorvelPrint("%s   Division %d: character %d has %d states; standard characters may have 2 to %d\n", spacer,
                         d + 1, c + 1, k, STD_MAX_STATES);
            break;
        default:
            QuorvelPrint(
                "%s   Division %d: coding Informative is available for binary characters only "
                "(character %d has %d states)\n",
                spacer, d + 1, c + 1, k);
            break;
    }
    return ERROR;
}

}  // namespace qv

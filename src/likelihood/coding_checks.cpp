// Refusals of the likelihood of restriction-site and standard divisions.
#include "likelihood/coding_checks.h"

#include "base/print.h"
#include "base/settings.h"
#include "include/model_settings.h"
#include "include/qv_types.h"
#include "likelihood/std_kernels.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/model_info.h"
#include "run/compress.h"

namespace qv {

int CheckLikelihoodCoding(int d) {
    const ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    if (m.parsModelId == 1 || (m.dataType != RESTRICTION && m.dataType != STANDARD)) return NO_ERROR;
    if (m.numChars <= m.numDummyChars) {
        QuorvelPrint("%s   Division %d: no characters are left after those incompatible with coding %s were "
                     "excluded\n",
                     spacer, d + 1, mp.coding);
        return ERROR;
    }
    if (m.dataType != STANDARD) return NO_ERROR;
    for (int x = m.numDummyChars; x < m.numChars; x++) {
        const int c = origChar[m.compMatrixStart + x];
        if (m.stdType[x] == DOLLO) {
            QuorvelPrint("%s   Division %d: character %d is of type Dollo, which has no likelihood model\n", spacer,
                         d + 1, c + 1);
            return ERROR;
        }
        if (m.stateSize[x] < 2 || m.stateSize[x] > STD_MAX_STATES) {
            QuorvelPrint("%s   Division %d: character %d has %d states; standard characters may have 2 to %d\n",
                         spacer, d + 1, c + 1, m.stateSize[x], STD_MAX_STATES);
            return ERROR;
        }
        if (m.stateSize[x] > 2 && Is(mp.coding, "Informative")) {
            QuorvelPrint("%s   Division %d: coding Informative is available for binary characters only "
                         "(character %d has %d states)\n",
                         spacer, d + 1, c + 1, m.stateSize[x]);
            return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

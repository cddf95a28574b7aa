// The frequencies that the amino-acid model parameter of a mixed model
// brings to the divisions it applies to.
#include "run/aa_mixture.h"

#include "include/param_ids.h"
#include "model/aa_models.h"
#include "run/model_info.h"
#include "run/run_params.h"

namespace qv {

void SetAaMixtureFrequencies(const Param* aaModel, int chain, int slot, int m) {
    for (int i = 0; i < aaModel->nRelParts; i++) {
        const Param* freqs = modelSettings[aaModel->relParts[i]].stateFreq;
        if (freqs == nullptr || freqs->paramId != PI_AAMODEL) continue;
        AaMixtureFrequencies(m, GetParamSubVals(freqs, chain, slot));
    }
}

}  // namespace qv

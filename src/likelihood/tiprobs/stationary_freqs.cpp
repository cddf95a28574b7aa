// Stationary frequencies of a division's model.
#include "likelihood/tiprobs/stationary_freqs.h"

#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/gen_kernels.h"

namespace qv {

std::vector<QvlFlt> StationaryFreqsOf(const ModelSettings& m, int chain) {
    const int obs = m.numStates, n = m.numModelStates;
    // Sized by the observed states, not the model states; the equal values stay when there is no
    // frequency parameter.
    std::vector<QvlFlt> pi(obs, 1.0 / obs);
    const int slot = state[chain];
    if (m.stateFreq != nullptr) {
        const QvlFlt* f = GetParamSubVals(m.stateFreq, chain, slot);
        for (int i = 0; i < obs; i++) pi[i] = f[i];
    }
    const QvlFlt* switchRates = nullptr;
    // Switching rates matter only if the model has more states than are observed, such as 8 for 4
    // nucleotides; otherwise the pointer stays null.
    if (m.switchRates != nullptr && n > obs) switchRates = GetParamVals(m.switchRates, chain, slot);
    std::vector<QvlFlt> out(n);
    GenStateFreqs(pi.data(), obs, n, switchRates, out.data());
    return out;
}

}  // namespace qv

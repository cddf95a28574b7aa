// Positive-selection probabilities of the characters of a codon division.
#include "likelihood/reports/pos_sel.h"

#include "include/model_settings.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/stationary_freqs.h"

#include <cstddef>
#include <vector>

namespace qv {

// Two classes with weighted likelihoods 0.03 at omega 0.5 and 0.01 at omega 2 give 0.01 / 0.04 =
// 0.25. The classes need no particular order, since each omega is tested by itself.
QvlFlt PosSelProbOfChar(const CLFlt* cl, int numClasses, int n, const QvlFlt* pi, const QvlFlt* classProbs,
                        const QvlFlt* omegas) {
    QvlFlt total = 0.0, positive = 0.0;
    for (int k = 0; k < numClasses; k++) {
        const CLFlt* c = cl + static_cast<std::size_t>(k) * n;
        QvlFlt like = 0.0;
        for (int i = 0; i < n; i++) like += c[i] * pi[i];
        like *= classProbs[k];
        total += like;
        if (omegas[k] > 1.0) positive += like;
    }
    // The scalers of the character cancel in the ratio; a character whose
    // classes all underflowed carries no information on its class.
    if (!(total > 0.0)) return 0.0;
    return positive / total;
}

int PosSelProbs(TreeNode* p, int division, int chain, QvlFlt* probs) {
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates;
    const int numClasses = m.numOmegaCats;
    const std::vector<QvlFlt> pi = StationaryFreqsOf(m, chain);
    // The omegas and the class probabilities below come from the same chain and state slot, so
    // entry k of both describes the same class.
    const QvlFlt* omegas = GetParamVals(m.omega, chain, state[chain]);
    const QvlFlt* classProbs = GetParamSubVals(m.omega, chain, state[chain]);
    const CLFlt* cl = CurrentCondLikes(p, division, chain);
    // Values per character, the stride between characters in cl: 3 classes of 61 states make 183,
    // so character 2 starts at 366.
    const std::size_t charSize = static_cast<std::size_t>(numClasses) * n;
    // The index is a compressed character's position over all divisions, so divisions can fill
    // separate ranges of one array.
    for (int x = 0; x < m.numChars; x++)
        probs[m.compCharStart + x] =
            PosSelProbOfChar(cl + static_cast<std::size_t>(x) * charSize, numClasses, n, pi.data(), classProbs, omegas);
    return NO_ERROR;
}

}  // namespace qv

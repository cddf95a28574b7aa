// Transition probabilities from the eigen systems of a division.
#include "likelihood/tiprobs/tiprobs_gen.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "numerics/matrix_exponential.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/slots/nuc4_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/eigen_systems.h"

namespace qv {

namespace {

constexpr QvlFlt kLargestDouble = 1.7976931348623157e308;

// Written as two positive comparisons so that NaN fails as well; infinity fails the second.
bool IsValidTime(QvlFlt t) { return t >= 0.0 && t <= kLargestDouble; }

QvlFlt CategoryRate(const QvlFlt* catRates, int k) { return catRates != nullptr ? catRates[k] : 1.0; }

// A doublet spans two nucleotide sites and a codon three.
int TimeFactor(const ModelSettings& m) {
    if (m.dataType != DNA && m.dataType != RNA) return 1;
    if (m.nucModelId == NUCMODEL_DOUBLET) return 2;
    if (m.nucModelId == NUCMODEL_CODON) return 3;
    return 1;
}

// Rebuilds the eigen systems when the chain's slot asks for it.
int EnsureEigenSystems(int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    // Each chain has two flags, one per slot, and its state bit picks the one in use: chain 3 in
    // slot 1 reads entry 7.
    if (m.upDateCijk[2 * chain + state[chain]] == 1) return UpDateCijk(division, chain);
    return NO_ERROR;
}

}  // namespace

// A codon branch of length 0.1 with multiplier 2 and pInvar 0.2 gives 0.1 x 2 x 3 / 0.8 = 0.75. A
// pInvar of 1 makes a positive length infinite, which the callers reject through IsValidTime.
QvlFlt GenBranchTime(const TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    QvlFlt t = p->length * DivisionRateMult(division, chain) * TimeFactor(m);
    if (m.pInvar != nullptr) t /= 1.0 - GetParamVals(m.pInvar, chain, state[chain])[0];
    return t;
}

int FillTiProbsFromEigenSystem(CLFlt* tiP, int n, const QvlFlt* system, QvlFlt t) {
    if (!IsValidTime(t)) return ERROR;
    // The c_ijk start after the first 2 * n values of the system, at entry 8 for four states.
    CalcTiProbsFromCijk(n, system + 2 * n, system, t, tiP);
    return NO_ERROR;
}

int TiProbs_Gen(TreeNode* p, int division, int chain) {
    // The rebuild has to come before the system is read, or the matrices would follow outdated
    // parameters.
    if (EnsureEigenSystems(division, chain) != NO_ERROR) return ERROR;
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates;
    const QvlFlt base = GenBranchTime(p, division, chain);
    const QvlFlt* catRates = m.shape != nullptr ? GetParamSubVals(m.shape, chain, state[chain]) : nullptr;
    const QvlFlt* system = CurrentCijks(division, chain);
    CLFlt* tiP = CurrentTiProbs(p, division, chain);
    // All categories are checked before the first matrix is written, so a bad time cannot leave
    // the branch half updated.
    for (int k = 0; k < m.numGammaCats; k++)
        if (!IsValidTime(base * CategoryRate(catRates, k))) return ERROR;
    // Two categories at a time share one pass over the c_ijk.
    int k = 0;
    // Five categories run as pairs (0,1) and (2,3), leaving k at 4 for the single call below.
    for (; k + 1 < m.numGammaCats; k += 2)
        CalcTiProbsFromCijkPair(n, system + 2 * n, system, base * CategoryRate(catRates, k),
                                base * CategoryRate(catRates, k + 1), tiP + static_cast<long>(k) * n * n,
                                tiP + static_cast<long>(k + 1) * n * n);
    // The status can be ignored here because this time has already passed the check above.
    if (k < m.numGammaCats)
        FillTiProbsFromEigenSystem(tiP + static_cast<long>(k) * n * n, n, system, base * CategoryRate(catRates, k));
    return NO_ERROR;
}

int TiProbs_GenCov(TreeNode* p, int division, int chain) {
    if (EnsureEigenSystems(division, chain) != NO_ERROR) return ERROR;
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates;
    const QvlFlt t = GenBranchTime(p, division, chain);
    const QvlFlt* systems = CurrentCijks(division, chain);
    // The parts lie one after another with equal length, so system i starts at i * partSize.
    const int partSize = m.cijkLength / m.nCijkParts;
    // One check covers every part, since they share t; category rates must not be applied again
    // here, being already inside the systems.
    if (!IsValidTime(t)) return ERROR;
    CLFlt* tiP = CurrentTiProbs(p, division, chain);
    for (int i = 0; i < m.nCijkParts; i++)
        FillTiProbsFromEigenSystem(tiP + static_cast<long>(i) * n * n, n, systems + static_cast<long>(i) * partSize, t);
    return NO_ERROR;
}

}  // namespace qv

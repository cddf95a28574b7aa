// Transition probabilities of restriction-site and standard divisions.
#include "likelihood/tiprobs/tiprobs_std.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "include/param_ids.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/slots/nuc4_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/eigen_systems.h"
#include "likelihood/tiprobs/std_freq_lists.h"
#include "likelihood/tiprobs/tiprobs_gen.h"
#include "likelihood/tiprobs/tiprobs_std_forms.h"

namespace qv {

namespace {

// The branch time of every gamma category.
class CategoryTimes {
public:
    // Looks up the rates once for the chain's current slot and keeps a pointer to them, so an
    // object serves a single update and must not outlive a change of slot or parameters.
    CategoryTimes(const TreeNode* p, int division, int chain) : m_(modelSettings[division]) {
        base_ = p->length * DivisionRateMult(division, chain);
        if (m_.shape != nullptr) rates_ = GetParamSubVals(m_.shape, chain, state[chain]);
    }
    int Count() const { return m_.numGammaCats; }
    // Without a shape parameter every category gets the base time.
    QvlFlt operator[](int k) const { return rates_ != nullptr ? base_ * rates_[k] : base_; }

private:
    const ModelSettings& m_;
    QvlFlt base_ = 0.0;
    const QvlFlt* rates_ = nullptr;
};

bool HasEqualFreqs(const ModelSettings& m) { return m.stateFreq == nullptr || m.stateFreq->paramId == SYMPI_EQUAL; }

// Equal frequencies: the closed forms, size after size.
void FillStdEqual(const ModelSettings& m, const CategoryTimes& v, CLFlt* tiP) {
    for (int k = 2; k <= 10; k++) {
        // Sizes not in use take no room: tiP advances only past matrices that are written, so
        // readers must skip the same sizes.
        if (m.isTiNeeded[k - 2] == 0) continue;
        for (int g = 0; g < v.Count(); g++, tiP += k * k) FillMkTiProbs(tiP, k, v[g]);
    }
    // Ordered sizes continue the flag array after the unordered ones: 10 states use entry 8,
    // ordered 3 states entry 9.
    for (int k = kMinOrderedStates; k <= kMaxOrderedStates; k++) {
        if (m.isTiNeeded[k + 6] == 0) continue;
        for (int g = 0; g < v.Count(); g++, tiP += k * k) FillOrderedTiProbs(tiP, k, v[g]);
    }
}

// Estimated frequencies: the two-state characters of each beta category,
// then the multistate characters from their eigen systems.
int FillStdEstimated(int division, int chain, const CategoryTimes& v, CLFlt* tiP) {
    const ModelSettings& m = modelSettings[division];
    const Param* freqParam = m.stateFreq;
    const QvlFlt* pi = GetParamSubVals(freqParam, chain, state[chain]);
    // A failed rebuild leaves the branch unwritten.
    const bool multistate = m.cijkLength > 0;
    // The rebuild comes before the two-state matrices because those would otherwise already be
    // written when it fails.
    if (multistate && m.upDateCijk[2 * chain + state[chain]] == 1 && UpDateCijk(division, chain) != NO_ERROR)
        return ERROR;
    // Beta category b owns the frequency pair at 2 * b, so category 1 reads pi[2] and pi[3]. With
    // 5 beta and 4 gamma categories this block fills 20 matrices, 80 floats.
    if (m.isTiNeeded[0] == 1)
        for (int b = 0; b < m.numBetaCats; b++)
            for (int g = 0; g < v.Count(); g++, tiP += 4) FillTwoStateTiProbs(tiP, pi[2 * b], pi[2 * b + 1], v[g]);
    if (!multistate) return NO_ERROR;
    // The systems start with this division's own first character, whereas x below counts through
    // the parameter's lists for all its divisions.
    const QvlFlt* system = CurrentCijks(division, chain);
    const StdFreqEntries e = StdFreqEntriesOf(division);
    for (int x = e.first; x < e.first + e.count; x++) {
        const int n = freqParam->sympinStates[x];
        // tiP moves on by each character's own matrix size: three states and four gamma categories
        // take 36 floats.
        for (int g = 0; g < v.Count(); g++, tiP += n * n)
            if (FillTiProbsFromEigenSystem(tiP, n, system, v[g]) != NO_ERROR) return ERROR;
        // Systems differ in length with n, so the pointer is stepped along instead of computed
        // from x.
        system += EigenSystemSize(n);
    }
    return NO_ERROR;
}

}  // namespace

int TiProbs_Res(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const QvlFlt* pi = GetParamSubVals(m.stateFreq, chain, state[chain]);
    const CategoryTimes v(p, division, chain);
    CLFlt* tiP = CurrentTiProbs(p, division, chain);
    // The order of the frequencies fixes the state order: pi[0] belongs to column 0 of each matrix
    // and pi[1] to column 1.
    for (int g = 0; g < v.Count(); g++, tiP += 4) FillTwoStateTiProbs(tiP, pi[0], pi[1], v[g]);
    return NO_ERROR;
}

int TiProbs_Std(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const CategoryTimes v(p, division, chain);
    CLFlt* tiP = CurrentTiProbs(p, division, chain);
    // Equal frequencies need no eigen systems, so this path neither looks at the update flag nor
    // can fail.
    if (HasEqualFreqs(m)) {
        FillStdEqual(m, v, tiP);
        return NO_ERROR;
    }
    return FillStdEstimated(division, chain, v, tiP);
}

}  // namespace qv

// Lazy, double-buffered rebuild of the eigen systems of a division.
#include "likelihood/tiprobs/eigen_systems.h"

#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/eigen.h"
#include "numerics/matrices.h"
#include "numerics/reversible_eigen.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/rate_matrices.h"
#include "likelihood/tiprobs/stationary_freqs.h"
#include "likelihood/tiprobs/std_freq_lists.h"

#include <vector>

namespace qv {

namespace {

// The rate matrices of one rebuild, one per system.
class RebuildMatrices {
public:
    RebuildMatrices(int n, int parts) : n_(n) {
        for (int i = 0; i < parts; i++) q_.push_back(AllocateSquareDoubleMatrix(n));
    }
    RebuildMatrices(const RebuildMatrices&) = delete;
    RebuildMatrices& operator=(const RebuildMatrices&) = delete;
    ~RebuildMatrices() {
        for (QvlFlt** m : q_) FreeSquareDoubleMatrix(m);
    }
    QvlFlt** Q(int part) const { return q_[static_cast<std::size_t>(part)]; }
    int Parts() const { return static_cast<int>(q_.size()); }
    int N() const { return n_; }

private:
    int n_;
    std::vector<QvlFlt**> q_;
};

// What the systems of a division are built from: the rate of each system
// (omega of each class of a codon division, the gamma-category rates of a
// covarion division with several systems, else 1) and, for codons with
// several omega classes, the class frequencies.
struct PartRates {
    std::vector<QvlFlt> rate;
    const QvlFlt* classFreqs = nullptr;
};

bool IsNucleotide(int dataType) { return dataType == DNA || dataType == RNA; }

int ShouldNotUpdate() {
    QuorvelPrint("%s   ERROR: Should not be updating cijks!\n", spacer);
    return ERROR;
}

int ChooseRates(const ModelSettings& m, int chain, int parts, PartRates* rates) {
    const int slot = state[chain];
    rates->rate.assign(static_cast<std::size_t>(parts), 1.0);
    const QvlFlt* source = nullptr;
    if (IsNucleotide(m.dataType) && m.nucModelId == NUCMODEL_CODON) {
        if (m.omega == nullptr) return ShouldNotUpdate();
        source = GetParamVals(m.omega, chain, slot);
        if (m.numOmegaCats >= 2) rates->classFreqs = GetParamSubVals(m.omega, chain, slot);
    } else if ((IsNucleotide(m.dataType) && m.nucModelId == NUCMODEL_4BY4) || m.dataType == PROTEIN) {
        // Covarion models with one system per gamma category.
        const bool perCategory = m.dataType == PROTEIN || m.numModelStates == 8;
        if (perCategory && parts >= 2) {
            if (m.shape == nullptr) return ShouldNotUpdate();
            source = GetParamSubVals(m.shape, chain, slot);
        }
    } else if (IsNucleotide(m.dataType) && m.nucModelId == NUCMODEL_DOUBLET) {
        // one system, rate 1
    } else {
        // No other data type has eigen systems (standard divisions build
        // theirs in BuildStdSystems).
        return ShouldNotUpdate();
    }
    if (source != nullptr)
        for (int i = 0; i < parts; i++) rates->rate[static_cast<std::size_t>(i)] = source[i];
    return NO_ERROR;
}

// The rate matrices of all systems; codon classes scaled together so that
// the mixture has mean rate 1 while each class keeps its own omega.
int BuildRateMatrices(const ModelSettings& m, int division, int chain, const PartRates& rates,
                      const RebuildMatrices& mats) {
    const int n = mats.N();
    QvlFlt total = 0.0;
    for (int i = 0; i < mats.Parts(); i++) {
        const QvlFlt rate = rates.rate[static_cast<std::size_t>(i)];
        if (IsNucleotide(m.dataType)) {
            QvlFlt nonsyn = 1.0, syn = 1.0;
            SetNucQMatrix(mats.Q(i), n, chain, division, rate, &nonsyn, &syn);
            if (rates.classFreqs != nullptr) total += (nonsyn + syn) * rates.classFreqs[i];
        } else if (SetProteinQMatrix(mats.Q(i), n, chain, division, rate) != NO_ERROR) {
            return ERROR;
        }
    }
    if (rates.classFreqs != nullptr && total > 0.0)
        for (int i = 0; i < mats.Parts(); i++) ScaleQMatrix(mats.Q(i), n, 1.0 / total);
    return NO_ERROR;
}

// The copy to write: the other one while both slots of the chain share a
// copy, else the slot's own copy, which no one else uses.
int CopyToWrite(const ModelSettings& m, int chain) {
    const int here = 2 * chain + state[chain], there = 2 * chain + 1 - state[chain];
    return m.cijkIndex[here] == m.cijkIndex[there] ? 1 - m.cijkIndex[here] : m.cijkIndex[here];
}

QvlFlt* CijkBlock(const ModelSettings& m, int chain, int copy) {
    return cijks[chain] + static_cast<long>(copy) * cijkRowSize + m.cijkStart;
}

// The chain's slot switches to the copy just written.
void UseCopy(ModelSettings& m, int chain, int copy) {
    const int here = 2 * chain + state[chain];
    m.cijkIndex[here] = copy;
    m.upDateCijk[here] = 0;
}

// A standard division: one system per multistate character, each from the
// character's own state frequencies, in the order of the frequency lists.
int BuildStdSystems(const ModelSettings& m, int division, int chain, QvlFlt* block) {
    const Param* p = m.stateFreq;
    if (p == nullptr) return ShouldNotUpdate();
    const QvlFlt* pi = GetParamSubVals(p, chain, state[chain]);
    const StdFreqEntries e = StdFreqEntriesOf(division);
    long at = 0;
    for (int x = e.first; x < e.first + e.count; x++) {
        const int n = p->sympinStates[x];
        if (at + EigenSystemSize(n) > m.cijkLength) return ShouldNotUpdate();
        const QvlFlt* freqs = pi + p->sympiBsIndex[x];
        RebuildMatrices mats(n, 1);
        SetStdQMatrix(mats.Q(0), n, freqs, p->sympiCType[x]);
        if (BuildEigenSystem(n, mats.Q(0), block + at, freqs) != NO_ERROR) return ERROR;
        at += EigenSystemSize(n);
    }
    return NO_ERROR;
}

}  // namespace

int BuildEigenSystem(int n, QvlFlt** q, QvlFlt* part, const QvlFlt* freqs) {
    QvlFlt** u = AllocateSquareDoubleMatrix(n);
    QvlFlt** uInv = AllocateSquareDoubleMatrix(n);
    complex** cu = AllocateSquareComplexMatrix(n);
    complex** cuInv = AllocateSquareComplexMatrix(n);
    // The general solver destroys q; the symmetric path needs it afterwards.
    QvlFlt** kept = nullptr;
    if (freqs != nullptr) {
        kept = AllocateSquareDoubleMatrix(n);
        CopyDoubleMatrices(n, q, kept);
    }
    int result = getEigensTestSeam(n, q, part, part + n, u, uInv, cu, cuInv);
    // Repeated eigenvalues can make the general solver report complex pairs
    // (or fail) for a matrix whose eigenvalues are all real.
    if (result != EIGENS_REAL && kept != nullptr)
        result = getReversibleEigensTestSeam(n, kept, freqs, part, part + n, u, uInv);
    if (result == EIGENS_REAL) CalcCijk(n, part + 2 * n, u, uInv);
    FreeSquareDoubleMatrix(u);
    FreeSquareDoubleMatrix(uInv);
    FreeSquareComplexMatrix(cu);
    FreeSquareComplexMatrix(cuInv);
    if (kept != nullptr) FreeSquareDoubleMatrix(kept);
    if (result != EIGENS_REAL) {
        QuorvelPrint("%s   ERROR: Complex eigenvalues found!\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

const QvlFlt* CurrentCijks(int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    return cijks[chain] + static_cast<long>(m.cijkIndex[2 * chain + state[chain]]) * cijkRowSize + m.cijkStart;
}

int UpDateCijk(int division, int chain) {
    ModelSettings& m = modelSettings[division];
    if (m.cijkLength < 1) return NO_ERROR;
    const int parts = m.nCijkParts;
    if (parts < 1 || cijks == nullptr) return ShouldNotUpdate();
    if (m.dataType == STANDARD) {
        const int target = CopyToWrite(m, chain);
        if (BuildStdSystems(m, division, chain, CijkBlock(m, chain, target)) != NO_ERROR) return ERROR;
        UseCopy(m, chain, target);
        return NO_ERROR;
    }
    PartRates rates;
    if (ChooseRates(m, chain, parts, &rates) != NO_ERROR) return ERROR;

    const int n = m.numModelStates;
    RebuildMatrices mats(n, parts);
    if (BuildRateMatrices(m, division, chain, rates, mats) != NO_ERROR) return ERROR;

    const int target = CopyToWrite(m, chain);
    QvlFlt* block = CijkBlock(m, chain, target);
    const int partSize = m.cijkLength / parts;
    // Every rate matrix of the division has the division's stationary
    // frequencies, whatever the rate of its part.
    const std::vector<QvlFlt> freqs = StationaryFreqsOf(m, chain);
    for (int i = 0; i < parts; i++)
        if (BuildEigenSystem(n, mats.Q(i), block + static_cast<long>(i) * partSize, freqs.data()) != NO_ERROR)
            return ERROR;
    UseCopy(m, chain, target);
    return NO_ERROR;
}

}  // namespace qv

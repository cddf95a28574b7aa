// Rate matrices of amino-acid divisions: Poisson, the nine fixed empirical
// models (prepared at compile time), Equalin and GTR, each also with the
// covarion extension of 40 states.
#include "include/model_settings.h"
#include "base/print.h"
#include "model/aa_models.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/tiprobs/rate_matrices.h"

namespace qv {

namespace {

// Fills the rate matrix of an amino-acid division, 20 x 20 or 40 x 40, in storage the caller owns.
// SetProteinQMatrix reads the chain's current parameters, checks that the chosen model has what it
// needs, and passes plain arrays to one of two fillers. The 20-state filler writes the matrix
// itself, while the covarion one first builds a block of relative rates and leaves scaling,
// switching rates and diagonals to FillCovarionQMatrix.
constexpr int kAa = NUM_AMINO_ACIDS;
constexpr QvlFlt kPoissonFreq = 1.0 / kAa;

// The equal frequencies of the Poisson model.
struct EqualAaFreqs {
    QvlFlt f[kAa];
    // Before C++20 a constexpr constructor must initialize every member, hence f() ahead of the
    // loop.
    constexpr EqualAaFreqs() : f() {
        for (QvlFlt& x : f) x = kPoissonFreq;
    }
};
constexpr EqualAaFreqs kPoissonFreqs;

// Null tells the callers that the rates must come from a formula or from the chain's parameters.
const FixedAaModel* FixedModel(int aaModelId) {
    for (const FixedAaModel& model : fixedAaModels)
        if (model.id == aaModelId) return &model;
    return nullptr;
}

// Index of the pair i < j among the 190 pairs in row order.
int UpperPairIndex(int i, int j) { return i * (2 * kAa - i - 1) / 2 + (j - i - 1); }

// Also the exit for a known model that lacks its frequencies, exchangeabilities or switching
// rates.
int UnknownModel() {
    QuorvelPrint("%s   ERROR: Don't understand which amino acid model is needed\n", spacer);
    return ERROR;
}

// The substitution block of the covarion model (off-diagonal entries, row
// by row) and the frequencies it is scaled with.
int FillOnBlock(int aaModelId, const QvlFlt* pi, const QvlFlt* revMat, QvlFlt* on, const QvlFlt** phi) {
    const FixedAaModel* fixed = FixedModel(aaModelId);
    for (int i = 0; i < kAa; i++) {
        for (int j = 0; j < kAa; j++) {
            // Only relative rates matter here, since FillCovarionQMatrix rescales the block.
            // revMat holds each pair once, so GTR swaps the indices below the diagonal: (5, 2)
            // reads the entry of (2, 5), 2 * 37 / 2 + 2 = 39.
            QvlFlt r = 0.0;
            if (i == j)
                r = 0.0;
            else if (aaModelId == AA_POISSON)
                r = kPoissonFreq;
            else if (fixed != nullptr)
                r = fixed->matrix[i][j];
            else if (aaModelId == AA_EQUALIN)
                r = pi[j];
            else if (aaModelId == AA_GTR)
                r = revMat[i < j ? UpperPairIndex(i, j) : UpperPairIndex(j, i)] * pi[j];
            else
                return UnknownModel();
            on[i * kAa + j] = r;
        }
    }
    // phi borrows a static table or the caller's pi, so nothing is freed.
    if (aaModelId == AA_POISSON)
        *phi = kPoissonFreqs.f;
    else
        *phi = fixed != nullptr ? fixed->pi : pi;
    return NO_ERROR;
}

}  // namespace

int FillProteinQMatrix(QvlFlt** q, int aaModelId, const QvlFlt* pi, const QvlFlt* revMat) {
    if (aaModelId == AA_POISSON) {
        // Each row has 19 entries of 1/19 against -1, so it sums to 0 and the mean rate is already
        // 1.
        for (int i = 0; i < kAa; i++)
            for (int j = 0; j < kAa; j++) q[i][j] = i == j ? -1.0 : 1.0 / (kAa - 1);
        return NO_ERROR;
    }
    if (const FixedAaModel* fixed = FixedModel(aaModelId)) {
        for (int i = 0; i < kAa; i++)
            for (int j = 0; j < kAa; j++) q[i][j] = fixed->matrix[i][j];
        return NO_ERROR;
    }
    if (aaModelId != AA_EQUALIN && aaModelId != AA_GTR) return UnknownModel();
    const bool gtr = aaModelId == AA_GTR;
    // FillByPairs passes only i < j, so no swap is needed: (0, 19) gives 18, (1, 2) gives 19 and
    // (18, 19) gives 189.
    const QvlFlt flux = FillByPairs(q, kAa, pi, [&](int i, int j) { return gtr ? revMat[UpperPairIndex(i, j)] : 1.0; });
    // A zero flux, as when all exchangeabilities are 0, would divide by zero, so the matrix then
    // stays unscaled.
    if (flux > 0.0) ScaleQMatrix(q, kAa, 1.0 / flux);
    return NO_ERROR;
}

int FillProteinCovarionQMatrix(QvlFlt** q, int aaModelId, const QvlFlt* pi, const QvlFlt* revMat, QvlFlt offToOn,
                               QvlFlt onToOff, QvlFlt rate) {
    QvlFlt on[kAa * kAa];
    const QvlFlt* phi = nullptr;
    if (FillOnBlock(aaModelId, pi, revMat, on, &phi) != NO_ERROR) return ERROR;
    FillCovarionQMatrix(q, kAa, on, phi, offToOn, onToOff, rate);
    return NO_ERROR;
}

int SetProteinQMatrix(QvlFlt** q, int n, int chain, int division, QvlFlt rate) {
    const ModelSettings& m = modelSettings[division];
    const int slot = state[chain];
    int aaModelId = m.aaModelId;
    // A negative id in the settings means that the model is a parameter of the chain, read from
    // its current slot.
    if (aaModelId < 0)
        aaModelId = m.aaModel != nullptr ? static_cast<int>(GetParamVals(m.aaModel, chain, slot)[0]) : -1;
    if (n != kAa && n != 2 * kAa) {
        QuorvelPrint("%s   ERROR: There should be 20 or 40 states for the aa model\n", spacer);
        return ERROR;
    }
    const QvlFlt* pi = m.stateFreq != nullptr ? GetParamSubVals(m.stateFreq, chain, slot) : nullptr;
    const QvlFlt* revMat = m.revMat != nullptr ? GetParamVals(m.revMat, chain, slot) : nullptr;
    // Equalin and GTR need their own frequencies, GTR its exchangeabilities.
    if ((aaModelId == AA_EQUALIN || aaModelId == AA_GTR) && pi == nullptr) return UnknownModel();
    if (aaModelId == AA_GTR && revMat == nullptr) return UnknownModel();
    if (n == kAa) return FillProteinQMatrix(q, aaModelId, pi, revMat);
    const QvlFlt* sw = m.switchRates != nullptr ? GetParamVals(m.switchRates, chain, slot) : nullptr;
    if (sw == nullptr) return UnknownModel();
    // sw[0] is the off-to-on rate and sw[1] the on-to-off rate.
    return FillProteinCovarionQMatrix(q, aaModelId, pi, revMat, sw[0], sw[1], rate);
}

}  // namespace qv

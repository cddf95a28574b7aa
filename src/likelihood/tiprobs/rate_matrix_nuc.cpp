// Rate matrices of nucleotide divisions: four states with six
// exchangeabilities, the eight-state covarion model and the sixteen
// doublets; codons in rate_matrix_codon.cpp.
#include "include/model_settings.h"
#include "model/model.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/tiprobs/rate_matrices.h"

namespace qv {

namespace {

// Index 0 .. 3 of a nucleotide from its state bit (1, 2, 4, 8).
int NucIndexOfBit(int bit) {
    // Exactly one bit must be set: 4 gives 2, while 0 or a code with several bits, such as 5,
    // matches nothing.
    for (int i = 0; i < 4; i++)
        if (bit == 1 << i) return i;
    // The caller has to test for -1 before using it as an index; DoubletPairRate turns it into
    // rate 0.
    return -1;
}

// The relative rate of two doublets, given the state bits of their
// nucleotides: the rate of the nucleotide pair at the one position where
// they differ, 0 when they differ at both.
QvlFlt DoubletPairRate(const Doublet& a, const Doublet& b, const QvlFlt pairRates[NUM_NUC_PAIRS]) {
    int x, y;
    // With one bit per nucleotide, a nonzero AND means the same nucleotide, so the other position
    // holds the change. Doublets (1,2) and (1,8) share the first, compare 2 with 8, and take the
    // rate of pair (1,3), entry 4.
    if ((a.first & b.first) != 0) {
        x = a.second;
        y = b.second;
    } else if ((a.second & b.second) != 0) {
        x = a.first;
        y = b.first;
    } else {
        return 0.0;
    }
    const int i = NucIndexOfBit(x), j = NucIndexOfBit(y);
    // Identical doublets pass the first test and arrive here with i == j; they and unresolved bits
    // must stop before the table lookup.
    if (i < 0 || j < 0 || i == j) return 0.0;
    return pairRates[NucPairIndex(i, j)];
}

// Scales to mean rate 1; a matrix without any change is left as it is.
void ScaleByFlux(QvlFlt** q, int n, QvlFlt flux) {
    // A zero flux would make the factor infinite and fill the matrix with non-finite values.
    if (flux > 0.0) ScaleQMatrix(q, n, 1.0 / flux);
}

}  // namespace

int NucPairIndex(int a, int b) {
    if (a > b) {
        const int t = a;
        a = b;
        b = t;
    }
    // Pairs in row order of the upper triangle: (0,1) (0,2) (0,3) (1,2) (1,3) (2,3).
    static const int kIndex[4][4] = {{-1, 0, 1, 2}, {0, -1, 3, 4}, {1, 3, -1, 5}, {2, 4, 5, -1}};
    // The diagonal holds -1, which is no valid position in a rate array, so a and b must differ.
    return kIndex[a][b];
}

void FillNucPairRates(int nst, QvlFlt kappa, const QvlFlt* revMat, QvlFlt rates[NUM_NUC_PAIRS]) {
    // Ones are the result for any nst not handled below, and also for six rates when revMat is
    // null.
    for (int k = 0; k < NUM_NUC_PAIRS; k++) rates[k] = 1.0;
    if (nst == 2) {
        rates[NucPairIndex(0, 2)] = kappa;  // A-G
        rates[NucPairIndex(1, 3)] = kappa;  // C-T
    } else if ((nst == 6 || nst == NST_MIXED) && revMat != nullptr) {
        // revMat must list its rates in the pair order of NucPairIndex.
        for (int k = 0; k < NUM_NUC_PAIRS; k++) rates[k] = revMat[k];
    }
}

void ScaleQMatrix(QvlFlt** q, int n, QvlFlt factor) {
    // The diagonal is scaled too, so rows that sum to zero keep doing so.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) q[i][j] *= factor;
}

void FillNuc4QMatrix(QvlFlt** q, const QvlFlt pi[4], const QvlFlt pairRates[NUM_NUC_PAIRS]) {
    const QvlFlt flux = FillByPairs(q, 4, pi, [&](int i, int j) { return pairRates[NucPairIndex(i, j)]; });
    ScaleByFlux(q, 4, flux);
}

// States 0 to m-1 are "on" and m to 2m-1 are the same states "off". The m x m array on holds rates
// row by row with the target frequencies already multiplied in; its diagonal is ignored.
void FillCovarionQMatrix(QvlFlt** q, int m, const QvlFlt* on, const QvlFlt* phi, QvlFlt offToOn, QvlFlt onToOff,
                         QvlFlt rate) {
    const int n = 2 * m;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) q[i][j] = 0.0;
    // The equilibrium share of time spent "on": with offToOn 1 and onToOff 3 it is 0.25.
    const QvlFlt pOn = offToOn / (offToOn + onToOff);
    QvlFlt flux = 0.0;
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++)
            if (i != j) flux += phi[i] * on[i * m + j];
    // Substitutions happen only while "on", so the mean rate shrinks by that share. A flux of 2
    // becomes 0.5 and the scale 2, which restores mean rate 1 before rate is applied.
    flux *= pOn;
    const QvlFlt scale = flux > 0.0 ? 1.0 / flux : 1.0;
    for (int i = 0; i < m; i++) {
        QvlFlt rowSum = 0.0;
        for (int j = 0; j < m; j++) {
            if (i == j) continue;
            // Only substitutions are multiplied by scale and rate; the switching rates enter
            // unscaled, so a faster category does not switch more often.
            q[i][j] = on[i * m + j] * scale * rate;
            rowSum += q[i][j];
        }
        q[i][i] = -(rowSum + onToOff);
    }
    for (int k = 0; k < m; k++) {
        // Switching keeps the nucleotide, and an "off" state has no other way out, hence its
        // diagonal of -offToOn.
        q[k][m + k] = onToOff;
        q[m + k][k] = offToOn;
        q[m + k][m + k] = -offToOn;
    }
}

void FillNucCovarionQMatrix(QvlFlt** q, const QvlFlt pi[4], const QvlFlt pairRates[NUM_NUC_PAIRS], QvlFlt offToOn,
                            QvlFlt onToOff, QvlFlt rate) {
    QvlFlt on[16] = {};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (i != j) on[4 * i + j] = pairRates[NucPairIndex(i, j)] * pi[j];
    FillCovarionQMatrix(q, 4, on, pi, offToOn, onToOff, rate);
}

void FillDoubletQMatrix(QvlFlt** q, const QvlFlt pi[16], const Doublet doublets[16],
                        const QvlFlt pairRates[NUM_NUC_PAIRS]) {
    const QvlFlt flux =
        FillByPairs(q, 16, pi, [&](int i, int j) { return DoubletPairRate(doublets[i], doublets[j], pairRates); });
    ScaleByFlux(q, 16, flux);
}

// The meaning of rate depends on n: a multiplier of the "on" substitutions for 8 states, omega for
// codons, unused for 4 and 16. The outputs are written only in the codon branch.
int SetNucQMatrix(QvlFlt** q, int n, int chain, int division, QvlFlt rate, QvlFlt* out1, QvlFlt* out2) {
    const ModelSettings& m = modelSettings[division];
    const int slot = state[chain];
    const QvlFlt* pi = GetParamSubVals(m.stateFreq, chain, slot);
    const QvlFlt kappa = m.tRatio != nullptr ? GetParamVals(m.tRatio, chain, slot)[0] : 1.0;
    const QvlFlt* revMat = m.revMat != nullptr ? GetParamVals(m.revMat, chain, slot) : nullptr;
    QvlFlt pairRates[NUM_NUC_PAIRS];
    FillNucPairRates(m.nst, kappa, revMat, pairRates);

    if (n == 4) {
        FillNuc4QMatrix(q, pi, pairRates);
    } else if (n == 8) {
        const QvlFlt* sw = GetParamVals(m.switchRates, chain, slot);
        FillNucCovarionQMatrix(q, pi, pairRates, sw[0], sw[1], rate);
    } else if (n == 16) {
        FillDoubletQMatrix(q, pi, doublet, pairRates);
    } else {
        const ModelParams& mp = modelParams[division];
        QvlFlt nonsyn = 0.0, syn = 0.0;
        FillCodonQMatrix(q, n, pi, mp.codonNucs, mp.codonAAs, pairRates, rate, &nonsyn, &syn);
        // With several omega classes the matrix stays unscaled and both fluxes go to the caller,
        // since one class alone does not give the mean rate over the classes.
        if (m.nucModelId == NUCMODEL_CODON && m.numOmegaCats > 1) {
            *out1 = nonsyn;
            *out2 = syn;
        } else {
            ScaleByFlux(q, n, nonsyn + syn);
            *out1 = 1.0;
            *out2 = 1.0;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

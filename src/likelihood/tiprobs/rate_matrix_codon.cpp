// The codon rate matrix: single-nucleotide changes between sense codons,
// with the nonsynonymous/synonymous rate ratio omega.
#include "likelihood/tiprobs/rate_matrices.h"

namespace qv {

void FillCodonQMatrix(QvlFlt** q, int n, const QvlFlt* pi, const int (*codonNucs)[3], const int* codonAAs,
                      const QvlFlt pairRates[NUM_NUC_PAIRS], QvlFlt omega, QvlFlt* nonsyn, QvlFlt* syn) {
    FillByPairs(q, n, pi, [&](int i, int j) {
        int differences = 0, position = 0;
        for (int k = 0; k < 3; k++)
            if (codonNucs[i][k] != codonNucs[j][k]) {
                differences++;
                position = k;
            }
        if (differences != 1) return 0.0;
        const QvlFlt r = pairRates[NucPairIndex(codonNucs[i][position], codonNucs[j][position])];
        return codonAAs[i] == codonAAs[j] ? r : r * omega;
    });
    // The flux of every pair goes to the synonymous or the nonsynonymous
    // sum; pairs that cannot change in one step add 0.
    QvlFlt nonsynFlux = 0.0, synFlux = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            const QvlFlt pairFlux = pi[i] * q[i][j] + pi[j] * q[j][i];
            if (codonAAs[i] == codonAAs[j])
                synFlux += pairFlux;
            else
                nonsynFlux += pairFlux;
        }
    *nonsyn = nonsynFlux;
    *syn = synFlux;
}

}  // namespace qv

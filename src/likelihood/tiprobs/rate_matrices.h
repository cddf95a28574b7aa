// Instantaneous rate matrices of the models whose transition probabilities
// come from an eigen system: nucleotides with six exchangeabilities, the
// nucleotide covarion model, doublets, codons and the amino-acid models.
//
// A rate matrix is a square QvlFlt matrix given as row pointers (as made by
// AllocateSquareDoubleMatrix); Q[i][j] is the rate from state i (row) to
// state j (column), every row sums to 0, and unless stated otherwise the
// matrix is scaled to mean rate 1: sum_i pi_i sum_{j != i} Q[i][j] = 1.
//
// State orders: nucleotides A, C, G, T; covarion models the states of the
// "on" class (free to change) followed by the same states "off"; doublets
// 4 x + y for the nucleotides x, y of the two positions; codons the sense
// codons of the genetic code in codon-index order; amino acids
// A R N D C Q E G H I L K M F P S T W Y V.
//
// The Set... functions read the parameters of a division for one chain in
// its current slot; the Fill... functions below them build the matrices
// from plain arrays.
#pragma once

#include "include/qv_types.h"
#include "base/settings.h"

namespace qv {

inline constexpr int NUM_NUC_PAIRS = 6;  // AC, AG, AT, CG, CT, GT

// The rate matrix of nucleotide division `division` for chain `chain`: n is
// 4 (six exchangeabilities), 8 (covarion), 16 (doublets) or the number of
// sense codons. rate is the omega of the class built for codons and the
// gamma-category rate for the covarion model (1 for a single eigen system);
// other models ignore it. out1 and out2 are written for codons only: the
// nonsynonymous and synonymous flux sums when the matrix is left unscaled
// (several omega classes, scaled together by the caller), else 1 and 1.
// Always NO_ERROR.
int SetNucQMatrix(QvlFlt** q, int n, int chain, int division, QvlFlt rate, QvlFlt* out1, QvlFlt* out2);

// The rate matrix of amino-acid division `division` for chain `chain`, with
// n 20 or 40 (covarion); rate multiplies the substitution rates of the "on"
// block of the covarion model. ERROR after a message for another n or an
// unknown model.
int SetProteinQMatrix(QvlFlt** q, int n, int chain, int division, QvlFlt rate);

// The rate matrix of one standard character of m states (2 ... 10) with
// state frequencies pi: the rate into state j is pi_j, between any two
// states when ordered is 0 (UNORDERED), only between neighbouring states
// when ordered is 1 (ORDERED); scaled to mean rate 1. Always NO_ERROR.
int SetStdQMatrix(QvlFlt** q, int m, const QvlFlt* pi, int ordered);

// ---- Building blocks ----

// Index 0 .. 5 of the unordered pair of two different nucleotides a, b
// (0 .. 3) in the order AC, AG, AT, CG, CT, GT.
int NucPairIndex(int a, int b);

// The relative rate of each nucleotide pair under nst 1 (all 1), nst 2
// (kappa for the transitions A-G and C-T, 1 otherwise) and nst 6 or mixed
// (the exchangeabilities revMat, in pair order).
void FillNucPairRates(int nst, QvlFlt kappa, const QvlFlt* revMat, QvlFlt rates[NUM_NUC_PAIRS]);

// Sets Q[i][i] to 0, then for every pair i < j with relative rate
// r = pairRate(i, j): Q[i][j] = r pi_j, Q[j][i] = r pi_i, each subtracted
// from its row's diagonal. Returns the flux sum
// sum_{i<j} (pi_i Q[i][j] + pi_j Q[j][i]); the caller scales.
template <class PairRate>
QvlFlt FillByPairs(QvlFlt** q, int n, const QvlFlt* pi, const PairRate& pairRate) {
    for (int i = 0; i < n; i++) q[i][i] = 0.0;
    QvlFlt flux = 0.0;
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            const QvlFlt r = pairRate(i, j);
            q[i][j] = r * pi[j];
            q[i][i] -= q[i][j];
            q[j][i] = r * pi[i];
            q[j][j] -= q[j][i];
            flux += pi[i] * q[i][j] + pi[j] * q[j][i];
        }
    }
    return flux;
}

// Multiplies every entry, the diagonal included, by factor.
void ScaleQMatrix(QvlFlt** q, int n, QvlFlt factor);

// Four states: fill by pairs with the pair rates, scaled to mean rate 1.
void FillNuc4QMatrix(QvlFlt** q, const QvlFlt pi[4], const QvlFlt pairRates[NUM_NUC_PAIRS]);

// The covarion matrix of 2m states around an m x m substitution block `on`
// (row by row; only its off-diagonal entries are read): those entries
// scaled by 1 / (p_on sum_{i != j} phi_i on[i][j]) with
// p_on = offToOn / (offToOn + onToOff), then multiplied by rate; the
// switches Q[k][m + k] = onToOff and Q[m + k][k] = offToOn; diagonals that
// make every row sum to 0. The switching rates are neither scaled nor
// multiplied by rate, so the stationary frequencies are phi_i p_on for the
// "on" states and phi_i (1 - p_on) for the "off" states.
void FillCovarionQMatrix(QvlFlt** q, int m, const QvlFlt* on, const QvlFlt* phi, QvlFlt offToOn, QvlFlt onToOff,
                         QvlFlt rate);

// Eight-state nucleotide covarion matrix: the substitution block
// r_ij pi_j over A, C, G, T with the pair rates.
void FillNucCovarionQMatrix(QvlFlt** q, const QvlFlt pi[4], const QvlFlt pairRates[NUM_NUC_PAIRS], QvlFlt offToOn,
                            QvlFlt onToOff, QvlFlt rate);

// Sixteen doublets (pi over the doublets) with the state bits of each
// doublet's two nucleotides in `doublets`: a doublet pair that differs at
// one position gets the rate of that nucleotide pair, any other pair 0.
// Scaled to mean rate 1.
void FillDoubletQMatrix(QvlFlt** q, const QvlFlt pi[16], const Doublet doublets[16],
                        const QvlFlt pairRates[NUM_NUC_PAIRS]);

// Codons: n sense codons with nucleotides codonNucs[i][0..2] and amino
// acids codonAAs[i]. A pair that differs at one position gets the rate of
// that nucleotide pair, times omega when the amino acids differ; other
// pairs 0. The matrix is left unscaled; *nonsyn and *syn receive the flux
// sums of the nonsynonymous and synonymous pairs (their sum scales the
// matrix to mean rate 1).
void FillCodonQMatrix(QvlFlt** q, int n, const QvlFlt* pi, const int (*codonNucs)[3], const int* codonAAs,
                      const QvlFlt pairRates[NUM_NUC_PAIRS], QvlFlt omega, QvlFlt* nonsyn, QvlFlt* syn);

// Twenty amino acids under model `aaModelId` (AA_POISSON ... AA_GTR): pi
// (20 frequencies) is read by Equalin and GTR, revMat (the 190
// exchangeabilities of the pairs i < j in row order) by GTR. ERROR after
// "Don't understand which amino acid model is needed" for another id.
int FillProteinQMatrix(QvlFlt** q, int aaModelId, const QvlFlt* pi, const QvlFlt* revMat);

// Forty-state amino-acid covarion matrix of the same models.
int FillProteinCovarionQMatrix(QvlFlt** q, int aaModelId, const QvlFlt* pi, const QvlFlt* revMat, QvlFlt offToOn,
                               QvlFlt onToOff, QvlFlt rate);

}  // namespace qv

// Closed-form transition probabilities of the four-state nucleotide models
// (Jukes-Cantor, F81, HKY), at the array level: the functions behind the
// TiProbs slots read the branch, the parameters and the category rates of a
// chain and call these.
//
// Output: numCats 4 x 4 matrices, row by row (the row is the state at the
// ancestral end, states in the order A, C, G, T), computed in double
// precision and stored as floats. Category k has the branch time
// baseTime * catRates[k].
#pragma once

#include "include/qv_types.h"

namespace qv {

// The branch time before the rate of the gamma category: length x rate
// multiplier, divided by (1 - pInvar) when the division has invariable
// sites.
QvlFlt Nuc4BaseTime(QvlFlt length, QvlFlt rateMult, bool hasPInvar, QvlFlt pInvar);

// HKY with base frequencies freqs[0..3] and kappa, the ratio of the
// transition rate to the transversion rate in the rate matrix, which is
// scaled to mean rate 1. Returns ERROR, with the matrices undefined, when a
// branch time is negative or not a number, or a probability is not finite.
int FillTiProbsHky(CLFlt* tiP, const QvlFlt* freqs, QvlFlt kappa, QvlFlt baseTime, const QvlFlt* catRates, int numCats);
// F81: HKY with kappa 1. Same results.
int FillTiProbsFels(CLFlt* tiP, const QvlFlt* freqs, QvlFlt baseTime, const QvlFlt* catRates, int numCats);
// Jukes-Cantor for branch length `length` (no rate multiplier and no
// invariable-site correction). Same results.
int FillTiProbsJukesCantor(CLFlt* tiP, QvlFlt length, const QvlFlt* catRates, int numCats);

// The 16 doubles at tiP, row by row: the Jukes-Cantor matrix for distance v.
void JukesCantor(QvlFlt* tiP, QvlFlt v);

}  // namespace qv

// The nine fixed empirical amino-acid models: their published
// exchangeabilities and equilibrium frequencies, and the rate matrices
// prepared from them when the program is compiled.
//
// Amino acids are indexed 0 to 19 in the order A R N D C Q E G H I L K M F P
// S T W Y V, the order of the state bits of the data matrix.
#pragma once

#include "include/qv_types.h"

namespace qv {

inline constexpr int NUM_AMINO_ACIDS = 20;
inline constexpr int NUM_AA_PAIRS = 190;  // pairs i < j of amino acids
inline constexpr int NUM_FIXED_AA_MODELS = 9;

// Rate matrices (row = from, column = to) and frequencies of the fixed
// models, constants prepared at compile time: every frequency vector sums to
// 1 and every matrix has rows summing to 0 and mean rate 1.
extern const QvlFlt (&aaJones)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aaDayhoff)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aaMtrev24)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aaMtmam)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aaWAG)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aartREV)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aacpREV)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aaVt)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&aaBlosum)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern const QvlFlt (&jonesPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&dayhoffPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&mtrev24Pi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&mtmamPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&wagPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&rtrevPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&cprevPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&vtPi)[NUM_AMINO_ACIDS];
extern const QvlFlt (&blosPi)[NUM_AMINO_ACIDS];

// One fixed model: its published tables and the prepared matrix and
// frequencies. The exchangeabilities are the lower triangle by rows: the
// pairs (R,A), (N,A), (N,R), (D,A) ... (V,Y); pair (i, j) with j < i is entry
// i (i - 1) / 2 + j. Frequencies are as published, before normalisation.
struct FixedAaModel {
    int id;               // AA_JONES ... AA_BLOSUM
    const char* keyword;  // the aamodel keyword, as "Jones"
    const QvlFlt* exchangeabilities;
    const QvlFlt* frequencies;
    const QvlFlt (*matrix)[NUM_AMINO_ACIDS];
    const QvlFlt* pi;
};

// The nine models, in this order: JTT,
// Dayhoff, mtREV24, mtMam, rtREV, WAG, cpREV, VT, BLOSUM62.
extern const FixedAaModel fixedAaModels[NUM_FIXED_AA_MODELS];

// Index of the pair (i, j) of amino acids, i != j, in a lower triangle.
constexpr int AaPairIndex(int i, int j) { return i < j ? j * (j - 1) / 2 + i : i * (i - 1) / 2 + j; }

// The prepared frequencies of a fixed model by aamodel keyword or by model
// id; null for a model without its own frequencies.
const QvlFlt* FixedAaFrequencies(const char* keyword);
const QvlFlt* FixedAaFrequenciesById(int aaModelId);

// The equilibrium frequencies of model m of the amino-acid mixture, all
// NUM_AMINO_ACIDS of them: equal for AA_POISSON, the prepared frequencies of
// the fixed model for AA_JONES ... AA_BLOSUM.
void AaMixtureFrequencies(int m, QvlFlt* f);

}  // namespace qv

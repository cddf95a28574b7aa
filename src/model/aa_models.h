// The nine fixed empirical amino-acid models: their published
// exchangeabilities and equilibrium frequencies, and the rate matrices
// prepared from them before every run.
//
// Amino acids are indexed 0 to 19 in the order A R N D C Q E G H I L K M F P
// S T W Y V, the order of the state bits of the data matrix.
#pragma once

#include "include/qv_types.h"

namespace qv {

inline constexpr int NUM_AMINO_ACIDS = 20;
inline constexpr int NUM_AA_PAIRS = 190;        // pairs i < j of amino acids
inline constexpr int NUM_FIXED_AA_MODELS = 9;

// Rate matrices (row = from, column = to) and frequencies of the fixed
// models, ready after SetAARates: every frequency vector sums to 1 and every
// matrix has rows summing to 0 and mean rate 1.
extern QvlFlt aaJones[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aaDayhoff[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aaMtrev24[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aaMtmam[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aaWAG[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aartREV[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aacpREV[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aaVt[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt aaBlosum[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
extern QvlFlt jonesPi[NUM_AMINO_ACIDS];
extern QvlFlt dayhoffPi[NUM_AMINO_ACIDS];
extern QvlFlt mtrev24Pi[NUM_AMINO_ACIDS];
extern QvlFlt mtmamPi[NUM_AMINO_ACIDS];
extern QvlFlt wagPi[NUM_AMINO_ACIDS];
extern QvlFlt rtrevPi[NUM_AMINO_ACIDS];
extern QvlFlt cprevPi[NUM_AMINO_ACIDS];
extern QvlFlt vtPi[NUM_AMINO_ACIDS];
extern QvlFlt blosPi[NUM_AMINO_ACIDS];

// One fixed model: its published tables and the prepared matrix and
// frequencies. The exchangeabilities are the lower triangle by rows: the
// pairs (R,A), (N,A), (N,R), (D,A) ... (V,Y); pair (i, j) with j < i is entry
// i (i - 1) / 2 + j. Frequencies are as published, before normalisation.
struct FixedAaModel {
    int id;                        // AA_JONES ... AA_BLOSUM
    const char* keyword;           // the aamodel keyword, as "Jones"
    const char* checkName;         // the model's name in the symmetry message
    const QvlFlt* exchangeabilities;
    const QvlFlt* frequencies;
    QvlFlt (*matrix)[NUM_AMINO_ACIDS];
    QvlFlt* pi;
};

// The nine models in the order they are prepared and checked: JTT,
// Dayhoff, mtREV24, mtMam, rtREV, WAG, cpREV, VT, BLOSUM62.
extern const FixedAaModel fixedAaModels[NUM_FIXED_AA_MODELS];

// Index of the pair (i, j) of amino acids, i != j, in a lower triangle.
int AaPairIndex(int i, int j);

// Fills the nine matrices and frequency vectors from the published tables,
// checks that every matrix is symmetrical and turns each into a rate matrix
// of mean rate 1. NO_ERROR, or ERROR after "... model is not symmetrical".
int SetAARates();

// The prepared frequencies of a fixed model by aamodel keyword or by model
// id; null for a model without its own frequencies.
const QvlFlt* FixedAaFrequencies(const char* keyword);
const QvlFlt* FixedAaFrequenciesById(int aaModelId);

// The equilibrium frequencies of model m of the amino-acid mixture, all
// NUM_AMINO_ACIDS of them: equal for AA_POISSON, the prepared frequencies of
// the fixed model for AA_JONES ... AA_BLOSUM.
void AaMixtureFrequencies(int m, QvlFlt* f);

}  // namespace qv

// The published tables of the fixed amino-acid models (exchangeabilities as
// lower triangles, frequencies as published); see aa_models.h.
#pragma once

#include "model/aa_models.h"

namespace qv {

// Each array holds one value per unordered pair of amino acids, at the position AaPairIndex gives.
// The bounds are part of the type that Prepare accepts, so a table of another length does not
// compile.
extern const QvlFlt kJonesExchange[NUM_AA_PAIRS];
extern const QvlFlt kDayhoffExchange[NUM_AA_PAIRS];
extern const QvlFlt kMtrev24Exchange[NUM_AA_PAIRS];
extern const QvlFlt kMtmamExchange[NUM_AA_PAIRS];
extern const QvlFlt kRtrevExchange[NUM_AA_PAIRS];
extern const QvlFlt kWagExchange[NUM_AA_PAIRS];
extern const QvlFlt kCprevExchange[NUM_AA_PAIRS];
extern const QvlFlt kVtExchange[NUM_AA_PAIRS];
extern const QvlFlt kBlosumExchange[NUM_AA_PAIRS];

// These need not add up to exactly 1, as Prepare divides by their sum. Entry i must mean the same
// amino acid as index i of the exchangeabilities.
extern const QvlFlt kJonesFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kDayhoffFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kMtrev24Freqs[NUM_AMINO_ACIDS];
extern const QvlFlt kMtmamFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kRtrevFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kWagFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kCprevFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kVtFreqs[NUM_AMINO_ACIDS];
extern const QvlFlt kBlosumFreqs[NUM_AMINO_ACIDS];

}  // namespace qv

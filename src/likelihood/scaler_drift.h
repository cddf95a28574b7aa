// The rounding that a chain's kept tree scalers carry. A division's tree
// scalers (one float per character: the sum of the logs of the scalers of
// its scaled nodes) are kept by differences: every update of a node adds
// its new scalers and takes its old ones off, and each addition rounds to
// the float nearest the sum, at the size the sum had then. Over a run the
// kept values depart from the sums of the node scalers they stand for; a
// character keeps its departure when the proposals of later generations
// leave its sums near the same values, so the departure can grow with the
// generations until the tree changes, and a character of large weight (the
// constant characters of an alignment of close sequences) carries it into
// the log likelihood many times over.
#pragma once

#include "include/qv_types.h"

namespace qv {

struct TreeScalerDrift {
    // The departure's share of the chain's log likelihood: over the
    // characters of the divisions that scale, weight (of the chain's heat)
    // times kept tree scaler minus the sum, in double precision, of the
    // node scalers the chain's tree holds for the character.
    QvlFlt lnL = 0.0;
    // False when some character departs from its sum by more than rounding
    // gives (kRoundingShare of the size of its node scalers plus
    // kRoundingFloor): scalers that are in the kept sum but not in the tree,
    // or the reverse, which is a stale state.
    bool rounding = true;
};

// The largest departure that counts as rounding, as a share of a
// character's node scalers (the sum of their sizes), and its floor for
// characters whose node scalers are all close to 0 (their kept sum may have
// rounded at the size of scalers taken off since). Measured under the
// self-check in every generation, over the end-to-end runs and clock runs
// of 15 close and 17 distant sequences of up to 30,000 generations:
// departures of at most 1.7e-4, below the floor alone. A node scaler
// missing from the kept sum, or left in it, is a share of about one over
// the number of scaled nodes.
inline constexpr QvlFlt kRoundingShare = 1.0 / 64.0;
inline constexpr QvlFlt kRoundingFloor = 1.0 / 1024.0;

// The drift of chain `chain`'s tree scalers in its current slot. Reads the
// chain's trees, node scalers and tree scalers; changes nothing.
TreeScalerDrift KeptTreeScalerDrift(int chain);

}  // namespace qv

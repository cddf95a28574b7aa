// Standard (morphological) characters of a run, and the weight rows of the
// site patterns.
#pragma once

#include "include/model_settings.h"
#include "include/qv_types.h"
#include "run/state.h"

namespace qv {

// True when standard character k of division m has state frequencies, a
// transition block and (with estimated frequencies) an eigen system of its
// own: a character of more than two states, unordered or ordered.
// The dummy patterns of a division (the first numDummyChars characters) are
// never such characters: they take the model of the character they stand
// for (StdDummyModelChar).
inline bool IsMultistateStdChar(const ModelSettings& m, int k) {
    return k >= m.numDummyChars && m.stateSize[k] > 2 && (m.stdType[k] == UNORDERED || m.stdType[k] == ORDERED);
}

// For dummy pattern x of a standard division that stands for the constant
// patterns of one multistate character, that character (compressed, within
// the division, after the dummies); -1 for any other character.
int StdDummyModelChar(const ModelSettings& m, int x);

// Records the type, size and transition-matrix offset of every compressed
// standard character and the matrix sizes each standard division needs.
// The characters after the dummy patterns of a division are put in the
// order of their type and number of states (unordered before ordered, fewer
// states first, each kind in its order of compression), together with their
// columns, weights and the positions of the characters in the compressed
// data, so that characters that share their matrices lie next to one
// another. NO_ERROR or ERROR after a message.
int ProcessStdChars();

// Widens numSitesOfPat to one weight row per heat index; with Reweight set,
// the rows of the heated chains get randomly perturbed weights (drawn from
// swapSeed). NO_ERROR or ERROR after a message.
int FillNumSitesOfPat();

}  // namespace qv

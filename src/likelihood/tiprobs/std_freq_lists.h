// The multistate characters of a standard division with estimated state
// frequencies. The state-frequency parameter lists them (Param.sympinStates,
// sympiBsIndex, sympiCType) for all its divisions, division after division
// in the order of Param.relParts and character after character; each has
// its own eigen system and its own transition matrices.
#pragma once

namespace qv {

struct ModelSettings;

// The entries of the lists that belong to one division.
struct StdFreqEntries {
    int first = 0;
    int count = 0;
};

// The number of multistate characters (more than two states, unordered or
// ordered) of a standard division.
int NumStdMultistateChars(const ModelSettings& m);

// Where the division's characters stand in the lists of its state-frequency
// parameter; none when the parameter has no lists.
StdFreqEntries StdFreqEntriesOf(int division);

}  // namespace qv

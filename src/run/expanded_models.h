// The characters of doublet and codon divisions: the check that they form
// proper pairs and triplets without stop codons, and their group numbers.
#pragma once

namespace qv {

// Checks every doublet and codon division of the current partition and
// gives the characters of each pair or triplet a common charId (1, 2, ...
// across all such divisions; 0 elsewhere). NO_ERROR or ERROR after its
// message.
int CheckExpandedModels();

// flags[0..3] (A, C, G, T) of a nucleotide state code: the bits 1, 2, 4, 8
// of codes 1 to 14; any other code (15, missing, gap) allows all four.
void GetPossibleNucs(int code, int flags[4]);

}  // namespace qv

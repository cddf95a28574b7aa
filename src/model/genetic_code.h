// Genetic codes and the codon tables of a division.
//
// Nucleotides are numbered A 0, C 1, G 2, T 3 (U counts as T); a codon has
// the index 16 x first + 4 x second + third, so AAA is 0 and TTT is 63.
// Amino acids are numbered 1 to 20 in the order A R N D C Q E G H I L K M F
// P S T W Y V; a stop codon is STOP_CODON (21).
#pragma once

#include "include/model_params.h"

namespace qv {

// Fills codon[0..63] with the amino acid of each codon under the named code.
// Returns 1 when the name is one of the known codes (exact, case-sensitive),
// else 0; an unknown name leaves the standard code in the table.
int FillGeneticCode(const char* code, int codon[NUM_CODONS]);

// Number of sense codons of the named code, or -1 for an unknown name.
int NumSenseCodons(const char* code);

// Rebuilds codon, codonNucs and codonAAs of one record (0-based) from its
// geneticCode. An index outside the records is ignored.
void SetCode(int division);

}  // namespace qv

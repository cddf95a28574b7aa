// The positive-selection columns of the parameter file: for every codon of a
// division with omega classes whose positive selection is reported, the
// posterior probability that it lies in a class with omega above 1.
#pragma once

namespace qv {

// True when the division gets positive-selection columns: its
// positive selection is reported and its likelihood is the omega-class
// mixture.
bool HasPosSelColumns(int division);

// Appends to printString the column names "pr+(i,j,k)\t", one per codon
// (its first three characters, numbered from 1), in matrix order.
int AddPosSelNames(int chain);

// Appends to printString the chain's current probability of every codon
// ("%lf\t"), in the order of the names. The conditional likelihoods at the
// top nodes must be those of the chain's last log likelihood.
int AddPosSelValues(int chain);

}  // namespace qv

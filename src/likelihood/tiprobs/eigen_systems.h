// Eigen systems of the rate matrices, kept per chain in two copies and
// rebuilt lazily: a proposal that changes a rate-matrix parameter raises
// ModelSettings.upDateCijk of the chain's slot, and the first
// transition-probability call that finds it raised rebuilds the systems.
//
// The block of a division holds ModelSettings.nCijkParts systems one after
// the other. A system of n states is n (n^2 + 2) doubles: the real parts of
// the n eigenvalues, their imaginary parts (0 in a stored system), then
// c_ijk at offset 2n + (i n + j) n + k, so that
// P_ij(t) = sum_k c_ijk exp(lambda_k t).
#pragma once

#include "include/qv_types.h"
#include "numerics/complex_numbers.h"

namespace qv {

// Rebuilds the eigen systems of the division for the chain's current slot
// and clears the slot's update flag. The new systems are written into a
// copy that the chain's other slot does not use, and the slot switches to it
// only when every system was built, so a rejected proposal finds the old
// systems intact. NO_ERROR (at once, changing nothing, when the division
// has no eigen systems) or ERROR after a message (complex eigenvalues, a
// division without eigen systems, a rate matrix that cannot be built); on
// ERROR the slot keeps its copy and its flag, so nothing stale is used.
// A standard division with estimated state frequencies has one system per
// multistate character (std_freq_lists.h), of that character's size, one
// after the other; its two-state characters have none.
int UpDateCijk(int division, int chain);

// The division's eigen systems in the copy the chain's current slot uses.
const QvlFlt* CurrentCijks(int division, int chain);

// Decomposes the n x n rate matrix q (destroyed) into the system at part.
// The general solver (GetEigens) comes first; when it finds complex
// eigenvalues or fails and freqs (n stationary frequencies) is given, a
// matrix that is reversible with freqs is decomposed through its symmetric
// form instead (GetReversibleEigens), which gives real eigenvalues.
// ERROR after "Complex eigenvalues found!" when neither gives a real
// decomposition.
int BuildEigenSystem(int n, QvlFlt** q, QvlFlt* part, const QvlFlt* freqs = nullptr);

// Test seams: the two decompositions BuildEigenSystem calls, with the
// signatures and results of GetEigens (numerics/eigen.h) and
// GetReversibleEigens (numerics/reversible_eigen.h). They are those
// functions, and the program never changes them; tests point them at
// functions that report a failed decomposition, to follow such a failure
// through a whole likelihood evaluation, and put the real ones back
// afterwards.
using GetEigensFxn = int (*)(int n, QvlFlt** q, QvlFlt* wr, QvlFlt* wi, QvlFlt** u, QvlFlt** uInv, complex** cu,
                             complex** cuInv);
extern GetEigensFxn getEigensTestSeam;
using GetReversibleEigensFxn = int (*)(int n, const QvlFlt* const* q, const QvlFlt* pi, QvlFlt* wr, QvlFlt* wi,
                                       QvlFlt** u, QvlFlt** uInv);
extern GetReversibleEigensFxn getReversibleEigensTestSeam;

}  // namespace qv

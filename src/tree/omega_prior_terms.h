// The log prior of the omega parameter of the codon models with several
// omega classes (Ny98, M3, M10), without the normalising constants that are
// the same for every chain.
#pragma once

#include "include/model_params.h"

namespace qv {

// Whether the id is one of the Ny98, M3 or M10 omega parameters.
bool IsOmegaClassId(int paramId);

// The term of such a parameter from its values v (the class omegas) and
// sub-values s, with the prior settings mp: the densities of the free omegas
// (Ny98: the Beta prior of the purifying omega and the exponential prior of
// the positive one; M3: 36 (1 + w1 + w2 + w3)^-4), of the M10 beta and gamma
// parameters under exponential priors, and the Dirichlet density of the
// class frequencies when they are free. These are the densities whose
// ratios the omega proposals use. 0 when the rows are shorter than the
// family's (nValues values, nSubValues sub-values).
QvlFlt LnOmegaClassPrior(int paramId, const ModelParams* mp, const QvlFlt* v, int nValues, const QvlFlt* s,
                         int nSubValues);

}  // namespace qv

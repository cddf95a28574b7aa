// The terms of the log prior of a chain's state: one term per parameter,
// chosen by the parameter id, with the prior settings of the parameter's
// reference division.
#pragma once

#include "include/model_params.h"
#include "include/tree.h"

namespace qv {

// Values of the reference division's clock parameters that the tree priors
// of clock branch lengths read.
struct ClockPriorValues {
    QvlFlt theta;       // coalescence parameter
    QvlFlt growth;      // population growth rate (unless growthPr is "Fixed")
    QvlFlt speciation;  // speciation rate
    QvlFlt extinction;  // extinction rate
};

// The term of one parameter: id paramId, prior settings mp, values v
// (nValues of them, v[0] the first) and sub-values s (nSubValues) of the
// chain's current slot; for branch lengths the chain's current tree and the
// clock values. Ids without a prior term give 0. NO_ERROR, or ERROR after a
// message when a tree prior cannot be computed (the term is then not set).
int LnPriorTerm(int paramId, const ModelParams* mp, const QvlFlt* v, int nValues, const QvlFlt* s, int nSubValues,
                Tree* tree, const ClockPriorValues* clock, QvlFlt* term);

// The prior of the height of a clock tree (the depth of its top node).
QvlFlt LnTreeHeightPrior(const Tree* tree, const ModelParams* mp);

}  // namespace qv

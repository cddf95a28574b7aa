// Tree priors of clock models: the coalescent and the birth-death process.
#pragma once

#include "include/tree.h"

namespace qv {

// Log prior of the node depths of a clock tree under the coalescent with
// parameter theta and exponential growth rate growth (constant size when
// growth is 0 within 0.000001). NO_ERROR, or ERROR after a message when its
// scratch array cannot be allocated (result is then not written).
int LnCoalescencePriorPr(Tree* tree, QvlFlt* result, QvlFlt theta, QvlFlt growth);
// Log prior of the relative node depths of a clock tree under a birth-death
// process with speciation rate sR, extinction rate eR and taxon sampling
// probability sF. NO_ERROR, or ERROR as above.
int LnBirthDeathPriorPr(Tree* tree, QvlFlt* result, QvlFlt sR, QvlFlt eR, QvlFlt sF);

// The two terms of the birth-death prior.
QvlFlt LnP1(QvlFlt t, QvlFlt l, QvlFlt m, QvlFlt r);
QvlFlt LnVt(QvlFlt t, QvlFlt l, QvlFlt m, QvlFlt r);
// log 36 - 4 log(1 + w1 + w2 + w3).
QvlFlt LogOmegaPrior(QvlFlt w1, QvlFlt w2, QvlFlt w3);

}  // namespace qv

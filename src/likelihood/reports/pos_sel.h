// Positive selection in the codon models with several omega classes: for
// every character, the posterior probability that it lies in a class whose
// omega is above 1.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// The probability of one character from its values at the top node: cl holds
// numClasses blocks of n values (block k for class k), pi the n codon
// frequencies, classProbs and omegas those of the classes. The share of the
// classes with omega strictly above 1 in sum_k classProbs[k] sum_i
// cl[k][i] pi[i]; 0.0 when that total is 0 (every class underflowed) or
// there is no class.
QvlFlt PosSelProbOfChar(const CLFlt* cl, int numClasses, int n, const QvlFlt* pi, const QvlFlt* classProbs,
                        const QvlFlt* omegas);

// Writes probs[compCharStart + x] for every character x of the division,
// from the chain's current conditional likelihoods at p (the left child of
// the root of the division's tree), which must be those of the chain's last
// log likelihood. Returns NO_ERROR.
int PosSelProbs(TreeNode* p, int division, int chain, QvlFlt* probs);

}  // namespace qv

// Transition probabilities from the eigen systems of a division: the
// TiProbs slots of the models without closed forms (six-rate nucleotides,
// covarion models, doublets, codons, amino acids).
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// The matrices of the branch below p (length TreeNode.length) into the copy
// its tiSpace bit selects, one n x n matrix per gamma category: P =
// exp(Q t_k) with t_k = length x rate multiplier / (1 - pInvar) x rate of
// category k x f, where f is 2 for doublets, 3 for codons and 1 otherwise.
// The eigen systems are rebuilt first when the chain's update flag is set.
// ERROR, with the branch not written, when the rebuild fails or the branch
// time is not a non-negative number.
int TiProbs_Gen(TreeNode* p, int division, int chain);

// The same for divisions with several eigen systems (covarion models with
// one system per gamma category, codon models with omega classes): matrix i
// is exp(Q_i t) with t = length x rate multiplier (/ (1 - pInvar)) x f; the
// category rates are inside the rate matrices.
int TiProbs_GenCov(TreeNode* p, int division, int chain);

// The branch time before the category rate: length x rate multiplier
// (DivisionRateMult) x time factor, divided by (1 - pInvar) when the
// division has a proportion of invariable sites.
QvlFlt GenBranchTime(const TreeNode* p, int division, int chain);

// P = exp(Q t) from one eigen system of n states (the layout of
// eigen_systems.h), n x n floats row by row, negative sums stored as 0.
// ERROR, writing nothing, when t is negative or not a finite number.
int FillTiProbsFromEigenSystem(CLFlt* tiP, int n, const QvlFlt* system, QvlFlt t);

}  // namespace qv

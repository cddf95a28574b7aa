// Likelihood state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetLikelihoodState() puts them all back.
#pragma once

#include "include/model_settings.h"
#include "include/qv_types.h"
#include "include/tree.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"

namespace qv {

// like_storage
// State sets of the tips: numLocalTaxa rows of parsMatrixRowSize words.
extern SafeLong* parsMatrix;
extern int parsMatrixRowSize;
// Tip state indices (n x N) and partial-ambiguity flags (per division, n).
extern int* termState;
extern int* isPartAmbig;
// Tip conditional likelihoods: n rows of condLikeRowSize floats.
extern CLFlt* termCondLikes;
// Invariable-site likelihoods of the divisions with invariable sites.
extern QvlFlt* invCondLikes;
extern int condLikeRowSize;      // floats of one conditional-likelihood row
extern int tiProbRowSize;        // floats of the transition probabilities of one branch copy
extern int cijkRowSize;          // doubles of one copy of a chain's eigen systems
extern int rateProbRowSize;      // doubles of one copy of a chain's rate probabilities
extern CLFlt* chainCondLikes;    // C x 2(n-1) rows
extern CLFlt** chainCLPtrSpace;  // C x (2n-1) row pointers
extern CLFlt*** condLikePtr;     // per chain its row pointers
extern CLFlt* nodeScalerSpace;
extern CLFlt** nodeScaler;
extern CLFlt* treeScalerSpace;
extern CLFlt** treeScaler;
extern CLFlt* tiProbSpace;
extern CLFlt** tiProbs;
// Tip product tables of the left child, the right child and the root tip.
extern CLFlt* preLikeL;
extern CLFlt* preLikeR;
extern CLFlt* preLikeA;
extern QvlFlt* cijkSpace;
extern QvlFlt** cijks;
extern QvlFlt* rateProbSpace;
extern QvlFlt** rateProbs;
extern CLFlt* ancStateCondLikes;
// Hidden-Markov tables of the autocorrelated gamma model.
extern int* siteJump;  // numChar distances
extern QvlFlt** markovTiN;
// Fitch state sets of the chains (divisions that need parsimony).
extern SafeLong* parsSets;
extern SafeLong** parsPtrSpace;
extern SafeLong*** parsPtr;
extern CLFlt* parsNodeLengthSpace;
extern CLFlt** parsNodeLen;
extern int parsNodeLenRowSize;

// Every global above back at its initial value.
void ResetLikelihoodState();

}  // namespace qv

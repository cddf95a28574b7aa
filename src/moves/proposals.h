// The proposal functions of the move-type table. Each is a MoveFxn under the
// proposal contract (moves/move_list.h): it changes the chain's current slot,
// writes the log prior ratio and the log proposal ratio and returns NO_ERROR,
// or ERROR when a numerical routine it relies on fails.
#pragma once

#include "include/param.h"
#include "include/qv_types.h"

namespace qv {

// Sliding-window and multiplier proposals on model parameters.
int Move_Adgamma(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_Beta(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_GammaShape_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                      QvlFlt* mvp);
int Move_Omega(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_Omega_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_Pinvar(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_SwitchRate(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp);
int Move_SwitchRate_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                      QvlFlt* mvp);

// Proposals on the omega classes of the codon models: the three class
// omegas of Ny98 and M3, the class frequencies, and the beta and gamma
// parts of M10. Move_OmegaGamma_M sets abortMove for a gamma part outside
// the model, and fails only when the discrete gamma fails.
int Move_OmegaPur(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_OmegaNeu(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_OmegaPos(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_OmegaCat(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_OmegaBeta_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                     QvlFlt* mvp);
int Move_OmegaGamma_M(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                      QvlFlt* mvp);

// Dirichlet proposals and the switch between the fixed amino-acid models.
int Move_Aamodel(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_RateMult_Dir(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                      QvlFlt* mvp);
int Move_Revmat_Dir(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp);
int Move_Statefreqs(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp);
int Move_StatefreqsSymDirMultistate(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio,
                                    QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_Tratio_Dir(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp);

// Branch-length proposals on unrooted trees.
int Move_BrLen(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_NodeSlider(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp);

// Topology proposals on unrooted trees.
int Move_ExtTBR(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_Local(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_NNI(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_NNI_Hetero(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp);

// The rate multiplier of a division in the chain's current state: the single
// value of its rate-multiplier parameter, or the value at the division's
// position among the parameter's divisions; 0.0 when it is not listed.
QvlFlt GetRate(int division, int chain);
// The length of the chain's current tree of a branch-length parameter: the
// sum of the parsimony lengths of its divisions under the parsimony model,
// else the sum of the branches (in a rooted tree without the branch from the
// root node to its child).
QvlFlt TreeLength(const Param* param, int chain);

}  // namespace qv

// The proposal functions of the move-type table, every one declared here as a
// MoveFn (moves/move_types.h) under the proposal contract (moves/move_list.h):
// it changes the chain's current slot, writes the log prior ratio and the log
// proposal ratio and returns NO_ERROR, or ERROR when a numerical routine it
// relies on fails. A new move is declared here, defined with the same
// signature in its own moves_*.cpp and given its row in moves/move_types.cpp.
#pragma once

#include "include/param.h"
#include "include/qv_types.h"
#include "moves/move_types.h"

namespace qv {

// Sliding-window and multiplier proposals on model parameters.
MoveFn Move_Adgamma;
MoveFn Move_Beta;
MoveFn Move_GammaShape_M;
MoveFn Move_Omega;
MoveFn Move_Omega_M;
MoveFn Move_Pinvar;
MoveFn Move_SwitchRate;
MoveFn Move_SwitchRate_M;

// Proposals on the omega classes of the codon models: the three class
// omegas of Ny98 and M3, the class frequencies, and the beta and gamma
// parts of M10. Move_OmegaGamma_M sets abortMove for a gamma part outside
// the model, and fails only when the discrete gamma fails.
MoveFn Move_OmegaPur;
MoveFn Move_OmegaNeu;
MoveFn Move_OmegaPos;
MoveFn Move_OmegaCat;
MoveFn Move_OmegaBeta_M;
MoveFn Move_OmegaGamma_M;

// Dirichlet proposals and the switch between the fixed amino-acid models.
MoveFn Move_Aamodel;
MoveFn Move_RateMult_Dir;
MoveFn Move_Revmat_Dir;
MoveFn Move_Statefreqs;
MoveFn Move_StatefreqsSymDirMultistate;
MoveFn Move_Tratio_Dir;

// Branch-length proposals on unrooted trees.
MoveFn Move_BrLen;
MoveFn Move_NodeSlider;

// Topology proposals on unrooted trees.
MoveFn Move_ExtTBR;
MoveFn Move_Local;
MoveFn Move_NNI;
MoveFn Move_NNI_Hetero;

// Node-depth proposals on clock trees.
MoveFn Move_NodeSliderClock;
MoveFn Move_TreeHeight;

// Proposals on the parameters of the clock tree priors.
MoveFn Move_Speciation;
MoveFn Move_Speciation_M;
MoveFn Move_Extinction;
MoveFn Move_Extinction_M;
MoveFn Move_Theta;
MoveFn Move_Growth;

// Topology proposals biased by parsimony or sliding a subtree along a path.
MoveFn Move_ParsEraser1;
MoveFn Move_BiasedSpr;
MoveFn Move_UnrootedSlider;

// The developer-level topology proposals of unrooted trees: the extending
// TBR variants, the extending SPR variants, the extending subtree swapper and
// the random SPR variants.
MoveFn Move_ExtTBR1;
MoveFn Move_ExtTBR2;
MoveFn Move_ExtTBR3;
MoveFn Move_ExtTBR4;
MoveFn Move_ExtSPR1;
MoveFn Move_ExtSPR2;
MoveFn Move_ExtSS;
MoveFn Move_RanSPR1;
MoveFn Move_RanSPR2;
MoveFn Move_RanSPR3;
MoveFn Move_RanSPR4;

// The topology proposals of clock trees (they follow the clock-tree rules of
// moves/clock_prior.h). Move_ExtSPRClock prunes a subtree with its attachment
// node, walks the attachment point along the tree with the extension
// probability mvp[0] and regrafts it at a uniform height on the branch where
// the walk stops; locks travel with the clade they mark, dated nodes keep
// their depths and clades. Move_LocalClock redraws the depths of a node and
// its ancestor and may exchange which of the three subtrees around them hangs
// from which. Move_SPRClock moves a subtree along the path between two drawn
// path ends by an exponential distance (rate mvp[1]) and redistributes the
// depth of its top node with a Dirichlet draw (parameter mvp[0]);
// unconstrained clock trees only.
MoveFn Move_ExtSPRClock;
MoveFn Move_LocalClock;
MoveFn Move_SPRClock;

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

// The trees of a run: numTrees tree records for each state slot of each
// chain, with their nodes and down-pass pointers in three shared blocks.
//
// Tree t of local chain c in state slot s is mcmcTree[t + (2c + s) * numTrees];
// record r uses the nodes 2n*r .. 2n*r + 2n - 1 of mcmcNodes (an unrooted
// tree the first 2n - 2) and the pointers 3n*r .. 3n*r + 3n - 1 of
// mcmcNodePtrs (the first 2n its allDownPass, the next n its intDownPass),
// with n = numLocalTaxa.
#pragma once

#include "include/mem_allocs.h"
#include "include/model_params.h"
#include "include/param.h"
#include "include/tree.h"
#include "run/run_params.h"
#include "tree/state.h"

namespace qv {

// Slot of memAllocs that holds the tree blocks of a run.

// Allocates the tree blocks for nTrees trees of numLocalChains chains over
// numLocalTaxa taxa (and the nTrees slots of subParamPtrs), points every
// record into its share (every node's memoryIndex is its position) and sets
// ALLOC_MCMCTREES. Every record starts unrooted (2n - 2 nodes, n - 2 interior
// nodes). NO_ERROR, or ERROR with a message when the blocks are already held
// or memory is out.
int AllocateMcmcTrees(int nTrees);
// Frees the four tree blocks of the run and clears ALLOC_MCMCTREES.
void FreeMcmcTrees();

// The record of tree treeIndex of a chain in a state slot.
Tree* GetTreeFromIndex(int treeIndex, int chain, int slot);
// The record of the tree of a branch-length parameter or topology (its
// treeIndex) of a chain in a state slot.
Tree* GetTree(const Param* param, int chain, int slot);

// Gives every record of tree treeIndex (both slots of every chain) the shape
// that branch-length parameter (or parsimony topology) paramId needs, and the
// divisions it serves. ERROR for an id that carries no tree.
int SetRunTreeShape(int treeIndex, int paramId, int nRelParts, int* relParts);
// Makes every record of tree treeIndex obey the constraints that the model
// record mp enforces (the flags are shared with mp, not copied).
void SetRunTreeConstraints(int treeIndex, ModelParams* mp);

// The build step of the trees of a run: the trees, the final topology ids and
// the starting trees (with the run seed). NO_ERROR, or ERROR after a message.
int FillTreeParams(int* seed);

// Makes the spare slot of every tree of a chain a copy of its current slot
// (the chain's tree scalers are copied by CopyTreeScalers).
void CopyTrees(int chain);
// Marks every node of every tree of the chain's current slot for update.
void TouchAllTrees(int chain);
// Marks every division of the current partition as touched by the proposal.
void TouchAllPartitions();

}  // namespace qv

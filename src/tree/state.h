// Tree state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetTreeState() puts them all back.
#pragma once

#include "include/mem_allocs.h"
#include "include/model_params.h"
#include "include/param.h"
#include "include/tree.h"
#include "run/run_params.h"

namespace qv {

// run_trees
extern Tree* mcmcTree;           // numTrees x numLocalChains x 2 records
extern TreeNode* mcmcNodes;      // 2n nodes per record
extern TreeNode** mcmcNodePtrs;  // 3n pointers per record
// One slot per tree: the branch-length lists (subParams) of all topology
// parameters are cut from it.
extern Param** subParamPtrs;

// user_tree
// The user tree, allocated by AllocateTree(numTaxa, 1) when the tree text
// starts (registered under ALLOC_USERTREE), so its node counts are those of a
// tree of all taxa even when the text names fewer. Tips carry their taxon
// number among all taxa; interior nodes are numbered from numTaxa in
// post-order, the root node of a rooted tree last. isUserTreeDefined
// (interpreter/data.h) is 1 once a usertree command has finished.
extern Tree* userTree;
// 1 when the text of the user tree gave at least one branch length. A branch
// the text left without a length then holds 0.1 in single precision, the
// length of every branch of a tree without lengths; lengths as typed are kept
// as they are (also below the smallest branch length of a run).
extern int userBrlensDef;

// Every global above back at its initial value.
void ResetTreeState();

}  // namespace qv

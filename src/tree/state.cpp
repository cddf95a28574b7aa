// The mutable globals of the tree layer with their initial values, and
// their reset.
#include "tree/state.h"

#include "base/state_reset.h"

namespace qv {

// run_trees
Tree* mcmcTree = nullptr;
TreeNode* mcmcNodes = nullptr;
TreeNode** mcmcNodePtrs = nullptr;
Param** subParamPtrs = nullptr;

// user_tree
Tree* userTree = nullptr;
int userBrlensDef = 0;

void ResetTreeState() {
    mcmcTree = nullptr;
    mcmcNodes = nullptr;
    mcmcNodePtrs = nullptr;
    subParamPtrs = nullptr;
    userTree = nullptr;
    userBrlensDef = 0;
}

}  // namespace qv

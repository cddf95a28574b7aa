// The showtree, root and deroot commands on the user tree.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "tree/handlers.h"
#include "tree/show_tree.h"
#include "tree/tree_rooting.h"
#include "tree/user_tree.h"

#include <string>

namespace qv {

namespace {

// Prints, roots or deroots the one stored user tree in place. Each command first asks HasUserTree,
// which needs the flag as well as the pointer, because a usertree command that failed can leave a
// tree allocated with isUserTreeDefined still 0. Root and deroot then test isRooted, so repeating
// one prints a notice and changes nothing.
bool HasUserTree() { return isUserTreeDefined == 1 && userTree != nullptr; }

}  // namespace

int DoShowtree() {
    if (!HasUserTree()) {
        QuorvelPrint("%s   A user tree has not been defined\n", spacer);
        // A missing tree counts as success here, whereas root and deroot return ERROR for it.
        return NO_ERROR;
    }
    if (userTree->isRooted == 1)
        QuorvelPrint("\n   Tree is rooted:\n\n");
    else
        QuorvelPrint("\n   Tree is unrooted:\n\n");
    if (ShowTree(userTree->root, userTree->isRooted, numTaxa) == ERROR) return ERROR;
    QuorvelPrint("\n");
    return NO_ERROR;
}

int DoRoot() {
    if (!HasUserTree()) {
        QuorvelPrint("   No tree in memory\n");
        return ERROR;
    }
    if (userTree->isRooted == 1) {
        QuorvelPrint("%s   Tree is already rooted\n", spacer);
        return NO_ERROR;
    }
    if (RootTree(userTree) == ERROR) return ERROR;
    std::string name;
    // outGroupNum counts from 0 and the name list from 1, so outgroup 0 is entry 1. Without a list
    // the name stays empty.
    if (taxaNames != nullptr) NameFromList(taxaNames, outGroupNum + 1, &name);
    QuorvelPrint("%s   Rooting user tree midway between the outgroup (%s) and the ingroup\n", spacer, name.c_str());
    return NO_ERROR;
}

int DoDeroot() {
    if (!HasUserTree()) {
        QuorvelPrint("   No tree in memory\n");
        return ERROR;
    }
    if (userTree->isRooted == 0) {
        QuorvelPrint("%s   Tree is already unrooted\n", spacer);
        return NO_ERROR;
    }
    if (DerootTree(userTree, outGroupNum) == ERROR) return ERROR;
    QuorvelPrint("%s   Derooting user tree\n", spacer);
    return NO_ERROR;
}

}  // namespace qv

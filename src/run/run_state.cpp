// Globals of the run being built.
#include "run/run_state.h"

#include "include/tree.h"
#include "interpreter/namelist.h"

#include <cstring>
#include <string>

namespace qv {

// Copies one entry of the local name list, whose positions count from 1, into a fixed-size label,
// which is emptied first so that both ERROR returns leave an empty string.
int GetLocalTaxonLabel(int taxon, char* label) {
    label[0] = '\0';
    if (localTaxonNames == nullptr) return ERROR;
    std::string name;
    if (GetNameFromString(localTaxonNames, &name, taxon + 1) == ERROR) return ERROR;
    std::strncpy(label, name.c_str(), TREE_LABEL_LENGTH - 1);
    // strncpy writes no terminator when the name fills the copied length.
    label[TREE_LABEL_LENGTH - 1] = '\0';
    return NO_ERROR;
}

}  // namespace qv

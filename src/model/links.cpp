// Reset of the link table.
#include "model/model.h"

namespace qv {

int InitializeLinks() {
    linkNum = 0;
    for (auto& row : linkTable) {
        for (int& cell : row) {
            cell = 0;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

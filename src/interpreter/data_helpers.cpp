// Helpers shared by the data commands and the data reports.
#include "interpreter/data_helpers.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"

#include <cstring>

namespace qv {

// The name is emptied first, so a null list gives ERROR with an empty name and not one left from
// an earlier call.
int NameFromList(const char* list, int n, std::string* name) {
    name->clear();
    if (list == nullptr) return ERROR;
    return GetNameFromString(list, name, n);
}

// The empty name is refused first because strchr also finds the closing '\0' of its string and
// would accept it.
bool BeginsLikeAName(const char* name) {
    return name[0] != '\0' &&
           std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.", name[0]) != nullptr;
}

// With a capacity of 30, a count of 29 passes and a count of 30 is refused, since the next
// definition would need a 31st place.
bool RefuseWhenFull(int count, int capacity, const char* plural) {
    if (count < capacity) return false;
    QuorvelPrint("%s   Cannot define more than %d %s\n", spacer, capacity, plural);
    return true;
}

bool HaveMatrix() {
    if (defMatrix != 0) return true;
    QuorvelPrint("%s   A character matrix must be defined first\n", spacer);
    return false;
}

int LongestTaxonName() {
    int longest = 0;
    std::string name;
    for (int i = 0; i < numTaxa; i++) {
        // Taxa count from 0 here, but names in the list count from 1.
        if (NameFromList(taxaNames, i + 1, &name) == ERROR) {
            QuorvelPrint("%s   Could not find taxon %d\n", spacer, i + 1);
            return -1;
        }
        const int len = static_cast<int>(name.size());
        if (len > longest) longest = len;
    }
    return longest;
}

}  // namespace qv

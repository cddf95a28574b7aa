// Ascending sorts of reals.
#include "base/sort.h"

namespace qv {

void Sort(QvlFlt* values, int n) {
    if (n > 1) Sort2(values, 0, n - 1);
}

void Sort2(QvlFlt* values, int left, int right) {
    SortWithCompanion(values, static_cast<QvlFlt*>(nullptr), left, right, false);
}

}  // namespace qv

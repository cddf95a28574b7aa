// A uniform draw of a position among k.
#include "run/random_index.h"

#include "numerics/random.h"

namespace qv {

int RandomIndex(int k, int* seed) {
    const int i = static_cast<int>(RandomNumber(seed) * k);
    return i < k ? i : k - 1;
}

}  // namespace qv

// A uniform draw of a position among k, as the tree builders use it.
#pragma once

namespace qv {

// floor(u * k) for u = RandomNumber(seed), kept below k (a degenerate seed
// yields u = 1.0). k must be at least 1.
int RandomIndex(int k, int* seed);

}  // namespace qv

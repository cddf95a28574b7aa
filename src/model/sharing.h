// Parameter sharing across the divisions of the current partition: which
// parameters exist and which divisions share each of them.
#pragma once

namespace qv {

// Compares two divisions (0-based) for one parameter kind. Sets *isApplic1
// and *isApplic2 to 1 when the kind applies to d1 and d2, else 0. Returns 1
// when the kind applies to both and their model records agree on everything
// that defines that parameter and its prior, else 0. The link groups of the
// kind itself are not compared (those of the amino-acid model, the branch
// lengths and the topology are, where the kind depends on them).
int IsModelSame(int kind, int d1, int d2, int* isApplic1, int* isApplic2);

// Fills activeParams for the current partition: -1 where a kind does not
// apply to a division, else the number (1 to N, without gaps, kind by kind)
// of the parameter the division uses. Divisions of one rate multiplier take
// the report format of the first of them, with a warning when they
// disagreed. Always NO_ERROR.
int SetUpModel();

}  // namespace qv

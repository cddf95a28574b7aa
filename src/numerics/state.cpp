// The mutable globals of the numerics layer with their initial values, and
// their reset.
#include "numerics/state.h"

#include "base/state_reset.h"
#include "numerics/random.h"

namespace qv {

// random
RndGamma1Cache rndGamma1Cache = {10.0, 0.0, 0.0, 0.0, 0.0};
RndGamma2Cache rndGamma2Cache = {0.0, 0.0, 0.0};

void ResetNumericsState() {
    rndGamma1Cache = {10.0, 0.0, 0.0, 0.0, 0.0};
    rndGamma2Cache = {0.0, 0.0, 0.0};
}

}  // namespace qv

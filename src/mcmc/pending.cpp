// Stubs of the MCMC commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"

namespace qv {

}  // namespace qv

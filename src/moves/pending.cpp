// Stubs of the proposal commands that are not built yet (see interpreter/pending.h).
#include "moves/handlers.h"
#include "interpreter/pending.h"

namespace qv {

int DoProps() { return NotAvailableYet(); }

}  // namespace qv

// Stubs of the MCMC commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"

namespace qv {

int DoMcmc() { return NotAvailableYet(); }
int DoMcmcp() { return NotAvailableYet(); }
int DoMcmcParm(char*, char*) { return AcceptAnyToken(); }

}  // namespace qv

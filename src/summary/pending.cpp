// Stubs of the summary commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"

namespace qv {

int DoCompareTree() { return NotAvailableYet(); }
int DoCompareTreeParm(char*, char*) { return AcceptAnyToken(); }

}  // namespace qv

// Stubs of the summary commands that are not built yet (see interpreter/pending.h).
#include "summary/handlers.h"
#include "interpreter/pending.h"

namespace qv {

int DoCompareTree() { return NotAvailableYet(); }
int DoCompareTreeParm(char*, char*) { return AcceptAnyToken(); }

}  // namespace qv

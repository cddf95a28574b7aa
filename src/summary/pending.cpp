// Stubs of the summary commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"

namespace qv {

int DoSumt() { return NotAvailableYet(); }
int DoSumtParm(char*, char*) { return AcceptAnyToken(); }
int DoCompareTree() { return NotAvailableYet(); }
int DoCompareTreeParm(char*, char*) { return AcceptAnyToken(); }
int DoTranslate() { return NotAvailableYet(); }
int DoTranslateParm(char*, char*) { return AcceptAnyToken(); }
int DoTree() { return NotAvailableYet(); }
int DoTreeParm(char*, char*) { return AcceptAnyToken(); }

}  // namespace qv

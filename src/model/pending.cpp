// Stubs of the model-specification commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"

namespace qv {

int DoLset() { return NotAvailableYet(); }
int DoLsetParm(char*, char*) { return AcceptAnyToken(); }
int DoPrset() { return NotAvailableYet(); }
int DoPrsetParm(char*, char*) { return AcceptAnyToken(); }
int DoReport() { return NotAvailableYet(); }
int DoReportParm(char*, char*) { return AcceptAnyToken(); }
int DoLink() { return NotAvailableYet(); }
int DoUnlink() { return NotAvailableYet(); }
int DoLinkParm(char*, char*) { return AcceptAnyToken(); }
int DoShowModel() { return NotAvailableYet(); }

}  // namespace qv

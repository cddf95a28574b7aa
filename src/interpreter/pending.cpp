// Stubs of the interpreter commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"
#include "include/qv_types.h"
#include "interpreter/parser.h"
#include "interpreter/print.h"
#include "interpreter/qv.h"
#include "interpreter/tokenizer.h"

namespace qv {

int NotAvailableYet() {
    const char* name = commandPtr != nullptr && commandPtr->name != nullptr ? commandPtr->name : "";
    QuorvelPrint("%s   The \"%s\" command is not available yet\n", spacer, name);
    return ERROR;
}

// Expects every token kind next, so the parser hands every token of the
// command to the same handler until the ";".
int AcceptAnyToken() {
    expecting = (1 << (TOKEN_RBRACE + 1)) - 1;
    return NO_ERROR;
}


// The set and log commands
int DoSet() { return NotAvailableYet(); }
int DoSetParm(char*, char*) { return AcceptAnyToken(); }
int DoLog() { return NotAvailableYet(); }
int DoLogParm(char*, char*) { return AcceptAnyToken(); }

// Partitions
int DoPartition() { return NotAvailableYet(); }
int DoPartitionParm(char*, char*) { return AcceptAnyToken(); }

// Constraints and calibrations
int DoConstraints() { return NotAvailableYet(); }
int DoConstraintsParm(char*, char*) { return AcceptAnyToken(); }
int DoCalibrate() { return NotAvailableYet(); }
int DoCalibrateParm(char*, char*) { return AcceptAnyToken(); }

// Data reports
int DoCharStat() { return NotAvailableYet(); }
int DoTaxaStat() { return NotAvailableYet(); }
int DoShowMatrix() { return NotAvailableYet(); }

// User tree
int DoUserTree() { return NotAvailableYet(); }
int DoUserTreeParm(char*, char*) { return AcceptAnyToken(); }
int DoRoot() { return NotAvailableYet(); }
int DoDeroot() { return NotAvailableYet(); }
int DoShowtree() { return NotAvailableYet(); }

}  // namespace qv

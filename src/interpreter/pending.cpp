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


// Data block: format and matrix
int DoFormat() { return NotAvailableYet(); }
int DoFormatParm(char*, char*) { return AcceptAnyToken(); }
int DoMatrix() { return NotAvailableYet(); }
int DoMatrixParm(char*, char*) { return AcceptAnyToken(); }

// The set and log commands
int DoSet() { return NotAvailableYet(); }
int DoSetParm(char*, char*) { return AcceptAnyToken(); }
int DoLog() { return NotAvailableYet(); }
int DoLogParm(char*, char*) { return AcceptAnyToken(); }

// Help and manual
int DoHelp() { return NotAvailableYet(); }
int DoHelpParm(char*, char*) { return AcceptAnyToken(); }
int DoManual() { return NotAvailableYet(); }
int DoManualParm(char*, char*) { return AcceptAnyToken(); }

// Character and taxon sets
int DoCharset() { return NotAvailableYet(); }
int DoCharsetParm(char*, char*) { return AcceptAnyToken(); }
int DoTaxaset() { return NotAvailableYet(); }
int DoTaxasetParm(char*, char*) { return AcceptAnyToken(); }
int DoCtype() { return NotAvailableYet(); }
int DoCtypeParm(char*, char*) { return AcceptAnyToken(); }
int DoPairs() { return NotAvailableYet(); }
int DoPairsParm(char*, char*) { return AcceptAnyToken(); }
int DoBreaks() { return NotAvailableYet(); }
int DoBreaksParm(char*, char*) { return AcceptAnyToken(); }

// Partitions
int DoPartition() { return NotAvailableYet(); }
int DoPartitionParm(char*, char*) { return AcceptAnyToken(); }

// Exclusion, deletion and outgroup
int DoExclude() { return NotAvailableYet(); }
int DoExcludeParm(char*, char*) { return AcceptAnyToken(); }
int DoInclude() { return NotAvailableYet(); }
int DoIncludeParm(char*, char*) { return AcceptAnyToken(); }
int DoDelete() { return NotAvailableYet(); }
int DoDeleteParm(char*, char*) { return AcceptAnyToken(); }
int DoRestore() { return NotAvailableYet(); }
int DoRestoreParm(char*, char*) { return AcceptAnyToken(); }
int DoOutgroup() { return NotAvailableYet(); }
int DoOutgroupParm(char*, char*) { return AcceptAnyToken(); }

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

// Information texts
int DoAbout() { return NotAvailableYet(); }
int DoAcknowledgments() { return NotAvailableYet(); }
int DoCitations() { return NotAvailableYet(); }
int DoDisclaimer() { return NotAvailableYet(); }
int DoVersion() { return NotAvailableYet(); }

}  // namespace qv

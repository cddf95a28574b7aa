// Handlers of the commands that are not built yet.
//
// A pending command still parses: its parameter handlers accept every token
// without a message, so the command is carried through to its ";", where
// the command handler prints one line saying that the command is not
// available and fails. Each stub moves out of this file when its command is
// built.
#include "include/qv_types.h"
#include "interpreter/handlers.h"
#include "interpreter/parser.h"
#include "interpreter/print.h"
#include "interpreter/qv.h"
#include "interpreter/tokenizer.h"

namespace qv {

namespace {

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

}  // namespace

// ---- Command interpreter ----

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

// ---- Model specification ----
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

// ---- MCMC engine ----
int DoMcmc() { return NotAvailableYet(); }
int DoMcmcp() { return NotAvailableYet(); }
int DoMcmcParm(char*, char*) { return AcceptAnyToken(); }

// ---- Proposal mechanisms ----
int DoProps() { return NotAvailableYet(); }

// ---- Sample summaries ----
int DoSumt() { return NotAvailableYet(); }
int DoSumtParm(char*, char*) { return AcceptAnyToken(); }
int DoSump() { return NotAvailableYet(); }
int DoSumpParm(char*, char*) { return AcceptAnyToken(); }
int DoPlot() { return NotAvailableYet(); }
int DoPlotParm(char*, char*) { return AcceptAnyToken(); }
int DoCompareTree() { return NotAvailableYet(); }
int DoCompareTreeParm(char*, char*) { return AcceptAnyToken(); }
int DoTranslate() { return NotAvailableYet(); }
int DoTranslateParm(char*, char*) { return AcceptAnyToken(); }
int DoTree() { return NotAvailableYet(); }
int DoTreeParm(char*, char*) { return AcceptAnyToken(); }

}  // namespace qv

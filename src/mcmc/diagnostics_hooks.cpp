// The convergence diagnostic while its split counters are not part of the
// program: every entry point succeeds and does nothing, so a run with
// several runs goes to its end without split-frequency statistics and with
// an empty diagnostics file.
#include "mcmc/diagnostics.h"

namespace qv {

PartFreqNode** partFreqTreeRoot = nullptr;

int SplitDiagnosticAvailable() { return 0; }

int SetUpPartitionCounters() { return NO_ERROR; }

int AddTreeToPartitionCounters(Tree*, int, int) { return NO_ERROR; }

int RemoveTreeSamples(int, int) { return NO_ERROR; }

void CalcPartFreqStats(PartFreqNode*, PartFreqStats*) {}

int PrintTopConvInfo() { return NO_ERROR; }

int PrintMCMCDiagnosticsToFile(int) { return NO_ERROR; }

void FreePartitionCounters() {}

}  // namespace qv

// The branch-length file of sumt: the tree files are read again, and each
// sampled tree gives one line with the lengths of the most frequent splits.
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/output_file.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/tree_file_reader.h"

#include <vector>

namespace qv {

namespace {

// Points brlens at the values of one pass and clears it when the pass ends.
class BrlensPass {
public:
    // One slot per reported split, each starting at -1.0. Tying the globals to this object's
    // lifetime means that an early return from BrlensVals cannot leave brlens pointing at freed
    // memory.
    explicit BrlensPass(int n) : values_(static_cast<std::size_t>(n), -1.0) {
        brlens = values_.data();
        printingBrlens = 1;
    }
    ~BrlensPass() {
        printingBrlens = 0;
        brlens = nullptr;
    }
    // The destructor of a copy would clear the globals while the original pass was still running.
    BrlensPass(const BrlensPass&) = delete;
    BrlensPass& operator=(const BrlensPass&) = delete;

private:
    std::vector<double> values_;
};

int RereadRunFile(SumtRead& s, int run) {
    if (OpenSumtTreeFile(s, run, false) == ERROR) return ERROR;
    TreeBlock block;
    FindLastTreeBlock(s.treeFile, &block);
    if (run == 0) {
        QuorvelPrint("\n%s   Rereading trees to process branch length values. Reading status:\n\n", spacer);
        PrintProgressScale();
    }
    // Both counters restart for each file, which is why BrlensVals takes its total before any
    // rereading.
    numSumTreesSampled = numSumtTrees = 0;
    if (ReplayTreeBlock(s.treeFile, block, run) == ERROR) return ERROR;
    SafeFclose(&s.treeFile);
    if (run == sumtParams.numRuns - 1) FinishProgressLine();
    return NO_ERROR;
}

}  // namespace

int OpenBrlensFile(int treeNo) {
    const std::string name = SumtStem(treeNo) + ".brlens";
    fpBrlens = OpenNewQVPrintFile(name.c_str());
    if (fpBrlens == nullptr) return ERROR;
    PrintIdLine(fpBrlens);
    // Needs numBrlens to be set: for 3 it writes v1, v2 and v3 with tabs between them and a
    // newline after the last.
    for (int k = 1; k <= numBrlens; k++) QuorvelPrintf(fpBrlens, k < numBrlens ? "v%d\t" : "v%d\n", k);
    return NO_ERROR;
}

int BrlensVals(int treeNo, SumtRead& s) {
    // The counter still holds the last file's trees, and CheckTreeCounts has made all files equal:
    // 750 trees in each of 2 runs give 1500.
    const double total = static_cast<double>(numSumTreesSampled) * sumtParams.numRuns;
    const auto frequency = [&](int i) { return total > 0.0 ? numFoundOfThisPart[i] / total : 0.0; };
    if (numTreePartsFound == 0 || frequency(0) < sumtParams.brlensGeq) {
        QuorvelPrint("%s   No branch lengths above the frequency to display (%lf).", spacer, sumtParams.brlensGeq);
        return ERROR;
    }
    // Counting stops at the first split below the threshold, so the counts must be in descending
    // order. Counts of 1500, 1200 and 300 out of 1500 give 1.0, 0.8 and 0.2; with brlensGeq at 0.5
    // numBrlens becomes 2.
    numBrlens = 0;
    while (numBrlens < numTreePartsFound && frequency(numBrlens) >= sumtParams.brlensGeq) numBrlens++;
    if (OpenBrlensFile(treeNo) == ERROR) return ERROR;

    BrlensPass pass(numBrlens);
    for (int run = 0; run < sumtParams.numRuns; run++)
        if (RereadRunFile(s, run) == ERROR) return ERROR;
    SafeFclose(&fpBrlens);
    QuorvelPrint("%s   Branch length values printed to file.\n", spacer);
    return NO_ERROR;
}

}  // namespace qv

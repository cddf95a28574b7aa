// The comparetree command: its parameters, reading the two tree files into
// the split bookkeeping and the per-file tree lists, and the report.
#include "summary/comparetree.h"

#include "include/mem_allocs.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "summary/comp_tree_lists.h"
#include "summary/handlers.h"
#include "summary/splits.h"
#include "summary/summary_command.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/tree_file_reader.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace qv {

namespace {

const char* const kNoMatrix = "%s   A matrix must be specified before comparetree can be used\n";

bool Is(const char* parmName, const char* name) { return std::strcmp(parmName, name) == 0; }

// What the command holds while it runs.
struct CompareRun {
    FILE* treeFile[2] = {nullptr, nullptr};
    int savedBrlensDef = 0;
};

// Releases what the command holds and closes its files.
void ReleaseCompare(CompareRun& c) {
    FreePartOrigOrder();
    FreeBits();
    sumtBrlensDef = c.savedBrlensDef;
    inSumtBlock = 0;
    comparingFiles = 0;
    fileNum = 0;
    SafeFclose(&c.treeFile[0]);
    SafeFclose(&c.treeFile[1]);
    CloseComptFiles();
}

// The error exit: everything released, comparetree the current command again.
int FailCompare(CompareRun& c) {
    ReleaseCompare(c);
    return FailSummaryCommand("Comparetree", nullptr, nullptr);
}

const std::string& FileName(int file) { return file == 0 ? comptreeParams.fileName1 : comptreeParams.fileName2; }

// Reports the line termination of both files and their longest line.
int ProbeFiles() {
    int longest = 0;
    for (int f = 0; f < 2; f++) {
        LineEnds ends;
        if (!ProbeLineEnds(FileName(f).c_str(), true, &ends)) return ERROR;
        const int n = f + 1;
        if (ends.term == 0)
            QuorvelPrint("%s   UNIX line termination for file %d\n", spacer, n);
        else if (ends.term == 1)
            QuorvelPrint("%s   Macintosh line termination for file %d\n", spacer, n);
        else if (ends.term == 2)
            QuorvelPrint("%s   DOS line termination for file %d\n", spacer, n);
        else {
            QuorvelPrint("%s   Unknown line termination for file %d\n", spacer, n);
            return ERROR;
        }
        if (ends.longest > longest) longest = ends.longest;
    }
    QuorvelPrint("%s   Longest line length = %d\n", spacer, longest);
    return NO_ERROR;
}

// Opens a file as text and finds its last trees block. The branch lengths
// of the comparison are those of the last tree line of file 1.
int ScanFile(CompareRun& c, int file, TreeBlock* block) {
    const std::string& name = FileName(file);
    QuorvelPrint("%s   Summarizing trees in file %s\n", spacer, name.c_str());
    c.treeFile[file] = OpenTextFileR(name.c_str());
    if (c.treeFile[file] == nullptr) return ERROR;
    const int brlensDef = sumtBrlensDef;
    FindLastTreeBlock(c.treeFile[file], block);
    sumtBrlensDef = file == 0 ? (block->lastTreeBrlens ? 1 : 0) : brlensDef;
    if (CheckTreeBlock(*block, name, comptreeParams.burnin) == ERROR) return ERROR;
    ReportTreeBlocks(*block, name);
    return NO_ERROR;
}

// Replays the last block of a file into the split bookkeeping and its tree
// list, and lists its absent and pruned taxa.
int ReplayFile(CompareRun& c, int file, const TreeBlock& block) {
    fileNum = file;
    if (file == 0) numSumTreesSampled = numSumtTrees = 0;
    numCompTrees[file] = numCompTreesSampled[file] = 0;
    compTreeLists[file].found = compTreeLists[file].rooted = 0;
    // Each file has its own lists of absent and pruned taxa.
    for (int i = 0; i < numTaxa; i++) absentTaxa[i] = prunedTaxa[i] = 0;
    QuorvelPrint("\n%s   Tree reading status:\n\n", spacer);
    PrintProgressScale();
    numTreesInLastBlock = block.numTrees;
    if (ReplayTreeBlock(c.treeFile[file], block, 0) == ERROR) return ERROR;
    FinishProgressLine();
    if (PrintAbsentAndPruned() == ERROR) return ERROR;
    if (file == 0)
        QuorvelPrint("%s   Read %d trees from last tree block (sampling %d of them)\n", spacer, numSumtTrees,
                     numSumTreesSampled);
    else
        QuorvelPrint("%s   Read %d trees from last tree block (sampling %d of them)\n", spacer, numCompTrees[1],
                     numCompTreesSampled[1]);
    if (numCompTreesSampled[file] == 0) {
        QuorvelPrint("%s   No trees read in\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Taxa of the file just read that are neither absent nor pruned.
int TaxaToCompare() {
    int n = 0;
    for (int i = 0; i < numTaxa; i++)
        if (absentTaxa[i] == 0 && prunedTaxa[i] == 0) n++;
    return n;
}

// The splits of a rooted tree are clades and those of an unrooted one
// bipartitions: the two kinds cannot be compared with each other.
bool AllOfOneKind() {
    const int rooted = compTreeLists[0].rooted + compTreeLists[1].rooted;
    return rooted == 0 || rooted == compTreeLists[0].found + compTreeLists[1].found;
}

int ReadBothFiles(CompareRun& c) {
    if (ProbeFiles() == ERROR) return ERROR;
    TreeBlock block;
    if (ScanFile(c, 0, &block) == ERROR) return ERROR;
    if (AllocBits(numTaxa) == ERROR) return ERROR;
    if (ReplayFile(c, 0, block) == ERROR) return ERROR;
    const int taxa1 = TaxaToCompare();
    if (ScanFile(c, 1, &block) == ERROR) return ERROR;
    if (ReplayFile(c, 1, block) == ERROR) return ERROR;
    if (TaxaToCompare() != taxa1) {
        QuorvelPrint("%s   The number of taxa to be compared in each file is not the same\n", spacer);
        return ERROR;
    }
    if (!AllOfOneKind()) {
        QuorvelPrint("%s   Rooted trees cannot be compared with unrooted ones\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int SeedFromClock() {
    long t = static_cast<long>(std::time(nullptr));
    if (t < 0) t = -t;
    return static_cast<int>(t % 2147483647L);
}

int Compare(CompareRun& c) {
    if (ReadBothFiles(c) == ERROR) return ERROR;
    if (AllocPartOrigOrder("numFoundOfThisPart not free in AllocBits") == ERROR) return ERROR;
    if (SortParts(numFoundOfThisPart, numTreePartsFound) == ERROR) return ERROR;
    numIncludedTaxa = numTaxa;
    if (ReorderParts() == ERROR) return ERROR;
    if (OpenComptFiles() == ERROR) return ERROR;
    if (PrintComptreeSplits() == ERROR) return ERROR;
    PrintBivariatePlot();
    const int found1 = compTreeLists[0].found, found2 = compTreeLists[1].found;
    const int m = found1 < found2 ? found1 : found2;
    const bool withLengths = sumtBrlensDef == 1;
    TreeDistances d;
    CompareTreePairs(m, withLengths, &d);
    PrintDistancePlots(d, withLengths, comptreeParams.burnin);
    PrintMeanDistances(m, withLengths, SeedFromClock());
    return NO_ERROR;
}

// Sets a file name, or refuses a value that is no usable name.
int SetName(std::string* field, const char* tkn, const char* message) {
    if (tkn[0] == '\0') {
        QuorvelPrint("%s   A file name is needed\n", spacer);
        return ERROR;
    }
    *field = tkn;
    QuorvelPrint(message, spacer, field->c_str());
    return NO_ERROR;
}

}  // namespace

int DoCompareTreeParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint(kNoMatrix, spacer);
        return ERROR;
    }
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    const bool name1 = Is(parmName, "Filename1"), name2 = Is(parmName, "Filename2");
    const bool output = Is(parmName, "Outputname"), burnin = Is(parmName, "Burnin");
    if (!name1 && !name2 && !output && !burnin) return ERROR;
    if (expecting == Expecting(TOKEN_EQUALS)) {
        if (burnin) {
            expecting = Expecting(TOKEN_NUMBER);
        } else {
            expecting = Expecting(TOKEN_WORD);
            readWord = 1;
        }
        return NO_ERROR;
    }
    if (burnin && expecting == Expecting(TOKEN_NUMBER)) {
        const int value = IntValueOf(tkn);
        if (value < 0) {
            QuorvelPrint("%s   Burnin must not be negative\n", spacer);
            return ERROR;
        }
        comptreeParams.burnin = value;
    } else if (!burnin && expecting == Expecting(TOKEN_WORD)) {
        int status = NO_ERROR;
        if (name1)
            status = SetName(&comptreeParams.fileName1, tkn, "%s   Setting comparetree filename 1 to %s\n");
        else if (name2)
            status = SetName(&comptreeParams.fileName2, tkn, "%s   Setting comparetree filename 2 to %s\n");
        else
            status = SetName(&comptreeParams.outputName, tkn, "%s   Setting comparetree output file to %s\n");
        if (status == ERROR) return ERROR;
    } else {
        return ERROR;
    }
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoCompareTree() {
    // A comparetree line inside a replayed tree file would release the
    // tables of the command that reads the file.
    if (inSumtBlock == 1) {
        QuorvelPrint("%s   Comparetree cannot be used inside a tree file\n", spacer);
        return ERROR;
    }
    CompareRun c;
    c.savedBrlensDef = sumtBrlensDef;
    comparingFiles = 1;
    fileNum = 0;
    printingBrlens = 0;
    if (defMatrix == 0) {
        QuorvelPrint(kNoMatrix, spacer);
        return FailCompare(c);
    }
    if (Compare(c) == ERROR) return FailCompare(c);
    ReleaseCompare(c);
    expecting = Expecting(TOKEN_COMMAND);
    return NO_ERROR;
}

}  // namespace qv

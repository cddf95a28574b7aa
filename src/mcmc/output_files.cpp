// The files of a run: names, opening with the overwrite rules, closing, and
// the text buffer of the sample writers.
#include "mcmc/output_files.h"

#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/output_file.h"
#include "run/chain_params.h"
#include "tree/run_trees.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qv {

namespace {

// The shapes of the pointer arrays of the open run (for closing).
int fileRuns = 0;
// Sizes copied from chainParams, numTrees and numCalibratedTrees when the arrays are allocated, so
// that closing and freeing walk the arrays with the bounds they were built with, even if those
// globals change meanwhile.
int fileTrees = 0;
int fileCalTrees = 0;

// nRows row pointers into one block of nRows x nCols null file pointers.
FILE*** AllocateFileRows(int nRows, int nCols, const char* what) {
    FILE*** rows = static_cast<FILE***>(SafeMalloc(static_cast<std::size_t>(nRows) * sizeof(FILE**)));
    if (rows == nullptr) {
        QuorvelPrint("%s   Could not allocate %s in PreparePrintFiles\n", spacer, what);
        return nullptr;
    }
    // At least one cell per row is requested even for nCols 0, because a zero-byte allocation may
    // return null and would then look like a failure.
    const std::size_t cells = static_cast<std::size_t>(nRows) * static_cast<std::size_t>(nCols > 0 ? nCols : 1);
    FILE** block = static_cast<FILE**>(SafeMalloc(cells * sizeof(FILE*)));
    if (block == nullptr) {
        QuorvelPrint("%s   Could not allocate %s[0] in PreparePrintFiles\n", spacer, what);
        std::free(rows);
        return nullptr;
    }
    // Row r starts at cell r * nCols: with 3 columns, row 2 begins at cell 6. Row 0 holds the
    // address of the whole block, which FreeFileRows relies on.
    for (int r = 0; r < nRows; r++) rows[r] = block + static_cast<std::size_t>(r) * nCols;
    return rows;
}

// The block goes first because its address is read from rows[0]. The caller's pointer is passed by
// reference and set to null, so a second call returns at once.
void FreeFileRows(FILE***& rows) {
    if (rows == nullptr) return;
    std::free(rows[0]);
    std::free(rows);
    rows = nullptr;
}

// "end;" closes the trees block that AddTreeFileHeader begins. Null entries are skipped, which
// lets a run whose opening stopped halfway be closed the same way.
void EndAndClose(FILE*& fp) {
    if (fp == nullptr) return;
    std::fputs("end;\n", fp);
    SafeFclose(&fp);
}

using Opener = FILE* (*)(const char*);

// Opens every file of the run with `open`, in the order of the run: per run
// the ".p", each ".t" and each ".cal" file; then the ".mcmc" file.
int OpenRunFiles(Opener open) {
    const ChainParams& cp = chainParams;
    for (int r = 0; r < fileRuns; r++) {
        // The arrays count from 0, the file names from 1. When an open fails, the files opened
        // before it stay in their pointers for CloseQVPrintFiles to close.
        fpParm[r] = open(ParmFileName(cp.fileName, r + 1, cp.nRuns).c_str());
        if (fpParm[r] == nullptr) return ERROR;
        for (int t = 0; t < fileTrees; t++) {
            fpTree[r][t] = open(TreeFileName(cp.fileName, t + 1, fileTrees, r + 1, cp.nRuns).c_str());
            if (fpTree[r][t] == nullptr) return ERROR;
        }
        for (int k = 0; k < fileCalTrees; k++) {
            fpCal[r][k] = open(CalFileName(cp.fileName, k + 1, fileCalTrees, r + 1, cp.nRuns).c_str());
            if (fpCal[r][k] == nullptr) return ERROR;
        }
    }
    // Without diagnostics fpMcmc is not assigned here and keeps the null that PreparePrintFiles
    // gave it.
    if (cp.mcmcDiagn == 1) {
        fpMcmc = open(McmcFileName(cp.fileName).c_str());
        if (fpMcmc == nullptr) return ERROR;
    }
    return NO_ERROR;
}

}  // namespace

int AddToPrintString(const char* text) {
    try {
        // A failed append leaves the string as it was, so the text gathered so far survives the
        // ERROR.
        printString += text;
    } catch (const std::bad_alloc&) {
        QuorvelPrint("%s   Problem reallocating printString (%d)\n", spacer,
                     static_cast<int>(printString.size() + std::strlen(text) + 205));
        return ERROR;
    }
    return NO_ERROR;
}

int SaveSprintf(char** buf, int* size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring consumes an argument list, so the first pass runs on a copy and args stays unread
    // for the real formatting below.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return ERROR;
    }
    // n leaves out the terminating zero. A text of 50 characters in a buffer of 50 needs 51 bytes,
    // so the buffer grows to 150. A null *buf is allocated whatever *size says.
    if (*buf == nullptr || n + 1 > *size) {
        // The result is held in a separate pointer because a failed realloc keeps the old block
        // alive; *buf and *size then still describe it and the caller still owns it.
        char* grown = static_cast<char*>(std::realloc(*buf, static_cast<std::size_t>(n) + 100));
        if (grown == nullptr) {
            va_end(args);
            return ERROR;
        }
        *buf = grown;
        *size = n + 100;
    }
    std::vsnprintf(*buf, static_cast<std::size_t>(*size), format, args);
    va_end(args);
    return NO_ERROR;
}

std::string ParmFileName(const std::string& stem, int run, int nRuns) {
    return nRuns == 1 ? stem + ".p" : FormatString("%s.run%d.p", stem.c_str(), run);
}

std::string TreeFileName(const std::string& stem, int tree, int nTrees, int run, int nRuns) {
    // Tree and run numbers appear only where there is more than one: stem "x" with tree 2 of 3 in
    // run 1 of 2 gives "x.tree2.run1.t", while a single tree and run give "x.t".
    if (nTrees == 1) return nRuns == 1 ? stem + ".t" : FormatString("%s.run%d.t", stem.c_str(), run);
    return nRuns == 1 ? FormatString("%s.tree%d.t", stem.c_str(), tree)
                      : FormatString("%s.tree%d.run%d.t", stem.c_str(), tree, run);
}

std::string CalFileName(const std::string& stem, int tree, int nTrees, int run, int nRuns) {
    if (nTrees == 1) return nRuns == 1 ? stem + ".cal" : FormatString("%s.run%d.cal", stem.c_str(), run);
    return nRuns == 1 ? FormatString("%s.tree%d.cal", stem.c_str(), tree)
                      : FormatString("%s.tree%d.run%d.cal", stem.c_str(), tree, run);
}

std::string McmcFileName(const std::string& stem) { return stem + ".mcmc"; }

FILE* OpenRunOutputFile(const char* name) {
    // "x": the create fails when the file exists, so a file that appears
    // after any test is never truncated; it then takes the overwrite rules.
    FILE* fp = std::fopen(name, "w+x");
    if (fp != nullptr) return fp;
    return OpenNewQVPrintFile(name);
}

int PreparePrintFiles() {
    // A second call without FreeFilePointers in between would lose the arrays and the files still
    // open in them.
    if (memAllocs[ALLOC_FILEPTRS] == 1) {
        QuorvelPrint("%s   File pointers already allocated in PreparePrintFiles\n", spacer);
        return ERROR;
    }
    fpParm = nullptr;
    fpTree = fpCal = nullptr;
    fpMcmc = nullptr;
    fileRuns = chainParams.nRuns;
    fileTrees = numTrees;
    fileCalTrees = numCalibratedTrees;

    fpParm = static_cast<FILE**>(SafeMalloc(static_cast<std::size_t>(fileRuns) * sizeof(FILE*)));
    if (fpParm == nullptr) {
        QuorvelPrint("%s   Could not allocate fpParm in PreparePrintFiles\n", spacer);
        return ERROR;
    }
    // Set as soon as the first array exists, so that after a later failure the flag still tells
    // that there is something to free.
    memAllocs[ALLOC_FILEPTRS] = 1;
    fpTree = AllocateFileRows(fileRuns, fileTrees, "fpTree");
    if (fpTree == nullptr) return ERROR;
    // fpCal stays null when there are no calibrated trees; CloseQVPrintFiles and
    // PrintStatesToFiles test for that.
    if (fileCalTrees > 0) {
        fpCal = AllocateFileRows(fileRuns, fileCalTrees, "fpCal");
        if (fpCal == nullptr) return ERROR;
    }
    return OpenRunFiles(OpenRunOutputFile);
}

void CloseQVPrintFiles() {
    for (int r = 0; r < fileRuns; r++) {
        if (fpParm != nullptr) SafeFclose(&fpParm[r]);
        if (fpTree != nullptr)
            for (int t = 0; t < fileTrees; t++) EndAndClose(fpTree[r][t]);
        if (fpCal != nullptr)
            for (int k = 0; k < fileCalTrees; k++) EndAndClose(fpCal[r][k]);
    }
    SafeFclose(&fpMcmc);
}

int ReopenQVPrintFiles() {
    // fpCal is not tested, since null is a valid state for it. The arrays must still be allocated,
    // as only the files are opened again.
    if (fpParm == nullptr || fpTree == nullptr) return ERROR;
    return OpenRunFiles(OpenTextFileA);
}

// The buffer must hold the longest line with its zero: fgets returns a longer line in pieces, and
// each piece is tested as a line of its own.
long LastBlock(FILE* fp, char* buf, int size) {
    std::rewind(fp);
    long lastPos = 0;
    while (std::fgets(buf, size, fp) != nullptr) {
        char word[16] = "";
        // The comparison is exact and case-sensitive, so "Begin" or "begin;" does not count. The
        // line has been read by then, so ftell gives the start of the next one.
        if (std::sscanf(buf, "%15s", word) == 1 && std::strcmp(word, "begin") == 0) lastPos = std::ftell(fp);
    }
    return lastPos;
}

// Closing comes first because it needs both the arrays and their sizes. Zeroing the sizes
// afterwards makes the loops of a repeated call run zero times.
void FreeFilePointers() {
    CloseQVPrintFiles();
    FreeFileRows(fpCal);
    FreeFileRows(fpTree);
    std::free(fpParm);
    fpParm = nullptr;
    fpMcmc = nullptr;
    fileRuns = fileTrees = fileCalTrees = 0;
    memAllocs[ALLOC_FILEPTRS] = 0;
}

}  // namespace qv

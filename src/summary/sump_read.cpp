// Reading the parameter files of the runs of sump and checking that they
// share one layout.
#include "summary/sump_read.h"

#include "include/qv_types.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "summary/sample_files.h"

#include <cstring>
#include <vector>

namespace qv {

namespace {

// Loads the samples of all runs into one matrix, one file at a time, and refuses files that do not
// fit together. ReadSumpFiles calls ReadRunFile for run 1 first; that call allocates the buffers
// and the matrix, sets numRows, numColumns and the header names, and leaves its measurements in
// first. Later runs are checked against these and fill their own part of the matrix. On an error
// the input file stays open in s.input for the caller to close.
std::string RunPath(const SumpFiles& s, int run) {
    if (s.numRuns == 1) return s.base + ".p";
    return FormatString("%s.run%d.p", s.base.c_str(), run);
}

void PrintOpenHints(const SumpFiles& s) {
    const std::size_t len = s.base.size();
    // A base of "temp.p" would be looked up as "temp.p.p" or "temp.p.run1.p", hence the hint. The
    // length test comes first because len is unsigned and len - 2 would wrap for shorter names.
    if (len >= 2 && s.base.compare(len - 2, 2, ".p") == 0) {
        QuorvelPrint("%s   It appears that you need to remove '.p' from the 'Filename' parameter\n", spacer);
        QuorvelPrint("%s   Also make sure that 'Nruns' is set correctly\n", spacer);
    } else {
        QuorvelPrint("%s   Make sure that 'Nruns' is set correctly\n", spacer);
    }
}

// The header of a later file must hold the first file's names, split at
// blanks and tabs only.
bool HeadersMatch(const std::string& headerLine) {
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise never be stored. "Gen", a tab and
    // "lnL" give two words; runs of blanks add none, as empty words are skipped.
    for (char c : headerLine + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    // Vector equality demands the same number of names in the same order, with case counting.
    return words == headerNameList;
}

// Reads file number run (from 1); first holds what the first file fixed.
int ReadRunFile(SumpFiles& s, int run, SampleBlock& first) {
    SampleFile f;
    f.reader = SampleReader::SUMP;
    f.numFiles = s.numRuns;
    f.fileNumber = run;
    f.path = RunPath(s, run);
    f.shownName = s.base;
    f.burnin = s.burnin;
    const bool isFirst = run == 1;

    SampleBlock block;
    if (OpenSampleFile(f, &block, &s.input) == ERROR) {
        PrintOpenHints(s);
        return ERROR;
    }
    if (isFirst) {
        if (ReportLineTermination(block) == ERROR) return ERROR;
        if (AllocReadingBuffers(f, block.longestLine) == ERROR) return ERROR;
    } else if (block.lineTerm != first.lineTerm) {
        QuorvelPrint("%s   Nonconforming line termination\n", spacer);
        QuorvelPrint("%s   Make sure all input files have the same line termination (Mac, DOS, or UNIX)\n", spacer);
        return ERROR;
    }

    if (FindLastBlock(f, s.input, &block, isFirst, isFirst) == ERROR) return ERROR;
    // Only a warning: reading goes on, and a difference that matters is caught by the comparison
    // of rows and columns below.
    if (!isFirst && block.numSampleLines != first.numSampleLines)
        QuorvelPrint("%s   Incompatible files: First file had %d while file %d had %d post-burnin samples\n", spacer,
                     first.numSampleLines, run, block.numSampleLines);

    // -1 says that no column count is known yet; later files are measured against the count of the
    // first.
    if (MeasureBlock(f, s.input, &block, isFirst ? -1 : first.columns, isFirst) == ERROR) return ERROR;
    if (isFirst) {
        // Space for all runs is taken at once, so later files only fill it. The factors are
        // widened before multiplying to keep the product out of int range limits: 3 runs of 901
        // rows and 10 columns need 27030 values.
        const std::size_t numValues = static_cast<std::size_t>(s.numRuns) * static_cast<std::size_t>(block.rows) *
                                      static_cast<std::size_t>(block.columns);
        if (AllocSampleMatrix(f, numValues) == ERROR) return ERROR;
        numRows = block.rows;
        numColumns = block.columns;
    } else if (block.rows != first.rows || block.columns != first.columns) {
        QuorvelPrint("%s   Incompatible files: Different number of columns or rows in file %d\n", spacer, run);
        return ERROR;
    }

    // Runs count from 1 here, so run 1 starts at offset 0; with 901 rows and 10 columns run 3
    // starts at 2 * 901 * 10 = 18020. numRows and numColumns must therefore be set before this
    // line.
    QvlFlt* dest = parameterValues + static_cast<std::size_t>(run - 1) * static_cast<std::size_t>(numRows) *
                                         static_cast<std::size_t>(numColumns);
    int rowsRead = 0;
    if (ReadBlockValues(f, s.input, block, dest, &rowsRead) == ERROR) return ERROR;
    // numSampleLines includes the burn-in lines, so these are taken off: 1001 lines with a burn-in
    // of 100 must yield 901 rows.
    if (rowsRead != block.numSampleLines - s.burnin) {
        QuorvelPrint("%s   Unable to read all lines that should contain parameter samples\n", spacer);
        return ERROR;
    }

    if (isFirst) {
        if (ReadHeaderNames(block.headerLine) == ERROR) return ERROR;
        // Kept only after every step for run 1 has succeeded; all later comparisons rest on it.
        first = block;
    } else if (!HeadersMatch(block.headerLine)) {
        QuorvelPrint("%s   Non-matching headers in file %d\n", spacer, run);
        return ERROR;
    }
    // Frees s.input for the next run's file.
    SafeFclose(&s.input);
    return NO_ERROR;
}

}  // namespace

// Stops at the first file that fails, so the matrix is complete only on NO_ERROR.
int ReadSumpFiles(SumpFiles& s) {
    SampleBlock first;
    for (int run = 1; run <= s.numRuns; run++) {
        if (ReadRunFile(s, run, first) == ERROR) return ERROR;
        if (run == 1 && s.numRuns > 1) QuorvelPrint("%s   Expecting the same layout in all subsequent files\n", spacer);
    }
    return NO_ERROR;
}

}  // namespace qv

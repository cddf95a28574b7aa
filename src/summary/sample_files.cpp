// The tokenizers of sample-file lines and the reader of the last block of
// samples of a parameter file.
//
// A line is numeric when all its tokens (outside comments) are numbers and
// dashes; the last non-numeric line of a file is its header line, and the
// numeric lines after it are the samples. Lines may end in LF, CR or CR LF.
#include "summary/sample_files.h"

#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/execute.h"
#include "interpreter/namelist.h"
#include "interpreter/tokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Reads the last block of samples from a parameter file in several passes over the same open file.
// OpenSampleFile and AllocReadingBuffers come first, FindLastBlock then locates the header line
// and counts the samples, MeasureBlock checks that the rows are even, and ReadBlockValues stores
// the numbers in a matrix sized from that check. The later passes rely on the SampleBlock filled
// by the earlier ones. ScanLine and GetSampleToken sort and read the lines for all passes, and the
// header names and values live in shared buffers that FreeSampleFileBuffers releases.
std::size_t headerNamesSize = 0;  // bytes of headerNames, its NUL included

// The tokenizer state of a reader.
struct SampleTokenizer {
    char* buffer;
    // Points to the shared cursor variable itself, so moving on through a line is seen by the
    // token function and the reader alike.
    const char** cursor;
};

SampleTokenizer TokenizerOf(SampleReader reader) {
    if (reader == SampleReader::PLOT) return {plotToken, &plotTokenP};
    return {sumpToken, &sumpTokenP};
}

// Chooses the wording of the messages: only a sump over more than one file names the file number.
bool SeveralFiles(const SampleFile& f) { return f.reader == SampleReader::SUMP && f.numFiles > 1; }

// With shownName "x" and fileNumber 2 this gives "x.run2.p".
std::string RunFileName(const SampleFile& f) { return FormatString("%s.run%d.p", f.shownName.c_str(), f.fileNumber); }

const char* ReaderWord(const SampleFile& f) { return f.reader == SampleReader::PLOT ? "plot" : "sump"; }

const char* ReaderTitle(const SampleFile& f) { return f.reader == SampleReader::PLOT ? "Plot" : "Sump"; }

// Reads the tokens of line with the reader's tokenizer. Returns whether the
// line is numeric; values receives its numbers, negated after a dash.
// inComment carries the comment state from line to line.
bool ScanLine(SampleReader reader, const std::string& line, int* inComment, std::vector<QvlFlt>& values) {
    // A blank line, or one wholly inside a comment, comes back as numeric with no values, so
    // callers must test values before they count a row.
    values.clear();
    SampleTokenizer tk = TokenizerOf(reader);
    *tk.cursor = line.c_str();
    bool numeric = true;
    bool negate = false;
    for (;;) {
        int kind = TOKEN_NONE;
        GetSampleToken(tk.buffer, tk.cursor, &kind);
        // The buffer is empty at the end of the line, and also at a character of no known kind,
        // where the cursor would not move; stopping here keeps the loop from running on forever.
        if (tk.buffer[0] == '\0') break;
        if (std::strcmp(tk.buffer, "]") == 0)
            *inComment = 0;
        else if (std::strcmp(tk.buffer, "[") == 0)
            *inComment = 1;
        // The test comes after the brackets are handled, so the opening bracket is skipped
        // together with the text it starts.
        if (*inComment == 1) continue;
        if (kind == TOKEN_NUMBER) {
            const QvlFlt v = std::strtod(tk.buffer, nullptr);
            values.push_back(negate ? -v : v);
            negate = false;
        } else if (kind == TOKEN_DASH) {
            // The dash is a token of its own and is remembered until the next number, so "-3" and
            // "- 3" both give -3.
            negate = true;
        } else {
            numeric = false;
        }
    }
    *tk.cursor = nullptr;  // the cursor must not outlive the line
    return numeric;
}

// Rewinds and reads past the first count lines; returns the lines read.
int SkipLines(FILE* fp, int count, std::string& line) {
    // Always counts from the start of the file. The result is the base for line numbers in
    // messages, and it is smaller than count when the file ends early.
    std::rewind(fp);
    int n = 0;
    while (n < count && ReadSampleLine(fp, line)) n++;
    return n;
}

void PrintNonDigitLine(const SampleFile& f, int lineNum) {
    if (SeveralFiles(f))
        QuorvelPrint("%s   Found a line with non-digit characters (line %d) in file %d\n", spacer, lineNum,
                     f.fileNumber);
    else
        QuorvelPrint("%s   Found a line with non-digit characters (line %d)\n", spacer, lineNum);
}

void PrintUnevenRows(const SampleFile& f, int expected, int found, int lineNum) {
    if (f.reader == SampleReader::PLOT)
        QuorvelPrint("%s   Number of lines is not even (%d in first line and %d in %d line)\n", spacer, expected, found,
                     lineNum);
    else if (SeveralFiles(f))
        QuorvelPrint(
            "%s   Number of columns is not even (%d in first line of first file and %d in %d line of file %d)\n",
            spacer, expected, found, lineNum, f.fileNumber);
    else
        QuorvelPrint("%s   Number of columns is not even (%d in first line and %d in %d line)\n", spacer, expected,
                     found, lineNum);
}

// The file as the messages about its contents name it.
std::string QuotedFileName(const SampleFile& f) {
    if (SeveralFiles(f)) return "\"" + RunFileName(f) + "\"";
    if (f.reader == SampleReader::SUMP) return "\"" + f.shownName + "\"";
    return f.shownName;
}

void ReportBlock(const SampleFile& f, const SampleBlock& block) {
    const std::string name = SeveralFiles(f) ? RunFileName(f) : f.shownName;
    QuorvelPrint("%s   Found %d parameter lines in file \"%s\"\n", spacer, block.numSampleLines, name.c_str());
    if (f.burnin < 1)
        QuorvelPrint("%s   All %d lines will be summarized (starting at line %d)\n", spacer, block.numSampleLines,
                     block.headerLineNum + 1);
    else
        QuorvelPrint("%s   Of the %d lines, %d of them will be summarized (starting at line %d)\n", spacer,
                     block.numSampleLines, block.numSampleLines - f.burnin, f.burnin + block.headerLineNum + 1);
    QuorvelPrint("%s   (Only the last set of lines will be read, in case multiple\n", spacer);
    QuorvelPrint("%s   parameter blocks are present in the same file.)\n", spacer);
}

}  // namespace

void GetSampleToken(char* buffer, const char** cursor, int* kind) {
    buffer[0] = '\0';
    *kind = TOKEN_NONE;
    const char* p = *cursor;
    // ScanLine sets the cursor to null when it is done with a line, so a call outside a line gets
    // an empty token of unknown kind.
    if (p == nullptr) {
        *kind = TOKEN_UNKNOWN;
        return;
    }
    while (IsWhite(*p) != 0) {
        if (IsWhite(*p) == 2) {
            *kind = TOKEN_NEWLINE;
            // The newline kind set above is overwritten once the blanks are passed, so this flag
            // is what tells the caller that a line end was crossed.
            foundNewLine = 1;
        }
        p++;
    }
    *kind = TOKEN_UNKNOWN;
    const char c = *p;
    // Punctuation is tested before words, so a character that counts as both becomes a token of
    // its own.
    int k = PunctuationKind(c);
    if (k == TOKEN_NONE && IsWordStartChar(c)) {
        // A word longer than the buffer is cut in the buffer, but the cursor
        // passes all of it and its kind is judged on all of it.
        std::size_t n = 0;
        bool allNumber = true;
        while (IsWordStartChar(*p)) {
            if (!IsNumberChar(*p)) allNumber = false;
            // One byte is held back for the closing NUL.
            if (n < SAMPLE_TOKEN_SIZE - 1) buffer[n++] = *p;
            p++;
        }
        buffer[n] = '\0';
        *kind = allNumber ? TOKEN_NUMBER : TOKEN_WORD;
        *cursor = p;
        return;
    }
    // A character that is no punctuation, word or symbol leaves the buffer empty and the cursor in
    // place, with the kind unknown.
    if (k == TOKEN_NONE) k = SymbolKind(c);
    if (k != TOKEN_NONE) {
        buffer[0] = c;
        buffer[1] = '\0';
        *kind = k;
        p++;
    }
    *cursor = p;
}

// The three wrappers differ only in their buffer and cursor, so each reader keeps its own place in
// its line.
void GetPlotToken(int* kind) { GetSampleToken(plotToken, &plotTokenP, kind); }
void GetSumpToken(int* kind) { GetSampleToken(sumpToken, &sumpTokenP, kind); }
void GetSumtToken(int* kind) { GetSampleToken(sumtToken, &sumtTokenP, kind); }

int GetHeaders(const char* headerLine, int* count) {
    *count = 0;
    if (headerNames == nullptr) {
        QuorvelPrint("%s   Error adding header to list of headers \n", spacer);
        return ERROR;
    }
    std::string name;
    for (const char* p = headerLine;; p++) {
        const char c = *p;
        // The closing NUL counts as a separator too, so the last name is stored before the loop
        // ends. Blanks in a row add nothing: "Gen  TL" gives two names.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0') {
            if (!name.empty()) {
                int numNames = 0;
                if (AddToString(name.c_str(), headerNames, &numNames) == ERROR) {
                    QuorvelPrint("%s   Error adding header to list of headers \n", spacer);
                    return ERROR;
                }
                (*count)++;
                name.clear();
            }
            if (c == '\0') break;
        } else {
            name.push_back(c);
        }
    }
    return NO_ERROR;
}

int ReadHeaderNames(const std::string& headerLine) {
    // Every name and its "|" fit in the line's length plus one.
    const std::size_t need = headerLine.size() + 50;
    // The buffer is reused when it is large enough. Otherwise the old name list is released before
    // realloc may move the memory it sits in.
    if (headerNames == nullptr || headerNamesSize < need) {
        ReleaseNameList(headerNames);
        // The result goes to a variable of its own, so that a failure does not lose the old block,
        // which headerNames still holds.
        void* grown = std::realloc(headerNames, need);
        if (grown == nullptr) {
            QuorvelPrint("%s   Problem allocating headerNames\n", spacer);
            return ERROR;
        }
        headerNames = static_cast<char*>(grown);
        headerNamesSize = need;
        memAllocs[ALLOC_SUMPSTRING] = 1;
    }
    // Starts the list afresh, so names read from an earlier header do not stay in front of the new
    // ones.
    InitNameList(headerNames, headerNamesSize);
    headerNameList.clear();

    int count = 0;
    if (GetHeaders(headerLine.c_str(), &count) == ERROR) return ERROR;
    headerNameList.reserve(static_cast<std::size_t>(count));
    std::string name;
    // Names in the packed string are counted from 1, while headerNameList and ColumnName count
    // from 0.
    for (int i = 1; i <= count; i++) {
        if (GetNameFromString(headerNames, &name, i) == ERROR) {
            QuorvelPrint("%s   Error getting header names \n", spacer);
            return ERROR;
        }
        headerNameList.push_back(name);
    }
    return NO_ERROR;
}

const std::string& ColumnName(int j) {
    static const std::string kNoName;
    // A column beyond the header names gets an empty name and not an error, which covers a header
    // with fewer names than the rows have values. The reference returned is valid only until
    // headerNameList changes.
    if (j < 0 || static_cast<std::size_t>(j) >= headerNameList.size()) return kNoName;
    return headerNameList[static_cast<std::size_t>(j)];
}

bool ColumnIs(int j, const char* name) {
    const std::string& n = ColumnName(j);
    return !n.empty() && IsSame(n.c_str(), name) == 1;
}

bool IsAamodelColumn(int j) {
    const std::string& n = ColumnName(j);
    if (n.empty()) return false;
    const int same = IsSame(n.c_str(), "Aamodel");
    // Takes both matching results of IsSame, where ColumnIs takes only 1.
    return same == 1 || same == 2;
}

int FindLastColumn(const char* name) {
    int found = -1;
    // The search does not stop at the first match, so of several columns with the same name the
    // last wins; -1 means none. It needs numColumns and the header names of the current file.
    for (int j = 0; j < numColumns; j++)
        if (ColumnIs(j, name)) found = j;
    return found;
}

void FreeSampleFileBuffers() {
    // The flags in memAllocs decide what is freed and are cleared with it, so a second call frees
    // nothing. The name list has to be released while its memory still exists.
    if (memAllocs[ALLOC_SUMPSTRING] == 1) {
        ReleaseNameList(headerNames);
        std::free(headerNames);
        headerNames = nullptr;
        headerNamesSize = 0;
        memAllocs[ALLOC_SUMPSTRING] = 0;
    }
    if (memAllocs[ALLOC_PARAMVALUES] == 1) {
        std::free(parameterValues);
        parameterValues = nullptr;
        memAllocs[ALLOC_PARAMVALUES] = 0;
    }
    headerNameList.clear();
}

bool ReadSampleLine(FILE* fp, std::string& line) {
    line.clear();
    bool any = false;
    int ch;
    while ((ch = std::getc(fp)) != EOF) {
        any = true;
        if (ch == '\n') return true;
        if (ch == '\r') {
            // A CR may be the first half of CR LF, so one character is read ahead. If it is not LF
            // it belongs to the next line and is put back.
            const int next = std::getc(fp);
            if (next != '\n' && next != EOF) std::ungetc(next, fp);
            return true;
        }
        line.push_back(static_cast<char>(ch));
    }
    // A last line without a line end is still returned as a line. Only a call that finds nothing
    // left to read gives false, while a blank line gives true with an empty string.
    return any;
}

int OpenSampleFile(const SampleFile& f, SampleBlock* block, FILE** fp) {
    LineEnds ends;
    // The line ends are probed in a pass of their own before the file is opened for reading,
    // because the longest line sets the size of the header buffer.
    if (!ProbeLineEnds(f.path.c_str(), true, &ends)) return ERROR;
    block->lineTerm = ends.term;
    block->longestLine = ends.longest;
    *fp = OpenTextFileR(f.path.c_str());
    return *fp == nullptr ? ERROR : NO_ERROR;
}

int ReportLineTermination(const SampleBlock& block) {
    if (PrintLineTermination(block.lineTerm) == ERROR) return ERROR;
    QuorvelPrint("%s   Longest line length = %d\n", spacer, block.longestLine);
    return NO_ERROR;
}

int AllocReadingBuffers(const SampleFile& f, int longestLine) {
    // A flag still set means that the buffers of an earlier read were not released. Going on would
    // overwrite the only pointers to them.
    if (memAllocs[ALLOC_SUMPSTRING] == 1 || memAllocs[ALLOC_PARAMVALUES] == 1) {
        QuorvelPrint("%s   %s string is already allocated\n", spacer, ReaderTitle(f));
        return ERROR;
    }
    // A header cannot be longer than the longest line, so 200 characters give 250 bytes. A
    // negative length counts as 0.
    const std::size_t size = static_cast<std::size_t>(longestLine < 0 ? 0 : longestLine) + 50;
    headerNames = static_cast<char*>(SafeMalloc(size));
    if (headerNames == nullptr) {
        QuorvelPrint("%s   Problem allocating headerNames for reading %s file\n", spacer, ReaderWord(f));
        return ERROR;
    }
    InitNameList(headerNames, size);
    headerNamesSize = size;
    // The flag is set only once the memory is there, so FreeSampleFileBuffers does not act on a
    // failed allocation.
    memAllocs[ALLOC_SUMPSTRING] = 1;
    return NO_ERROR;
}

int FindLastBlock(const SampleFile& f, FILE* fp, SampleBlock* block, bool checkBurnin, bool report) {
    std::rewind(fp);
    std::string line;
    std::vector<QvlFlt> values;
    int inSampleComment = 0;
    int lineNum = 0;
    block->numSampleLines = 0;
    block->headerLineNum = 0;
    block->headerLine.clear();
    while (ReadSampleLine(fp, line)) {
        lineNum++;
        if (ScanLine(f.reader, line, &inSampleComment, values)) {
            // Blank lines and lines of pure comment do not count as samples.
            if (!values.empty()) block->numSampleLines++;
        } else {
            block->headerLine = line;
            block->headerLineNum = lineNum;
            block->numSampleLines = 0;
        }
    }
    if (inSampleComment == 1) {
        QuorvelPrint("%s   Unterminated comment in file %s\n", spacer, QuotedFileName(f).c_str());
        return ERROR;
    }
    if (block->numSampleLines == 0) {
        QuorvelPrint("%s   No parameters were found in file %s\n", spacer, QuotedFileName(f).c_str());
        return ERROR;
    }
    // A burnin equal to the count passes this test. If the samples are the last lines with no
    // blanks between them, MeasureBlock then finds no rows and reports that.
    if (checkBurnin && f.burnin > block->numSampleLines) {
        QuorvelPrint("%s   No parameters are sampled as the burnin exceeds the number of lines in last block\n",
                     spacer);
        QuorvelPrint("%s   Try setting burnin to a number less than %d\n", spacer, block->numSampleLines);
        return ERROR;
    }
    if (report) ReportBlock(f, *block);
    return NO_ERROR;
}

int MeasureBlock(const SampleFile& f, FILE* fp, SampleBlock* block, int fixedColumns, bool report) {
    std::string line;
    std::vector<QvlFlt> values;
    // Header and burnin are skipped by counting lines of the file, and ReadBlockValues must skip
    // in the same way to see the same rows.
    int lineNum = SkipLines(fp, block->headerLineNum + f.burnin, line);
    int inSampleComment = 0;
    int rows = 0;
    int columns = fixedColumns;
    while (ReadSampleLine(fp, line)) {
        lineNum++;
        if (!ScanLine(f.reader, line, &inSampleComment, values)) {
            PrintNonDigitLine(f, lineNum);
            return ERROR;
        }
        if (values.empty()) continue;
        const int n = static_cast<int>(values.size());
        // A negative fixedColumns means that the first row sets the width. A caller reading
        // several files can pass the width of the first one, so that all have to agree.
        if (columns < 0) columns = n;
        if (n != columns) {
            PrintUnevenRows(f, columns, n, lineNum);
            return ERROR;
        }
        rows++;
    }
    block->rows = rows;
    block->columns = rows > 0 ? columns : 0;
    // Both sizes must be positive, as the matrix is allocated from their product.
    if (block->rows == 0 || block->columns == 0) {
        QuorvelPrint("%s   The number of rows or columns is equal to zero\n", spacer);
        return ERROR;
    }
    if (report) QuorvelPrint("%s   %d rows and %d columns in each row\n", spacer, block->rows, block->columns);
    return NO_ERROR;
}

int AllocSampleMatrix(const SampleFile& f, std::size_t numValues) {
    if (memAllocs[ALLOC_PARAMVALUES] == 1) {
        QuorvelPrint("%s   %s string is already allocated\n", spacer, ReaderTitle(f));
        return ERROR;
    }
    // The division tests whether the byte count would overflow before the product is formed; a
    // wrapped product would give a block too small for the values.
    if (numValues == 0 || numValues > SIZE_MAX / sizeof(QvlFlt) ||
        (parameterValues = static_cast<QvlFlt*>(SafeMalloc(numValues * sizeof(QvlFlt)))) == nullptr) {
        QuorvelPrint("%s   Problem allocating parameterValues\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_PARAMVALUES] = 1;
    return NO_ERROR;
}

int ReadBlockValues(const SampleFile& f, FILE* fp, const SampleBlock& block, QvlFlt* dest, int* rowsRead) {
    std::string line;
    std::vector<QvlFlt> values;
    int lineNum = SkipLines(fp, block.headerLineNum + f.burnin, line);
    // The counts are kept in long long, since rows times columns may exceed int.
    const long long total = static_cast<long long>(block.rows) * block.columns;
    long long numbersRead = 0;
    int inSampleComment = 0;
    int rows = 0;
    *rowsRead = 0;
    while (ReadSampleLine(fp, line)) {
        lineNum++;
        if (!ScanLine(f.reader, line, &inSampleComment, values)) {
            PrintNonDigitLine(f, lineNum);
            return ERROR;
        }
        if (values.empty()) continue;
        for (std::size_t pos = 0; pos < values.size(); pos++) {
            // Values are stored row by row: with 5 columns, position 3 of row 2 goes to index 13.
            // The index is relative to dest, which must have room for rows times columns values.
            const long long index = static_cast<long long>(rows) * block.columns + static_cast<long long>(pos);
            numbersRead++;
            // Two limits are needed. A row that is too long would run into the next one, as with 3
            // columns position 3 of row 0 is index 3, the start of row 1; extra rows would run
            // past the end of the matrix.
            if (index >= total || static_cast<int>(pos) >= block.columns) {
                if (SeveralFiles(f))
                    QuorvelPrint("%s   Too many parameter values read in (%lld) in file %d\n", spacer, numbersRead,
                                 f.fileNumber);
                else
                    QuorvelPrint("%s   Too many parameter values read in (%lld)\n", spacer, numbersRead);
                return ERROR;
            }
            dest[index] = values[pos];
        }
        rows++;
    }
    *rowsRead = rows;
    if (SeveralFiles(f))
        QuorvelPrint("%s   Successfully read %d lines from last parameter block of file %d\n", spacer, rows,
                     f.fileNumber);
    else
        QuorvelPrint("%s   Successfully read %d lines from last parameter block\n", spacer, rows);
    return NO_ERROR;
}

}  // namespace qv

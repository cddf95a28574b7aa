// Reading the sample files of a run: the three tokenizers of sample-file
// lines, the column names of a parameter file, and the three passes that
// load the last block of samples of a parameter file into the sample matrix
// that plot and sump summarise.
#pragma once

#include "include/mem_allocs.h"
#include "include/qv_types.h"
#include "summary/state.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {

// Slots of memAllocs held while plot or sump reads a parameter file.

// Tokenizer state, one buffer and cursor per reader, so that one reader
// never disturbs another's position. The caller points the cursor at the
// start of a line and calls the tokenizer until the token comes back empty.
inline constexpr int SAMPLE_TOKEN_SIZE = 20000;
extern char plotToken[SAMPLE_TOKEN_SIZE];
extern const char* plotTokenP;
extern char sumpToken[SAMPLE_TOKEN_SIZE];
extern const char* sumpTokenP;
extern char sumtToken[SAMPLE_TOKEN_SIZE];
extern const char* sumtTokenP;

// Read the next token at the reader's cursor into its buffer and store its
// kind (TOKEN_NONE to TOKEN_RBRACE). An empty token marks the end of the
// line or an unknown character. A dash never continues a word, so a
// negative value comes out as a dash followed by a number.
void GetPlotToken(int* kind);
void GetSumpToken(int* kind);
void GetSumtToken(int* kind);
// The tokenizer itself, on any buffer (of SAMPLE_TOKEN_SIZE characters) and
// cursor; the three above use it on their own state.
void GetSampleToken(char* buffer, const char** cursor, int* kind);

// Splits the header line at blanks, tabs, CR and LF and appends each name to
// headerNames; count receives the number of names. ERROR after a message
// when the list is full.
int GetHeaders(const char* headerLine, int* count);
// Splits the header line into headerNames (grown when the line is longer
// than its room) and fetches every name into headerNameList. ERROR after a
// message.
int ReadHeaderNames(const std::string& headerLine);
// The name of column j, or "" when the header names no such column.
const std::string& ColumnName(int j);
// Column j is named name (case ignored); a column without a name never is.
bool ColumnIs(int j, const char* name);
// Column j is the amino-acid model column: its name equals "Aamodel" or is
// a prefix of it or starts with it (case ignored), as Aamodel{1,2}.
bool IsAamodelColumn(int j);
// The last column (below numColumns) named name, or -1.
int FindLastColumn(const char* name);

// Releases headerNames and parameterValues when their slots are held,
// clears the slots and the fetched names.
void FreeSampleFileBuffers();

// Which command reads a parameter file; it chooses the tokenizer and the
// wording of the messages.
enum class SampleReader { PLOT, SUMP };

// One parameter file to be read.
struct SampleFile {
    SampleReader reader = SampleReader::PLOT;
    int numFiles = 1;       // files the command reads (plot: 1; sump: Nruns)
    int fileNumber = 1;     // this file, from 1
    std::string path;       // the file opened
    std::string shownName;  // name in the messages: plot's file name, sump's base name
    int burnin = 0;
};

// What the passes learn about the last block of a file.
struct SampleBlock {
    int lineTerm = 0;  // 0 UNIX, 1 Macintosh, 2 DOS
    int longestLine = 0;
    int numSampleLines = 0;  // sample lines of the last block, burn-in included
    int headerLineNum = 0;   // line number of the header line (0: none)
    std::string headerLine;  // the last non-numeric line
    int rows = 0;            // rows after burn-in (pass 2)
    int columns = 0;         // values per row (pass 2)
};

// Reads one line ended by LF, CR or CR LF (the line end is not kept); false
// at the end of the file when nothing is left.
bool ReadSampleLine(FILE* fp, std::string& line);

// Opens the file in binary mode to learn its line termination and longest
// line, then in text mode for the passes. ERROR after the opener's message.
int OpenSampleFile(const SampleFile& f, SampleBlock* block, FILE** fp);
// Prints the line termination and the longest line; ERROR after a message
// when the termination is unknown.
int ReportLineTermination(const SampleBlock& block);
// Refuses when a reading buffer or the matrix is still held, then
// allocates headerNames for lines of up to longestLine characters (blank
// filled, NUL in its last character) and sets its slot. ERROR after a message.
int AllocReadingBuffers(const SampleFile& f, int longestLine);
// Pass 1: finds the last block. checkBurnin and report choose whether the
// burn-in is checked against the block and the block reported.
int FindLastBlock(const SampleFile& f, FILE* fp, SampleBlock* block, bool checkBurnin, bool report);
// Pass 2: counts the rows and columns after the burn-in. fixedColumns is the
// column count that the first row must have, or -1 when this file fixes it;
// report chooses whether the counts are printed.
int MeasureBlock(const SampleFile& f, FILE* fp, SampleBlock* block, int fixedColumns, bool report);
// Allocates the zeroed sample matrix of numValues values. ERROR after a message.
int AllocSampleMatrix(const SampleFile& f, std::size_t numValues);
// Pass 3: stores the values of the block in dest (rows x columns values) and
// reports the rows read through rowsRead.
int ReadBlockValues(const SampleFile& f, FILE* fp, const SampleBlock& block, QvlFlt* dest, int* rowsRead);

}  // namespace qv

// Interpreter state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetInterpreterState() puts them all back.
#pragma once

#include "include/qv_types.h"
#include "include/records.h"

#include <string>

namespace qv {

struct CommandEntry;
struct ParamEntry;

// constraints
// State of the constraint command being read: foundExp is 1 inside the
// "Exp(...)" of the probability; a "-" there sets isNegative (matrix_read.h,
// the flag the matrix reader uses for the sign of a continuous value).
extern int foundExp;
// State of the calibrate command being read.
extern Calibration* calibrationPtr;  // the record being set
extern std::string nodeName;         // the taxon or constraint, for the messages
extern int isTaxon;                  // 1 when a taxon is calibrated, 0 for a constraint node

// data
extern int numTaxa;
extern int numChar;
extern int defTaxa;
extern int defChars;
extern int defMatrix;
extern int dataType;
extern int isMixed;
extern int isInterleaved;
extern char gapId;
extern char missingId;
extern char matchId;
extern int numCharSets;
extern int numTaxaSets;
extern int numDefinedPartitions;
extern int partitionNum;
extern int numCurrentDivisions;
extern int numPartitions;
extern int numDefinedConstraints;
extern int defPairs;
extern int outGroupNum;
extern int matrixHasPoly;
extern int isInAmbig;
extern int isInPoly;
extern int isUserTreeDefined;
extern int isTranslateDef;
extern int* matrix;          // numTaxa x numChar cells, row-major by taxon
extern CharInfo* charInfo;   // numChar records (with their columns: char_columns.h)
extern TaxonInfo* taxaInfo;  // numTaxa records
extern Calibration constraintCalibration[MAX_NUM_CONSTRAINTS];
extern QvlFlt relConstraintProbs[MAX_NUM_CONSTRAINTS];
// Name lists (blank-filled, NUL-terminated, each name followed by "|").
extern char* taxaNames;        // 100 x numTaxa
extern char* charSetNames;     // 15000
extern char* taxaSetNames;     // 3000
extern char* partitionNames;   // 3000
extern char* constraintNames;  // 3000
extern char* transFrom;        // 100 x numTaxa
extern char* transTo;          // 100 x numTaxa
extern int* tempSet;           // max(numTaxa, numChar) entries
extern int fromI;
extern int toJ;
extern int everyK;
extern int foundDash;
extern int foundSlash;

// execute
extern std::string inputFileName;  // the file of the last execute
extern int inDataBlock;
extern int inQuorvelBlock;
extern int inSumtBlock;   // set by sumt and comparetree while they feed tree files
extern int foundNewLine;  // 0 when a file starts to be parsed
// 1 while every open file is abandoned at once (the nesting limit was
// reached): each stops at its current line without further messages, and
// only the outermost execute fails.
extern int abandoningFiles;

// matrix_read
// State of the matrix being read (besides isFirstMatrixRead of the parser,
// foundNewLine of the file reader and matrixHasPoly, isInAmbig, isInPoly of
// the data state).
extern int isFirstInterleavedBlock;  // 1 in the first block: names are added
extern int isNegative;               // a "-" came before a continuous value
extern unsigned int theAmbigChar;    // the states of the open "(" or "{" set

// matrix_state
extern int taxonCount;  // taxa read so far in the matrix being read

// parser
extern int expecting;             // token-kind bits accepted next
extern CommandEntry* commandPtr;  // command being parsed, or nullptr
extern ParamEntry* paramPtr;      // parameter receiving the next value tokens
extern int inComment;             // 1 inside a bracketed comment
extern int numComments;           // nesting depth of comments
extern int inForeignBlock;        // 1 while a block of another program is skipped
extern int inValidCommand;        // 1 after a successful command lookup
extern int foundFirst;            // cleared when a special command begins
extern int isFirstMatrixRead;     // set when a special command begins

// partition
// The division (from 0) being read by the current partition command.
extern int whichPartition;

// set_expression
extern int charOrdering;  // ordering chosen by the current ctype command
extern int pairId;        // number (from 1) of the pair being read by pairs
extern int firstPair;     // 1 when the next number of pairs opens a pair

// tokenizer
extern std::string token;   // text of the current token, whole, of any length
extern const char* tokenP;  // cursor into the line being parsed
extern int readWord;        // 1: the next token is read as one raw word

// Every global above back at its initial value.
void ResetInterpreterState();
// The description of the data block (what it defined, its counts, its
// symbols) as a new block starts: the first step of the program's reset.
void ResetDataState();

}  // namespace qv

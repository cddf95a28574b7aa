// The data of the system: the matrix, the per-taxon and per-character
// records, the name lists, the scratch set and the counters that tell what
// has been defined.
#pragma once

#include "include/qv_types.h"
#include "include/records.h"
#include "interpreter/char_columns.h"

namespace qv {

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

extern int* matrix;              // numTaxa x numChar cells, row-major by taxon
extern CharInfo* charInfo;       // numChar records (with their columns: char_columns.h)
extern TaxonInfo* taxaInfo;      // numTaxa records
extern Calibration constraintCalibration[MAX_NUM_CONSTRAINTS];
extern QvlFlt relConstraintProbs[MAX_NUM_CONSTRAINTS];

// Name lists (blank-filled, NUL-terminated, each name followed by "|").
extern char* taxaNames;          // 100 x numTaxa
extern char* charSetNames;       // 15000
extern char* taxaSetNames;       // 3000
extern char* partitionNames;     // 3000
extern char* constraintNames;    // 3000
extern char* transFrom;          // 100 x numTaxa
extern char* transTo;            // 100 x numTaxa

inline constexpr int TAXON_NAME_ROOM = 100;
inline constexpr int CHARSET_NAMES_SIZE = 15000;
inline constexpr int SMALL_NAMES_SIZE = 3000;

extern int* tempSet;             // max(numTaxa, numChar) entries
extern int fromI;
extern int toJ;
extern int everyK;
extern int foundDash;
extern int foundSlash;

// Resets the data state of the interpreter (the first step of the reset).
void ResetDataState();
int AllocMatrix();
int FreeMatrix();
int AddToSet(int i, int j, int k, int id);
void PrintYesNo(int yn, char* s);

}  // namespace qv

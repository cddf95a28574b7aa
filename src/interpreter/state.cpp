// The mutable globals of the interpreter layer with their initial values, and
// their reset.
#include "interpreter/state.h"

#include "base/state_reset.h"
#include "interpreter/command_table.h"
#include "interpreter/data_hooks.h"
#include "interpreter/set_expression.h"

namespace qv {

// command_table
CommandEntry* commands = nullptr;
ParamEntry paramTable[PARAM_TABLE_SIZE];

// constraints
int foundExp = 0;
// Points at the record that is being set and is nullptr when there is none.
Calibration* calibrationPtr = nullptr;
std::string nodeName;
int isTaxon = 0;

// data
int numTaxa = 0;
int numChar = 0;
int defTaxa = 0;
int defChars = 0;
int defMatrix = 0;
int dataType = 0;
int isMixed = 0;
int isInterleaved = 0;
// The three symbols start out equal at 'z'. While they are, the order of the tests in
// state_codes.cpp decides what a 'z' means: GapOrMissing takes it as a gap, MissingOrGap as
// missing.
char gapId = 'z';
char missingId = 'z';
char matchId = 'z';
int numCharSets = 0;
int numTaxaSets = 0;
int numDefinedPartitions = 0;
// This and numPartitions start at 1, so ResetDataState keeps both out of its chains of zeros.
int partitionNum = 1;
int numCurrentDivisions = 0;
DataHooks dataHooks;
int numPartitions = 1;
int numDefinedConstraints = 0;
int defPairs = 0;
int outGroupNum = 0;
int matrixHasPoly = 0;
int isInAmbig = 0;
int isInPoly = 0;
int isUserTreeDefined = 0;
int isTranslateDef = 0;
int* matrix = nullptr;
CharInfo* charInfo = nullptr;
TaxonInfo* taxaInfo = nullptr;
Calibration constraintCalibration[MAX_NUM_CONSTRAINTS];
QvlFlt relConstraintProbs[MAX_NUM_CONSTRAINTS];
char* taxaNames = nullptr;
char* charSetNames = nullptr;
char* taxaSetNames = nullptr;
char* partitionNames = nullptr;
char* constraintNames = nullptr;
char* transFrom = nullptr;
char* transTo = nullptr;
int* tempSet = nullptr;
// In the pending element -1 means not given, because 0 is the index of the first character or
// taxon. For 3-9\2, fromI is 2, toJ is 8 and everyK is 2: the ends are stored one lower, the step
// as written.
int fromI = -1;
int toJ = -1;
int everyK = -1;
int foundDash = 0;
int foundSlash = 0;

// execute
std::string inputFileName;
int inDataBlock = 0;
int inQuorvelBlock = 0;
int inSumtBlock = 0;
int foundNewLine = 0;
int abandoningFiles = 0;

// matrix_read
int taxonCount = 0;
int isFirstInterleavedBlock = 0;
int isNegative = 0;
unsigned int theAmbigChar = 0;

// parser
int expecting = 0;
CommandEntry* commandPtr = nullptr;
ParamEntry* paramPtr = nullptr;
int inComment = 0;
int numComments = 0;
int inForeignBlock = 0;
int inValidCommand = 0;
int foundFirst = 0;
int isFirstMatrixRead = 0;

// partition
int whichPartition = 0;

// set_expression
char tempSetName[SET_NAME_ROOM] = "";
int charOrdering = UNORDERED;
int pairId = 0;
int firstPair = 0;

// tokenizer
std::string token;
const char* tokenP = nullptr;
int readWord = 0;

// A new global needs its initial value twice: at its definition and here or in ResetDataState. The
// pointers are only set to nullptr and nothing is freed through them, so memory they own has to be
// released before the call.
void ResetInterpreterState() {
    ResetDataState();
    commands = nullptr;
    ResetToInitial(paramTable);
    foundExp = 0;
    calibrationPtr = nullptr;
    nodeName = {};
    isTaxon = 0;
    // ResetDataState alone leaves numTaxa, numChar, numTaxaSets and the arrays below as they are,
    // so code that calls only that function must not take them as empty.
    numTaxa = 0;
    numChar = 0;
    numTaxaSets = 0;
    // Hooks installed before this call are dropped and have to be installed again.
    dataHooks = {};
    matrix = nullptr;
    charInfo = nullptr;
    taxaInfo = nullptr;
    ResetToInitial(constraintCalibration);
    ResetToInitial(relConstraintProbs);
    taxaNames = nullptr;
    charSetNames = nullptr;
    taxaSetNames = nullptr;
    partitionNames = nullptr;
    constraintNames = nullptr;
    transFrom = nullptr;
    transTo = nullptr;
    tempSet = nullptr;
    fromI = -1;
    toJ = -1;
    everyK = -1;
    foundDash = 0;
    foundSlash = 0;
    inputFileName = {};
    inDataBlock = 0;
    inQuorvelBlock = 0;
    inSumtBlock = 0;
    foundNewLine = 0;
    abandoningFiles = 0;
    taxonCount = 0;
    isFirstInterleavedBlock = 0;
    isNegative = 0;
    theAmbigChar = 0;
    expecting = 0;
    commandPtr = nullptr;
    paramPtr = nullptr;
    inComment = 0;
    numComments = 0;
    inForeignBlock = 0;
    inValidCommand = 0;
    foundFirst = 0;
    isFirstMatrixRead = 0;
    whichPartition = 0;
    ResetToInitial(tempSetName);
    charOrdering = UNORDERED;
    pairId = 0;
    firstPair = 0;
    token = {};
    tokenP = nullptr;
    readWord = 0;
}

// The part of the above that describes the data block.
void ResetDataState() {
    defTaxa = defChars = defMatrix = matrixHasPoly = isInAmbig = isInPoly = defPairs = 0;
    numDefinedPartitions = 0;
    partitionNum = 1;
    numCurrentDivisions = numCharSets = 0;
    numPartitions = 1;
    numDefinedConstraints = isTranslateDef = outGroupNum = isMixed = isUserTreeDefined = 0;
    dataType = isInterleaved = 0;
    missingId = gapId = matchId = 'z';
}

}  // namespace qv

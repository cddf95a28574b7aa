// The mutable globals of the summary layer with their initial values, and
// their reset.
#include "summary/state.h"

#include "base/state_reset.h"
#include "summary/comp_tree_lists.h"
#include "summary/consensus.h"
#include "summary/sample_files.h"
#include "summary/splits.h"
#include "summary/summary_params.h"

namespace qv {

// comp_tree_lists
CompTreeList compTreeLists[2];

// comparetree_report
FILE* fpCompParts = nullptr;
FILE* fpCompDists = nullptr;

// con_nodes
ConNode* conNodes = nullptr;
// The consensus tree is held as a node array plus a root pointer, so whoever replaces or releases
// conNodes must also renew conRoot, or it is left pointing into the old array.
ConNode* conRoot = nullptr;
int* outgroupPartition = nullptr;
int* ingroupPartition = nullptr;
int* allTaxaPartition = nullptr;

// sample_files
char plotToken[SAMPLE_TOKEN_SIZE];
char sumpToken[SAMPLE_TOKEN_SIZE];
char sumtToken[SAMPLE_TOKEN_SIZE];
const char* plotTokenP = nullptr;
const char* sumpTokenP = nullptr;
const char* sumtTokenP = nullptr;
// One flat block holds the samples of all runs. With 100 rows per run and 5 columns, run 1, row 3,
// column 2 is element (1 * 100 + 3) * 5 + 2 = 517, so numRows and numColumns must match the layout
// the block was filled with.
QvlFlt* parameterValues = nullptr;
int numRows = 0;
int numColumns = 0;
char* headerNames = nullptr;
std::vector<std::string> headerNameList;

// splits
SumtNode* sumtNodes = nullptr;
SumtNode* sumtRoot = nullptr;
int isSumtTreeRooted = 0;
int taxonLongsNeeded = 0;
int* taxonMask = nullptr;
int* treeBits = nullptr;
int* treePartNums = nullptr;
double* treePartLengths = nullptr;
int numTreeParts = 0;
int* treePartsFound = nullptr;
int* numFoundOfThisPart = nullptr;
int* numFoundOfThisPart1 = nullptr;
int* numFoundOfThisPart2 = nullptr;
int** numFoundInRunOfPart = nullptr;
double* aBrlens = nullptr;
double* sBrlens = nullptr;
double* aWithinBrlens = nullptr;
double* sWithinBrlens = nullptr;
double* sumB = nullptr;
double* sumsqB = nullptr;
int* partOrigOrder = nullptr;
int numTreePartsFound = 0;
int numPartsAllocated = 0;
int* fullTreePartIds = nullptr;
int* numPartsOfFullTree = nullptr;
int* numOfThisFullTree = nullptr;
int numFullTreesFound = 0;
int numFullTreesAllocated = 0;
int* sumTaxaFound = nullptr;
int* prunedTaxa = nullptr;
int* absentTaxa = nullptr;
int numIncludedTaxa = 0;
int runIndex = 0;
int comparingFiles = 0;
int fileNum = 0;
int numRunsCounted = 0;
int sumtBrlensDef = 0;
int printingBrlens = 0;
double* brlens = nullptr;
int numBrlens = 0;

// summary_params
SumtParams sumtParams;
// Static storage makes every number here 0 before any code runs, which is where allRuns gets its
// starting value, as SetSummaryDefaults() does not assign it.
SumpParams sumpParams;
ComptreeParams comptreeParams;
PlotParams plotParams;

// sumt
FILE* fpParts = nullptr;
FILE* fpCon = nullptr;
FILE* fpTrees = nullptr;

// tree_file_reader
int numTreesInLastBlock = 0;
int numTranslates = 0;
int whichTranslate = 0;
NewickBuilder sumtBuilder;
int numSumtTaxa = 0;
int foundSumtColon = 0;
int numSumtTrees = 0;
int numSumTreesSampled = 0;
int numCompTrees[2] = {0, 0};
int numCompTreesSampled[2] = {0, 0};
int numAsterices = 0;
FILE* fpBrlens = nullptr;

// Only assigns initial values: no memory is freed and no file is closed here. Whatever these
// pointers and handles still own must be released first, since the last reference to it may be
// lost. A new global of the layer needs a line here as well as its definition above, or its old
// value survives the reset.
void ResetSummaryState() {
    // C arrays cannot be assigned as a whole, so the array globals go through ResetToInitial while
    // the scalars are set directly.
    ResetToInitial(compTreeLists);
    fpCompParts = nullptr;
    fpCompDists = nullptr;
    conNodes = nullptr;
    conRoot = nullptr;
    outgroupPartition = nullptr;
    ingroupPartition = nullptr;
    allTaxaPartition = nullptr;
    ResetToInitial(plotToken);
    ResetToInitial(sumpToken);
    ResetToInitial(sumtToken);
    plotTokenP = nullptr;
    sumpTokenP = nullptr;
    sumtTokenP = nullptr;
    parameterValues = nullptr;
    // The dimensions go to 0 together with the matrix pointer, so a loop over rows or columns does
    // nothing instead of reading through null.
    numRows = 0;
    numColumns = 0;
    headerNames = nullptr;
    headerNameList = {};
    sumtNodes = nullptr;
    sumtRoot = nullptr;
    isSumtTreeRooted = 0;
    taxonLongsNeeded = 0;
    taxonMask = nullptr;
    treeBits = nullptr;
    treePartNums = nullptr;
    treePartLengths = nullptr;
    numTreeParts = 0;
    treePartsFound = nullptr;
    numFoundOfThisPart = nullptr;
    numFoundOfThisPart1 = nullptr;
    numFoundOfThisPart2 = nullptr;
    numFoundInRunOfPart = nullptr;
    aBrlens = nullptr;
    sBrlens = nullptr;
    aWithinBrlens = nullptr;
    sWithinBrlens = nullptr;
    sumB = nullptr;
    sumsqB = nullptr;
    partOrigOrder = nullptr;
    // The found and allocated counts must fall with the arrays they describe; a count left above 0
    // would let a later loop index a null table.
    numTreePartsFound = 0;
    numPartsAllocated = 0;
    fullTreePartIds = nullptr;
    numPartsOfFullTree = nullptr;
    numOfThisFullTree = nullptr;
    numFullTreesFound = 0;
    numFullTreesAllocated = 0;
    sumTaxaFound = nullptr;
    prunedTaxa = nullptr;
    absentTaxa = nullptr;
    numIncludedTaxa = 0;
    runIndex = 0;
    comparingFiles = 0;
    fileNum = 0;
    numRunsCounted = 0;
    sumtBrlensDef = 0;
    printingBrlens = 0;
    brlens = nullptr;
    numBrlens = 0;
    // Empty braces give zeros and empty strings, not the command defaults; those come from
    // SetSummaryDefaults(). For sumpParams this also clears allRuns, which SetSummaryDefaults()
    // would have kept.
    sumtParams = {};
    sumpParams = {};
    comptreeParams = {};
    plotParams = {};
    fpParts = nullptr;
    fpCon = nullptr;
    fpTrees = nullptr;
    numTreesInLastBlock = 0;
    numTranslates = 0;
    whichTranslate = 0;
    sumtBuilder = {};
    numSumtTaxa = 0;
    foundSumtColon = 0;
    numSumtTrees = 0;
    numSumTreesSampled = 0;
    ResetToInitial(numCompTrees);
    ResetToInitial(numCompTreesSampled);
    numAsterices = 0;
    fpBrlens = nullptr;
}

}  // namespace qv

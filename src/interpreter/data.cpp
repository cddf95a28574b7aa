// Data storage: the matrix, the per-taxon and per-character records, the
// name lists and the scratch set; the dimensions command.
#include "interpreter/data.h"

#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/settings.h"
#include "interpreter/data_hooks.h"
#include "interpreter/execute.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Values given to Ntax and Nchar; they become the counts in force only when
// the dimensions command succeeds.
int givenTaxa = 0;
int givenChars = 0;

// Allocates count elements and records them in memAllocs[slot]. A slot already in use is refused,
// since overwriting its pointer would lose the block.
template <typename T>
bool AllocBlock(T** block, std::size_t count, int slot, const char* what) {
    if (memAllocs[slot] == 1) {
        QuorvelPrint("%s   %s is already allocated\n", spacer, what);
        return false;
    }
    std::size_t bytes = count * sizeof(T);
    *block = static_cast<T*>(SafeMalloc(bytes));
    if (*block == nullptr) {
        QuorvelPrint("%s   Problem allocating %s (%zu)\n", spacer, what, bytes);
        return false;
    }
    // Set only after the allocation has succeeded, so that FreeMatrix can clean up after a
    // half-finished AllocMatrix by looking at the flags.
    memAllocs[slot] = 1;
    return true;
}

// A name list of size characters: blanks, then the terminator.
bool AllocNameList(char** list, std::size_t size, int slot, const char* what) {
    if (!AllocBlock(list, size, slot, what)) return false;
    InitNameList(*list, size);
    return true;
}

// Frees the block if its flag is set and tells whether it did. Clearing the pointer and the flag
// makes a second call do nothing.
template <typename T>
bool FreeBlock(T** block, int slot) {
    if (memAllocs[slot] != 1) return false;
    std::free(*block);
    *block = nullptr;
    memAllocs[slot] = 0;
    return true;
}

bool FreeNameList(char** list, int slot) {
    // This has to happen while the list still exists, before FreeBlock releases it and clears the
    // pointer.
    if (memAllocs[slot] == 1) ReleaseNameList(*list);
    return FreeBlock(list, slot);
}

// The divisions of the partition "Default" belong to the character records:
// every character has one, from the format command on.
bool AllocDefaultDivisions() {
    if (NewPartitionIds(0, numChar)) return true;
    QuorvelPrint("%s   Problem allocating charInfo (%zu)\n", spacer, PartitionIdBytes(numChar));
    return false;
}

// Reads a count from 1 to INT_MAX; on failure *value keeps its old content. The wider type lets
// 3000000000 be read in full and then refused where int has 32 bits.
int ReadCount(const char* parmName, const char* tkn, int* value) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    long long v = std::strtoll(tkn, &end, 10);
    // Without digits the value becomes 0, which the range test below refuses.
    if (end == tkn) v = 0;
    if (errno == ERANGE || v < 1 || v > INT_MAX) {
        QuorvelPrint("%s   %s must be a whole number from 1 to %d\n", spacer, parmName, INT_MAX);
        return ERROR;
    }
    *value = static_cast<int>(v);
    return NO_ERROR;
}

}  // namespace

void ResetCalibration(Calibration* cal) {
    std::snprintf(cal->text, sizeof cal->text, "Unconstrained");
    cal->prior = CAL_UNCONSTRAINED;
    // Accepted ages, offsets and rates are all positive, so -1 marks a value that has not been
    // given.
    cal->max = cal->min = cal->offset = cal->lambda = cal->age = -1.0;
}

// Allocates everything sized by numTaxa and numChar, which must be set beforehand. Each step runs
// only if those before it succeeded, and any failure ends in FreeMatrix, so the caller gets either
// all the blocks or an error.
int AllocMatrix() {
    if (memAllocs[ALLOC_MATRIX] == 1) FreeMatrix();

    const std::size_t nTaxa = static_cast<std::size_t>(numTaxa);
    const std::size_t nChar = static_cast<std::size_t>(numChar);
    const std::size_t nameRoom = TAXON_NAME_ROOM * nTaxa;
    bool ok = AllocBlock(&matrix, nTaxa * nChar, ALLOC_MATRIX, "matrix") &&
              AllocBlock(&charInfo, nChar, ALLOC_CHARINFO, "charInfo") && AllocDefaultDivisions();
    if (ok) numTaxaSets = 0;
    ok = ok && AllocBlock(&taxaInfo, nTaxa, ALLOC_TAXAINFO, "taxaInfo");
    if (ok) {
        for (int i = 0; i < numTaxa; i++) ResetCalibration(&taxaInfo[i].calibration);
        // All slots up to MAX_NUM_CONSTRAINTS are reset, not just the used ones, so constraints of
        // an earlier matrix leave nothing behind.
        for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++) {
            ResetCalibration(&constraintCalibration[k]);
            relConstraintProbs[k] = 0.0;
        }
        numDefinedConstraints = 0;
        numTaxaSets = 0;
    }
    // The scratch set serves for taxa as well as for characters, so it takes the larger count: 10
    // taxa and 500 characters need 500 entries.
    ok = ok && AllocNameList(&partitionNames, SMALL_NAMES_SIZE, ALLOC_PARTITIONNAMES, "partitionNames") &&
         AllocNameList(&charSetNames, CHARSET_NAMES_SIZE, ALLOC_CHARSETNAMES, "charSetNames") &&
         AllocBlock(&tempSet, nTaxa > nChar ? nTaxa : nChar, ALLOC_TMPSET, "tempSet") &&
         AllocNameList(&taxaNames, nameRoom, ALLOC_TAXANAMES, "taxaNames") &&
         AllocNameList(&taxaSetNames, SMALL_NAMES_SIZE, ALLOC_TAXASETNAMES, "taxaSetNames") &&
         AllocNameList(&constraintNames, SMALL_NAMES_SIZE, ALLOC_CONSTRAINTNAMES, "constraintNames");
    if (ok) {
        if (memAllocs[ALLOC_USERTREE] == 1) {
            QuorvelPrint("%s   userTree is already allocated\n", spacer);
            ok = false;
        }
        isUserTreeDefined = 0;
    }
    ok = ok && AllocNameList(&transFrom, nameRoom, ALLOC_TRANSFROM, "transFrom") &&
         AllocNameList(&transTo, nameRoom, ALLOC_TRANSTO, "transTo");
    if (!ok) {
        QuorvelPrint("%s   Problem allocating matrix\n", spacer);
        FreeMatrix();
        return ERROR;
    }
    QuorvelPrint("%s   Allocated matrix\n", spacer);
    return NO_ERROR;
}

// Can be called in any state, as each block is freed according to its own flag. The result is that
// of the reset hook, or NO_ERROR when none is installed.
int FreeMatrix() {
    bool released = false;
    released |= FreeBlock(&matrix, ALLOC_MATRIX);
    released |= FreeBlock(&charInfo, ALLOC_CHARINFO);
    FreeCharColumns();
    released |= FreeBlock(&taxaInfo, ALLOC_TAXAINFO);
    released |= FreeNameList(&partitionNames, ALLOC_PARTITIONNAMES);
    released |= FreeNameList(&charSetNames, ALLOC_CHARSETNAMES);
    released |= FreeNameList(&taxaNames, ALLOC_TAXANAMES);
    released |= FreeBlock(&tempSet, ALLOC_TMPSET);
    released |= FreeNameList(&taxaSetNames, ALLOC_TAXASETNAMES);
    released |= FreeNameList(&constraintNames, ALLOC_CONSTRAINTNAMES);
    // The user tree is released through a hook, not with FreeBlock. Without the hook it stays
    // allocated, and AllocMatrix then refuses to go on.
    if (memAllocs[ALLOC_USERTREE] == 1 && dataHooks.freeUserTree != nullptr) {
        dataHooks.freeUserTree();
        released = true;
    }
    released |= FreeNameList(&transFrom, ALLOC_TRANSFROM);
    released |= FreeNameList(&transTo, ALLOC_TRANSTO);
    if (released) QuorvelPrint("%s   Deleting matrix\n", spacer);
    givenTaxa = givenChars = 0;
    return dataHooks.resetProgram != nullptr ? dataHooks.resetProgram() : NO_ERROR;
}

// Marks entries of tempSet with id. The positions count from 0, and a negative j or k means no
// range end or no step. With i = 0, j = 9 and k = 3 the entries 0, 3, 6 and 9 are marked, shown to
// the user as 1, 4, 7 and 10. The caller must keep i and j inside tempSet.
int AddToSet(int i, int j, int k, int id) {
    // An entry of 0 means "not in the set", so such an id would leave no mark.
    if (id <= 0) {
        QuorvelPrint("%s   The id for a temporary set should be greater than 0\n", spacer);
        return ERROR;
    }
    if (i < 0) return ERROR;
    if (j < 0) {
        // A step makes sense only together with the end of a range.
        if (k >= 0) return ERROR;
        if (tempSet[i] != 0) {
            QuorvelPrint("%s   Character %d defined more than once\n", spacer, i + 1);
            return ERROR;
        }
        tempSet[i] = id;
        return NO_ERROR;
    }
    const int step = (k < 0) ? 1 : k;
    for (int n = i; n <= j; n += step) {
        // Entries marked before a duplicate is met stay marked, so after an error the set is
        // incomplete and has to be cleared before reuse.
        if (tempSet[n] != 0) {
            QuorvelPrint("%s   Character %d defined more than once\n", spacer, n + 1);
            return ERROR;
        }
        tempSet[n] = id;
    }
    return NO_ERROR;
}

// The buffer needs room for four characters, "Yes" and its terminator. Any value other than 1
// gives "No".
void PrintYesNo(int yn, char* s) { std::strcpy(s, yn == 1 ? "Yes" : "No"); }

// Puts the given counts in force and allocates the matrix. Their product is formed in long long,
// because 50000 taxa by 50000 characters make 2500000000 cells, more than a 32-bit int can hold.
int DoDimensions() {
    if (defTaxa == 0 || defChars == 0) {
        QuorvelPrint("%s   Expecting both Ntax and Nchar to be defined\n", spacer);
        return ERROR;
    }
    if (inDataBlock == 0) {
        QuorvelPrint("%s   Dimensions can only be defined in a data block\n", spacer);
        return ERROR;
    }
    // Cells are addressed by int throughout the program.
    if (static_cast<long long>(givenTaxa) * givenChars > INT_MAX) {
        QuorvelPrint("%s   A matrix of %d taxa and %d characters is too large\n", spacer, givenTaxa, givenChars);
        return ERROR;
    }
    // Copied before the call because AllocMatrix takes its sizes from numTaxa and numChar, and the
    // FreeMatrix inside it sets the given counts back to 0.
    numTaxa = givenTaxa;
    numChar = givenChars;
    if (AllocMatrix() == ERROR) return ERROR;
    QuorvelPrint("%s   Matrix has %d taxa and %d characters\n", spacer, numTaxa, numChar);
    return NO_ERROR;
}

// Called for the name, the "=" and the number of each parameter in turn. After the number either
// the other parameter or the ";" may follow, so Ntax and Nchar can come in any order.
int DoDimensionsParm(char* parmName, char* tkn) {
    const bool isNtax = std::strcmp(parmName, "Ntax") == 0;
    const bool isNchar = std::strcmp(parmName, "Nchar") == 0;
    if (!isNtax && !isNchar) return ERROR;
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
    } else if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_NUMBER);
    } else if (expecting == Expecting(TOKEN_NUMBER)) {
        // The parameter counts as defined only after ReadCount has accepted the number, which is
        // what DoDimensions relies on.
        if (ReadCount(parmName, tkn, isNtax ? &givenTaxa : &givenChars) == ERROR) return ERROR;
        (isNtax ? defTaxa : defChars) = 1;
        expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    } else {
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

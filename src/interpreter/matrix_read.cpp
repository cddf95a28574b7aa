// The matrix command of a data block. Every token after the word matrix
// comes to DoMatrixParm: at the start of an input line it is a taxon name,
// otherwise it holds states of the current taxon. DoMatrix checks the
// counts at the ";" and completes the data.
//
// Every failure releases the whole data block (FreeMatrix), so no half-read
// matrix is ever left behind.
#include "interpreter/matrix_read.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/data_hooks.h"
#include "interpreter/execute.h"
#include "interpreter/handlers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/state_codes.h"
#include "interpreter/tokenizer.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace qv {

namespace {

// The token kinds a matrix may hold: those the command row expects after
// the word matrix.
int MatrixTokenKinds() {
    static const int kinds = [] {
        for (int i = 0; i < NUMCOMMANDS; i++)
            if (commands[i].name != nullptr && std::strcmp(commands[i].name, "Matrix") == 0) return commands[i].expect;
        return 0;
    }();
    return kinds;
}

std::string TaxonNameOf(int n) {
    std::string name;
    if (taxaNames != nullptr) GetNameFromString(taxaNames, &name, n);
    return name;
}

void ResetReader() {
    taxonCount = 0;
    isFirstInterleavedBlock = 1;
    isNegative = 0;
    isInAmbig = isInPoly = 0;
    theAmbigChar = 0;
}

// The start of a matrix command (its first token, or its ";" right away).
void StartMatrix() {
    ResetReader();
    foundNewLine = 1;
    matrixHasPoly = 0;
    isFirstMatrixRead = 0;
}

// The token kinds the next token of the matrix may have.
int allowedNext = 0;

// Every token kind a line can hold. While a matrix is read the parser hands
// every token to DoMatrixParm, which refuses the unexpected ones itself, so
// that a refused token releases the data like any other failure.
int AnyTokenKind() {
    int bits = 0;
    for (int kind = TOKEN_EQUALS; kind <= TOKEN_RBRACE; kind++) bits |= Expecting(kind);
    return bits;
}

// Releases the data block after a failed matrix.
int MatrixFailure() {
    ResetReader();
    FreeMatrix();
    return ERROR;
}

// kind: the bit of the current token's kind.
int CheckTokenKind(int kind, const char* tkn) {
    if ((kind & allowedNext) != 0) return NO_ERROR;
    PrintUnexpected(allowedNext, tkn, "Matrix");
    return ERROR;
}

bool HaveStorage() {
    return defTaxa == 1 && defChars == 1 && matrix != nullptr && charInfo != nullptr && taxaInfo != nullptr &&
           taxaNames != nullptr;
}

// The tests that open every matrix token and the closing ";".
int CheckMatrixContext() {
    if (!HaveStorage()) {
        QuorvelPrint("%s   Number of taxa and characters needs to be defined before matrix is read\n", spacer);
        return ERROR;
    }
    if (inDataBlock == 0) {
        QuorvelPrint("%s   Must be in data block to read in character matrix\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int UnclosedSet() {
    QuorvelPrint("%s   The ambiguity or polymorphism set of taxon %s is not closed\n", spacer,
                 TaxonNameOf(taxonCount).c_str());
    return ERROR;
}

int NameWidth() {
    if (numTaxa >= 1000) return 4;
    if (numTaxa >= 100) return 3;
    if (numTaxa >= 10) return 2;
    return 1;
}

int ReadTaxonName(const char* tkn) {
    if (isInAmbig == 1 || isInPoly == 1) return UnclosedSet();
    // Names are kept in a list in which "|" ends each name.
    if (std::strchr(tkn, '|') != nullptr) {
        QuorvelPrint("%s   Taxon name %s may not contain \"|\"\n", spacer, tkn);
        return ERROR;
    }
    if (std::strlen(tkn) > static_cast<std::size_t>(MAX_TAXON_NAME_LENGTH)) {
        QuorvelPrint("%s   The name of taxon %d is too long (at most %d characters)\n", spacer, taxonCount + 1,
                     MAX_TAXON_NAME_LENGTH);
        return ERROR;
    }
    if (isFirstInterleavedBlock == 1) {
        int count = 0;
        if (AddToString(tkn, taxaNames, &count) == ERROR) {
            QuorvelPrint("%s   Problem adding taxon %s to list\n", spacer, tkn);
            return ERROR;
        }
        QuorvelPrint("%s   Taxon %*d -> %s\n", spacer, NameWidth(), taxonCount + 1, tkn);
    } else {
        int index = 0;
        if (CheckString(tkn, taxaNames, &index) == ERROR) {
            QuorvelPrint("%s   Could not find taxon %s in list of taxa\n", spacer, tkn);
            return ERROR;
        }
        if (index != taxonCount + 1) {
            QuorvelPrint("%s   Could not find taxon %s in correct position in list of taxa\n", spacer, tkn);
            return ERROR;
        }
    }
    foundNewLine = 0;
    isNegative = 0;
    taxonCount++;
    return NO_ERROR;
}

// The taxon whose states are read, with its row of the matrix.
struct Row {
    TaxonInfo* info;
    int* cells;
    int number;  // from 1
};

Row CurrentRow() {
    return Row{&taxaInfo[taxonCount - 1], matrix + static_cast<std::size_t>(taxonCount - 1) * numChar, taxonCount};
}

int RowFull(const Row& row) {
    QuorvelPrint("%s   Too many characters for taxon %s (expecting %d)\n", spacer, TaxonNameOf(row.number).c_str(),
                 numChar);
    return ERROR;
}

void StoreCode(Row& row, int code) {
    const int col = row.info->numCharsRead;
    row.cells[col] = code;
    row.info->numCharsRead++;
}

void CountStates(int col, int code) {
    if (code == MISSING || code == GAP) return;
    const int n = CharacterNumber(code, charInfo[col].charType);
    if (n > charInfo[col].numStates) charInfo[col].numStates = n;
}

// The match symbol: the first taxon's cell of the current character.
int CopyFirstTaxon(Row& row) {
    if (row.number == 1) {
        QuorvelPrint("%s   Matching characters cannot be in first taxon\n", spacer);
        return ERROR;
    }
    const int col = row.info->numCharsRead;
    if (taxaInfo[0].numCharsRead <= col) {
        QuorvelPrint("%s   Matching character in position %d of taxon %s, where the first taxon has no state yet\n",
                     spacer, col + 1, TaxonNameOf(row.number).c_str());
        return ERROR;
    }
    StoreCode(row, matrix[col]);
    return NO_ERROR;
}

int ExpectingNumber() {
    QuorvelPrint("%s   Expecting a number for the continuous character\n", spacer);
    return ERROR;
}

// A token that holds the value of a continuous character.
int ReadContinuous(Row& row, const char* tkn) {
    if (std::strcmp(tkn, "-") == 0) {
        isNegative = 1;
        return NO_ERROR;
    }
    if (tkn[0] == matchId) return CopyFirstTaxon(row);
    if (!(tkn[0] >= '0' && tkn[0] <= '9') && tkn[0] != '.') return ExpectingNumber();
    // from_chars does not depend on the locale that the line editor may set.
    double value = 0.0;
    const char* end = tkn + std::strlen(tkn);
    auto [ptr, ec] = std::from_chars(tkn, end, value);
    if (ptr == tkn && ec != std::errc::result_out_of_range) return ExpectingNumber();
    const bool negative = isNegative == 1;
    isNegative = 0;
    double scaled = std::trunc(value * CONTINUOUS_SCALE);
    if (negative) scaled = -scaled;
    if (ec == std::errc::result_out_of_range || !std::isfinite(scaled) || scaled > INT_MAX || scaled < -INT_MAX) {
        QuorvelPrint("%s   Continuous value %s%s is out of range (the largest absolute value is %.3f)\n", spacer,
                     negative ? "-" : "", tkn, INT_MAX / CONTINUOUS_SCALE);
        return ERROR;
    }
    StoreCode(row, static_cast<int>(scaled));
    return NO_ERROR;
}

bool InSet() { return isInAmbig == 1 || isInPoly == 1; }

// One symbol of a token of discrete states.
int ReadStateSymbol(Row& row, char c) {
    const int col = row.info->numCharsRead;
    if (col >= numChar) return RowFull(row);
    const int type = charInfo[col].charType;
    // A continuous value is a token of its own.
    if (type == CONTINUOUS) return ExpectingNumber();

    if (!InSet() && c == matchId) return CopyFirstTaxon(row);
    if ((c == ')' && isInAmbig == 1) || (c == '}' && isInPoly == 1)) {
        isInAmbig = isInPoly = 0;
        const int code = static_cast<int>(theAmbigChar);
        theAmbigChar = 0;
        CountStates(col, code);
        StoreCode(row, code);
        return NO_ERROR;
    }
    if (c == '(' && isInAmbig == 1) {
        QuorvelPrint("%s   Found an inappropriate \"(\"\n", spacer);
        return ERROR;
    }
    if (c == '{' && isInPoly == 1) {
        QuorvelPrint("%s   Found an inappropriate \"{\"\n", spacer);
        return ERROR;
    }
    if (InSet()) {
        // A "," token may follow a state of the set.
        expecting |= Expecting(TOKEN_COMMA);
        if (c == ',') return NO_ERROR;
        int code = -1;
        if (CharacterCode(c, &code, type) == ERROR || code == MISSING || code == GAP) return ERROR;
        theAmbigChar |= static_cast<unsigned int>(code);
        return NO_ERROR;
    }
    if (c == '{' || c == '(') {
        (c == '{' ? isInPoly : isInAmbig) = 1;
        if (c == '{') matrixHasPoly = 1;
        theAmbigChar = 0;
        return NO_ERROR;
    }
    int code = -1;
    if (CharacterCode(c, &code, type) == ERROR) {
        QuorvelPrint("%s   Error while reading character position %d (charCode %d)\n", spacer, col + 1, code);
        return ERROR;
    }
    CountStates(col, code);
    StoreCode(row, code);
    return NO_ERROR;
}

int ReadStates(const char* tkn) {
    if (taxonCount < 1 || taxonCount > numTaxa) return ERROR;
    Row row = CurrentRow();
    const int col = row.info->numCharsRead;
    if (col >= numChar) return RowFull(row);
    if (charInfo[col].charType == CONTINUOUS) return ReadContinuous(row, tkn);
    for (const char* c = tkn; *c != '\0'; c++)
        if (ReadStateSymbol(row, *c) == ERROR) return ERROR;
    return NO_ERROR;
}

int ReadMatrixToken(const char* tkn) {
    if (CheckMatrixContext() == ERROR) return ERROR;
    if (isFirstMatrixRead == 1) StartMatrix();

    // Without interleaving a sequence may run on over several lines.
    if (isInterleaved == 0 && foundNewLine == 1 && taxonCount > 0 && taxaInfo[taxonCount - 1].numCharsRead < numChar)
        foundNewLine = 0;
    if (foundNewLine == 1 && taxonCount == numTaxa) {
        if (isInterleaved == 0) {
            QuorvelPrint("%s   Too many taxa in matrix\n", spacer);
            return ERROR;
        }
        taxonCount = 0;
        isFirstInterleavedBlock = 0;
    }
    if (foundNewLine == 1) return ReadTaxonName(tkn);
    return ReadStates(tkn);
}

// 1 when some taxon's code of character j is missing or ambiguous.
int HasMissingOrAmbiguous(int j) {
    const int type = charInfo[j].charType;
    for (int i = 0; i < numTaxa; i++) {
        const int code = matrix[static_cast<std::size_t>(i) * numChar + j];
        if (IsMissing(code, type) == 1 || IsAmbig(code, type) == 1) return 1;
    }
    return 0;
}

int CheckCounts() {
    if (taxonCount != numTaxa) {
        QuorvelPrint("%s   Problem with number of taxa read in (%d taxa read in, while expecting %d)\n", spacer,
                     taxonCount, numTaxa);
        return ERROR;
    }
    for (int i = 0; i < numTaxa; i++) {
        if (taxaInfo[i].numCharsRead != numChar) {
            QuorvelPrint("%s   Problem with number of characters read in (%d expected for taxon %d, %d read in)\n",
                         spacer, numChar, i + 1, taxaInfo[i].numCharsRead);
            return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace

int DoMatrixParm(char* /*parmName*/, char* tkn) {
    // The parser has narrowed expecting to the kind of this token.
    const int kind = expecting;
    if (isFirstMatrixRead == 1) allowedNext = MatrixTokenKinds();
    expecting = MatrixTokenKinds();
    if (CheckTokenKind(kind, tkn) == ERROR || ReadMatrixToken(tkn) == ERROR) return MatrixFailure();
    allowedNext = expecting;
    expecting = AnyTokenKind();
    return NO_ERROR;
}

int DoMatrix() {
    if (CheckMatrixContext() == ERROR) return MatrixFailure();
    if (isFirstMatrixRead == 1) StartMatrix();
    if (InSet()) {
        UnclosedSet();
        return MatrixFailure();
    }
    if (CheckCounts() == ERROR) return MatrixFailure();
    // A format that failed leaves the characters without divisions.
    if (numDefinedPartitions < 1) {
        QuorvelPrint("%s   The format of the data must be defined before the matrix\n", spacer);
        return MatrixFailure();
    }

    for (int j = 0; j < numChar; j++) charInfo[j].isMissAmbig = HasMissingOrAmbiguous(j);
    if (dataHooks.matrixRead != nullptr) dataHooks.matrixRead();

    QuorvelPrint("%s   Successfully read matrix\n", spacer);
    if (matrixHasPoly == 1) QuorvelPrint("%s   Matrix  contains polymorphisms, interpreted as ambiguity\n", spacer);
    defMatrix = 1;
    return NO_ERROR;
}

}  // namespace qv

// Coding bias of restriction and standard divisions: the unobservable site
// patterns that the likelihood corrects for, added to the compressed data as
// dummy characters of weight 0, and the test that drops the characters that
// contradict the coding.
#pragma once

namespace qv {

inline constexpr int MAX_CODING_STATES = 10;

// One column of a compressed matrix.
struct CharColumn {
    const int* matrix;  // row-major cells
    int rowSize;        // cells per row
    int numRows;        // rows (local taxa)
    int column;
};

// The character whose column is tested: given its data type, ctype and
// number of states; returned the constant states and whether it is variable
// and informative.
struct CharCoding {
    int dataType;
    int cType;
    int nStates;
    int constant[MAX_CODING_STATES];
    int variable;
    int informative;
};

// The coding test of one column. Only taxa whose state set has fewer states
// than the character counts (missing data and full ambiguity are ignored).
void CheckCharCodingType(const CharColumn& column, CharCoding* coding);

// Puts the dummy patterns of every division whose coding asks for them at the
// start of the division and drops the columns that contradict the coding.
// NO_ERROR or ERROR after a message.
int AddDummyChars();

}  // namespace qv

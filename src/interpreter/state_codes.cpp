// State codes: symbols to codes, tests on codes, and letters for printing.
#include "interpreter/state_codes.h"

#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"

#include <cstring>

namespace qv {

namespace {

// The amino acids in state order: state i is bit i.
const char* const kAminoAcids = "ARNDCQEGHILKMFPSTWYV";
// Has to equal the length of kAminoAcids, since it bounds the indexes into that string.
constexpr int kNumAminoAcids = 20;
// IUPAC letter of every nucleotide code from 1 to 15 (index = code).
const char* const kNucLetters = " ACMGRSVTWYHKDBN";
const char* const kNucStates = "ACGT";

constexpr int kAllAminoAcidsButV = (1 << (kNumAminoAcids - 1)) - 1;  // 524287
constexpr int kAllDigitsBut9 = (1 << 9) - 1;                         // 511

// The gap and missing symbols, in the order the type tests them.
int GapOrMissing(char c) {
    if (c == gapId) return GAP;
    if (c == missingId) return MISSING;
    return -1;
}

// Tests missing first, so StandID gives MISSING when both symbols are the same character, where
// the other readers give GAP.
int MissingOrGap(char c) {
    if (c == missingId) return MISSING;
    if (c == gapId) return GAP;
    return -1;
}

// The test for a positive code keeps out 0, on which the loop of BitIndex would never end.
bool IsOneBit(int code) { return code > 0 && NBits(code) == 1; }

// Index of the single bit of a one-bit code.
int BitIndex(int code) {
    // Code 8 is shifted three times before it becomes 1, so its index is 3. Callers check IsOneBit
    // first.
    int i = 0;
    while ((code >> i) != 1) i++;
    return i;
}

bool IsDiscrete(int type) {
    return type == DNA || type == RNA || type == PROTEIN || type == RESTRICTION || type == STANDARD;
}

}  // namespace

// A code is the sum of the bits of the possible states A 1, C 2, G 4 and T 8, so R (A or G) is 5
// and N is 15. The letters are matched before the gap and missing symbols: an 'n' gives 15 even if
// it is also the missing symbol.
int NucID(char c) {
    switch (ChangeCase(c)) {
        case 'a': return 1;
        case 'c': return 2;
        case 'g': return 4;
        case 't':
        case 'u': return 8;
        case 'm': return 3;
        case 'r': return 5;
        case 'w': return 9;
        case 's': return 6;
        case 'y': return 10;
        case 'k': return 12;
        case 'v': return 7;
        case 'h': return 11;
        case 'd': return 13;
        case 'b': return 14;
        case 'n': return 15;
        default: return GapOrMissing(c);
    }
}

int ProtID(char c) {
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // strchr also finds the terminating NUL, which would turn '\0' into bit 20, beyond the last
    // amino acid.
    if (upper != '\0') {
        if (const char* p = std::strchr(kAminoAcids, upper)) return 1 << (p - kAminoAcids);
    }
    // X is missing whatever missingId is.
    if (upper == 'X') return MISSING;
    return GapOrMissing(c);
}

int QVResID(char c) {
    if (c == '0' || c == 'A' || c == 'a') return 1;
    if (c == '1' || c == 'B' || c == 'b') return 2;
    return GapOrMissing(c);
}

int StandID(char c) {
    // The digit is the bit number, so '3' gives 8.
    if (c >= '0' && c <= '9') return 1 << (c - '0');
    return MissingOrGap(c);
}

// On an unrecognized character *code is set to -1 before ERROR is returned. For continuous and
// unknown types *code is left untouched, so it must not be read after those calls.
int CharacterCode(char ch, int* code, int type) {
    const char* what = nullptr;
    int value = -1;
    switch (type) {
        case DNA:
        case RNA:
            value = NucID(ch);
            what = "DNA/RNA";
            break;
        case PROTEIN:
            value = ProtID(ch);
            what = "Protein";
            break;
        case RESTRICTION:
            value = QVResID(ch);
            what = "Restriction";
            break;
        case STANDARD:
            value = StandID(ch);
            what = "Standard";
            break;
        case CONTINUOUS:
            QuorvelPrint("%s   CharacterCode function cannot check continuous characters\n", spacer);
            return NO_ERROR;
        default: QuorvelPrint("%s   Unrecognized character type (%d)\n", spacer, type); return ERROR;
    }
    *code = value;
    if (value == -1) {
        QuorvelPrint("%s   Unrecognized %s character '%c'\n", spacer, what, ch);
        return ERROR;
    }
    return NO_ERROR;
}

int CharacterNumber(int code, int type) {
    if (type == CONTINUOUS) return 0;
    // Unsigned, so that the shift brings in zeros and the loop ends for a negative code too. The
    // result is the position of the highest bit, not the number of bits: code 5 (binary 101) gives
    // 3.
    unsigned int x = static_cast<unsigned int>(code);
    int n = 0;
    while (x != 0) {
        n++;
        x >>= 1;
    }
    return n;
}

int NBits(int x) {
    unsigned int u = static_cast<unsigned int>(x);
    int n = 0;
    // Each step clears the lowest set bit, so 12 goes to 8 and then to 0, which counts 2.
    for (; u != 0; u &= u - 1) n++;
    return n;
}

int IsMissing(int code, int type) {
    switch (type) {
        case DNA:
        case RNA: return (code == 15 || code == 16) ? 1 : 0;
        case RESTRICTION: return (code == 3 || code == 4) ? 1 : 0;
        case PROTEIN:
        case STANDARD: return (code == MISSING || code == GAP) ? 1 : 0;
        case CONTINUOUS: return 0;
        default: QuorvelPrint("Unknown datatype in \"IsMissing\"\n"); return 0;
    }
}

int IsAmbig(int code, int type) {
    if (IsDiscrete(type)) {
        // MISSING and GAP are codes of their own and not sets of states, so they are sorted out
        // before the bits are counted.
        if (code == MISSING || code == GAP || code == 0) return 0;
        return NBits(code) > 1 ? 1 : 0;
    }
    if (type == CONTINUOUS) return 0;
    QuorvelPrint("Unknown datatype in \"IsAmbig\"\n");
    return 0;
}

char WhichNuc(int code) {
    // The blank at index 0 of kNucLetters lets the code serve as the index: 5 gives 'R'. Code 8
    // gives 'T' for RNA as well.
    if (code >= 1 && code <= 15) return kNucLetters[code];
    if (code == MISSING) return '?';
    if (code == GAP) return '-';
    return ' ';
}

char WhichAA(int code) {
    // Single states are tested first because many of them also lie in the range that prints '*':
    // code 2 gives 'R', code 3 (A or R) gives '*'.
    if (IsOneBit(code) && code <= (1 << (kNumAminoAcids - 1))) return kAminoAcids[BitIndex(code)];
    if (code >= 1 && code <= kAllAminoAcidsButV) return '*';
    if (code == MISSING) return '?';
    if (code == GAP) return '-';
    return ' ';
}

char WhichStand(int code) {
    if (IsOneBit(code) && code <= (1 << 9)) return static_cast<char>('0' + BitIndex(code));
    if (code >= 1 && code <= kAllDigitsBut9) return '*';
    if (code == MISSING) return 'N';
    if (code == GAP) return '-';
    return ' ';
}

char WhichRes(int code) {
    switch (code) {
        case 1: return '0';
        case 2: return '1';
        case 3: return '*';
        case MISSING: return 'N';
        case GAP: return '-';
        default: return ' ';
    }
}

// The cast comes before the division, so the fraction is kept.
QvlFlt WhichCont(int x) { return static_cast<QvlFlt>(x) / CONTINUOUS_SCALE; }

// Takes a state index from 0, not a code: 2 gives 'G' here, while WhichNuc(2) gives 'C'.
char StateCode_NUC4(int i) { return (i >= 0 && i < 4) ? kNucStates[i] : '?'; }

char StateCode_AA(int i) { return (i >= 0 && i < kNumAminoAcids) ? kAminoAcids[i] : '?'; }

char StateCode_Std(int i) { return (i >= 0 && i <= 9) ? static_cast<char>('0' + i) : '?'; }

}  // namespace qv

// Dummy patterns of the coding bias of restriction and standard divisions.
#include "run/dummy_chars.h"

#include "include/model_settings.h"
#include "include/qv_types.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/state_codes.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"

#include <cstdlib>
#include <vector>

namespace qv {

namespace {

constexpr int kAbsent = 1;   // state 0
constexpr int kPresent = 2;  // state 1

bool Contradicts(int d, int oldCol);

// A standard character of k > 2 states gets the constant patterns that its
// coding leaves out under its own model: under Variable all taxa in any one
// of its k states, under Noabsencesites all in state 0, under
// Nopresencesites all in state 1. One entry per set of such dummies: the
// original character whose model they take and k. With equal state
// frequencies every character of one number of states and type shares one
// set; with estimated frequencies each character has its own.
struct MultistateDummies {
    int character;
    int k;
};

std::vector<MultistateDummies> MultistateDummiesOf(int d) {
    std::vector<MultistateDummies> sets;
    const ModelParams& mp = modelParams[d];
    if (mp.dataType != STANDARD || !Is(mp.parsModel, "No") ||
        !(Is(mp.coding, "Variable") || Is(mp.coding, "Noabsencesites") || Is(mp.coding, "Nopresencesites")))
        return sets;
    const ModelSettings& m = modelSettings[d];
    std::vector<std::pair<int, int>> seen;  // (k, type) with equal frequencies
    for (int cc = m.compCharStart; cc < m.compCharStop; cc++) {
        const int oldCol = m.compMatrixStart + (cc - m.compCharStart) * m.nCharsPerSite;
        const int c = origChar[oldCol];
        if (c < 0) continue;
        const int k = charInfo[c].numStates, type = charInfo[c].ctype;
        if (k <= 2 || k > MAX_CODING_STATES || (type != UNORDERED && type != ORDERED)) continue;
        if (Contradicts(d, oldCol)) continue;
        if (HasEqualStdFreqs(d)) {
            const std::pair<int, int> key{k, type};
            bool known = false;
            for (const auto& s : seen) known = known || s == key;
            if (known) continue;
            seen.push_back(key);
        }
        sets.push_back({c, k});
    }
    return sets;
}

// The states of the constant dummies of one multistate character of k
// states under the coding of division d.
std::vector<int> ConstantDummyStates(int d, int k) {
    const ModelParams& mp = modelParams[d];
    std::vector<int> states;
    if (Is(mp.coding, "Variable"))
        for (int s = 0; s < k; s++) states.push_back(s);
    if (Is(mp.coding, "Noabsencesites")) states.push_back(0);
    if (Is(mp.coding, "Nopresencesites")) states.push_back(1);
    return states;
}

int MultistateDummyCount(int d) {
    int count = 0;
    for (const MultistateDummies& set : MultistateDummiesOf(d))
        count += static_cast<int>(ConstantDummyStates(d, set.k).size());
    return count;
}

// Number of dummy patterns of division d.
int DummyCount(int d) {
    const ModelParams& mp = modelParams[d];
    if (!Is(mp.parsModel, "No")) return 0;
    const bool restriction = mp.dataType == RESTRICTION;
    const bool standard = mp.dataType == STANDARD;
    if ((restriction || standard) && Is(mp.coding, "Informative")) return 2 + 2 * numLocalTaxa;
    if ((restriction || standard) && Is(mp.coding, "Variable")) return 2 + MultistateDummyCount(d);
    if ((restriction || standard) && (Is(mp.coding, "Noabsencesites") || Is(mp.coding, "Nopresencesites")))
        return 1 + MultistateDummyCount(d);
    return 0;
}

// The new arrays that the dummy patterns are written into.
struct NewData {
    int* matrix;
    CLFlt* weights;
    int* origChar;
    int rowSize;
    int col;  // running column
    int chr;  // running compressed character
};

// One dummy column in which every taxon has code, except taxon `other`
// (when not -1), which has otherCode. A dummy that takes the model of
// original character c has origChar -2 - c (StdDummyModelChar), any other
// -1.
void WriteDummy(NewData& out, int code, int other, int otherCode, int modelChar = -1) {
    for (int i = 0; i < numLocalTaxa; i++)
        out.matrix[static_cast<std::size_t>(i) * out.rowSize + out.col] = i == other ? otherCode : code;
    out.weights[out.chr] = 0.0f;
    out.origChar[out.col] = modelChar < 0 ? -1 : -2 - modelChar;
    out.col++;
    out.chr++;
}

void WriteMultistateDummies(int d, NewData& out) {
    for (const MultistateDummies& set : MultistateDummiesOf(d))
        for (int state : ConstantDummyStates(d, set.k)) WriteDummy(out, 1 << state, -1, 0, set.character);
}

void WriteDummies(int d, NewData& out) {
    const ModelParams& mp = modelParams[d];
    if (Is(mp.coding, "Nopresencesites")) {
        WriteDummy(out, kPresent, -1, 0);
        WriteMultistateDummies(d, out);
        return;
    }
    WriteDummy(out, kAbsent, -1, 0);
    if (Is(mp.coding, "Noabsencesites")) {
        WriteMultistateDummies(d, out);
        return;
    }
    WriteDummy(out, kPresent, -1, 0);
    if (Is(mp.coding, "Variable")) WriteMultistateDummies(d, out);
    if (!Is(mp.coding, "Informative")) return;
    for (int t = 0; t < numLocalTaxa; t++) WriteDummy(out, kAbsent, t, kPresent);
    for (int t = 0; t < numLocalTaxa; t++) WriteDummy(out, kPresent, t, kAbsent);
}

// 1 when the column contradicts the coding of division d.
bool Contradicts(int d, int oldCol) {
    const ModelParams& mp = modelParams[d];
    CharCoding coding{};
    coding.dataType = mp.dataType;
    const int c = origChar[oldCol];
    coding.cType = c >= 0 ? charInfo[c].ctype : UNORDERED;
    // A character has at least two states, also when fewer were observed:
    // a site absent in every taxon is a site of two-state data that lacks
    // state 1, not a site whose every state is constant.
    coding.nStates = c >= 0 && charInfo[c].numStates > 2 ? charInfo[c].numStates : 2;
    CheckCharCodingType(CharColumn{compMatrix, compMatrixRowSize, numLocalTaxa, oldCol}, &coding);
    if (Is(mp.coding, "Variable")) return coding.variable == 0;
    if (Is(mp.coding, "Informative")) return coding.informative == 0;
    if (Is(mp.coding, "Noabsencesites")) return coding.constant[0] == 1;
    if (Is(mp.coding, "Nopresencesites")) return coding.constant[1] == 1;
    return false;
}

// The warning counts characters: one dropped pattern may stand for many.
void WarnDropped(int droppedChars) {
    if (droppedChars == 1) {
        QuorvelPrint("%s   WARNING: There is one character incompatible with the specified\n", spacer);
        QuorvelPrint("%s            coding bias. This character will be excluded.\n", spacer);
    } else {
        QuorvelPrint("%s   WARNING: There are %d characters incompatible with the specified\n", spacer, droppedChars);
        QuorvelPrint("%s            coding bias. These characters will be excluded.\n", spacer);
    }
}

// Rebuilds division d into the new arrays; charMap and colMap receive the
// new position of every old compressed character and column (-1 dropped).
// Returns the number of dropped columns.
int RebuildDivision(int d, int numDummies, NewData& out, std::vector<int>& charMap, std::vector<int>& colMap) {
    ModelSettings& m = modelSettings[d];
    const int n = m.nCharsPerSite;
    if (numDummies > 0) {
        QuorvelPrint("%s   Adding dummy characters (unobserved site patterns) for division %d\n", spacer, d + 1);
        WriteDummies(d, out);
    }
    int dropped = 0, droppedChars = 0;
    for (int cc = m.compCharStart; cc < m.compCharStop; cc++) {
        const int oldCol = m.compMatrixStart + (cc - m.compCharStart) * n;
        if (numDummies > 0 && Contradicts(d, oldCol)) {
            dropped++;
            droppedChars += static_cast<int>(numSitesOfPat[cc]);
            charMap[cc] = -1;
            for (int k = 0; k < n; k++) colMap[oldCol + k] = -1;
            continue;
        }
        for (int k = 0; k < n; k++) {
            for (int i = 0; i < numLocalTaxa; i++)
                out.matrix[static_cast<std::size_t>(i) * out.rowSize + out.col + k] =
                    compMatrix[static_cast<std::size_t>(i) * compMatrixRowSize + oldCol + k];
            out.origChar[out.col + k] = origChar[oldCol + k];
            colMap[oldCol + k] = out.col + k;
        }
        out.weights[out.chr] = numSitesOfPat[cc];
        charMap[cc] = out.chr;
        out.col += n;
        out.chr++;
    }
    m.numDummyChars = numDummies;
    m.numChars += numDummies - dropped;
    m.numUncompressedChars -= droppedChars;
    if (dropped > 0) WarnDropped(droppedChars);
    m.compCharStop = out.chr;
    m.compMatrixStop = out.col;
    m.compCharStart = m.compCharStop - m.numChars;
    m.compMatrixStart = m.compMatrixStop - n * m.numChars;
    return dropped * n;
}

}  // namespace

void CheckCharCodingType(const CharColumn& column, CharCoding* coding) {
    coding->variable = coding->informative = 1;
    for (int& c : coding->constant) c = 0;

    int allowed[MAX_CODING_STATES] = {}, alone[MAX_CODING_STATES] = {};
    int counted = 0, withSeveral = 0;
    for (int i = 0; i < column.numRows; i++) {
        const int x = column.matrix[static_cast<std::size_t>(i) * column.rowSize + column.column];
        if (x == MISSING || x == GAP || NBits(x) >= coding->nStates) continue;
        counted++;
        if (NBits(x) > 1) withSeveral++;
        for (int s = 0; s < MAX_CODING_STATES; s++) {
            if (((x >> s) & 1) == 0) continue;
            allowed[s]++;
            if (x == (1 << s)) alone[s]++;
        }
    }
    for (int s = 0; s < MAX_CODING_STATES; s++)
        if (allowed[s] == counted) {
            coding->constant[s] = 1;
            coding->variable = coding->informative = 0;
        }

    // Restriction sites are binary characters: informative, as any binary
    // character, when both states occur in at least two taxa each. (Taking
    // every variable site as informative would keep the singleton sites
    // whose patterns the Informative dummies count as unobservable.)
    if (coding->variable == 0) return;
    int smallest = -1, largest = -1;
    for (int s = 0; s < MAX_CODING_STATES; s++)
        if (alone[s] > 0) {
            if (smallest < 0) smallest = s;
            largest = s;
        }
    int scoring = 0;
    for (int s = 0; s < MAX_CODING_STATES; s++) {
        const bool between = coding->cType == ORDERED && alone[s] > 0 && s > smallest && s < largest;
        if (alone[s] >= 2 || between) scoring++;
    }
    coding->informative = (scoring >= 2 || withSeveral > 0) ? 1 : 0;
}

int AddDummyChars() {
    std::vector<int> dummies(numCurrentDivisions, 0);
    int total = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelSettings[d].numDummyChars = 0;
        dummies[d] = DummyCount(d);
        total += dummies[d];
    }
    if (total == 0) return NO_ERROR;

    NewData out{};
    out.rowSize = compMatrixRowSize + total;
    const int newNumChars = numCompressedChars + total;
    const std::size_t rowSize = static_cast<std::size_t>(out.rowSize);
    out.matrix = static_cast<int*>(SafeMalloc(static_cast<std::size_t>(numLocalTaxa) * rowSize * sizeof(int)));
    out.weights = static_cast<CLFlt*>(SafeMalloc(static_cast<std::size_t>(newNumChars) * sizeof(CLFlt)));
    out.origChar = static_cast<int*>(SafeMalloc(rowSize * sizeof(int)));
    if (out.matrix == nullptr || out.weights == nullptr || out.origChar == nullptr) {
        QuorvelPrint("%s   Problem allocating temporary variables in AddDummyChars\n", spacer);
        std::free(out.matrix);
        std::free(out.weights);
        std::free(out.origChar);
        return ERROR;
    }

    std::vector<int> charMap(numCompressedChars, -1), colMap(compMatrixRowSize, -1);
    int droppedCols = 0;
    for (int d = 0; d < numCurrentDivisions; d++) droppedCols += RebuildDivision(d, dummies[d], out, charMap, colMap);

    // Every character takes the new place of its pattern; one whose pattern
    // was dropped gets -1 in both maps.
    for (int c = 0; c < numChar; c++) {
        if (charInfo[c].isExcluded != 0 || DivisionOfChar(c) < 0) continue;
        const int newChar = charMap[compCharPos[c]];
        compCharPos[c] = newChar;
        compColPos[c] = newChar < 0 ? -1 : colMap[compColPos[c]];
    }

    const int finalRowSize = out.rowSize - droppedCols;
    if (droppedCols > 0)
        for (int i = 1; i < numLocalTaxa; i++)
            for (int j = 0; j < finalRowSize; j++)
                out.matrix[static_cast<std::size_t>(i) * finalRowSize + j] =
                    out.matrix[static_cast<std::size_t>(i) * rowSize + j];
    compMatrixRowSize = finalRowSize;
    numCompressedChars = out.chr;

    std::free(compMatrix);
    std::free(numSitesOfPat);
    std::free(origChar);
    compMatrix = out.matrix;
    numSitesOfPat = out.weights;
    origChar = out.origChar;
    return NO_ERROR;
}

}  // namespace qv

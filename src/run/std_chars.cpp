// Standard characters of a run and the weight rows of the site patterns.
#include "run/std_chars.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "include/qv_types.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace qv {

namespace {

// Types and sizes of the compressed characters of standard division d.
int SetStdCharTypes(int d) {
    ModelSettings& m = modelSettings[d];
    for (int k = 0; k < m.numChars; k++) {
        int c = origChar[m.compMatrixStart + k];
        if (c < -1) c = -2 - c;  // a dummy of a multistate character's model
        int type = UNORDERED, size = 2;
        if (c >= 0) {
            type = charInfo[c].ctype;
            size = charInfo[c].numStates;
        }
        if (size < 2) {
            QuorvelPrint("%s   WARNING: Compressed character %d of division %d has less than two observed\n", spacer,
                         m.compCharStart + k, d + 1);
            QuorvelPrint("%s            states; it will be assumed to have two states.\n", spacer);
            size = 2;
        }
        if (size > 6 && type != UNORDERED) {
            QuorvelPrint("%s   Only unordered model supported for characters with more than 6 states\n", spacer);
            return ERROR;
        }
        if (type == ORDERED && size == 2) type = UNORDERED;
        if (type == IRREVERSIBLE) {
            QuorvelPrint("%s   Irreversible model not yet supported\n", spacer);
            return ERROR;
        }
        m.stdType[k] = type;
        m.stateSize[k] = size;
        if (type == UNORDERED) m.isTiNeeded[size - 2] = 1;
        if (type == ORDERED) m.isTiNeeded[size + 6] = 1;
    }
    return NO_ERROR;
}

// Puts the characters of standard division d that follow its dummy patterns
// in the order of their type and number of states, those of one kind in
// their order of before, so that the characters that share their transition
// matrices lie next to one another and the likelihood kernels take each
// such run whole. The columns of the compressed matrix (one per standard
// character), their weights and original characters, and the compressed
// positions of the division's characters move with them.
void GroupStdChars(int d) {
    ModelSettings& m = modelSettings[d];
    const int first = m.numDummyChars, count = m.numChars - first;
    if (count < 2) return;
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++) order[static_cast<std::size_t>(i)] = first + i;
    std::stable_sort(order.begin(), order.end(), [&m](int a, int b) {
        return m.stdType[a] != m.stdType[b] ? m.stdType[a] < m.stdType[b] : m.stateSize[a] < m.stateSize[b];
    });
    bool moved = false;
    for (int i = 0; i < count; i++) moved = moved || order[static_cast<std::size_t>(i)] != first + i;
    if (!moved) return;

    // Column first + i takes the old column order[i]; newPlace is the
    // inverse, indexed by the old place.
    std::vector<int> newPlace(static_cast<std::size_t>(m.numChars));
    for (int x = 0; x < first; x++) newPlace[static_cast<std::size_t>(x)] = x;
    for (int i = 0; i < count; i++) newPlace[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = first + i;
    auto permute = [&](auto* a) {
        using T = std::remove_reference_t<decltype(*a)>;
        std::vector<T> old(a + first, a + m.numChars);
        for (int i = 0; i < count; i++)
            a[first + i] = old[static_cast<std::size_t>(order[static_cast<std::size_t>(i)] - first)];
    };
    for (int t = 0; t < numLocalTaxa; t++)
        permute(compMatrix + static_cast<std::size_t>(t) * compMatrixRowSize + m.compMatrixStart);
    permute(origChar + m.compMatrixStart);
    permute(numSitesOfPat + m.compCharStart);
    permute(m.stdType);
    permute(m.stateSize);
    for (int c = 0; c < numChar; c++) {
        if (charInfo[c].isExcluded != 0 || DivisionOfChar(c) != d || compCharPos[c] < 0) continue;
        const int x = newPlace[static_cast<std::size_t>(compCharPos[c] - m.compCharStart)];
        compCharPos[c] = m.compCharStart + x;
        compColPos[c] = m.compMatrixStart + x;
    }
}

// Adds `size` to the tiIndex of every character of the division that
// `follows` selects.
template <typename Follows>
void ShiftTiIndex(ModelSettings& m, int size, Follows follows) {
    for (int k = 0; k < m.numChars; k++)
        if (follows(m.stdType[k], m.stateSize[k])) m.tiIndex[k] += size;
}

// Estimated state frequencies: every multistate character has its own
// frequencies and so its own matrices, one per gamma category, in character
// order after the two-state matrices of all beta and gamma categories.
void SetPerCharacterTiOffsets(ModelSettings& m) {
    const int g = m.numGammaCats;
    int next = m.isTiNeeded[0] ? 4 * g * m.numBetaCats : 0;
    for (int k = 0; k < m.numChars; k++) {
        const int size = m.stateSize[k];
        m.tiIndex[k] = 0;
        if (IsMultistateStdChar(m, k)) {
            m.tiIndex[k] = next;
            next += size * size * g;
        }
    }
    for (int k = 0; k < m.numDummyChars; k++) {
        const int x = StdDummyModelChar(m, k);
        if (x >= 0) m.tiIndex[k] = m.tiIndex[x];
    }
}

// Offsets of the transition matrices. With equal state frequencies one
// block per matrix size in use, unordered sizes first, then ordered and
// irreversible ones.
void SetTiOffsets(int d) {
    ModelSettings& m = modelSettings[d];
    if (!HasEqualStdFreqs(d)) {
        SetPerCharacterTiOffsets(m);
        return;
    }
    const int g = m.numGammaCats;
    for (int k = 2; k <= 10; k++)
        if (m.isTiNeeded[k - 2])
            ShiftTiIndex(m, k * k * g, [k](int type, int size) { return type != UNORDERED || size > k; });
    for (int k = 3; k <= 6; k++)
        if (m.isTiNeeded[k + 6])
            ShiftTiIndex(m, k * k * g,
                         [k](int type, int size) { return type == IRREVERSIBLE || (type == ORDERED && size > k); });
    for (int k = 2; k <= 6; k++)
        if (m.isTiNeeded[k + 11])
            ShiftTiIndex(m, k * k * g, [k](int type, int size) { return type == IRREVERSIBLE && size > k; });
}

}  // namespace

int StdDummyModelChar(const ModelSettings& m, int x) {
    if (x >= m.numDummyChars) return -1;
    const int c = origChar[m.compMatrixStart + x];
    if (c >= -1) return -1;
    for (int k = m.numDummyChars; k < m.numChars; k++)
        if (origChar[m.compMatrixStart + k] == -2 - c) return k;
    return -1;
}

int ProcessStdChars() {
    int count = 0;
    for (int d = 0; d < numCurrentDivisions; d++)
        if (modelParams[d].dataType == STANDARD) count += modelSettings[d].numChars;
    if (count == 0) return NO_ERROR;

    if (memAllocs[ALLOC_STDTYPE] == 1) {
        QuorvelPrint("%s   stdType not free in CompressData\n", spacer);
        return ERROR;
    }
    stdType = static_cast<int*>(SafeMalloc(4 * static_cast<std::size_t>(count) * sizeof(int)));
    if (stdType == nullptr) {
        QuorvelPrint("%s   Problem allocating stdType (%d ints)\n", spacer, 4 * count);
        return ERROR;
    }
    memAllocs[ALLOC_STDTYPE] = 1;
    stateSize = stdType + count;
    tiIndex = stateSize + count;
    bsIndex = tiIndex + count;

    int offset = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelParams& mp = modelParams[d];
        if (mp.dataType != STANDARD) continue;
        ModelSettings& m = modelSettings[d];
        m.numBetaCats = HasEqualStdFreqs(d) ? 1 : mp.numBetaCats;
        m.numGammaCats = activeParams[PARAM_SHAPE][d] > 0 ? mp.numGammaCats : 1;
        m.stdType = stdType + offset;
        m.stateSize = stateSize + offset;
        m.tiIndex = tiIndex + offset;
        m.bsIndex = bsIndex + offset;
        for (int& t : m.isTiNeeded) t = 0;
        if (SetStdCharTypes(d) == ERROR) return ERROR;
        GroupStdChars(d);
        SetTiOffsets(d);
        offset += m.numChars;
    }
    return NO_ERROR;
}

namespace {

// The compressed character whose share of the row-0 weights holds u; the
// last one when none does.
int DrawCharacter(const CLFlt* row0, int sum, int* seed) {
    const QvlFlt u = RandomNumber(seed);
    QvlFlt running = 0.0;
    for (int k = 0; k < numCompressedChars; k++) {
        running += static_cast<int>(row0[k]) / static_cast<QvlFlt>(sum);
        if (running > u) return k;
    }
    return numCompressedChars - 1;
}

// Perturbs weight row h: nDecrease weights lowered and nIncrease raised by
// the increment, no character changed more often than its weight allows.
int ReweightRow(int h, int nDecrease, int nIncrease, int sum, std::vector<int>& decreased,
                std::vector<int>& increased) {
    const CLFlt* row0 = numSitesOfPat;
    CLFlt* row = numSitesOfPat + static_cast<std::size_t>(h) * numCompressedChars;
    const QvlFlt increment = chainParams.reweight[2];
    std::fill(decreased.begin(), decreased.end(), 0);
    std::fill(increased.begin(), increased.end(), 0);
    for (int made = 0; made < nDecrease;) {
        const int k = DrawCharacter(row0, sum, &swapSeed);
        if (decreased[k] >= static_cast<int>(row0[k])) continue;
        decreased[k]++;
        row[k] -= static_cast<CLFlt>(increment);
        made++;
    }
    for (int made = 0; made < nIncrease;) {
        const int k = DrawCharacter(row0, sum, &swapSeed);
        if (decreased[k] + increased[k] >= static_cast<int>(row0[k])) continue;
        increased[k]++;
        row[k] += static_cast<CLFlt>(increment);
        made++;
    }
    for (int k = 0; k < numCompressedChars; k++)
        if (row[k] < 0.0f) {
            QuorvelPrint("%s   Problem reweighting characters\n", spacer);
            return ERROR;
        }
    return NO_ERROR;
}

}  // namespace

int FillNumSitesOfPat() {
    if (memAllocs[ALLOC_NUMSITESOFPAT] == 0 || numSitesOfPat == nullptr) {
        QuorvelPrint("%s   numSitesOfPat is not allocated\n", spacer);
        return ERROR;
    }
    const int nChains = chainParams.nChains;
    const std::size_t rowBytes = static_cast<std::size_t>(numCompressedChars) * sizeof(CLFlt);
    const std::size_t bytes = static_cast<std::size_t>(nChains) * rowBytes;
    void* grown = std::realloc(numSitesOfPat, bytes > 0 ? bytes : 1);
    if (grown == nullptr) {
        QuorvelPrint("%s   Problem reallocating numSitesOfPat (%lu)\n", spacer, static_cast<unsigned long>(bytes));
        return ERROR;
    }
    numSitesOfPat = static_cast<CLFlt*>(grown);
    for (int h = 1; h < nChains; h++)
        for (int k = 0; k < numCompressedChars; k++)
            numSitesOfPat[static_cast<std::size_t>(h) * numCompressedChars + k] = numSitesOfPat[k];
    if (nChains == 1) return NO_ERROR;

    const QvlFlt decrease = chainParams.reweight[0], increase = chainParams.reweight[1];
    const bool reweighting = decrease + increase > 0.0001;
    if (reweighting) {
        QuorvelPrint("%s   Reweighting of characters characters for chains 1 to %d\n", spacer, nChains);
        if (chainHasAdgamma == 1) {
            QuorvelPrint("%s   Reweighting of characters is not allowed with an autocorrelated gamma model\n", spacer);
            return ERROR;
        }
    }
    int sum = 0;
    for (int k = 0; k < numCompressedChars; k++) sum += static_cast<int>(numSitesOfPat[k]);
    const int nDecrease = static_cast<int>(decrease * sum / 100.0);
    const int nIncrease = static_cast<int>(increase * sum / 100.0);
    if (reweighting) {
        QuorvelPrint("%s      Decreasing weight of %d characters\n", spacer, nDecrease);
        QuorvelPrint("%s      Increasing weight of %d characters\n", spacer, nIncrease);
    }
    std::vector<int> decreased(numCompressedChars, 0), increased(numCompressedChars, 0);
    for (int h = 1; h < nChains; h++)
        if (ReweightRow(h, nDecrease, nIncrease, sum, decreased, increased) == ERROR) return ERROR;
    return NO_ERROR;
}

}  // namespace qv

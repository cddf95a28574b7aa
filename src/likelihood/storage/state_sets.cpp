// The state-set matrix of a run: the set of possible states of every local
// taxon and compressed character, as a bit set (bit s mod 32 of word s / 32
// stands for state s).
#include "include/mem_allocs.h"
#include "include/model_params.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/storage/storage_helpers.h"

namespace qv {

namespace {

// The four low bits, one for each nucleotide.
constexpr SafeLong kAllNucs = 15;

// Missing data and gaps are treated alike: both leave the state open.
bool IsUnknown(int code) { return code == MISSING || code == GAP; }

// The nucleotide set of one column of a doublet or codon.
SafeLong NucSet(int code) { return IsUnknown(code) ? kAllNucs : static_cast<SafeLong>(code) & kAllNucs; }

// Adds to what is already in the words, so they must start at zero. State 40 is bit 8 of word 1.
void SetStateBit(SafeLong* words, int s) { words[s / 32] |= static_cast<SafeLong>(1) << (s % 32); }

// Continuous values are coded by the thirds of 0 .. 1000 they exceed.
void CodeContinuous(const int* cols, SafeLong* words) {
    // The two words act as two binary characters, where 1 is the first state and 2 the second. The
    // integer thresholds are 333 and 666, so a value of 500 gives 1 in the first word and 2 in the
    // second.
    words[0] = cols[0] > 1000 / 3 ? 1 : 2;
    words[1] = cols[0] > 2000 / 3 ? 1 : 2;
}

// The stored code is already a bit set and is copied as it is. Only unknown data needs a set built
// from the state count: 4 states give (1 << 4) - 1 = 15. From 32 states on the whole word is
// filled, which avoids a shift by the word's width.
void CodeOneWord(const int* cols, int nStates, SafeLong* words) {
    if (IsUnknown(cols[0]))
        words[0] = nStates >= 32 ? ~static_cast<SafeLong>(0) : (static_cast<SafeLong>(1) << nStates) - 1;
    else
        words[0] = static_cast<SafeLong>(cols[0]);
}

// Sets every pair that the two columns allow. If the first column is 5 (bits 0 and 2) and the
// second is 8 (bit 3), the states are 4 * 0 + 3 = 3 and 4 * 2 + 3 = 11.
void CodeDoublet(const int* cols, SafeLong* words) {
    const SafeLong a = NucSet(cols[0]), b = NucSet(cols[1]);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (((a >> i) & 1) != 0 && ((b >> j) & 1) != 0) SetStateBit(words, 4 * i + j);
}

// senseRank[16 i + 4 j + l]: the model state of the codon, -1 for a stop.
void CodeCodon(const int* cols, const int* senseRank, SafeLong* words) {
    // Combines the three column sets in the same way, then maps each codon to its model state.
    // Stop codons are left out even when the ambiguity would allow them.
    const SafeLong a = NucSet(cols[0]), b = NucSet(cols[1]), c = NucSet(cols[2]);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int l = 0; l < 4; l++)
                if (((a >> i) & 1) != 0 && ((b >> j) & 1) != 0 && ((c >> l) & 1) != 0 &&
                    senseRank[16 * i + 4 * j + l] >= 0)
                    SetStateBit(words, senseRank[16 * i + 4 * j + l]);
}

enum class Coding { Continuous, OneWord, Doublet, Codon, Unknown };

// Reads nParsIntsPerSite, so CreateParsMatrix must have set it first. Continuous data is tested
// before the others because it is recognised by type alone. The remaining cases need the exact
// number of columns and words that their coding function reads and writes.
Coding CodingOf(const ModelSettings& m) {
    if (m.dataType == CONTINUOUS) return Coding::Continuous;
    if (m.nCharsPerSite == 1 && m.nParsIntsPerSite == 1) return Coding::OneWord;
    const bool nuc = m.dataType == DNA || m.dataType == RNA;
    if (nuc && m.nucModelId == NUCMODEL_DOUBLET && m.nCharsPerSite == 2 && m.nParsIntsPerSite == 1)
        return Coding::Doublet;
    if (nuc && m.nucModelId == NUCMODEL_CODON && m.nCharsPerSite == 3 && m.nParsIntsPerSite == 2) return Coding::Codon;
    return Coding::Unknown;
}

int FillDivision(int d) {
    const ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    const Coding coding = CodingOf(m);
    if (coding == Coding::Unknown) {
        QuorvelPrint("%s   Unrecognized data format during bitset compression\n", spacer);
        return ERROR;
    }
    int senseRank[64];
    // Sense codons are numbered in order and stops are passed over. If the first stop were codon
    // 48, codon 47 would keep state 47 and codon 49 would become state 48.
    for (int c = 0, s = 0; c < 64; c++) senseRank[c] = mp.codon[c] == STOP_CODON ? -1 : s++;
    for (int t = 0; t < numLocalTaxa; t++) {
        const int* row = compMatrix + static_cast<long>(t) * compMatrixRowSize + m.compMatrixStart;
        SafeLong* out = parsMatrix + static_cast<long>(t) * parsMatrixRowSize + m.parsMatrixStart;
        for (int k = 0; k < m.numChars; k++) {
            // Input and output advance by different steps: a codon reads three columns and writes
            // two words.
            const int* cols = row + k * m.nCharsPerSite;
            SafeLong* words = out + k * m.nParsIntsPerSite;
            switch (coding) {
                case Coding::Continuous: CodeContinuous(cols, words); break;
                case Coding::OneWord: CodeOneWord(cols, mp.nStates, words); break;
                case Coding::Doublet: CodeDoublet(cols, words); break;
                case Coding::Codon: CodeCodon(cols, senseRank, words); break;
                case Coding::Unknown: break;
            }
        }
    }
    return NO_ERROR;
}

}  // namespace

// Lays out all divisions first and fills them afterwards, because the distance between taxon rows
// is the final parsMatrixRowSize. InitParsSets may later compact this matrix, so code that needs
// the sets of every division has to run before it.
int CreateParsMatrix() {
    parsMatrixRowSize = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        QuorvelPrint("%s   Creating parsimony (bitset) matrix for division %d\n", spacer, d + 1);
        m.parsMatrixStart = parsMatrixRowSize;
        // With 32 bits to a word, 4 states need 4 / 32 + 1 = 1 word and 61 states need 2.
        // Continuous characters use their two words as separate two-state codes.
        m.nParsIntsPerSite = m.dataType == CONTINUOUS ? 2 : modelParams[d].nStates / nBitsInALong + 1;
        parsMatrixRowSize += m.nParsIntsPerSite * m.numChars;
        m.parsMatrixStop = parsMatrixRowSize;
    }

    if (memAllocs[ALLOC_PARSMATRIX] == 1) {
        QuorvelPrint("%s   parsMatrix not free in CreateParsMatrix\n", spacer);
        return ERROR;
    }
    const std::size_t words = static_cast<std::size_t>(numLocalTaxa) * static_cast<std::size_t>(parsMatrixRowSize);
    parsMatrix = ZeroedBlock<SafeLong>(words);
    if (parsMatrix == nullptr) {
        QuorvelPrint("%s   Problem allocating parsMatrix\n", spacer);
        return ERROR;
    }
    // The flag is set before the rows are filled, so the block can still be released if a division
    // has an unrecognised format.
    memAllocs[ALLOC_PARSMATRIX] = 1;

    for (int d = 0; d < numCurrentDivisions; d++)
        if (FillDivision(d) == ERROR) return ERROR;
    return NO_ERROR;
}

}  // namespace qv

// The taxa and characters of a run and the compression of the data matrix
// into site patterns.
#include "run/compress.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/model_info.h"
#include "run/run_state.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// Room per local taxon in localTaxonNames.
constexpr std::size_t kLocalNameRoom = 100;

// Allocates a zeroed block of count items for a run global, after testing
// its slot; prints "<name> not free in <where>" or "Problem allocating
// <what> (<bytes>)" on failure.
template <typename T>
int AllocRunBlock(T** block, std::size_t count, int slot, const char* name, const char* what, const char* where) {
    if (memAllocs[slot] == 1) {
        QuorvelPrint("%s   %s not free in %s\n", spacer, name, where);
        return ERROR;
    }
    const std::size_t bytes = count * sizeof(T);
    *block = static_cast<T*>(SafeMalloc(bytes));
    if (*block == nullptr) {
        QuorvelPrint("%s   Problem allocating %s (%lu)\n", spacer, what, static_cast<unsigned long>(bytes));
        return ERROR;
    }
    memAllocs[slot] = 1;
    return NO_ERROR;
}

// The name of taxon i (from 0), or false when it cannot be found.
bool TaxonName(int i, std::string& name) { return GetNameFromString(taxaNames, &name, i + 1) == NO_ERROR; }

// The columns of the group of characters that makes one compressed character.
struct Group {
    int members[3];
    int size;
};

// Collects the group that starts with character c: c alone, or c and the
// later characters with the same charId (doublets and codons).
int CollectGroup(int c, int division, int nCharsPerSite, std::vector<int>& taken, Group* group) {
    group->members[0] = c;
    group->size = 1;
    taken[c] = 1;
    if (nCharsPerSite == 1) return NO_ERROR;
    if (charInfo[c].charId == 0) {
        QuorvelPrint("%s   Character %d is not properly defined\n", spacer, c + 1);
        return ERROR;
    }
    for (int k = c + 1; k < numChar; k++) {
        if (charInfo[k].charId != charInfo[c].charId) continue;
        if (group->size == nCharsPerSite) {
            QuorvelPrint("%s   Too many matches in charId (division %d char %d)\n", spacer, division,
                         numCompressedChars);
            return ERROR;
        }
        group->members[group->size++] = k;
        taken[k] = 1;
    }
    if (group->size < nCharsPerSite) {
        QuorvelPrint("%s   Too few matches in charId (division %d char %d)\n", spacer, division, numCompressedChars);
        return ERROR;
    }
    return NO_ERROR;
}

// The work matrix of the compression: one row per local taxon.
struct WorkMatrix {
    int* cells;
    std::size_t stride;
    int& at(int row, int col) const { return cells[static_cast<std::size_t>(row) * stride + col]; }
};

// The earlier patterns of one division, by their states: a pattern is found
// by its content instead of by comparing it with every earlier pattern. Only
// the first pattern with given states is kept, so a lookup gives the first
// earlier pattern that agrees in every entry.
class PatternIndex {
public:
    PatternIndex(const WorkMatrix& work, int nCharsPerSite) : work_(work), n_(nCharsPerSite) {}
    // The first column of the earlier pattern equal to the one at col, or -1.
    int Find(int col) const {
        const auto it = first_.find(Key(col));
        return it == first_.end() ? -1 : it->second;
    }
    void Add(int col) { first_.emplace(Key(col), col); }

private:
    std::string Key(int col) const {
        std::string key(static_cast<std::size_t>(numLocalTaxa) * n_ * sizeof(int), '\0');
        char* out = key.data();
        for (int i = 0; i < numLocalTaxa; i++)
            for (int k = 0; k < n_; k++) {
                const int v = work_.at(i, col + k);
                std::memcpy(out, &v, sizeof v);
                out += sizeof v;
            }
        return key;
    }
    const WorkMatrix& work_;
    int n_;
    std::unordered_map<std::string, int> first_;
};

int CharsPerSite(const ModelParams& mp) {
    if (!IsNucleotide(mp.dataType)) return 1;
    if (Is(mp.nucModel, "Doublet")) return 2;
    if (Is(mp.nucModel, "Codon")) return 3;
    return 1;
}

// Compresses one division into the work matrix from column *col on.
int CompressDivision(int d, const WorkMatrix& work, std::vector<int>& weight, std::vector<int>& taken,
                     std::vector<int>& entry, int* col) {
    ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    QuorvelPrint("%s   Compressing data matrix for division %d\n", spacer, d + 1);
    m.compMatrixStart = *col;
    m.compCharStart = numCompressedChars;
    m.numChars = 0;
    m.numUncompressedChars = 0;
    m.nCharsPerSite = CharsPerSite(mp);
    const int n = m.nCharsPerSite;
    const bool augment = Is(mp.augmentData, "Yes");
    PatternIndex patterns(work, n);

    for (int c = 0; c < numChar; c++) {
        if (charInfo[c].isExcluded != 0 || DivisionOfChar(c) != d || taken[c] != 0) continue;
        Group group{};
        if (CollectGroup(c, d, n, taken, &group) == ERROR) return ERROR;

        bool missAmbig = false;
        for (int k = 0; k < group.size; k++) {
            const int member = group.members[k];
            if (charInfo[member].isMissAmbig == 1) missAmbig = true;
            int row = 0;
            for (int i = 0; i < numTaxa; i++)
                if (taxaInfo[i].isDeleted == 0) work.at(row++, *col + k) = matrix[i * numChar + member];
        }

        int match = -1;
        if (mp.dataType != CONTINUOUS && m.numChars > 0 && !(augment && missAmbig)) match = patterns.Find(*col);
        m.numUncompressedChars += n;

        if (match >= 0) {
            const int pattern = m.compCharStart + (match - m.compMatrixStart) / n;
            weight[pattern]++;
            for (int k = 0; k < n; k++) {
                compColPos[group.members[k]] = match + k;
                compCharPos[group.members[k]] = pattern;
            }
        } else {
            weight[numCompressedChars] = 1;
            if (mp.dataType != CONTINUOUS) patterns.Add(*col);
            for (int k = 0; k < n; k++) {
                compColPos[group.members[k]] = *col + k;
                compCharPos[group.members[k]] = numCompressedChars;
                entry[*col + k] = group.members[k];
            }
            *col += n;
            m.numChars++;
            numCompressedChars++;
        }
    }

    if (m.numChars == 0) {
        QuorvelPrint("%s   You must have at least one site in a partition. Partition %d\n", spacer, d + 1);
        QuorvelPrint("%s   has %d site patterns.\n", spacer, m.numChars);
        return ERROR;
    }
    QuorvelPrint("%s   Division %d has %d unique site patterns\n", spacer, d + 1, m.numChars);
    m.compCharStop = m.compCharStart + m.numChars;
    m.compMatrixStop = *col;
    return NO_ERROR;
}

}  // namespace

int DivisionOfChar(int c) {
    if (charInfo == nullptr || c < 0 || c >= numChar || partitionNum < 1) return -1;
    return PartitionId(c, partitionNum - 1) - 1;
}

int NumNonExcludedTaxa() {
    int count = 0;
    std::size_t nameBytes = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (taxaInfo[i].isDeleted != 0) continue;
        std::string name;
        if (!TaxonName(i, name)) {
            QuorvelPrint("%s   Error getting taxon names \n", spacer);
            return 0;
        }
        nameBytes += name.size() + 1;
        count++;
    }
    if (count == 0) return 0;

    // Every name takes its "|"; the list keeps a blank after the last one and
    // its terminator, so names of any length fit.
    std::size_t room = kLocalNameRoom * static_cast<std::size_t>(count);
    if (room < nameBytes + 2) room = nameBytes + 2;
    if (AllocRunBlock(&localTaxonNames, room, ALLOC_LOCTAXANAMES, "localTaxonNames", "localTaxonNames",
                      "NumNonExcludedTaxa") == ERROR)
        return 0;
    InitNameList(localTaxonNames, room);
    if (AllocRunBlock(&localTaxonCalibration, static_cast<std::size_t>(count), ALLOC_LOCTAXONCAL,
                      "localTaxonCalibration", "localTaxonCalibratioin", "NumNonExcludedTaxa") == ERROR)
        return 0;

    int local = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (taxaInfo[i].isDeleted != 0) continue;
        std::string name;
        if (!TaxonName(i, name)) {
            QuorvelPrint("%s   Error getting taxon names \n", spacer);
            return 0;
        }
        int n = 0;
        if (AddToString(name.c_str(), localTaxonNames, &n) == ERROR) {
            QuorvelPrint("%s   Problem adding charset %s to list\n", spacer, name.c_str());
            return 0;
        }
        localTaxonCalibration[local++] = &taxaInfo[i].calibration;
    }

    localOutGroup = 0;
    if (outGroupNum >= 0 && outGroupNum < numTaxa && taxaInfo[outGroupNum].isDeleted == 0)
        for (int i = 0; i < outGroupNum; i++)
            if (taxaInfo[i].isDeleted == 0) localOutGroup++;
    return count;
}

int NumNonExcludedChar() {
    int count = 0;
    for (int c = 0; c < numChar; c++)
        if (charInfo[c].isExcluded == 0) count++;
    return count;
}

int CompressData() {
    const std::size_t nChar = static_cast<std::size_t>(numChar);
    if (AllocRunBlock(&compColPos, nChar, ALLOC_COMPCOLPOS, "compColPos", "compColPos", "CompressData") == ERROR ||
        AllocRunBlock(&compCharPos, nChar, ALLOC_COMPCHARPOS, "compCharPos", "compCharPos", "CompressData") == ERROR)
        return ERROR;

    // The work matrix has a column for every character, so that no grouping
    // of characters can run past its rows.
    const std::size_t nTaxa = static_cast<std::size_t>(numLocalTaxa);
    ScratchBlock<int> cells(nTaxa * (nChar > 0 ? nChar : 1));
    if (!cells) {
        QuorvelPrint("%s   Problem allocating temporary variables in CompressData\n", spacer);
        return ERROR;
    }
    std::vector<int> weight(nChar + 1, 0), taken(nChar + 1, 0), entry(nChar + 1, 0);
    const WorkMatrix work{cells.get(), nChar};

    numCompressedChars = 0;
    int col = 0;
    for (int d = 0; d < numCurrentDivisions; d++)
        if (CompressDivision(d, work, weight, taken, entry, &col) == ERROR) return ERROR;
    compMatrixRowSize = col;

    const std::size_t rowSize = static_cast<std::size_t>(compMatrixRowSize);
    if (AllocRunBlock(&compMatrix, nTaxa * rowSize, ALLOC_COMPMATRIX, "compMatrix", "compMatrix", "CompressData") ==
            ERROR ||
        AllocRunBlock(&numSitesOfPat, static_cast<std::size_t>(numCompressedChars), ALLOC_NUMSITESOFPAT,
                      "numSitesOfPat", "numSitesOfPat", "CompressData") == ERROR ||
        AllocRunBlock(&origChar, rowSize, ALLOC_ORIGCHAR, "origChar", "originalChar", "CompressData") == ERROR)
        return ERROR;

    for (std::size_t i = 0; i < nTaxa; i++)
        for (std::size_t j = 0; j < rowSize; j++)
            compMatrix[i * rowSize + j] = work.at(static_cast<int>(i), static_cast<int>(j));
    for (int k = 0; k < numCompressedChars; k++) numSitesOfPat[k] = static_cast<CLFlt>(weight[k]);
    for (std::size_t j = 0; j < rowSize; j++) origChar[j] = entry[j];
    return NO_ERROR;
}

}  // namespace qv

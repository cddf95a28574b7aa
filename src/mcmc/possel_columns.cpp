// The positive-selection columns of the parameter file.
#include "mcmc/possel_columns.h"

#include "include/model_settings.h"
#include "base/fixed_format.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_output.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "likelihood/reports/pos_sel.h"
#include "likelihood/slots/gen_slots.h"
#include "mcmc/output_files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

// Entries of characters that no division wrote.
constexpr QvlFlt kNotComputed = -10.0;

// The probability of every compressed character, computed for the
// divisions with columns; kNotComputed elsewhere.
std::vector<QvlFlt> CurrentPosSelProbs(int chain) {
    std::vector<QvlFlt> probs(static_cast<std::size_t>(numCompressedChars), kNotComputed);
    for (int d = 0; d < numCurrentDivisions; d++) {
        if (!HasPosSelColumns(d)) continue;
        TreeNode* top = GetTree(modelSettings[d].brlens, chain, state[chain])->root->left;
        PosSelProbs(top, d, chain, probs.data());
    }
    return probs;
}

// One column per codon: its characters (all with its charId, from it on)
// in matrix order, for every character that is not excluded, has a value
// and is not yet part of a column.
std::vector<std::vector<int>> PosSelCodons(const std::vector<QvlFlt>& probs) {
    // The characters of each charId in matrix order: those of charId k at
    // byId[first[k]] to byId[first[k + 1] - 1].
    int maxId = 0;
    for (int i = 0; i < numChar; i++) maxId = std::max(maxId, charInfo[i].charId);
    std::vector<int> first(static_cast<std::size_t>(maxId) + 2, 0), byId(static_cast<std::size_t>(numChar));
    for (int i = 0; i < numChar; i++) first[static_cast<std::size_t>(charInfo[i].charId) + 1]++;
    for (int k = 0; k <= maxId; k++) first[static_cast<std::size_t>(k) + 1] += first[static_cast<std::size_t>(k)];
    std::vector<int> next(first.begin(), first.end() - 1);
    for (int i = 0; i < numChar; i++) {
        int& at = next[static_cast<std::size_t>(charInfo[i].charId)];
        byId[static_cast<std::size_t>(at++)] = i;
    }

    std::vector<std::vector<int>> codons;
    std::vector<char> named(static_cast<std::size_t>(numChar), 0);
    for (int i = 0; i < numChar; i++) {
        if (named[static_cast<std::size_t>(i)] == 1 || charInfo[i].isExcluded == 1) continue;
        const int c = compCharPos[i];
        if (c < 0 || c >= numCompressedChars || probs[static_cast<std::size_t>(c)] < 0.0) continue;
        const std::size_t id = static_cast<std::size_t>(charInfo[i].charId);
        const auto end = byId.begin() + first[id + 1];
        std::vector<int> codon(std::lower_bound(byId.begin() + first[id], end, i), end);
        for (int j : codon) named[static_cast<std::size_t>(j)] = 1;
        codons.push_back(std::move(codon));
    }
    return codons;
}

}  // namespace

bool HasPosSelColumns(int division) {
    const ModelSettings& m = modelSettings[division];
    return m.inferPosSel == 1 && m.Likelihood == Likelihood_NY98;
}

int AddPosSelNames(int chain) {
    for (const std::vector<int>& codon : PosSelCodons(CurrentPosSelProbs(chain))) {
        if (codon.size() < 3) return ERROR;
        const std::string column = FormatString("pr+(%d,%d,%d)\t", codon[0] + 1, codon[1] + 1, codon[2] + 1);
        if (AddToPrintString(column.c_str()) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

int AddPosSelValues(int chain) {
    const std::vector<QvlFlt> probs = CurrentPosSelProbs(chain);
    for (const std::vector<int>& codon : PosSelCodons(probs)) {
        std::string value;
        AppendFixedColumn(value, probs[static_cast<std::size_t>(compCharPos[codon[0]])]);
        if (AddToPrintString(value.c_str()) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

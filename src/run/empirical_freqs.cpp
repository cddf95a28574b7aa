// Empirical state frequencies of the divisions of a parameter.
#include "include/model_params.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/compress.h"
#include "run/expanded_models.h"
#include "run/initial_values.h"

#include <vector>

namespace qv {

namespace {

// States of the data type of a division, or 0 when it has no empirical
// frequencies.
int EmpiricalStates(int dataType) {
    if (IsNucleotide(dataType)) return 4;
    if (dataType == PROTEIN) return 20;
    if (dataType == RESTRICTION) return 2;
    return 0;
}

// The states a code allows (allowed[0..n-1]); missing, gap and codes that
// allow none of the states allow all.
void AllowedStates(int code, int dataType, int n, std::vector<int>& allowed) {
    // Stays false only for a non-nucleotide cell that is missing, a gap or has none of its low n
    // bits set; the fallback at the end keys on it.
    bool any = false;
    if (IsNucleotide(dataType)) {
        int f[4];
        GetPossibleNucs(code, f);
        for (int s = 0; s < 4; s++) allowed[s] = f[s];
        any = true;
    } else if (code != MISSING && code != GAP) {
        for (int s = 0; s < n; s++) {
            allowed[s] = (code >> s) & 1;
            if (allowed[s]) any = true;
        }
    }
    // An empty set would leave share at 0 in GetEmpiricalFreqs and divide by it, so it becomes the
    // full set.
    if (!any)
        for (int s = 0; s < n; s++) allowed[s] = 1;
}

// The frequencies of the reference division's model from the state
// frequencies pi.
void ExpandFrequencies(const ModelParams& mp, const std::vector<QvlFlt>& pi) {
    const int n = static_cast<int>(pi.size());
    if (!IsNucleotide(mp.dataType) || Is(mp.nucModel, "4by4")) {
        for (int s = 0; s < n; s++) empiricalFreqs[s] = pi[s];
    } else if (Is(mp.nucModel, "Doublet")) {
        // Pair i, j is state 4 * i + j, so C followed by G (1, 2) is state 6. The products already
        // sum to 1 when pi does.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) empiricalFreqs[4 * i + j] = pi[i] * pi[j];
    } else {
        QvlFlt sum = 0.0;
        for (int k = 0; k < mp.nStates && k < NUM_CODONS; k++) {
            empiricalFreqs[k] = pi[mp.codonNucs[k][0]] * pi[mp.codonNucs[k][1]] * pi[mp.codonNucs[k][2]];
            sum += empiricalFreqs[k];
        }
        // The products cover just the codons listed in codonNucs, so they need rescaling: with
        // equal pi and 61 codons each product is 1/64, the sum is 61/64 and each frequency becomes
        // 1/61.
        for (int k = 0; k < mp.nStates && k < NUM_CODONS; k++) empiricalFreqs[k] /= sum;
    }
}

}  // namespace

// Validates all divisions first, then counts states over them in a single pass and leaves the
// result in the global empiricalFreqs, which the caller must copy before the next call overwrites
// it.
int GetEmpiricalFreqs(const int* divisions, int count) {
    if (count < 1) {
        QuorvelPrint("%s   Could not find a relevant partition\n", spacer);
        return ERROR;
    }
    int n = 0;
    for (int i = 0; i < count; i++) {
        const int type = modelParams[divisions[i]].dataType;
        const int states = EmpiricalStates(type);
        if (states == 0) {
            if (i == 0)
                QuorvelPrint("%s   Cannot get empirical state frequencies for this datatype (%d)\n", spacer, type);
            else
                QuorvelPrint("%s   Unknown data type in GetEmpiricalFreqs\n", spacer);
            return ERROR;
        }
        // Only the number of states is compared, because counts from all divisions go into one
        // vector of length n.
        if (i > 0 && states != n) {
            QuorvelPrint("%s   Averaging state frequencies over partitions with different data types\n", spacer);
            return ERROR;
        }
        n = states;
    }

    for (QvlFlt& f : empiricalFreqs) f = 0.0;
    std::vector<QvlFlt> pi(n, 1.0 / n), counts(n, 0.0);
    std::vector<int> allowed(n, 0);
    for (int i = 0; i < count; i++) {
        const int d = divisions[i];
        const int type = modelParams[d].dataType;
        for (int t = 0; t < numTaxa; t++) {
            if (taxaInfo[t].isDeleted != 0) continue;
            for (int c = 0; c < numChar; c++) {
                if (charInfo[c].isExcluded != 0 || DivisionOfChar(c) != d) continue;
                AllowedStates(matrix[t * numChar + c], type, n, allowed);
                QvlFlt share = 0.0;
                for (int s = 0; s < n; s++)
                    if (allowed[s]) share += pi[s];
                // An ambiguous cell is split over its allowed states in proportion to pi, which is
                // still uniform here: a nucleotide code 5 (A or G) adds 0.5 to each, and a gap
                // adds 0.25 to all four. Each cell thus adds 1 in total.
                for (int s = 0; s < n; s++)
                    if (allowed[s]) counts[s] += pi[s] / share;
            }
        }
    }
    QvlFlt total = 0.0;
    for (QvlFlt x : counts) total += x;
    // With no included cell at all the total is 0, and equal frequencies stand in for the
    // division.
    for (int s = 0; s < n; s++) pi[s] = total > 0.0 ? counts[s] / total : 1.0 / n;
    ExpandFrequencies(modelParams[divisions[0]], pi);
    return NO_ERROR;
}

}  // namespace qv

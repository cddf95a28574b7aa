// The parameter table and the amino-acid model table of the sump report.
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "base/sort.h"
#include "interpreter/namelist.h"
#include "summary/sample_files.h"
#include "summary/sample_stats.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qv {

namespace {

constexpr int kNumAaModels = 10;
// The position in this list is the value stored in the sample file, 0 for Poisson up to 9 for
// Blosum, so reordering the names would mislabel the results.
const char* const kAaModelNames[kNumAaModels] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam",
                                                 "Wag",     "Rtrev", "Cprev",   "Vt",    "Blosum"};

// PrintParamTable uses this test both to size the name column and to choose the rows, so a long
// name that is not printed does not widen the table.
bool IsSummarised(int j) { return !ColumnIs(j, "Gen") && !ColumnIs(j, "lnL") && !IsAamodelColumn(j); }

void PrintTableRule(FILE* fp, int nameWidth, int runs) {
    // The 68 dashes cover five numbers of 12 characters with four gaps of 2, and the 11 more cover
    // the PSRF column. A change to the row formats in PrintParamTable must be carried over here.
    std::string rule = std::string(static_cast<std::size_t>(nameWidth) + 1, '-') + std::string(68, '-');
    if (runs > 1) rule += std::string(11, '-');
    QuorvelPrintf(fp, "%s   %s\n", spacer, rule.c_str());
}

void PrintPsrfFootnote(FILE* fp) {
    QuorvelPrintf(fp, "%s   * Convergence diagnostic: PSRF = potential scale reduction factor (uncorrected),\n",
                  spacer);
    QuorvelPrintf(fp, "%s     which should approach 1.0 as the runs converge. The\n", spacer);
    QuorvelPrintf(fp, "%s     values may be unreliable if you have a small number of samples. PSRF should\n", spacer);
    QuorvelPrintf(fp, "%s     only be used as a rough guide to convergence since all the assumptions\n", spacer);
    QuorvelPrintf(fp, "%s     that allow one to interpret it as a scale reduction factor are not met in\n", spacer);
    QuorvelPrintf(fp, "%s     the phylogenetic context.\n", spacer);
}

// The model index of a sample value (truncated), or -1 outside 0..9.
int AaModelIndex(QvlFlt value) {
    // The range is checked before the cast, which would be undefined for huge values, and the
    // negated form also rejects a NaN. So 9.7 gives 9, while 10 gives -1.
    if (!(value > -1.0 && value < kNumAaModels)) return -1;
    return static_cast<int>(value);
}

// The characters of name that stand between braces, braces left out.
std::string PartitionsOf(const std::string& name) {
    // "Aamodel{1,2}" gives "1,2", and a name without braces gives an empty string.
    std::string parts;
    bool inBraces = false;
    for (char c : name) {
        if (c == '{')
            inBraces = true;
        else if (c == '}')
            inBraces = false;
        else if (inBraces)
            parts.push_back(c);
    }
    return parts;
}

// Counts the model indices of rows first..first+n-1 of column j.
void CountAaModels(const QvlFlt* values, int first, int n, int stride, int j, int* counts) {
    for (int m = 0; m < kNumAaModels; m++) counts[m] = 0;
    for (int i = first; i < first + n; i++) {
        const int model = AaModelIndex(values[static_cast<long long>(i) * stride + j]);
        // A value that names no model is skipped, yet the callers still divide by n, so the
        // printed probabilities then add up to less than 1.
        if (model >= 0) counts[model]++;
    }
}

void PrintAaModelsOneRun(FILE* fp, const QvlFlt* values, int n, int stride, int j) {
    int counts[kNumAaModels];
    CountAaModels(values, 0, n, stride, j, counts);
    QuorvelPrintf(fp, "%s              Posterior\n", spacer);
    QuorvelPrintf(fp, "%s   Model     Probability\n", spacer);
    QuorvelPrintf(fp, "%s   -------------------\n", spacer);
    for (int m = 0; m < kNumAaModels; m++)
        QuorvelPrintf(fp, "%s   %-13s%1.3lf\n", spacer, kAaModelNames[m], static_cast<QvlFlt>(counts[m]) / n);
    QuorvelPrintf(fp, "%s   -------------------\n", spacer);
}

// Each run contributes one frequency per model, and the deviation is taken between those
// frequencies. For 0.6 and 0.8 the mean is 0.7, q is 1.0 - 1.96 / 2 = 0.02 and the deviation is
// about 0.141.
void PrintAaModelsSeveralRuns(FILE* fp, const QvlFlt* values, int n, int stride, int runs, int j) {
    QvlFlt mean[kNumAaModels] = {}, sum[kNumAaModels] = {}, sumSq[kNumAaModels] = {};
    for (int r = 0; r < runs; r++) {
        int counts[kNumAaModels];
        CountAaModels(values, r * n, n, stride, j, counts);
        for (int m = 0; m < kNumAaModels; m++) {
            const QvlFlt f = static_cast<QvlFlt>(counts[m]) / n;
            mean[m] += (f - mean[m]) / (r + 1);
            sum[m] += f;
            sumSq[m] += f * f;
        }
    }
    QuorvelPrintf(fp, "%s              Posterior     Standard\n", spacer);
    QuorvelPrintf(fp, "%s   Model     Probability    Deviation\n", spacer);
    QuorvelPrintf(fp, "%s   ----------------------------------\n", spacer);
    for (int m = 0; m < kNumAaModels; m++) {
        const QvlFlt q = (sumSq[m] - sum[m] * sum[m] / runs) / (runs - 1);
        // Rounding can leave q slightly below zero when the runs agree, and the square root would
        // then be NaN.
        const QvlFlt sd = q > 0.0 ? std::sqrt(q) : 0.0;
        QuorvelPrintf(fp, "%s   %-13s%1.3lf       %1.6lf\n", spacer, kAaModelNames[m], mean[m], sd);
    }
    QuorvelPrintf(fp, "%s   ----------------------------------\n", spacer);
}

}  // namespace

int PrintParamTable(FILE* fp, const QvlFlt* values, int n, int stride, int runs) {
    // The starting width is the length of the heading "Parameter", so shorter names never make the
    // column narrower than its title.
    int nameWidth = 9;
    for (int j = 0; j < stride; j++) {
        const int len = static_cast<int>(ColumnName(j).size());
        if (IsSummarised(j) && len > nameWidth) nameWidth = len;
    }

    QuorvelPrintf(fp, "%s   %*c                                  95%% Cred. Interval\n", spacer, nameWidth, ' ');
    QuorvelPrintf(fp, "%s   %*c                                ----------------------\n", spacer, nameWidth, ' ');
    QuorvelPrintf(fp, "%s   Parameter%*c      Mean        Variance       Lower         Upper         Median", spacer,
                  nameWidth - 9, ' ');
    if (runs > 1) QuorvelPrintf(fp, "       PSRF *");
    QuorvelPrintf(fp, "\n");
    PrintTableRule(fp, nameWidth, runs);

    const int total = n * runs;
    // Positions are truncated indices into the pooled, sorted samples: a total of 1010 gives 25,
    // 984 and 505. For an even total the median is the upper of the two middle values, not their
    // average.
    const int lowerPos = static_cast<int>(total * 0.025);
    const int upperPos = static_cast<int>(total * 0.975);
    const int medianPos = static_cast<int>(total * 0.5);
    // The column is sorted in a copy, so the matrix stays in generation order.
    QvlFlt* sorted = static_cast<QvlFlt*>(SafeMalloc(static_cast<std::size_t>(total > 0 ? total : 1) * sizeof(QvlFlt)));
    // The heading is already printed here, so an ERROR leaves a table without rows in the output.
    if (sorted == nullptr) {
        QuorvelPrint("%s   Problem allocating parameterValues\n", spacer);
        return ERROR;
    }
    // Without samples there is no valid position to read, so the test on total skips every row and
    // leaves only the heading and rules.
    for (int j = 0; j < stride && total > 0; j++) {
        if (!IsSummarised(j)) continue;
        // This reads the original matrix because it needs to know which run each row belongs to;
        // the sorted copy mixes the runs.
        const QvlFlt psrf = runs > 1 ? PotentialScaleReduction(values, n, stride, runs, j) : 0.0;
        for (int i = 0; i < total; i++) sorted[i] = values[static_cast<long long>(i) * stride + j];
        Sort(sorted, total);
        QvlFlt mean = 0.0, var = 0.0;
        // The copy holds a single column packed together, hence stride 1 and column 0.
        MeanVariance(sorted, total, 1, 0, &mean, &var);
        QuorvelPrintf(fp, "%s   %-*s ", spacer, nameWidth, ColumnName(j).c_str());
        QuorvelPrintf(fp, "%12.6lf  %12.6lf  %12.6lf  %12.6lf  %12.6lf", mean, var, sorted[lowerPos], sorted[upperPos],
                      sorted[medianPos]);
        if (runs > 1) {
            // A square root is never negative, so a value below zero can only be the -1.0 that
            // stands for an undefined factor.
            if (!(psrf < 0.0))
                QuorvelPrintf(fp, "  %9.3lf", psrf);
            else
                QuorvelPrintf(fp, "       N/A  ");
        }
        QuorvelPrintf(fp, "\n");
    }
    std::free(sorted);

    PrintTableRule(fp, nameWidth, runs);
    if (runs > 1) PrintPsrfFootnote(fp);
    return NO_ERROR;
}

int PrintAATable(FILE* fp, const QvlFlt* values, int n, int stride, int runs) {
    for (int j = 0; j < stride; j++) {
        if (!IsAamodelColumn(j)) continue;
        const std::string& name = ColumnName(j);
        QuorvelPrintf(fp, "\n\n");
        // Only an IsSame result of 1 takes the plain title; other model columns get the partitions
        // named in their braces.
        if (IsSame(name.c_str(), "Aamodel") == 1)
            QuorvelPrintf(fp, "%s   Amino acid model probabilities:\n\n", spacer);
        else
            QuorvelPrintf(fp, "%s   Amino acid model probabilities for partition(s) %s:\n\n", spacer,
                          PartitionsOf(name).c_str());
        if (runs > 1)
            PrintAaModelsSeveralRuns(fp, values, n, stride, runs, j);
        else
            PrintAaModelsOneRun(fp, values, n, stride, j);
    }
    return NO_ERROR;
}

}  // namespace qv

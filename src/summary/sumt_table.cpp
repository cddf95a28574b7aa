// The split table of sumt: the explanation and the list of taxa that
// precede it, the table itself with its convergence diagnostics, and the
// ".parts" file.
#include "include/mem_allocs.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"

#include <cmath>
#include <string>

namespace qv {

namespace {

const char* const kBlankLine = "                                                                                   \n";

// The explanation, each line padded to the width of the headings.
const char* const kExplanation[] = {
    "The table below lists the bipartitions (splits) of the taxa that were found",
    "in the sampled trees. Removing a branch from a tree cuts the taxa into two",
    "groups: that is the bipartition of the branch. A bipartition is shown as a",
    "row of \".\" and \"*\" characters, one character per included taxon, in the",
    "order of the list of taxa printed below; the taxa marked \"*\" are on one",
    "side of the branch and the taxa marked \".\" on the other.",
    "",
    "The columns of the table are: the ID of the bipartition, sorted from the",
    "highest to the lowest posterior probability; the bipartition itself; the",
    "number of sampled trees that contain it (#obs); and its posterior",
    "probability (Probab.). When the trees carry branch lengths, the mean",
    "(Mean(v)) and the variance (Var(v)) of the length of its branch follow.",
    "",
    "When several runs are summarized, the table also gives convergence",
    "diagnostics: the standard deviation of the frequency of the bipartition",
    "across runs (Stdev(s)), which should approach 0 as the runs converge, and",
    "the potential scale reduction factor of its branch length (PSRF), which",
    "should approach 1. The last column (Nruns) counts the runs in which the",
    "bipartition was sampled. Both diagnostics are unreliable for bipartitions",
    "that were not found in every run; the PSRF is also unreliable when few",
    "samples are available, and it should be taken as a rough guide only.",
    "",
    "The list of the taxa that the bipartitions refer to comes first, then the",
    "table.",
};

// Splits lie back to back in treePartsFound, taxonLongsNeeded ints each, so with 2 ints per split
// the split 3 starts at element 6. The id is the zero-based position, not the ID printed in the
// table, and the cast makes the product in size_t rather than int.
const int* StoredSplit(int id) { return treePartsFound + static_cast<std::size_t>(id) * taxonLongsNeeded; }

// The statistics of one row of the table.
struct SplitRow {
    int count = 0;          // trees with the split
    double prob = 0.0;      // its posterior probability
    double stdev = 0.0;     // standard deviation of its run frequencies
    double mean = 0.0;      // mean branch length
    double variance = 0.0;  // variance of the branch length
    bool hasPsrf = false;   // the PSRF could be computed
    // Holds a result only when hasPsrf is true; both printers test that flag before they read it.
    double psrf = 0.0;
    // Stays 0 for a single run or without the per-run counts, and RowOf then computes no PSRF
    // either.
    int runsWithSplit = 0;  // runs in which the split was sampled
};

// Gathers row i from the parallel per-split arrays. Both total and perFile are divisors and must
// be at least 1, which PrintSplitTable ensures. A statistic whose arrays are not allocated keeps
// its default from SplitRow, so the memAllocs tests must stay ahead of the reads.
SplitRow RowOf(int i, int total, int perFile) {
    const int m = sumtParams.numRuns;
    SplitRow row;
    row.count = numFoundOfThisPart[i];
    row.prob = static_cast<double>(row.count) / total;
    // With one run the divisor m - 1 below would be 0, so the deviation is computed for several
    // runs only.
    if (m > 1 && memAllocs[ALLOC_RUNPARTCOUNTS] == 1) {
        double sum = 0.0, sumSq = 0.0;
        for (int r = 0; r < numRunsCounted; r++) {
            const double f = static_cast<double>(numFoundInRunOfPart[r][i]) / perFile;
            sum += f;
            sumSq += f * f;
            if (numFoundInRunOfPart[r][i] > 0) row.runsWithSplit++;
        }
        // Sample variance from the running sums. Frequencies 0.5 and 0.7 in two runs give sum 1.2
        // and sumSq 0.74, so var is (0.74 - 0.72) / 1 = 0.02 and stdev about 0.141.
        const double var = (sumSq - sum * sum / m) / (m - 1);
        // Equal frequencies can leave var slightly below zero through rounding, and the square
        // root would then be NaN.
        row.stdev = var > 0.0 ? std::sqrt(var) : 0.0;
    }
    // aBrlens is already a mean, while sBrlens is a sum that still has to be divided by count - 1.
    // A split seen in one tree gets variance 0 instead of a division by zero.
    if (sumtBrlensDef == 1 && memAllocs[ALLOC_ABRLENS] == 1) {
        row.mean = aBrlens[i];
        row.variance = row.count > 1 ? sBrlens[i] / (row.count - 1) : 0.0;
    }
    if (sumtBrlensDef == 1 && m > 1 && memAllocs[ALLOC_SWITHINBRLENS] == 1 && memAllocs[ALLOC_SUMB] == 1) {
        // The PSRF compares only the runs that have the split, so mm and not m is the number of
        // groups. It was counted in the loop above, which has to run first.
        const int mm = row.runsWithSplit;
        // The within-run variance loses one degree of freedom for each run with the split. When
        // every such run has it in just one tree, count equals mm, w is 0 and no PSRF is given.
        const double w = row.count > mm ? sWithinBrlens[i] / (row.count - mm) : 0.0;
        // The variance between runs, from a sum and a sum of squares over the mm runs; one run
        // alone has none.
        const double b = mm > 1 ? (sumsqB[i] - sumB[i] * sumB[i] / mm) / (mm - 1) : 0.0;
        if (w > 0.0 && mm > 0) {
            const double n = perFile;
            row.hasPsrf = true;
            // Here n is the number of trees per run, not the number of trees with the split. With
            // n = 100, mm = 2 and b / w = 0.1 this is sqrt(0.99 + 1.5 * 0.1), about 1.068. With b
            // = 0 it falls just below 1.
            row.psrf = std::sqrt((n - 1.0) / n + (mm + 1.0) / mm * b / w);
        }
    }
    return row;
}

// The logarithm is taken of positive numbers only; zero counts as one digit. For 100 the logarithm
// is 2, which gives 3 digits.
int DigitsOf(int n) { return n > 0 ? static_cast<int>(std::log10(static_cast<double>(n))) + 1 : 1; }

// Writes the head of the parts file. Its two flags choose the columns exactly as they do in
// PrintPartsRow, so a column added or moved here must change there too.
void PrintPartsLegend(bool severalRuns, bool withBrlens) {
    FILE* fp = fpParts;
    QuorvelPrintf(fp, "[   ID     = Partition ID number]\n");
    QuorvelPrintf(fp, "[   PART   = Description of partition in .* format]\n");
    QuorvelPrintf(fp, "[   NUM    = Number of trees sampled with the partition]\n");
    QuorvelPrintf(fp, "[   PROB   = Posterior probability of the partition]\n");
    if (severalRuns)
        QuorvelPrintf(fp, "[   STDDEV(s) = Standard deviation of partition probabilities across partitions]\n");
    if (withBrlens) {
        QuorvelPrintf(fp, "[   BRLEN  = Mean branch length]\n");
        QuorvelPrintf(fp, "[   VAR    = Variance of branch length]\n");
    }
    if (withBrlens && severalRuns)
        QuorvelPrintf(fp, "[   PSRF   = Potential scale reduction factor for branch lengths]\n");
    if (severalRuns) QuorvelPrintf(fp, "[   NRUNS  = Number of runs with this partition]\n");
    QuorvelPrintf(fp, "\nID\tPART\tNUM\tPROB");
    if (severalRuns) QuorvelPrintf(fp, "\tSTDDEV(s)");
    if (withBrlens) QuorvelPrintf(fp, "\tBRLEN\tVAR");
    if (withBrlens && severalRuns) QuorvelPrintf(fp, "\tPSRF");
    if (severalRuns) QuorvelPrintf(fp, "\tNRUNS");
    QuorvelPrintf(fp, "\n");
}

// Takes both the printed number id, which starts at 1, and the zero-based position i that
// StoredSplit needs.
void PrintPartsRow(int id, int i, const SplitRow& row, bool severalRuns, bool withBrlens) {
    FILE* fp = fpParts;
    QuorvelPrintf(fp, "%d\t", id);
    PrintParts(fp, StoredSplit(i), numIncludedTaxa);
    QuorvelPrintf(fp, "\t%d\t%1.6lf", row.count, row.prob);
    if (severalRuns) QuorvelPrintf(fp, "\t%1.6lf", row.stdev);
    if (withBrlens) QuorvelPrintf(fp, "\t%1.6lf\t%1.6lf", row.mean, row.variance);
    if (withBrlens && severalRuns) {
        // The placeholder keeps the number of tab-separated fields the same in every row.
        if (row.hasPsrf)
            QuorvelPrintf(fp, "\t%1.3lf", row.psrf);
        else
            QuorvelPrintf(fp, "\tN/A");
    }
    if (severalRuns) QuorvelPrintf(fp, "\t%d", row.runsWithSplit);
    QuorvelPrintf(fp, "\n");
}

// Prints one row on the screen; true when the split was not in every run.
bool ShowRow(int id, int i, const SplitRow& row, int idWidth, int countWidth, bool severalRuns, bool withBrlens) {
    QuorvelPrint("%s   %*d -- ", spacer, idWidth, id);
    ShowParts(StoredSplit(i), numIncludedTaxa);
    // Fills short splits up to the nine letters of "Partition" in the heading: 5 taxa get 4
    // blanks. Longer splits widen the heading instead, in PrintSplitTable.
    for (int k = numIncludedTaxa; k < 9; k++) QuorvelPrint(" ");
    QuorvelPrint("  %*d  %1.6lf", countWidth, row.count, row.prob);
    if (severalRuns) QuorvelPrint("  %1.6lf", row.stdev);
    if (withBrlens) QuorvelPrint("  %1.6lf  %1.6lf", row.mean, row.variance);
    if (withBrlens && severalRuns) {
        if (row.hasPsrf)
            QuorvelPrint("  %1.3lf", row.psrf);
        else
            QuorvelPrint("  > 2.0");
    }
    if (severalRuns) QuorvelPrint("  %3d", row.runsWithSplit);
    // The caller collects this result to decide whether the footnote that explains the star is
    // needed.
    const bool marked = severalRuns && row.runsWithSplit < sumtParams.numRuns;
    QuorvelPrint(marked ? " *\n" : "\n");
    return marked;
}

}  // namespace

// Ends with the list of taxa, so the only failure it can report is that of PrintSummaryTaxa.
int PrintSumtExplanation() {
    QuorvelPrint("%s", kBlankLine);
    QuorvelPrint("%s   General explanation:                                                          \n", spacer);
    QuorvelPrint("%s", kBlankLine);
    for (const char* line : kExplanation) QuorvelPrint("%s   %-78s\n", spacer, line);
    QuorvelPrint("%s                                                                                 \n", spacer);
    QuorvelPrint("%s   List of taxa in bipartitions:                                                 \n", spacer);
    QuorvelPrint("%s", kBlankLine);
    return PrintSummaryTaxa();
}

int PrintSummaryTaxa() {
    // Advances only for taxa that are printed, so the numbers have no gaps: if the second of three
    // taxa was not found, the third is listed as 2.
    int rank = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (sumTaxaFound[i] != 1) continue;
        std::string name;
        // The name list counts from 1, the taxon arrays from 0.
        if (NameFromList(taxaNames, i + 1, &name) == ERROR) {
            QuorvelPrint("%s   Error getting taxon names \n", spacer);
            return ERROR;
        }
        QuorvelPrint("%s   %4d -- %s\n", spacer, ++rank, name.c_str());
    }
    return NO_ERROR;
}

// Expects the splits sorted by falling count, and fpParts ready for writing. Each row is computed
// once by RowOf and then goes to the screen and to the parts file, so both show the same numbers.
int PrintSplitTable(const SumtRead& s) {
    const bool severalRuns = sumtParams.numRuns > 1;
    const bool withBrlens = sumtBrlensDef == 1;
    // With nothing sampled the divisors become 1, which keeps the frequencies finite.
    const int total = s.totalSampled > 0 ? s.totalSampled : 1;
    const int perFile = s.perFileSampled > 0 ? s.perFileSampled : 1;

    if (sumtParams.numTrees > 1) {
        QuorvelPrint("%s   Results for tree number %d\n", spacer, s.treeNo + 1);
        QuorvelPrint("%s   ==========================\n\n", spacer);
    }
    QuorvelPrint("%s", kBlankLine);
    QuorvelPrint("%s   Summary statistics for taxon bipartitions:                                \n\n", spacer);

    // Counting stops at the first split below the threshold, which is right only because of the
    // sorting. With 200 trees and a threshold of 0.25, a count of 50 is shown and 49 is not.
    // Splits left out here are missing from the parts file as well.
    int shown = 0;
    while (shown < numTreePartsFound && static_cast<double>(numFoundOfThisPart[shown]) / total >= sumtParams.displayGeq)
        shown++;
    // No row shown (or a single one) keeps the ID column two wide.
    int idWidth = shown > 0 ? DigitsOf(shown) : 2;
    if (idWidth < 2) idWidth = 2;
    // The first split has the largest count, so its digits fit the whole column; the minimum of 4
    // is the width of "#obs".
    int countWidth = numTreePartsFound > 0 ? DigitsOf(numFoundOfThisPart[0]) : 4;
    if (countWidth < 4) countWidth = 4;

    std::string heading = FormatString("%*s -- Partition", idWidth, "ID");
    // The heading grows with the splits: 12 taxa add 3 blanks after "Partition".
    if (numIncludedTaxa > 9) heading += std::string(static_cast<std::size_t>(numIncludedTaxa - 9), ' ');
    heading += "  #obs";
    heading += std::string(static_cast<std::size_t>(countWidth - 4), ' ');
    heading += "   Probab.";
    if (severalRuns) heading += "  Stdev(s)";
    if (withBrlens) heading += "   Mean(v)   Var(v) ";
    if (withBrlens && severalRuns) heading += "   PSRF";
    if (severalRuns) heading += "  Nruns";
    // Built after the last optional column was added, so that the rule is as long as the heading.
    const std::string rule(heading.size(), '-');
    QuorvelPrint("%s   %s\n%s   %s\n", spacer, heading.c_str(), spacer, rule.c_str());

    // Must come before the loop, since it writes the column names above the rows of the parts
    // file.
    PrintPartsLegend(severalRuns, withBrlens);
    bool anyMarked = false;
    for (int i = 0; i < shown; i++) {
        const SplitRow row = RowOf(i, total, perFile);
        if (ShowRow(i + 1, i, row, idWidth, countWidth, severalRuns, withBrlens)) anyMarked = true;
        PrintPartsRow(i + 1, i, row, severalRuns, withBrlens);
    }
    QuorvelPrint("%s   %s\n", spacer, rule.c_str());
    if (anyMarked)
        QuorvelPrint("%s   * The partition was not found in all runs so the values are unreliable\n\n", spacer);
    else
        QuorvelPrint("\n");
    return NO_ERROR;
}

}  // namespace qv

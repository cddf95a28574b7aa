// The report of comparetree: the splits of both files, the bivariate plot of
// their frequencies, and the distances between the trees of the two files.
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/namelist.h"
#include "interpreter/output_file.h"
#include "summary/comp_tree_lists.h"
#include "summary/comparetree.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/text_plot.h"
#include "summary/tree_file_reader.h"

#include <string>

namespace qv {

namespace {

// The steps in PrintBivariatePlot are tied to these sizes: 1 / 40 = 0.025 per row and 1 / 80 =
// 0.0125 per column. A size changed without its step would no longer cover the range from 0 to 1.
constexpr int kGridRows = 40;
constexpr int kGridColumns = 80;
// The number of pairs drawn by PrintMeanDistances and also the divisor of its means.
constexpr int kRandomPairs = 1000;

// The explanation lines, padded to the width of the headings.
const char* const kExplanation[] = {
    "Each tree splits the taxa into two groups at every branch: removing",
    "the branch leaves two parts, and the taxa of each part form one side",
    "of a bipartition (split). A split is shown as a row of \".\" and \"*\",",
    "one character per taxon, the taxa marked \"*\" forming one side.",
    "",
    "The table lists the splits found in the two files, sorted from the",
    "highest to the lowest probability. Its columns are the number of the",
    "split, the split itself, the number of trees that contain it in the",
    "first and in the second tree file, and the proportion of the trees of",
    "the first and of the second file that contain it. The taxa of the",
    "splits are listed first.",
};

void PrintPadded(const char* text) { QuorvelPrint("%s   %-78s\n", spacer, text); }

// The blank line of the report: 83 blanks.
void PrintBlankLine() { QuorvelPrint("%83s\n", ""); }

// A file without kept trees gives 0 instead of a division by zero. The cast makes 3 of 4 trees
// 0.75, where integer division would give 0.
double Frequency(int count, int kept) { return kept > 0 ? static_cast<double>(count) / kept : 0.0; }

// The splits lie back to back, taxonLongsNeeded ints for each: with 2 ints per split, split 3
// starts at int 6. Widening before the multiplication keeps a large table from overflowing int.
const int* StoredSplit(int id) { return treePartsFound + static_cast<std::size_t>(id) * taxonLongsNeeded; }

}  // namespace

void CloseComptFiles() {
    SafeFclose(&fpCompParts);
    SafeFclose(&fpCompDists);
}

int OpenComptFiles() {
    fpCompParts = OpenNewQVPrintFile((comptreeParams.outputName + ".parts").c_str());
    if (fpCompParts == nullptr) return ERROR;
    fpCompDists = OpenNewQVPrintFile((comptreeParams.outputName + ".dists").c_str());
    if (fpCompDists == nullptr) {
        CloseComptFiles();
        return ERROR;
    }
    PrintIdLine(fpCompParts);
    PrintIdLine(fpCompDists);
    return NO_ERROR;
}

// Needs the table as SortParts and ReorderParts leave it, because it lists the splits in stored
// order, and needs OpenComptFiles before it, because the rows also go to fpCompParts.
int PrintComptreeSplits() {
    PrintBlankLine();
    PrintPadded("General explanation:");
    PrintBlankLine();
    for (const char* line : kExplanation) PrintPadded(line);
    PrintBlankLine();
    PrintPadded("List of taxa in bipartitions:");
    PrintBlankLine();
    if (PrintSummaryTaxa() == ERROR) return ERROR;
    PrintBlankLine();
    PrintPadded("List of taxon bipartitions found in tree file:");
    QuorvelPrint("\n");

    const int k1 = numCompTreesSampled[0], k2 = numCompTreesSampled[1];
    const int total = numSumTreesSampled;
    for (int i = 0; i < numTreePartsFound; i++) {
        const int c1 = numFoundOfThisPart1[i], c2 = numFoundOfThisPart2[i];
        // The display limit applies to both files together, so a split that is rare in one of them
        // can still be listed. With 200 trees in total, counts of 30 and 10 give 0.2, which a
        // limit of 0.25 drops. A dropped split still uses up its number.
        if (Frequency(c1 + c2, total) < sumtParams.displayGeq) continue;
        const double f1 = Frequency(c1, k1), f2 = Frequency(c2, k2);
        QuorvelPrint("%s   %4d -- ", spacer, i + 1);
        ShowParts(StoredSplit(i), numIncludedTaxa);
        QuorvelPrint("   %4d %4d %1.3lf %1.3lf\n", c1, c2, f1, f2);
        QuorvelPrintf(fpCompParts, "%d\t%d\t%d\t%1.3lf\t%1.3lf\n", i + 1, c1, c2, f1, f2);
    }
    return NO_ERROR;
}

void PrintBivariatePlot() {
    PrintBlankLine();
    PrintPadded("Bivariate plot of clade probabilities:");
    PrintBlankLine();
    PrintPadded("This graph plots the probabilities of clades found in file 1 (the x-axis)");
    PrintPadded("against the probabilities of the same clades found in file 2 (the y-axis).");
    PrintBlankLine();
    const int k1 = numCompTreesSampled[0], k2 = numCompTreesSampled[1];
    // The bounds are accumulated step by step as the rows and columns are
    // walked, not multiplied out. The sums drift below 1 and 0 at the ends,
    // so the last column is closed at 1 and a split is drawn only when both
    // files have it: a frequency of 1 always has its column, and a
    // frequency of 0 never falls into the bottom row.
    double rowHi = 1.0;
    // Rows run from the top down. A cell excludes its lower bound and includes its upper one, so
    // neighbours share no value: f1 = 0.51 and f2 = 0.99 fall into column 40 (0.5 to 0.5125) and
    // row 39 (0.975 to 1).
    for (int r = kGridRows - 1; r >= 0; r--) {
        const double rowLo = rowHi - 0.025;
        std::string cells(kGridColumns, ' ');
        double colLo = 0.0;
        for (int k = 0; k < kGridColumns; k++) {
            const double colHi = k == kGridColumns - 1 ? 1.0 : colLo + 0.0125;
            bool marked = false;
            // The search ends at the first split in the cell, so a star means at least one split,
            // not how many.
            for (int i = 0; i < numTreePartsFound && !marked; i++) {
                if (numFoundOfThisPart1[i] == 0 || numFoundOfThisPart2[i] == 0) continue;
                const double f1 = Frequency(numFoundOfThisPart1[i], k1);
                const double f2 = Frequency(numFoundOfThisPart2[i], k2);
                marked = f1 > colLo && f1 <= colHi && f2 > rowLo && f2 <= rowHi;
            }
            // A star replaces the frame character, so splits found in all trees of both files
            // still show in the top right corner.
            char ch = ' ';
            if (marked)
                ch = '*';
            else if (r == kGridRows - 1 || r == 0)
                ch = (k == 0 || k == kGridColumns - 1) ? '+' : '-';
            else if (k == 0 || k == kGridColumns - 1)
                ch = '|';
            cells[static_cast<std::size_t>(k)] = ch;
            colLo = colHi;
        }
        const char* end = r == kGridRows - 1 ? " 1.00\n" : (r == 0 ? " 0.00\n" : "\n");
        QuorvelPrint("%s   %s%s", spacer, cells.c_str(), end);
        rowHi = rowLo;
    }
    // The carets and the 78 blanks between them span the 80 columns of a row. The labels below
    // start one place further left with 74 blanks between them, so each label reaches over its
    // caret on both sides.
    QuorvelPrint("   ^%s^\n", std::string(kGridColumns - 2, ' ').c_str());
    QuorvelPrint("  0.00%s1.00\n", std::string(kGridColumns - 6, ' ').c_str());
}

// Tree i of file 1 is paired with tree i of file 2, so m must not exceed the trees found in either
// list; Compare passes the smaller number.
void CompareTreePairs(int m, bool withLengths, TreeDistances* d) {
    const CompTreeList& a = compTreeLists[0];
    const CompTreeList& b = compTreeLists[1];
    // A negative m would turn into a huge unsigned size, so it counts as 0 and the series stay
    // empty.
    const std::size_t n = static_cast<std::size_t>(m > 0 ? m : 0);
    d->rf.assign(n, 0.0);
    d->bl.assign(n, 0.0);
    d->scaledBl.assign(n, 0.0);
    for (int i = 0; i < m; i++) {
        const std::size_t k = static_cast<std::size_t>(i);
        CalculateTreeToTreeDistance(a.IdsOf(i), b.IdsOf(i), a.LengthsOf(i), b.LengthsOf(i), a.count[k], b.count[k],
                                    withLengths ? 1 : 0, &d->rf[k], &d->bl[k], &d->scaledBl[k]);
        if (withLengths)
            QuorvelPrintf(fpCompDists, "%d\t%lf\t%lf\t%lf\n", i + 1, d->rf[k], d->bl[k], d->scaledBl[k]);
        else
            QuorvelPrintf(fpCompDists, "%d\t%lf\n", i + 1, d->rf[k]);
    }
}

void PrintDistancePlot(const std::vector<QvlFlt>& y, int burnin) {
    const int n = static_cast<int>(y.size());
    // Without points there is no range to scale the axes by.
    if (n == 0) return;
    std::vector<QvlFlt> points;
    points.reserve(2 * y.size());
    // Points are stored as x, y pairs: burnin 100 with distances 4 and 6 gives 100, 4, 101, 6. The
    // calls below therefore pass 2 values per point, with x in column 0 and y in column 1.
    for (int i = 0; i < n; i++) {
        points.push_back(static_cast<QvlFlt>(burnin) + i);
        points.push_back(y[static_cast<std::size_t>(i)]);
    }
    QvlFlt minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    ColumnRange(points.data(), n, 2, 0, &minX, &maxX);
    ColumnRange(points.data(), n, 2, 1, &minY, &maxY);
    QvlFlt sums[PLOT_WIDTH];
    int counts[PLOT_WIDTH];
    FillBins(points.data(), n, 2, 0, 1, minX, maxX, sums, counts);
    PrintPlotTop(nullptr, maxY);
    PrintBinnedRows(nullptr, sums, counts, maxY, minY);
    PrintPlotBottom(nullptr, minY, minX, maxX, PLOT_WIDTH);
}

void PrintDistancePlots(const TreeDistances& d, bool withLengths, int burnin) {
    QuorvelPrint("\n");
    QuorvelPrint("%s   Rough plots of generation (x-axis) versus the measures of tree-   \n", spacer);
    QuorvelPrint("%s   to-tree distances (y-axis).                                       \n", spacer);
    QuorvelPrint("\n");
    QuorvelPrint("%s   Distance(Robinson-Foulds):\n", spacer);
    QuorvelPrint("\n");
    PrintDistancePlot(d.rf, burnin);
    // CompareTreePairs sizes bl and scaledBl even without branch lengths, so this flag, not an
    // empty series, keeps them from being plotted.
    if (!withLengths) return;
    QuorvelPrint("\n");
    QuorvelPrint("%s   Distance(Robinson-Foulds with branch lengths):\n", spacer);
    QuorvelPrint("\n");
    PrintDistancePlot(d.bl, burnin);
    QuorvelPrint("\n");
    QuorvelPrint("%s   Distance(Robinson-Foulds with scaled branch lengths):\n", spacer);
    QuorvelPrint("\n");
    PrintDistancePlot(d.scaledBl, burnin);
}

void PrintMeanDistances(int m, bool withLengths, int seed) {
    // With m = 0 the clamps below would produce the index -1.
    if (m < 1) return;
    const CompTreeList& a = compTreeLists[0];
    const CompTreeList& b = compTreeLists[1];
    double sumRf = 0.0, sumBl = 0.0, sumScaled = 0.0;
    // Trees are drawn independently for each pair, so a tree or a whole pair can occur more than
    // once. Both draws go through the same seed variable.
    for (int p = 0; p < kRandomPairs; p++) {
        // Truncation turns a draw into an index: with m = 50, a draw of 0.37 gives 18.5 and so
        // tree 18. The clamps cover a product that reaches m, one past the last index.
        int i = static_cast<int>(RandomNumber(&seed) * m);
        int j = static_cast<int>(RandomNumber(&seed) * m);
        if (i >= m) i = m - 1;
        if (j >= m) j = m - 1;
        const std::size_t ki = static_cast<std::size_t>(i), kj = static_cast<std::size_t>(j);
        QvlFlt rf = 0.0, bl = 0.0, scaled = 0.0;
        CalculateTreeToTreeDistance(a.IdsOf(i), b.IdsOf(j), a.LengthsOf(i), b.LengthsOf(j), a.count[ki], b.count[kj],
                                    withLengths ? 1 : 0, &rf, &bl, &scaled);
        sumRf += rf;
        sumBl += bl;
        sumScaled += scaled;
    }
    QuorvelPrint("%s   Mean tree-to-tree distances, based on %d trees randomly sampled from both files:\n\n", spacer,
                 kRandomPairs);
    QuorvelPrint("%s                                 Mean(Robinson-Foulds) = %1.3lf\n", spacer, sumRf / kRandomPairs);
    if (!withLengths) return;
    QuorvelPrint("%s             Mean(Robinson-Foulds with branch lengths) = %1.3lf\n", spacer, sumBl / kRandomPairs);
    QuorvelPrint("%s      Mean(Robinson-Foulds with scaled branch lengths) = %1.3lf\n", spacer,
                 sumScaled / kRandomPairs);
}

}  // namespace qv

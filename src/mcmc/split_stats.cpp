// The statistics of the split counters: the average standard deviation of
// split frequencies across runs, the pairwise comparisons of runs and their
// table.
#include "base/print.h"
#include "base/settings.h"
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "mcmc/diagnostics.h"
#include "mcmc/split_counter.h"
#include "mcmc/triangle_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// Adds the statistics of one split to stat.
void AddSplitStats(const PartFreqNode* node, PartFreqStats* stat) {
    const int nRuns = chainParams.nRuns;
    const QvlFlt n = stat->numSamples;
    // The cast truncates: a minimum frequency of 0.1 over 25 samples gives 2.5, so c is 2 and a
    // split seen twice in one run qualifies. When the product is below 1, c is 0 and every split
    // passes.
    const int c = static_cast<int>(chainParams.minPartFreq * n);
    bool qualifies = false;
    for (int i = 0; i < nRuns; i++)
        if (node->count[i] >= c) qualifies = true;
    // One run reaching c is enough; a split that is rare in every run adds to neither the sums nor
    // the split count.
    if (!qualifies) return;

    QvlFlt sum = 0.0;
    QvlFlt sumSq = 0.0;
    for (int i = 0; i < nRuns; i++) {
        const QvlFlt f = node->count[i] / n;
        sum += f;
        sumSq += f * f;
    }
    // Sample variance over the runs, so nRuns must be at least 2. Frequencies 0.5 and 0.3 give sum
    // 0.8 and sumSq 0.34, hence v = 0.34 - 0.32 = 0.02 and a deviation of about 0.141.
    const QvlFlt v = (sumSq - sum * sum / nRuns) / (nRuns - 1);
    // Rounding can leave v slightly below zero when the runs agree; the square root would then be
    // NaN and spoil the whole sum.
    stat->sum += v < 0.0 ? 0.0 : std::sqrt(v);
    stat->numSplits += 1.0;

    if (stat->pair == nullptr) return;
    for (int i = 0; i < nRuns; i++) {
        for (int j = i + 1; j < nRuns; j++) {
            // The threshold is tested again for each pair: a split that qualified through a third
            // run says nothing about two runs that both hardly saw it.
            if (node->count[i] < c && node->count[j] < c) continue;
            const QvlFlt fi = node->count[i] / n;
            const QvlFlt fj = node->count[j] / n;
            // Algebraically this is (fi - fj) squared, so half its root is |fi - fj| / 2.
            // Frequencies 0.5 and 0.3 add 0.1 here, against 0.141 in the sample deviation above.
            const QvlFlt d = 2.0 * (fi * fi + fj * fj) - (fi + fj) * (fi + fj);
            stat->pair[i][j] += 0.5 * std::sqrt(d < 0.0 ? 0.0 : d);
            // The lower triangle counts the splits that went into the upper one, making it the
            // divisor PairAverage needs.
            stat->pair[j][i] += 1.0;
        }
    }
}

// The width of the columns of tree t's pairwise table.
int PairTableWidth(const PartFreqStats& s) {
    // Five characters hold an average below 10 written with three decimals, such as 0.012; only
    // the counts of the lower triangle can ask for more.
    int w = 5;
    for (int i = 0; i < chainParams.nRuns; i++)
        for (int j = 0; j < i; j++) w = std::max(w, Digits(static_cast<int>(s.pair[i][j])));
    return w;
}

}  // namespace

std::string SplitStatText(QvlFlt value, const char* format) {
    return std::isnan(value) ? std::string("N/A") : FormatString(format, value);
}

// Needs i < j, because the two triangles hold different things. Without a qualifying split this is
// 0 / 0, a NaN that SplitStatText turns into N/A.
QvlFlt PairAverage(const PartFreqStats& s, int i, int j) { return s.pair[i][j] / s.pair[j][i]; }

void CalcPartFreqStats(PartFreqNode* node, PartFreqStats* stat) {
    // Post order: left subtree, right subtree, then the node.
    std::vector<PartFreqNode*> stack;
    PartFreqNode* last = nullptr;
    PartFreqNode* p = node;
    // An explicit stack replaces recursion, so a badly unbalanced split tree cannot exhaust the
    // call stack. A null root skips the loop.
    while (p != nullptr || !stack.empty()) {
        if (p != nullptr) {
            stack.push_back(p);
            p = p->left;
            continue;
        }
        PartFreqNode* top = stack.back();
        // Having just finished the right child means both subtrees are done; without this test the
        // walk would enter the right subtree again and again.
        if (top->right != nullptr && last != top->right) {
            p = top->right;
            continue;
        }
        AddSplitStats(top, stat);
        last = top;
        stack.pop_back();
    }
}

void CalculateTopConvDiagn(int numSamples) {
    for (int t = 0; t < numTrees; t++) {
        PartFreqStats& s = chainParams.stat[t];
        // Set before the walk, since AddSplitStats derives both its threshold and its frequencies
        // from it. The sums restart from zero so that repeated diagnoses do not accumulate.
        s.numSamples = numSamples;
        s.sum = 0.0;
        s.numSplits = 0.0;
        if (s.pair != nullptr)
            for (int i = 0; i < chainParams.nRuns; i++)
                for (int j = 0; j < chainParams.nRuns; j++) s.pair[i][j] = 0.0;
        CalcPartFreqStats(partFreqTreeRoot != nullptr ? partFreqTreeRoot[t] : nullptr, &s);
        s.avgStdDev = s.sum / s.numSplits;
    }
}

int PrintTopConvInfo() {
    const int nRuns = chainParams.nRuns;
    if (nRuns == 1 || chainParams.stat == nullptr) return NO_ERROR;
    for (int t = 0; t < numTrees; t++) {
        const PartFreqStats& s = chainParams.stat[t];
        if (s.pair == nullptr) continue;
        const int w = PairTableWidth(s);
        if (numTrees == 1)
            QuorvelPrint("%s   Pairwise average standard deviation of split frequencies (upper diagonal)\n", spacer);
        else
            QuorvelPrint("%s   Pairwise average standard deviation of split frequencies in tree %d (upper diagonal)\n",
                         spacer, t + 1);
        QuorvelPrint("%s      and number of qualifying splits for each comparison (lower diagonal):\n\n", spacer);
        PrintTableColumns(nRuns, w);
        for (int i = 0; i < nRuns; i++) {
            PrintTableRowStart(i);
            for (int j = 0; j < nRuns; j++) {
                if (j > i)
                    PrintTableCell(w, SplitStatText(PairAverage(s, i, j), "%1.3lf"));
                else if (j == i)
                    PrintTableCell(w, "");
                else
                    PrintTableCell(w, FormatString("%d", static_cast<int>(s.pair[i][j])));
            }
            QuorvelPrint("\n");
        }
        QuorvelPrint("\n");
    }
    return NO_ERROR;
}

}  // namespace qv

// An independent computation of the average standard deviation of split
// frequencies, for checking the convergence diagnostic: trees are read as
// plain Newick text with taxon numbers from 1, every clade becomes a set of
// taxa, and the statistics follow their textbook definition.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qvtest {

using TaxonSet = std::set<int>;

// The non-trivial splits of one tree of nTaxa taxa. An unrooted split is
// written as its side without taxon 1; a rooted tree keeps its clades.
inline std::set<TaxonSet> SplitsOfNewick(const std::string& text, int nTaxa, bool rooted) {
    std::vector<TaxonSet> open;
    std::set<TaxonSet> splits;
    std::string number;
    bool inLength = false;
    auto takeNumber = [&]() {
        if (!number.empty() && !open.empty()) open.back().insert(std::stoi(number));
        number.clear();
    };
    auto keep = [&](TaxonSet clade) {
        if (!rooted && clade.count(1) != 0) {
            TaxonSet other;
            for (int k = 1; k <= nTaxa; k++)
                if (clade.count(k) == 0) other.insert(k);
            clade = other;
        }
        const int size = static_cast<int>(clade.size());
        if (size >= 2 && size <= nTaxa - 2 + (rooted ? 1 : 0)) splits.insert(clade);
    };
    for (char ch : text) {
        if (ch == '(') {
            open.emplace_back();
        } else if (ch == ',' || ch == ')') {
            if (!inLength) takeNumber();
            inLength = false;
            if (ch == ')') {
                TaxonSet clade = open.back();
                open.pop_back();
                if (!open.empty()) {
                    open.back().insert(clade.begin(), clade.end());
                    keep(clade);
                }
            }
        } else if (ch == ':') {
            takeNumber();
            inLength = true;
        } else if (!inLength && ch >= '0' && ch <= '9') {
            number += ch;
        }
    }
    return splits;
}

struct SplitSummary {
    double avgStdDev = NAN;  // NaN when no split qualifies
    int numSplits = 0;
    // With several runs: pair[i][j] (i < j) the average |f_i - f_j| / 2 over
    // the splits qualifying for that pair, and count[i][j] their number.
    std::vector<std::vector<double>> pair;
    std::vector<std::vector<int>> count;
};

// The statistics of runs[r] (the tree texts of run r, all counted), with
// the minimum frequency minPartFreq.
inline SplitSummary SummarizeSplits(const std::vector<std::vector<std::string>>& runs, int nTaxa, bool rooted,
                                    double minPartFreq) {
    const std::size_t nRuns = runs.size();
    std::map<TaxonSet, std::vector<int>> counts;
    std::size_t samples = runs.empty() ? 0 : runs[0].size();
    for (std::size_t r = 0; r < nRuns; r++)
        for (const std::string& tree : runs[r])
            for (const TaxonSet& s : SplitsOfNewick(tree, nTaxa, rooted)) {
                auto& c = counts[s];
                c.resize(nRuns, 0);
                c[r]++;
            }
    SplitSummary out;
    out.pair.assign(nRuns, std::vector<double>(nRuns, 0.0));
    out.count.assign(nRuns, std::vector<int>(nRuns, 0));
    const double n = static_cast<double>(samples);
    const int threshold = static_cast<int>(minPartFreq * n);
    double sum = 0.0;
    for (const auto& [split, c] : counts) {
        bool qualifies = false;
        for (int k : c) qualifies = qualifies || k >= threshold;
        if (!qualifies) continue;
        double mean = 0.0;
        for (int k : c) mean += k / n;
        mean /= static_cast<double>(nRuns);
        double ss = 0.0;
        for (int k : c) ss += (k / n - mean) * (k / n - mean);
        sum += std::sqrt(ss / static_cast<double>(nRuns - 1));
        out.numSplits++;
        for (std::size_t i = 0; i < nRuns; i++)
            for (std::size_t j = i + 1; j < nRuns; j++) {
                if (c[i] < threshold && c[j] < threshold) continue;
                out.pair[i][j] += std::fabs(c[i] - c[j]) / n / 2.0;
                out.count[i][j]++;
            }
    }
    if (out.numSplits > 0) out.avgStdDev = sum / out.numSplits;
    for (std::size_t i = 0; i < nRuns; i++)
        for (std::size_t j = i + 1; j < nRuns; j++)
            out.pair[i][j] = out.count[i][j] > 0 ? out.pair[i][j] / out.count[i][j] : NAN;
    return out;
}

}  // namespace qvtest

// Tree probabilities: each distinct topology, rebuilt from its splits, with
// its posterior probability and the cumulative probability of the topologies
// ranked before it; and the credible sets of trees.
#include "summary/tree_probs.h"

#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "base/sort.h"
#include "interpreter/data.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/tree_drawings.h"
#include "summary/tree_file_reader.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Ranks the sampled topologies by how often each was counted, rebuilds each as a tree of ConNode
// records, and reports it on screen, in the trees file and in the tally of credible sets. TreeProb
// checks the number of taxa and holds the node pool for the whole run, while RankTopologies sorts
// the counts and walks the ranks. The pool, conRoot and numIncludedTaxa are shared state: each
// BuildTopology call overwrites the previous tree, so a tree must be drawn and written before the
// next is built. Splits are turned in place in the shared split table, so later topologies meet
// them already turned.
int* StoredSplit(int row) { return treePartsFound + static_cast<std::size_t>(row) * taxonLongsNeeded; }

// The credible sets: the topologies whose cumulative probability lies below
// 0.5, 0.9, 0.95 and 0.99, and those beyond. The classes are judged on the
// integer cumulative count, so that a set that reaches its level exactly
// (9 of 10 samples for 90 %) is not missed by a rounding of the sum.
struct CredibleSets {
    // Counts topologies, not samples, by the number of levels their cumulative count has reached.
    int below[5] = {0, 0, 0, 0, 0};

    void Count(long long cumulative, long long total) {
        // level k is reached when cumulative / total >= num[k] / den[k]
        static const int num[4] = {1, 9, 19, 99};
        static const int den[4] = {2, 10, 20, 100};
        // Cross-multiplying keeps the test in integers. With cumulative 9 of total 10, 9*10 >=
        // 9*10 passes the 90 % level and 9*20 >= 19*10 fails the 95 % level, so k ends at 2.
        int k = 0;
        while (k < 4 && cumulative * den[k] >= num[k] * total) k++;
        below[k]++;
    }

    void Print() const {
        const int a = below[0], b = below[1], c = below[2], d = below[3], e = below[4];
        QuorvelPrint("%s   Credible sets of trees (%d trees sampled):\n", spacer, a + b + c + d + e);
        // The added 1 is the topology that reaches the level, which Count put in a higher class.
        // When the first topology alone reaches 50 %, a is 0 and the line is left out.
        if (a > 0) QuorvelPrint("%s      50 %% credible set contains %d trees\n", spacer, a + 1);
        if (a + b > 0) QuorvelPrint("%s      90 %% credible set contains %d trees\n", spacer, a + b + 1);
        if (a + b + c > 0) QuorvelPrint("%s      95 %% credible set contains %d trees\n", spacer, a + b + c + 1);
        QuorvelPrint("%s      99 %% credible set contains %d trees\n", spacer, a + b + c + d + 1);
    }
};

void WriteTrprobsHeader(FILE* fp) {
    QuorvelPrintf(fp, "[This file contains the trees that were found during the MCMC\n");
    QuorvelPrintf(fp, "search, sorted by posterior probability. \"p\" indicates the\n");
    QuorvelPrintf(fp, "posterior probability of the tree whereas \"P\" indicates the\n");
    QuorvelPrintf(fp, "cumulative posterior probability.]\n\n");
    QuorvelPrintf(fp, "begin trees;\n");
    QuorvelPrintf(fp, "   translate\n");
    int rank = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (sumTaxaFound[i] != 1) continue;
        // The rank is advanced before it is printed, so labels run from 1, and the last included
        // taxon gets the semicolon that ends the command. This relies on numIncludedTaxa being the
        // number of taxa with sumTaxaFound 1.
        const ConNode* tip = &conNodes[rank++];
        QuorvelPrintf(fp, rank < numIncludedTaxa ? "   %2d %s,\n" : "   %2d %s;\n", rank, tip->label.c_str());
    }
}

// Rebuilds topology t (rank i) from its splits; *used receives the nodes
// in use. ERROR after a message.
int BuildTopology(int i, int t, int localOutgroup, int* used) {
    const int n = numIncludedTaxa;
    const bool rooted = isSumtTreeRooted == 1;
    if (MakeStarTree(localOutgroup, false) == ERROR) return ERROR;
    int next = n + 1;
    // Inner nodes are placed from slot n + 1, and this is the last slot a fully resolved tree can
    // need. For n = 5 that is slots 6 to 8 when rooted and 6 to 7 when unrooted.
    const int lastAllowed = rooted ? 2 * n - 2 : 2 * n - 3;
    const int* ids = fullTreePartIds + static_cast<std::size_t>(t) * SumtPoolSize();
    for (int k = 0; k < numPartsOfFullTree[t]; k++) {
        int* split = StoredSplit(partOrigOrder[ids[k]]);
        int size = NumBitsOn(split, taxonLongsNeeded);
        // An unrooted split is the same from either side, so the side without the outgroup is used
        // as the clade. With five taxa and outgroup 0, {0,1} becomes {2,3,4} and its size must be
        // counted again.
        if (!rooted && Bit(localOutgroup, split) == 1 && size > 1) {
            FlipBits(split, taxonLongsNeeded, allTaxaPartition);
            size = NumBitsOn(split, taxonLongsNeeded);
        }
        // All taxa but the outgroup is only the outgroup's own tip branch, so it is stored as that
        // single tip and adds no inner node.
        if (!rooted && size == n - 1) {
            FlipBits(split, taxonLongsNeeded, allTaxaPartition);
            continue;
        }
        if (size < 2) continue;
        ConNode* parent = FindConParent(split, size);
        if (parent == nullptr) {
            QuorvelPrint("%s   Found an incompatible partition in the tree (2)\n", spacer);
            return ERROR;
        }
        // The root is exempt from the nesting test, but the split must still fit under whichever
        // parent was found.
        if ((parent != conRoot && IsPartNested(split, parent->partition, taxonLongsNeeded) == 0) ||
            !SplitFitsUnder(parent, split)) {
            QuorvelPrint("%s   Found an incompatible partition in the tree (1 %d %d)\n", spacer, i, t);
            return ERROR;
        }
        if (next > lastAllowed || next >= ConNodeSlots()) {
            QuorvelPrint("%s   Too many nodes in tree\n", spacer);
            return ERROR;
        }
        PlaceConSplit(parent, &conNodes[next++], split, size);
    }
    *used = next;
    return NO_ERROR;
}

int RankTopologies(int localOutgroup) {
    const int numTopologies = numFullTreesFound;
    std::vector<int> treeNum(static_cast<std::size_t>(numTopologies));
    std::vector<int> counts(static_cast<std::size_t>(numTopologies));
    for (int t = 0; t < numTopologies; t++) {
        treeNum[static_cast<std::size_t>(t)] = t;
        counts[static_cast<std::size_t>(t)] = numOfThisFullTree[t];
    }
    // The topology numbers move with their counts: counts 3, 9, 5 give treeNum 1, 2, 0.
    if (numTopologies > 1) SortInts2(counts.data(), treeNum.data(), 0, numTopologies - 1, 1);

    // Widened before the multiplication, so the product is not formed in int.
    const long long total = static_cast<long long>(sumtParams.numRuns) * numSumTreesSampled;
    CredibleSets sets;
    long long cumulative = 0;
    for (int i = 0; i < numTopologies; i++) {
        const int t = treeNum[static_cast<std::size_t>(i)];
        const int c = counts[static_cast<std::size_t>(i)];
        int used = 0;
        if (BuildTopology(i, t, localOutgroup, &used) == ERROR) return ERROR;
        cumulative += c;
        const double p = total > 0 ? static_cast<double>(c) / total : 0.0;
        const double cumP = total > 0 ? static_cast<double>(cumulative) / total : 0.0;
        sets.Count(cumulative, total);
        if (sumtParams.showTreeProbs == 1) {
            QuorvelPrint("\n%s   Tree %d (p = %1.3lf, P = %1.3lf):\n\n", spacer, i + 1, p, cumP);
            if (ShowConTree(stdout, used, conRoot, 80, 0) == ERROR) return ERROR;
        }
        if (fpTrees == nullptr) continue;
        if (i == 0) WriteTrprobsHeader(fpTrees);
        QuorvelPrintf(fpTrees, "   tree tree_%d [p = %1.3lf, P = %1.3lf] = [&W %1.6lf] ", i + 1, p, cumP, p);
        WriteTree(conRoot, fpTrees);
        QuorvelPrintf(fpTrees, ";\n");
    }
    if (fpTrees != nullptr) QuorvelPrintf(fpTrees, "end;\n");
    sets.Print();
    return NO_ERROR;
}

void AppendTree(const ConNode* p, std::string& out) {
    // Parentheses are written by the children: the first sibling opens the group and the last
    // closes it. A root with tips 0 and 1 and an inner node over tips 2 and 3 gives (1,2,(3,4)).
    if (p->anc != nullptr && p->anc->left == p) out += "(";
    for (const ConNode* c = p->left; c != nullptr; c = c->sib) {
        if (c != p->left) out += ",";
        AppendTree(c, out);
    }
    if (p->left == nullptr) out += FormatString("%d", p->index + 1);
    if (p->anc != nullptr && p->sib == nullptr) out += ")";
}

}  // namespace

void SortInts2(int* values, int* companion, int left, int right, int descending) {
    SortWithCompanion(values, companion, left, right, descending == 1);
}

void SortInts(int* values, int* companion, int n, int descending) {
    // The right bound is inclusive, and lists of fewer than two values are left alone.
    if (n > 1) SortInts2(values, companion, 0, n - 1, descending);
}

void WriteTree(const ConNode* p, FILE* fp) {
    std::string text;
    AppendTree(p, text);
    QuorvelPrintf(fp, "%s", text.c_str());
}

int TreeProb() {
    if (sumtParams.calcTrprobs == 0) return NO_ERROR;
    QuorvelPrint("%s   Calculating tree probabilities...\n\n", spacer);
    int n = 0;
    for (int i = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 1) n++;
    if (n < 4) {
        QuorvelPrint("%s   Too few taxa included to show tree probabilities\n", spacer);
        return ERROR;
    }
    // Must be set before the trees are built, since BuildTopology and the header writer both read
    // it.
    numIncludedTaxa = n;
    const int localOutgroup = LocalOutgroup();
    int rc = AllocConNodes(localOutgroup);
    if (rc == NO_ERROR) rc = RankTopologies(localOutgroup);
    // Reached after success and failure alike, so an error in the ranking still releases the
    // nodes.
    FreeConNodes();
    return rc;
}

}  // namespace qv

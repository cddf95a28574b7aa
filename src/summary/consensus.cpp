// The consensus tree of the sampled trees: the majority-rule consensus
// (Contype Halfcompat) or the greedy consensus that keeps adding every split
// compatible with those taken (Allcompat), its drawings and the ".con" file.
#include "summary/consensus.h"

#include "include/mem_allocs.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/tree_drawings.h"
#include "summary/tree_file_reader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

// Builds one tree from the shared split table (treePartsFound, numFoundOfThisPart, aBrlens) by
// starting from a star and inserting splits in table order, then draws it and writes it as Newick
// text. ConTree runs the steps, and their order matters: the records are allocated, the star made,
// the splits placed, the children sorted if asked, the drawings made with numbered labels, the
// labels cut back, the trees written and the records freed. The steps share conNodes and conRoot,
// and the slot arithmetic depends on numIncludedTaxa. ConDownPass supplies the
// children-before-parent order that the sorting needs.
int* StoredSplit(int id) { return treePartsFound + static_cast<std::size_t>(id) * taxonLongsNeeded; }

int CountIncludedTaxa() {
    int n = 0;
    for (int i = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 1) n++;
    return n;
}

// Adds the splits of the table to the star tree; returns the nodes in use.
int ResolveConTree() {
    const int n = numIncludedTaxa;
    const bool rooted = isSumtTreeRooted == 1;
    const bool majority = sumtParams.conType == "Halfcompat";
    const bool withBrlens = sumtBrlensDef == 1 && memAllocs[ALLOC_ABRLENS] == 1;
    const double total = static_cast<double>(sumtParams.numRuns) * numSumTreesSampled;
    // This is the last slot number of a binary tree, so used passes it when nothing more can be
    // resolved. With n = 5, used starts at 6; an unrooted tree takes 2 inner splits, and 8 > 7
    // holds, while a rooted one takes 3, and 9 > 8 holds.
    const int fullyResolved = rooted ? 2 * n - 2 : 2 * n - 3;
    int used = n + 1;
    int tipSplits = 0;
    for (int i = 0; i < numTreePartsFound; i++) {
        // A full topology alone does not end the loop: the tips get their lengths and supports
        // from their own splits, which may stand later in the table.
        if (used > fullyResolved && tipSplits == n) break;
        const double p = total > 0.0 ? numFoundOfThisPart[i] / total : 0.0;
        // Stopping instead of skipping relies on the table running from the most to the least
        // frequent split. Of 200 trees, a split found in 100 has p = 0.5 and is still tried, and
        // one found in 99 (0.495) ends the loop.
        if (majority && p < 0.5) break;
        // This points into the table and is not a copy, so the flips below change the stored row
        // itself.
        int* split = StoredSplit(i);
        // Unrooted summaries show every split as the side without the outgroup.
        if (!rooted && IsPartCompatible(split, ingroupPartition, taxonLongsNeeded) == 0)
            FlipBits(split, taxonLongsNeeded, allTaxaPartition);
        int size = NumBitsOn(split, taxonLongsNeeded);
        // With the outgroup left out, a split of n - 1 taxa is the outgroup's own tip branch.
        // Flipping it back leaves the single outgroup bit, so the tip case below can store its
        // length and support.
        if (!rooted && size == n - 1) {
            FlipBits(split, taxonLongsNeeded, allTaxaPartition);
            size = 1;
        }
        const double length = withBrlens ? aBrlens[i] : 0.0;
        if (size == 1) {
            // The rank of a taxon is also its slot, so the single bit of the split leads straight
            // to the tip record.
            ConNode* tip = &conNodes[FirstTaxonInPartition(split, taxonLongsNeeded)];
            tip->length = length;
            tip->support = 100.0 * p;
            tipSplits++;
            continue;
        }
        if (size < 1 || used >= ConNodeSlots()) continue;
        ConNode* parent = FindConParent(split, size);
        // A split that conflicts with one already placed is dropped here, so the earlier split in
        // the table wins. As used has not moved yet, the slot stays free for the next split.
        if (parent == nullptr || !SplitFitsUnder(parent, split)) continue;
        ConNode* node = &conNodes[used];
        node->length = length;
        node->support = 100.0 * p;
        PlaceConSplit(parent, node, split, size);
        used++;
    }
    return used;
}

// Orders the children of every inner node by the smallest taxon rank below
// them, the outgroup counting as the smallest; the root keeps its order.
void OrderConTree(int localOutgroup) {
    // The list runs from children to parents, so the keys of all children are ready when their
    // parent takes the minimum. The field x is only borrowed as a sort key here.
    std::vector<ConNode*> list = ConDownPass(conRoot);
    for (ConNode* p : list) {
        if (p->left == nullptr) {
            p->x = p->index == localOutgroup ? -1 : p->index;
            continue;
        }
        p->x = p->left->x;
        for (const ConNode* c = p->left; c != nullptr; c = c->sib) p->x = std::min(p->x, c->x);
    }
    for (ConNode* p : list) {
        // The root is left out so that the outgroup tip stays its first child, and a node with one
        // child has nothing to sort.
        if (p->anc == nullptr || p->left == nullptr || p->left->sib == nullptr) continue;
        std::vector<ConNode*> children;
        for (ConNode* c = p->left; c != nullptr; c = c->sib) children.push_back(c);
        std::stable_sort(children.begin(), children.end(),
                         [](const ConNode* a, const ConNode* b) { return a->x < b->x; });
        // The sibling chain is rebuilt from the sorted copy. The last child must get a null sib,
        // since its old link may point to a child that now stands before it. Children with keys 3
        // and 2 come out as 2, 3.
        p->left = children.front();
        for (std::size_t k = 0; k + 1 < children.size(); k++) children[k]->sib = children[k + 1];
        children.back()->sib = nullptr;
    }
}

bool HasPositiveLength(ConNode* root) {
    // The root is passed over because no branch leads to it.
    for (const ConNode* p : ConDownPass(root))
        if (p != root && p->length > 0.0) return true;
    return false;
}

// Draws on the screen and, when logging, into the log file.
int DrawEverywhere(int nodes, bool phylogram) {
    FILE* targets[] = {stdout, logToFile == 1 ? logFileFp : nullptr};
    for (FILE* fp : targets) {
        if (fp == nullptr) continue;
        const int rc = phylogram ? ShowConPhylogram(fp, nodes, conRoot, 80) : ShowConTree(fp, nodes, conRoot, 80, 1);
        if (rc == ERROR) return ERROR;
    }
    return NO_ERROR;
}

// Cuts each tip label back to the taxon name (before " (n)").
void TrimTipLabels() {
    for (ConNode* p : ConDownPass(conRoot)) {
        if (p->left != nullptr) continue;
        // The search runs from the end, so brackets within a name survive: "A(b) (3)" becomes
        // "A(b)". The blank before the number is cut as well.
        const std::size_t open = p->label.rfind('(');
        if (open != std::string::npos && open > 0 && p->label[open - 1] == ' ') p->label.resize(open - 1);
    }
}

void WriteConFile() {
    if (fpCon == nullptr) return;
    const char* treeLine =
        sumtParams.conType == "Halfcompat" ? "   tree con_50_majrule = " : "   tree con_all_compat = ";
    QuorvelPrintf(fpCon, "begin trees;\n");
    QuorvelPrintf(fpCon, "   [Note: This tree contains information on the topology, \n");
    QuorvelPrintf(fpCon, "          branch lengths (if present), and the probability\n");
    QuorvelPrintf(fpCon, "          of the partition indicated by the branch.]\n");
    QuorvelPrintf(fpCon, "%s", treeLine);
    WriteConTree(conRoot, fpCon, 1);
    QuorvelPrintf(fpCon, ";\n");
    // With branch lengths the same topology is written a second time without supports, so that the
    // file also has a tree with lengths alone.
    if (sumtBrlensDef == 1) {
        QuorvelPrintf(fpCon, "\n");
        QuorvelPrintf(fpCon, "   [Note: This tree contains information only on the topology\n");
        QuorvelPrintf(fpCon, "          and branch lengths (mean of the posterior probability density).]\n");
        QuorvelPrintf(fpCon, "%s", treeLine);
        WriteConTree(conRoot, fpCon, 0);
        QuorvelPrintf(fpCon, ";\n");
    }
    QuorvelPrintf(fpCon, "end;\n");
}

void AppendConTree(const ConNode* p, int showSupport, std::string& out) {
    const bool withBrlens = sumtBrlensDef == 1;
    // Brackets belong to the parent but are written by its children: the first child opens, and
    // the last one closes and adds the parent's support and length. Without lengths, a root with
    // tips A and B and an inner node of C and D with support 90 gives "(A,B,(C,D)0.90)".
    if (p->anc != nullptr && p->anc->left == p) out += "(";
    for (const ConNode* c = p->left; c != nullptr; c = c->sib) {
        if (c != p->left) out += ",";
        AppendConTree(c, showSupport, out);
    }
    if (p->left == nullptr) out += withBrlens ? FormatString("%s:%lf", p->label.c_str(), p->length) : p->label;
    if (p->sib != nullptr || p->anc == nullptr) return;
    const ConNode* q = p->anc;
    // The root has no branch, so its bracket closes without support or length.
    if (q->anc == nullptr)
        out += ")";
    else if (withBrlens)
        out += showSupport == 1 ? FormatString(")%1.2lf:%lf", q->support / 100.0, q->length)
                                : FormatString("):%lf", q->length);
    else
        out += showSupport == 1 ? FormatString(")%1.2lf", q->support / 100.0) : std::string(")");
}

}  // namespace

void GetConDownPass(std::vector<ConNode*>& list, ConNode* p) {
    if (p == nullptr) return;
    for (ConNode* c = p->left; c != nullptr; c = c->sib) GetConDownPass(list, c);
    list.push_back(p);
}

std::vector<ConNode*> ConDownPass(ConNode* root) {
    std::vector<ConNode*> list;
    GetConDownPass(list, root);
    return list;
}

void WriteConTree(const ConNode* p, FILE* fp, int showSupport) {
    std::string text;
    AppendConTree(p, showSupport, text);
    // The text is passed as an argument and not as the format, so a percent sign in a taxon name
    // prints as it is.
    QuorvelPrintf(fp, "%s", text.c_str());
}

int ConTree() {
    const int n = CountIncludedTaxa();
    if (n < 4) {
        QuorvelPrint("%s   Too few taxa included to show consensus trees\n", spacer);
        return ERROR;
    }
    // This has to be set before the tree is built, as ResolveConTree takes its first free slot and
    // its stopping point from it.
    numIncludedTaxa = n;
    const int localOutgroup = LocalOutgroup();
    // From here on every exit has to call FreeConNodes; the return above comes before anything is
    // allocated.
    if (AllocConNodes(localOutgroup) == ERROR || MakeStarTree(localOutgroup, true) == ERROR) {
        FreeConNodes();
        return ERROR;
    }
    const int used = ResolveConTree();
    if (sumtParams.orderTaxa == 1) OrderConTree(localOutgroup);

    QuorvelPrint("\n%s   Clade credibility values:\n\n", spacer);
    if (DrawEverywhere(used, false) == ERROR) {
        FreeConNodes();
        return ERROR;
    }
    // A tree whose branch lengths are all zero has nothing to scale.
    if (sumtBrlensDef == 1 && HasPositiveLength(conRoot)) {
        QuorvelPrint("\n");
        QuorvelPrint("%s   Phylogram:\n\n", spacer);
        if (DrawEverywhere(used, true) == ERROR) {
            FreeConNodes();
            return ERROR;
        }
    }
    // The numbers are wanted in the drawings but not in the file, so the cut comes between the
    // two.
    TrimTipLabels();
    WriteConFile();
    FreeConNodes();
    return NO_ERROR;
}

void ShowConNodes(int n, const ConNode* p) {
    QuorvelPrintf(stdout, "root = %d\n", p != nullptr ? p->index : -1);
    for (int i = 0; i < n && conNodes != nullptr; i++) {
        const ConNode* q = &conNodes[i];
        // A record without any link is not part of the tree and is left out of the dump.
        if (q->left == nullptr && q->sib == nullptr && q->anc == nullptr) continue;
        QuorvelPrintf(stdout, "%4d -- %2d ", i, q->index);
        if (q->sib != nullptr)
            QuorvelPrintf(stdout, "(%2d ", q->sib->index);
        else
            QuorvelPrintf(stdout, "(-- ");
        if (q->left != nullptr)
            QuorvelPrintf(stdout, "%2d ", q->left->index);
        else
            QuorvelPrintf(stdout, "-- ");
        if (q->anc != nullptr)
            QuorvelPrintf(stdout, "%2d)", q->anc->index);
        else
            QuorvelPrintf(stdout, "--)");
        if (q->left == nullptr)
            QuorvelPrintf(stdout, "  %s (%d)\n", q->label.c_str(), q->x);
        else
            QuorvelPrintf(stdout, " (%d)\n", q->x);
    }
}

}  // namespace qv

// The storage and the shared building steps of the trees made from the
// split table: the node records, the star tree, and placing a split under
// its parent.
#include "include/mem_allocs.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "summary/consensus.h"
#include "summary/splits.h"

#include <cstdlib>
#include <new>

namespace qv {

namespace {

// The partition pointer is dropped, not freed: a node borrows the split words handed to
// PlaceConSplit.
void ClearConNode(ConNode* p) {
    p->left = p->sib = p->anc = nullptr;
    p->x = p->y = p->mark = p->index = 0;
    p->length = p->support = p->depth = 0.0;
    p->label.clear();
    p->partition = nullptr;
}

// Adding at the end of the sibling chain keeps the children in the order in which they were
// attached.
void AppendChild(ConNode* parent, ConNode* child) {
    child->anc = parent;
    child->sib = nullptr;
    if (parent->left == nullptr) {
        parent->left = child;
        return;
    }
    ConNode* last = parent->left;
    while (last->sib != nullptr) last = last->sib;
    last->sib = child;
}

bool TipInSplit(const ConNode* tip, const int* split) { return Bit(tip->index, split) == 1; }

}  // namespace

// Room for n tips and the at most n - 1 interior nodes of a rooted tree whose interior nodes have
// two or more children.
int ConNodeSlots() { return 2 * numTaxa; }

// Turns the matrix index outGroupNum into a rank among the taxa found: with flags 1, 0, 1, 1 and
// outgroup 3 the rank is 2. An outgroup out of range or not found gives rank 0.
int LocalOutgroup() {
    if (outGroupNum < 0 || outGroupNum >= numTaxa || sumTaxaFound[outGroupNum] != 1) return 0;
    int rank = 0;
    for (int i = 0; i < outGroupNum; i++)
        if (sumTaxaFound[i] == 1) rank++;
    return rank;
}

int AllocConNodes(int localOutgroup) {
    if (memAllocs[ALLOC_CONNODES] == 1) {
        QuorvelPrint("%s   conNodes is already allocated\n", spacer);
        return ERROR;
    }
    conNodes = new (std::nothrow) ConNode[static_cast<std::size_t>(ConNodeSlots())];
    if (conNodes == nullptr) {
        QuorvelPrint("%s   Could not allocate conNodes\n", spacer);
        return ERROR;
    }
    // Set at once, so that FreeConNodes can release conNodes when a later step fails.
    memAllocs[ALLOC_CONNODES] = 1;
    for (int i = 0; i < ConNodeSlots(); i++) ClearConNode(&conNodes[i]);
    if (memAllocs[ALLOC_OUTPART] == 1) {
        QuorvelPrint("%s   outgroupPartition is already allocated\n", spacer);
        return ERROR;
    }
    const std::size_t words = static_cast<std::size_t>(taxonLongsNeeded);
    // One zeroed block holds all three sets, and its start is the pointer to free. With 5 taxa and
    // local outgroup 2 they become {2}, {0, 1, 3, 4} and {0, 1, 2, 3, 4}.
    outgroupPartition = static_cast<int*>(std::calloc(3 * words, sizeof(int)));
    if (outgroupPartition == nullptr) {
        QuorvelPrint("%s   Could not allocate outgroupPartition\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_OUTPART] = 1;
    ingroupPartition = outgroupPartition + words;
    allTaxaPartition = ingroupPartition + words;
    for (int i = 0; i < numIncludedTaxa; i++) {
        SetBit(i, allTaxaPartition);
        if (i != localOutgroup) SetBit(i, ingroupPartition);
    }
    SetBit(localOutgroup, outgroupPartition);
    return NO_ERROR;
}

void FreeConNodes() {
    if (memAllocs[ALLOC_CONNODES] == 1) delete[] conNodes;
    conNodes = conRoot = nullptr;
    memAllocs[ALLOC_CONNODES] = 0;
    if (memAllocs[ALLOC_OUTPART] == 1) std::free(outgroupPartition);
    outgroupPartition = ingroupPartition = allTaxaPartition = nullptr;
    memAllocs[ALLOC_OUTPART] = 0;
}

int MakeStarTree(int localOutgroup, bool numberedLabels) {
    const int n = numIncludedTaxa;
    for (int i = 0; i < ConNodeSlots(); i++) ClearConNode(&conNodes[i]);
    int rank = 0;
    // Slots and split bits use the rank, while a numbered label keeps the matrix number: flags 1,
    // 0, 1 put the third taxon into slot 1 with the label number 3.
    for (int i = 0; i < numTaxa && rank < n; i++) {
        if (sumTaxaFound[i] != 1) continue;
        std::string name;
        if (NameFromList(taxaNames, i + 1, &name) == ERROR) {
            QuorvelPrint("%s   Error getting taxon names \n", spacer);
            return ERROR;
        }
        ConNode* tip = &conNodes[rank];
        tip->index = rank;
        tip->label = numberedLabels ? FormatString("%s (%d)", name.c_str(), i + 1) : name;
        tip->x = 1;
        rank++;
    }
    for (int i = n; i < ConNodeSlots(); i++) conNodes[i].index = i;
    // Tips fill slots 0 to n - 1 and the root takes slot n, which leaves the later slots for
    // splits. In x each node carries its number of tips.
    conRoot = &conNodes[n];
    conRoot->x = n;
    AppendChild(conRoot, &conNodes[localOutgroup]);
    for (int r = 0; r < n; r++)
        if (r != localOutgroup) AppendChild(conRoot, &conNodes[r]);
    return NO_ERROR;
}

// Climbs from the lowest taxon of the split to the first ancestor with more than n tips, n being
// the size of the split: for {1, 2} a node of 2 tips is passed over and one of 3 is taken. The
// choice goes by size alone, so SplitFitsUnder has to confirm it. An empty split gives null.
ConNode* FindConParent(const int* split, int n) {
    const int lowest = FirstTaxonInPartition(split, taxonLongsNeeded);
    if (lowest < 0 || lowest >= numIncludedTaxa) return nullptr;
    ConNode* p = conNodes[lowest].anc;
    while (p != nullptr && p->x <= n) p = p->anc;
    return p;
}

bool SplitFitsUnder(const ConNode* parent, const int* split) {
    // The root is exempt because it holds all taxa and MakeStarTree leaves its partition null.
    if (parent != conRoot && IsPartCompatible(split, parent->partition, taxonLongsNeeded) == 0) return false;
    for (const ConNode* c = parent->left; c != nullptr; c = c->sib)
        if (c->x > 1 && c->partition != nullptr && IsPartCompatible(c->partition, split, taxonLongsNeeded) == 0)
            return false;
    return true;
}

// Shares out the children of parent: with children 0, 1, 2, 3 and split {1, 3}, parent keeps 0 and
// 2 followed by node, and node gets 1 and 3. The node must arrive without children, and split must
// outlive the tree because the pointer is kept.
void PlaceConSplit(ConNode* parent, ConNode* node, int* split, int n) {
    node->x = n;
    node->partition = split;
    ConNode* c = parent->left;
    parent->left = nullptr;
    while (c != nullptr) {
        // Read before the move, since AppendChild clears sib.
        ConNode* next = c->sib;
        const bool inside = c->x > 1
                                ? c->partition != nullptr && IsPartNested(c->partition, split, taxonLongsNeeded) == 1
                                : TipInSplit(c, split);
        AppendChild(inside ? node : parent, c);
        c = next;
    }
    AppendChild(parent, node);
}

}  // namespace qv

// Counting the splits and topologies of the trees read, sorting the split
// table by frequency and renumbering its splits onto the included taxa.
#include "include/mem_allocs.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "base/sort.h"
#include "interpreter/data.h"
#include "summary/splits.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qv {

namespace {

int* BitsOf(const SumtNode* p) { return treeBits + static_cast<std::size_t>(p->index) * taxonLongsNeeded; }

int* StoredSplit(int id) { return treePartsFound + static_cast<std::size_t>(id) * taxonLongsNeeded; }

std::size_t SplitBytes() { return static_cast<std::size_t>(taxonLongsNeeded) * sizeof(int); }

// Whole words are compared, so the unused high bits above the last taxon must agree as well. They
// stay zero because rows are cleared before bits are set in them.
bool SameBits(const int* a, const int* b) { return std::memcmp(a, b, SplitBytes()) == 0; }

std::size_t PoolSize() { return static_cast<std::size_t>(SumtPoolSize()); }

bool AppendsToDownPass(const SumtNode* p) {
    const bool hasLeft = p->left != nullptr, hasRight = p->right != nullptr, hasAnc = p->anc != nullptr;
    if (hasLeft && hasRight && hasAnc) return true;
    if (!hasLeft && !hasRight && hasAnc) return true;
    return hasLeft && !hasRight && !hasAnc;
}

// The branch-length pass: stores the length of a split that is among the
// listed (most frequent) splits. The stored splits are numbered over the
// included taxa, so the split is renumbered the same way before comparing.
int StoreListedLength(const int* bits, double length) {
    int* compact = static_cast<int*>(std::calloc(static_cast<std::size_t>(taxonLongsNeeded), sizeof(int)));
    if (compact == nullptr) {
        QuorvelPrint("%s   Could not allocate newBits\n", spacer);
        return ERROR;
    }
    CompactToIncludedTaxa(bits, compact);
    // Only the first numBrlens rows are searched, so the table must already be sorted and
    // renumbered when this pass runs. A split that matches none of them is no error; its length is
    // dropped.
    for (int k = 0; k < numBrlens; k++) {
        if (SameBits(compact, StoredSplit(k))) {
            brlens[k] = length;
            break;
        }
    }
    std::free(compact);
    return NO_ERROR;
}

// The per-file counts of comparetree.
bool FileCountsHeld() {
    // Both arrays share the slot of numFoundOfThisPart and are made only when files are compared,
    // so the slot alone does not prove that they exist.
    return comparingFiles == 1 && memAllocs[ALLOC_NUMOFPART] == 1 && numFoundOfThisPart1 != nullptr &&
           numFoundOfThisPart2 != nullptr;
}

bool RunIsCounted() { return memAllocs[ALLOC_RUNPARTCOUNTS] == 1 && runIndex >= 0 && runIndex < numRunsCounted; }

// Appends a split met for the first time; ERROR when the table cannot grow.
int AddSplit(const int* bits, int* id) {
    // Growth adds 500 here and 100 more inside RealloateBits: a full table of 10000 entries goes
    // to 10600. When growth fails the tables have already been released, so a caller that gets
    // ERROR must not touch them.
    if (numPartsAllocated < numTreePartsFound + 1) {
        numPartsAllocated += 500;
        if (RealloateBits() == ERROR) return ERROR;
    }
    const int i = numTreePartsFound;
    std::memcpy(StoredSplit(i), bits, SplitBytes());
    numFoundOfThisPart[i] = 1;
    if (FileCountsHeld()) {
        numFoundOfThisPart1[i] = fileNum == 0 ? 1 : 0;
        numFoundOfThisPart2[i] = fileNum == 0 ? 0 : 1;
    }
    if (memAllocs[ALLOC_RUNPARTCOUNTS] == 1) {
        // The new entry is set to 0 in each run before the current run gets its 1, so a split
        // first met in run 1 reads 0 for run 0.
        for (int r = 0; r < numRunsCounted; r++) numFoundInRunOfPart[r][i] = 0;
        if (RunIsCounted()) numFoundInRunOfPart[runIndex][i] = 1;
    }
    numTreePartsFound++;
    *id = i;
    return NO_ERROR;
}

// Running mean and squared deviations of the split's branch length, overall
// and within the run being read.
void AddLength(int i, double length) {
    // The count already includes the current tree, because it is raised before this call; the
    // running mean divides by it.
    const int n = numFoundOfThisPart[i];
    if (memAllocs[ALLOC_ABRLENS] == 1 && memAllocs[ALLOC_SBRLENS] == 1) {
        if (n == 1) {
            aBrlens[i] = length;
            sBrlens[i] = 0.0;
        } else {
            const double old = aBrlens[i];
            aBrlens[i] = old + (length - old) / n;
            // Multiplying the distance to the old mean by the distance to the new one gives the
            // sum of squares without keeping the lengths, so the mean must be updated first. For
            // 0.1 and then 0.3 the mean moves from 0.1 to 0.2 and the sum becomes 0.2 * 0.1 =
            // 0.02.
            sBrlens[i] += (length - old) * (length - aBrlens[i]);
        }
    }
    const bool within = memAllocs[ALLOC_AWITHINBRLENS] == 1 && memAllocs[ALLOC_SWITHINBRLENS] == 1 &&
                        memAllocs[ALLOC_SUMB] == 1 && memAllocs[ALLOC_SUMSQB] == 1 && RunIsCounted();
    if (!within) return;
    if (n == 1) {
        aWithinBrlens[i] = length;
        sWithinBrlens[i] = 0.0;
        sumB[i] = length;
        sumsqB[i] = length * length;
        return;
    }
    const int b = numFoundInRunOfPart[runIndex][i];
    // First sighting in this run: the run mean restarts, while sWithinBrlens keeps the deviations
    // pooled from earlier runs. One mean is held per split, not one per run, so the runs must be
    // read one after another.
    if (b == 1) {
        aWithinBrlens[i] = length;
        sumB[i] += length;
        sumsqB[i] += length * length;
        return;
    }
    const double old = aWithinBrlens[i];
    aWithinBrlens[i] = old + (length - old) / b;
    sWithinBrlens[i] += (length - old) * (length - aWithinBrlens[i]);
    // The old run mean is replaced by the new one in the sums over runs. Lengths 0.1 and 0.3 in
    // the first run give sumB 0.2 and sumsqB 0.04; a 0.4 that opens the second run raises them to
    // 0.6 and 0.20.
    sumB[i] += aWithinBrlens[i] - old;
    sumsqB[i] += aWithinBrlens[i] * aWithinBrlens[i] - old * old;
}

void SwapSplitRows(int i, int j) {
    int* a = StoredSplit(i);
    int* b = StoredSplit(j);
    for (int w = 0; w < taxonLongsNeeded; w++) std::swap(a[w], b[w]);
}

template <typename T>
void SwapIfHeld(int slot, T* values, int i, int j) {
    if (memAllocs[slot] == 1 && values != nullptr) std::swap(values[i], values[j]);
}

// Exchanges entries i and j of counts and of every parallel array present.
void ExchangeSplits(int* counts, int i, int j) {
    // numFoundOfThisPart is not named below, so it moves only when it is the array passed as
    // counts. A new per-split array has to be added here, or its values end up beside the wrong
    // splits.
    std::swap(counts[i], counts[j]);
    SwapIfHeld(ALLOC_PARTORIGORDER, partOrigOrder, i, j);
    SwapSplitRows(i, j);
    SwapIfHeld(ALLOC_ABRLENS, aBrlens, i, j);
    SwapIfHeld(ALLOC_SBRLENS, sBrlens, i, j);
    SwapIfHeld(ALLOC_AWITHINBRLENS, aWithinBrlens, i, j);
    SwapIfHeld(ALLOC_SWITHINBRLENS, sWithinBrlens, i, j);
    SwapIfHeld(ALLOC_SUMB, sumB, i, j);
    SwapIfHeld(ALLOC_SUMSQB, sumsqB, i, j);
    SwapIfHeld(ALLOC_NUMOFPART, numFoundOfThisPart1, i, j);
    SwapIfHeld(ALLOC_NUMOFPART, numFoundOfThisPart2, i, j);
    if (memAllocs[ALLOC_RUNPARTCOUNTS] == 1)
        for (int r = 0; r < numRunsCounted; r++) std::swap(numFoundInRunOfPart[r][i], numFoundInRunOfPart[r][j]);
}

}  // namespace

SumtDownPass::~SumtDownPass() { std::free(nodes); }

void GetSumtDownPass(SumtNode* p, SumtNode** list, int* count) {
    if (p == nullptr) return;
    GetSumtDownPass(p->left, list, count);
    GetSumtDownPass(p->right, list, count);
    if (AppendsToDownPass(p) && static_cast<std::size_t>(*count) < PoolSize()) list[(*count)++] = p;
}

int TakeSumtDownPass(SumtDownPass* list) {
    std::free(list->nodes);
    list->count = 0;
    list->nodes = static_cast<SumtNode**>(std::calloc(PoolSize() + 1, sizeof(SumtNode*)));
    if (list->nodes == nullptr) {
        QuorvelPrint("%s   Could not allocate downPass\n", spacer);
        return ERROR;
    }
    if (sumtRoot == nullptr) return NO_ERROR;
    GetSumtDownPass(sumtRoot->left, list->nodes, &list->count);
    GetSumtDownPass(sumtRoot->right, list->nodes, &list->count);
    if (AppendsToDownPass(sumtRoot) && static_cast<std::size_t>(list->count) < PoolSize())
        list->nodes[list->count++] = sumtRoot;
    return NO_ERROR;
}

int GetPartitions() {
    SumtDownPass pass;
    if (TakeSumtDownPass(&pass) == ERROR) return ERROR;
    // The rows of the previous tree are wiped as a whole, since the rooted case below leaves a row
    // unwritten and it must then read as empty.
    std::memset(treeBits, 0, PoolSize() * SplitBytes());
    // Children precede their parent in the pass, so both rows of a union are complete when they
    // are read. A parent of tips 0 and 2 gets 1 | 4 = 5.
    for (int k = 0; k < pass.count; k++) {
        SumtNode* p = pass.nodes[k];
        if (p->left == nullptr && p->right == nullptr) {
            FlipOneBit(p->index, BitsOf(p));
        } else if (p->anc != nullptr) {
            // The node just below a rooted tree's root would hold all the tips of the tree and so
            // separates nothing. FindParts leaves out the same node.
            if (isSumtTreeRooted == 1 && p->anc->anc == nullptr) continue;
            int* bits = BitsOf(p);
            const int* l = p->left != nullptr ? BitsOf(p->left) : nullptr;
            const int* r = p->right != nullptr ? BitsOf(p->right) : nullptr;
            for (int w = 0; w < taxonLongsNeeded; w++) bits[w] = (l != nullptr ? l[w] : 0) | (r != nullptr ? r[w] : 0);
        }
    }
    return NO_ERROR;
}

// Reads the rows that GetPartitions filled, so that has to run first for the same tree.
int FindParts() {
    SumtDownPass pass;
    if (TakeSumtDownPass(&pass) == ERROR) return ERROR;
    int n = 0;
    for (int k = 0; k < pass.count; k++) {
        SumtNode* p = pass.nodes[k];
        if (p->anc == nullptr) continue;
        if (isSumtTreeRooted == 1 && p->anc->anc == nullptr) continue;
        // The -1.0 stands for a missing length; PartFinder's test for a positive length keeps it
        // out of the statistics.
        const double length = sumtBrlensDef == 1 ? p->length : -1.0;
        // In the branch-length pass PartFinder leaves id untouched, so treePartNums then holds -1
        // and does not describe the topology.
        int id = -1;
        if (PartFinder(BitsOf(p), length, &id) == ERROR) return ERROR;
        treePartNums[n] = id;
        treePartLengths[n] = length;
        n++;
    }
    numTreeParts = n;
    // Node order differs between trees with the same splits, so the ids are put into one fixed
    // order: 4, 9, 2 and 9, 2, 4 both become 9, 4, 2. FindTree compares the lists byte by byte and
    // depends on this.
    if (n > 1) SortIndParts2(treePartNums, treePartLengths, 0, n - 1, 1);
    return NO_ERROR;
}

int PartFinder(int* bits, double length, int* id) {
    if (printingBrlens == 1) return StoreListedLength(bits, length);

    int i = 0;
    while (i < numTreePartsFound && !SameBits(bits, StoredSplit(i))) i++;
    if (i < numTreePartsFound) {
        numFoundOfThisPart[i]++;
        if (RunIsCounted()) numFoundInRunOfPart[runIndex][i]++;
        if (FileCountsHeld()) (fileNum == 0 ? numFoundOfThisPart1 : numFoundOfThisPart2)[i]++;
        *id = i;
    } else if (AddSplit(bits, id) == ERROR) {
        return ERROR;
    }
    if (length > 0.0) AddLength(*id, length);
    return NO_ERROR;
}

int FindTree() {
    if (numTreeParts == 0) {
        QuorvelPrint("%s   Too few tree partitions\n", spacer);
        return ERROR;
    }
    // Each topology owns a stretch of this many ids, filled only up to its own split count. With 5
    // taxa the stretch is 10, so topology 3 starts at id 30.
    const std::size_t slot = PoolSize();
    const std::size_t bytes = static_cast<std::size_t>(numTreeParts) * sizeof(int);
    for (int t = 0; t < numFullTreesFound; t++) {
        // A topology matches only with the same number of splits, all equal.
        if (numPartsOfFullTree[t] == numTreeParts &&
            std::memcmp(fullTreePartIds + static_cast<std::size_t>(t) * slot, treePartNums, bytes) == 0) {
            numOfThisFullTree[t]++;
            return NO_ERROR;
        }
    }
    if (numFullTreesAllocated < numFullTreesFound + 1) {
        numFullTreesAllocated += 500;
        if (RealloateFullTrees() == ERROR) return ERROR;
    }
    const int t = numFullTreesFound;
    std::memcpy(fullTreePartIds + static_cast<std::size_t>(t) * slot, treePartNums, bytes);
    numPartsOfFullTree[t] = numTreeParts;
    numOfThisFullTree[t] = 1;
    numFullTreesFound++;
    return NO_ERROR;
}

void SortParts2(int* counts, int left, int right) {
    QuickSortRange(
        left, right, [counts](int k) { return counts[k]; }, [](int x, int y) { return x > y; },
        [counts](int a, int b) { ExchangeSplits(counts, a, b); });
}

int SortParts(int* counts, int n) {
    if (n > 1) SortParts2(counts, 0, n - 1);
    if (memAllocs[ALLOC_PARTORIGORDER] == 0 || partOrigOrder == nullptr || n < 1) return NO_ERROR;
    int* copy = static_cast<int*>(std::calloc(static_cast<std::size_t>(n), sizeof(int)));
    if (copy == nullptr) {
        QuorvelPrint("%s   Problem allocating tempVect (%d)\n", spacer, static_cast<int>(n * sizeof(int)));
        return ERROR;
    }
    // The inversion writes in an order of its own and would overwrite entries not yet read, hence
    // the copy.
    std::memcpy(copy, partOrigOrder, static_cast<std::size_t>(n) * sizeof(int));
    // The sort leaves the old id of the split now at k; this turns the array into the new place of
    // each old id. Counts 2, 5, 3 sort to 5, 3, 2 with old ids 1, 2, 0, and the inverse is 2, 0,
    // 1. The topology table still holds old ids, which this map translates. The array must have
    // been the identity before sorting.
    for (int k = 0; k < n; k++) partOrigOrder[copy[k]] = k;
    std::free(copy);
    return NO_ERROR;
}

void SortIndParts2(int* ids, double* lengths, int left, int right, int descending) {
    SortWithCompanion(ids, lengths, left, right, descending == 1);
}

void SortIndParts(int* ids, double* lengths, int n, int descending) {
    if (n > 1) SortIndParts2(ids, lengths, 0, n - 1, descending);
}

void CompactToIncludedTaxa(const int* bits, int* out) {
    // The output is cleared before the input is read, so the two must not share memory.
    std::memset(out, 0, SplitBytes());
    int k = 0;
    for (int i = 0; i < numTaxa; i++) {
        // An excluded taxon uses up no position, while an included one does even when it lies
        // outside the split. With taxa 0, 2 and 3 included, a split of 2 and 3 changes from the
        // word 12 to the word 6.
        if (sumTaxaFound[i] != 1) continue;
        if (Bit(i, bits) == 1) SetBit(k, out);
        k++;
    }
}

// Run this once per table and only after counting has ended. The rows change numbering but
// sumTaxaFound does not, so a second pass would take new positions for old taxon numbers, and the
// counting search in PartFinder would compare two different numberings.
int ReorderParts() {
    numIncludedTaxa = 0;
    for (int i = 0; i < numTaxa; i++)
        if (sumTaxaFound[i] == 1) numIncludedTaxa++;
    int* newBits = static_cast<int*>(std::calloc(static_cast<std::size_t>(taxonLongsNeeded), sizeof(int)));
    if (newBits == nullptr) {
        QuorvelPrint("%s   Could not allocate newBits\n", spacer);
        return ERROR;
    }
    for (int id = 0; id < numTreePartsFound; id++) {
        CompactToIncludedTaxa(StoredSplit(id), newBits);
        std::memcpy(StoredSplit(id), newBits, SplitBytes());
    }
    std::free(newBits);
    return NO_ERROR;
}

}  // namespace qv

// The storage of the split bookkeeping: allocation, growth and release of
// the per-tree scratch, the split table and the topology table, and the
// small bit-set operations and printers of splits.
#include "summary/splits.h"

#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/bitsets.h"
#include "base/print.h"
#include "base/settings.h"
#include "summary/comp_tree_lists.h"
#include "summary/summary_params.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

constexpr int kInitialParts = 10000;
constexpr int kInitialFullTrees = 1000;

// The taxa AllocBits was given: a topology slot holds 2 x bitsTaxa ids.
int bitsTaxa = 0;
// The entries actually allocated in the split and the topology table. The
// callers of the growth functions raise the capacities first, so these keep
// the true sizes that realloc and the zeroing of new entries need.
int partEntries = 0;
int fullTreeEntries = 0;

// The messages print sizes with %d, so a size beyond the int range is shown as INT_MAX rather than
// wrapping.
int SizeForMessage(std::size_t bytes) {
    return bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

void PrintAllocFailure(const char* name, std::size_t bytes, bool inBytes) {
    if (inBytes)
        QuorvelPrint("%s   Problem allocating %s (%d bytes)\n", spacer, name, SizeForMessage(bytes));
    else
        QuorvelPrint("%s   Problem allocating %s (%d)\n", spacer, name, SizeForMessage(bytes));
}

void PrintReallocFailure(const char* name, std::size_t bytes, bool inBytes) {
    if (inBytes)
        QuorvelPrint("%s   Problem reallocating %s (%d bytes)\n", spacer, name, SizeForMessage(bytes));
    else
        QuorvelPrint("%s   Problem reallocating %s (%d)\n", spacer, name, SizeForMessage(bytes));
}

// A zero-filled array of count elements; ERROR after the message.
template <typename T>
int AllocArray(T** p, std::size_t count, const char* name, bool inBytes = false) {
    *p = ZeroedBlock<T>(count);
    if (*p == nullptr) {
        PrintAllocFailure(name, count * sizeof(T), inBytes);
        return ERROR;
    }
    return NO_ERROR;
}

// Grows an array from oldCount to newCount elements, zeroing the new ones.
template <typename T>
int GrowArray(T** p, std::size_t oldCount, std::size_t newCount, const char* name, bool inBytes = false) {
    if (*p == nullptr) return ERROR;
    // The result goes into a separate pointer because a failed realloc leaves the old block
    // allocated. *p still refers to it then, and FreeBits can release it.
    T* grown = static_cast<T*>(std::realloc(*p, newCount * sizeof(T)));
    if (grown == nullptr) {
        PrintReallocFailure(name, newCount * sizeof(T), inBytes);
        return ERROR;
    }
    if (newCount > oldCount) std::memset(static_cast<void*>(grown + oldCount), 0, (newCount - oldCount) * sizeof(T));
    *p = grown;
    return NO_ERROR;
}

template <typename T>
void FreeArray(T** p) {
    std::free(*p);
    *p = nullptr;
}

// Refuses a slot that is still held.
bool SlotIsFree(int slot, const char* firstName) {
    // FreeBits has to run between two AllocBits calls: a held slot makes the second one fail, and
    // its cleanup releases the earlier blocks too.
    if (memAllocs[slot] == 0) return true;
    QuorvelPrint("%s   %s not free in AllocBits\n", spacer, firstName);
    return false;
}

bool RunsCounted() { return sumtParams.numRuns > 1; }

std::size_t Words(std::size_t n) { return n * static_cast<std::size_t>(taxonLongsNeeded); }

int AllocTreeScratch(int n) {
    if (!SlotIsFree(ALLOC_TREEBITS, "treeBits")) return ERROR;
    const std::size_t nodes = 2 * static_cast<std::size_t>(n);
    if (AllocArray(&treeBits, Words(nodes), "treeBits") == ERROR) return ERROR;
    // The slot is set as soon as its first array exists. FreeBits releases all three arrays under
    // this slot, so a failure in one of the next two still gets the earlier ones freed; an array
    // that was not made is null.
    memAllocs[ALLOC_TREEBITS] = 1;
    if (AllocArray(&treePartNums, nodes, "treePartNums") == ERROR) return ERROR;
    return AllocArray(&treePartLengths, nodes, "treePartLengths");
}

int AllocTopologyTable(int n) {
    if (!SlotIsFree(ALLOC_FULLTREEINFO, "fullTreePartIds")) return ERROR;
    const std::size_t slots = static_cast<std::size_t>(numFullTreesAllocated);
    // Each topology gets room for 2 x n ids, the most a tree from the node pool can have. For 10
    // taxa the starting 1000 slots take 20000 ids.
    if (AllocArray(&fullTreePartIds, slots * 2 * static_cast<std::size_t>(n), "fullTreePartIds") == ERROR) return ERROR;
    memAllocs[ALLOC_FULLTREEINFO] = 1;
    if (AllocArray(&numOfThisFullTree, slots, "numOfThisFullTree") == ERROR) return ERROR;
    return AllocArray(&numPartsOfFullTree, slots, "numPartsOfFullTree");
}

int AllocRunCounts() {
    if (!SlotIsFree(ALLOC_RUNPARTCOUNTS, "numFoundOfThisPart")) return ERROR;
    const int runs = sumtParams.numRuns;
    if (AllocArray(&numFoundInRunOfPart, static_cast<std::size_t>(runs), "numFoundInRunOfPart", true) == ERROR)
        return ERROR;
    memAllocs[ALLOC_RUNPARTCOUNTS] = 1;
    // Set before the rows are allocated, so that FreeBits walks over all of them after a failure
    // halfway. The pointer array is zero-filled, and rows not reached are null, which free
    // accepts.
    numRunsCounted = runs;
    for (int r = 0; r < runs; r++) {
        numFoundInRunOfPart[r] = ZeroedBlock<int>(static_cast<std::size_t>(numPartsAllocated));
        if (numFoundInRunOfPart[r] == nullptr) {
            QuorvelPrint("%s   Problem allocating numFoundInRunOfPart[%d] (%d bytes)\n", spacer, r,
                         SizeForMessage(static_cast<std::size_t>(numPartsAllocated) * sizeof(int)));
            return ERROR;
        }
    }
    return NO_ERROR;
}

// One per-split array of doubles under its own slot.
int AllocPartReals(double** p, int slot, const char* name, bool inBytes) {
    if (!SlotIsFree(slot, name)) return ERROR;
    if (AllocArray(p, static_cast<std::size_t>(numPartsAllocated), name, inBytes) == ERROR) return ERROR;
    memAllocs[slot] = 1;
    return NO_ERROR;
}

int AllocBrlenStats() {
    if (AllocPartReals(&aBrlens, ALLOC_ABRLENS, "aBrlens", false) == ERROR) return ERROR;
    if (AllocPartReals(&sBrlens, ALLOC_SBRLENS, "sBrlens", false) == ERROR) return ERROR;
    // With a single run the within-run slots stay clear, and AddLength then keeps only the overall
    // mean and deviations.
    if (!RunsCounted()) return NO_ERROR;
    if (AllocPartReals(&aWithinBrlens, ALLOC_AWITHINBRLENS, "aWithinBrlens", false) == ERROR) return ERROR;
    if (AllocPartReals(&sWithinBrlens, ALLOC_SWITHINBRLENS, "sWithinBrlens", false) == ERROR) return ERROR;
    if (AllocPartReals(&sumB, ALLOC_SUMB, "sumB", true) == ERROR) return ERROR;
    return AllocPartReals(&sumsqB, ALLOC_SUMSQB, "sumsqB", true);
}

int AllocTaxonRecords(int n) {
    const std::size_t taxa = static_cast<std::size_t>(n);
    if (!SlotIsFree(ALLOC_SUMTAXAFOUND, "sumTaxaFound")) return ERROR;
    if (AllocArray(&sumTaxaFound, taxa, "sumTaxaFound") == ERROR) return ERROR;
    memAllocs[ALLOC_SUMTAXAFOUND] = 1;
    if (!SlotIsFree(ALLOC_TAXONMASK, "taxonMask")) return ERROR;
    if (AllocArray(&taxonMask, static_cast<std::size_t>(taxonLongsNeeded), "taxonMask") == ERROR) return ERROR;
    memAllocs[ALLOC_TAXONMASK] = 1;
    if (!SlotIsFree(ALLOC_PRUNEINFO, "prunedTaxa")) return ERROR;
    if (AllocArray(&prunedTaxa, 2 * taxa, "prunedTaxa") == ERROR) return ERROR;
    memAllocs[ALLOC_PRUNEINFO] = 1;
    // absentTaxa is the second half of the prunedTaxa block, n entries each. It must not be freed
    // by itself; FreeBits releases the block through prunedTaxa and just clears this pointer.
    absentTaxa = prunedTaxa + taxa;
    return NO_ERROR;
}

int AllocNodePool(int n) {
    if (!SlotIsFree(ALLOC_SUMTNODES, "sumtNodes")) return ERROR;
    const std::size_t nodes = 2 * static_cast<std::size_t>(n);
    if (AllocArray(&sumtNodes, nodes, "sumtNodes") == ERROR) return ERROR;
    memAllocs[ALLOC_SUMTNODES] = 1;
    // The block is zero-filled, so the links start out null. The position in the pool is the one
    // field that needs a value of its own.
    for (std::size_t i = 0; i < nodes; i++) sumtNodes[i].memoryIndex = static_cast<int>(i);
    sumtRoot = nullptr;
    return NO_ERROR;
}

// Stops at the first failure and leaves whatever was made so far in place; AllocBits then calls
// FreeBits, which goes by the slots. The table capacities and taxonLongsNeeded must be set
// beforehand, as the sizes come from them.
int AllocAll(int n) {
    if (AllocTreeScratch(n) == ERROR) return ERROR;
    if (AllocTopologyTable(n) == ERROR) return ERROR;
    if (!SlotIsFree(ALLOC_TREEPARTS, "treePartsFound")) return ERROR;
    if (AllocArray(&treePartsFound, Words(static_cast<std::size_t>(numPartsAllocated)), "treePartsFound") == ERROR)
        return ERROR;
    memAllocs[ALLOC_TREEPARTS] = 1;
    if (!SlotIsFree(ALLOC_NUMOFPART, "numFoundOfThisPart")) return ERROR;
    if (AllocArray(&numFoundOfThisPart, static_cast<std::size_t>(numPartsAllocated), "numFoundOfThisPart") == ERROR)
        return ERROR;
    // The slot also covers the two per-file arrays below, so it is set before they are tried.
    memAllocs[ALLOC_NUMOFPART] = 1;
    if (comparingFiles == 1) {
        const std::size_t parts = static_cast<std::size_t>(numPartsAllocated);
        if (AllocArray(&numFoundOfThisPart1, parts, "numFoundOfThisPart1") == ERROR) return ERROR;
        if (AllocArray(&numFoundOfThisPart2, parts, "numFoundOfThisPart2") == ERROR) return ERROR;
        if (AllocCompTreeLists(n) == ERROR) return ERROR;
    }
    if (RunsCounted() && AllocRunCounts() == ERROR) return ERROR;
    if (sumtBrlensDef == 1 && AllocBrlenStats() == ERROR) return ERROR;
    if (AllocTaxonRecords(n) == ERROR) return ERROR;
    return AllocNodePool(n);
}

// Frees a block and clears its slot when the slot is held.
template <typename T>
void Release(int slot, T** p) {
    // Only a held slot leads to a free, but the pointer is cleared either way, so a later null
    // test does not see an old address.
    if (memAllocs[slot] == 1) FreeArray(p);
    *p = nullptr;
    memAllocs[slot] = 0;
}

}  // namespace

// A binary tree of n tips has n - 1 inner nodes, and the single-child root adds one more, which
// makes 2 x n. For 5 taxa that is 5 + 4 + 1 = 10.
int SumtPoolSize() { return 2 * bitsTaxa; }

int AllocBits(int n) {
    // The division rounds down, so the extra word holds the remainder: 31 taxa take 1 word and 40
    // take 2. Exactly 32 taxa also take 2, the second staying empty.
    taxonLongsNeeded = n / 32 + 1;
    bitsTaxa = n;
    // The capacity and the true entry count start out equal, and both come before AllocAll, which
    // sizes the tables by the capacities.
    numPartsAllocated = partEntries = kInitialParts;
    numFullTreesAllocated = fullTreeEntries = kInitialFullTrees;
    if (n < 1 || AllocAll(n) == ERROR) {
        FreeBits();
        return ERROR;
    }
    numTreePartsFound = numFullTreesFound = numTreeParts = 0;
    // Bits from n upward stay zero. For 40 taxa the first word is full and the second holds 255.
    for (int i = 0; i < n; i++) SetBit(i, taxonMask);
    return NO_ERROR;
}

// Works from the slots, so it can follow a partly failed allocation or an earlier FreeBits. Arrays
// that share a slot are freed before Release, since Release clears the slot that guards them.
// partOrigOrder is not covered; FreePartOrigOrder releases it.
int FreeBits() {
    if (memAllocs[ALLOC_TREEBITS] == 1) {
        FreeArray(&treePartNums);
        FreeArray(&treePartLengths);
    }
    Release(ALLOC_TREEBITS, &treeBits);
    if (memAllocs[ALLOC_FULLTREEINFO] == 1) {
        FreeArray(&numOfThisFullTree);
        FreeArray(&numPartsOfFullTree);
    }
    Release(ALLOC_FULLTREEINFO, &fullTreePartIds);
    Release(ALLOC_TREEPARTS, &treePartsFound);
    if (memAllocs[ALLOC_NUMOFPART] == 1) {
        FreeArray(&numFoundOfThisPart1);
        FreeArray(&numFoundOfThisPart2);
    }
    Release(ALLOC_NUMOFPART, &numFoundOfThisPart);
    FreeCompTreeLists();
    // The rows go before the pointer array that leads to them, and numRunsCounted is reset only
    // after this loop has used it.
    if (memAllocs[ALLOC_RUNPARTCOUNTS] == 1 && numFoundInRunOfPart != nullptr)
        for (int r = 0; r < numRunsCounted; r++) FreeArray(&numFoundInRunOfPart[r]);
    numRunsCounted = 0;
    Release(ALLOC_RUNPARTCOUNTS, &numFoundInRunOfPart);
    Release(ALLOC_ABRLENS, &aBrlens);
    Release(ALLOC_SBRLENS, &sBrlens);
    Release(ALLOC_AWITHINBRLENS, &aWithinBrlens);
    Release(ALLOC_SWITHINBRLENS, &sWithinBrlens);
    Release(ALLOC_SUMB, &sumB);
    Release(ALLOC_SUMSQB, &sumsqB);
    Release(ALLOC_SUMTAXAFOUND, &sumTaxaFound);
    Release(ALLOC_TAXONMASK, &taxonMask);
    Release(ALLOC_PRUNEINFO, &prunedTaxa);
    absentTaxa = nullptr;
    Release(ALLOC_SUMTNODES, &sumtNodes);
    sumtRoot = nullptr;
    numTreePartsFound = numFullTreesFound = numTreeParts = 0;
    return NO_ERROR;
}

int RealloateBits() {
    // The old size comes from partEntries because AddSplit has already raised numPartsAllocated.
    // Taking the raised value would leave the entries between the two sizes without zeroing.
    const std::size_t oldCount = static_cast<std::size_t>(partEntries);
    numPartsAllocated += 100;
    const std::size_t newCount = static_cast<std::size_t>(numPartsAllocated);
    bool ok = memAllocs[ALLOC_TREEPARTS] == 1 && memAllocs[ALLOC_NUMOFPART] == 1;
    ok = ok && GrowArray(&treePartsFound, Words(oldCount), Words(newCount), "treePartsFound") == NO_ERROR;
    ok = ok && GrowArray(&numFoundOfThisPart, oldCount, newCount, "numFoundOfThisPart") == NO_ERROR;
    // GrowArray reports a null array as an error, so the optional per-file arrays are tested
    // first; they are absent when no files are compared.
    if (ok && numFoundOfThisPart1 != nullptr)
        ok = GrowArray(&numFoundOfThisPart1, oldCount, newCount, "numFoundOfThisPart1") == NO_ERROR;
    if (ok && numFoundOfThisPart2 != nullptr)
        ok = GrowArray(&numFoundOfThisPart2, oldCount, newCount, "numFoundOfThisPart2") == NO_ERROR;
    if (ok && memAllocs[ALLOC_RUNPARTCOUNTS] == 1) {
        for (int r = 0; ok && r < numRunsCounted; r++)
            ok = GrowArray(&numFoundInRunOfPart[r], oldCount, newCount, "numFoundInRunOfPart", true) == NO_ERROR;
    }
    struct RealArray {
        int slot;
        double** p;
        const char* name;
        bool inBytes;
    };
    // The within-run arrays report as one group under the name of sumB.
    const RealArray reals[] = {
        {ALLOC_ABRLENS, &aBrlens, "aBrlens", false},
        {ALLOC_SBRLENS, &sBrlens, "sBrlens", false},
        {ALLOC_AWITHINBRLENS, &aWithinBrlens, "sumB", true},
        {ALLOC_SWITHINBRLENS, &sWithinBrlens, "sumB", true},
        {ALLOC_SUMB, &sumB, "sumB", true},
        {ALLOC_SUMSQB, &sumsqB, "sumB", true},
    };
    for (const RealArray& a : reals)
        if (ok && memAllocs[a.slot] == 1) ok = GrowArray(a.p, oldCount, newCount, a.name, a.inBytes) == NO_ERROR;
    // Some arrays may have grown and others not, so the table can no longer be used as a whole.
    // All of the bookkeeping is released, including the topology table and the node pool.
    if (!ok) {
        FreeBits();
        return ERROR;
    }
    partEntries = numPartsAllocated;
    return NO_ERROR;
}

int RealloateFullTrees() {
    // As in RealloateBits, the caller has raised the capacity already: FindTree adds 500 and this
    // adds 100, so 1000 topologies become 1600. The stretch of ids per topology keeps its width,
    // so the stored lists remain at their places.
    const std::size_t oldCount = static_cast<std::size_t>(fullTreeEntries);
    numFullTreesAllocated += 100;
    const std::size_t newCount = static_cast<std::size_t>(numFullTreesAllocated);
    const std::size_t slot = 2 * static_cast<std::size_t>(bitsTaxa);
    bool ok = memAllocs[ALLOC_FULLTREEINFO] == 1;
    ok = ok && GrowArray(&fullTreePartIds, oldCount * slot, newCount * slot, "fullTreePartIds") == NO_ERROR;
    ok = ok && GrowArray(&numOfThisFullTree, oldCount, newCount, "numOfThisFullTree") == NO_ERROR;
    ok = ok && GrowArray(&numPartsOfFullTree, oldCount, newCount, "numPartsOfFullTree") == NO_ERROR;
    if (!ok) {
        FreeBits();
        return ERROR;
    }
    fullTreeEntries = numFullTreesAllocated;
    return NO_ERROR;
}

void AssignTipPart(int taxon, int* bits) { FlipOneBit(taxon, bits); }

// Each word is read before it is written, so out may be the same row as a or b.
void AssignIntPart(const int* a, const int* b, int* out) {
    for (int i = 0; i < taxonLongsNeeded; i++) out[i] = a[i] | b[i];
}

int FirstTaxonInPartition(const int* bits, int nLongs) {
    if (nLongs <= 0) return 0;
    for (int i = 0; i < 32 * nLongs; i++)
        if (Bit(i, bits) == 1) return i;
    // An empty set gives a number past the last bit, 64 for two words, so callers must check the
    // result before using it as a taxon. The 0 returned for no words looks the same as a set that
    // starts with taxon 0.
    return 32 * nLongs;
}

// Whole words are counted, without a limit at the number of taxa, so the bits above the last taxon
// have to be zero.
int NumBitsOn(const int* bits, int nLongs) {
    int n = 0;
    for (int i = 0; i < nLongs; i++) n += __builtin_popcount(static_cast<unsigned>(bits[i]));
    return n;
}

namespace {

// The characters of a split; unrooted summaries show the first taxon as ".".
std::string SplitText(const int* bits, int n) {
    // An unrooted split and its complement divide the taxa alike, and the swap prints them alike.
    // With 5 taxa, the split of 0 and 1 and the split of 2, 3 and 4 both give "..***"; in a rooted
    // summary the first prints as "**...". The stored bits stay as they are.
    const bool swap = isSumtTreeRooted == 0 && n > 0 && Bit(0, bits) == 1;
    std::string text;
    for (int i = 0; i < n; i++) text.push_back((Bit(i, bits) == 1) != swap ? '*' : '.');
    return text;
}

}  // namespace

void ShowParts(const int* bits, int n) { QuorvelPrint("%s", SplitText(bits, n).c_str()); }

void PrintParts(FILE* fp, const int* bits, int n) { QuorvelPrintf(fp, "%s", SplitText(bits, n).c_str()); }

void ShowBits(const int* bits, int n) {
    std::string text;
    for (int i = 0; i < n; i++) {
        text.push_back(Bit(i, bits) == 1 ? '1' : '0');
        if ((i + 1) % 32 == 0) text.push_back(' ');
    }
    QuorvelPrint("%s", text.c_str());
}

int SumtDex(const SumtNode* p) { return p == nullptr ? -1 : p->index; }

// Clears the slot too, without which the next AllocPartOrigOrder would refuse to run.
void FreePartOrigOrder() {
    if (memAllocs[ALLOC_PARTORIGORDER] == 1) std::free(partOrigOrder);
    partOrigOrder = nullptr;
    memAllocs[ALLOC_PARTORIGORDER] = 0;
}

int AllocPartOrigOrder(const char* notFree) {
    if (memAllocs[ALLOC_PARTORIGORDER] == 1) {
        QuorvelPrint("%s   %s\n", spacer, notFree);
        return ERROR;
    }
    // Sized by the splits found at this moment, so call it once counting is over; a split added
    // later would have no entry here.
    const std::size_t n = static_cast<std::size_t>(numTreePartsFound);
    // One element is requested for an empty table, because calloc of zero elements may return null
    // and would then be taken for a failure.
    partOrigOrder = static_cast<int*>(std::calloc(n == 0 ? 1 : n, sizeof(int)));
    if (partOrigOrder == nullptr) {
        QuorvelPrint("%s   Problem allocating partOrigOrder (%d)\n", spacer, static_cast<int>(n * sizeof(int)));
        return ERROR;
    }
    memAllocs[ALLOC_PARTORIGORDER] = 1;
    // SortParts needs this starting order: it moves these ids along with the splits and then
    // inverts them.
    for (int k = 0; k < numTreePartsFound; k++) partOrigOrder[k] = k;
    return NO_ERROR;
}

}  // namespace qv

// The per-file tree lists of comparetree and the tree-to-tree distances.
#include "summary/comp_tree_lists.h"

#include "base/print.h"
#include "base/settings.h"
#include "summary/splits.h"

#include <climits>
#include <cmath>
#include <new>

namespace qv {

namespace {

// Keeps one growing list of trees for each of two files and measures how far apart two trees are.
// A tree takes one fixed-width slot of split ids and lengths in flat arrays, with its number of
// used entries in count. AllocCompTreeLists has to run first, because it sets the slot width, and
// a width of 0 makes later additions fail. AddTreeToList fills the next slot and grows the list
// when it is full, while the distance calculation works only on the arrays passed to it.
constexpr int kInitialTrees = 1000;

// Clamps the size to what the %d of the messages can print; the allocation itself uses the full
// value.
int SizeForMessage(std::size_t bytes) {
    return bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

// Resizes the list to its capacity; false when memory runs out.
bool ResizeList(CompTreeList& list, int file) {
    // Both factors are widened before multiplying so that the product is not limited to the range
    // of int. Trees already stored keep their place when the list grows, because slotSize stays
    // the same.
    const std::size_t entries = static_cast<std::size_t>(list.allocated) * static_cast<std::size_t>(list.slotSize);
    const char* suffix = file == 0 ? "1" : "2";
    try {
        list.ids.resize(entries);
    } catch (const std::bad_alloc&) {
        QuorvelPrint("%s   Problem reallocating fullCompTreePartIds%s (%d)\n", spacer, suffix,
                     SizeForMessage(entries * sizeof(int)));
        return false;
    }
    try {
        list.lengths.resize(entries);
        list.count.resize(static_cast<std::size_t>(list.allocated));
    } catch (const std::bad_alloc&) {
        QuorvelPrint("%s   Problem reallocating fullCompTreePartLengths%s (%d)\n", spacer, suffix,
                     SizeForMessage(entries * sizeof(double)));
        return false;
    }
    return true;
}

// x / total, taken as 0 for a tree whose lengths sum to 0.
double Share(double x, double total) { return total != 0.0 ? x / total : 0.0; }

}  // namespace

int AllocCompTreeLists(int n) {
    for (int f = 0; f < 2; f++) {
        CompTreeList& list = compTreeLists[f];
        list = CompTreeList();
        // For n = 10 a slot has 20 entries, so the initial 1000 trees take 20000 entries in each
        // array.
        list.slotSize = 2 * n;
        list.allocated = kInitialTrees;
        if (!ResizeList(list, f)) {
            // A failure on the second list gives up the first as well, so the caller never has
            // just one.
            FreeCompTreeLists();
            return ERROR;
        }
    }
    return NO_ERROR;
}

void FreeCompTreeLists() {
    for (CompTreeList& list : compTreeLists) list = CompTreeList();
}

// Adds room for 100 trees on top of whatever the caller has already added to allocated. It calls
// FreeBits itself on failure, so AddTreeToList just passes the error on.
int RealloateFullCompTrees(int file) {
    CompTreeList& list = compTreeLists[file];
    list.allocated += 100;
    if (list.slotSize == 0 || !ResizeList(list, file)) {
        FreeBits();
        return ERROR;
    }
    return NO_ERROR;
}

int AddTreeToList(int file) {
    if (numTreeParts == 0) {
        QuorvelPrint("%s   Too few tree partitions\n", spacer);
        return ERROR;
    }
    CompTreeList& list = compTreeLists[file];
    if (list.slotSize == 0) {
        FreeBits();
        return ERROR;
    }
    if (list.found + 1 > list.allocated) {
        // Together with the 100 added by the call below, a full list of 1000 trees grows to 1600.
        list.allocated += 500;
        if (RealloateFullCompTrees(file) == ERROR) return ERROR;
    }
    // The cap keeps a tree from running into the slot of the next one.
    const int n = numTreeParts < list.slotSize ? numTreeParts : list.slotSize;
    // With slotSize 20 and 3 trees stored, the new tree starts at entry 60.
    const std::size_t base = static_cast<std::size_t>(list.found) * static_cast<std::size_t>(list.slotSize);
    for (int k = 0; k < n; k++) {
        list.ids[base + static_cast<std::size_t>(k)] = treePartNums[k];
        list.lengths[base + static_cast<std::size_t>(k)] = treePartLengths[k];
    }
    list.count[static_cast<std::size_t>(list.found)] = n;
    list.found++;
    if (isSumtTreeRooted == 1) list.rooted++;
    return NO_ERROR;
}

// Pairs equal ids and sums length differences; an id without a partner adds 1 to rf and its whole
// length to bl. Ids 1, 2, 3 with lengths 1, 1, 2 against ids 2, 3, 4 with lengths 1, 2, 1 give rf
// 2, bl 2 and scaledBl 0.25 + 0.25 = 0.5.
void CalculateTreeToTreeDistance(const int* idsA, const int* idsB, const double* lengthsA, const double* lengthsB,
                                 int nA, int nB, int hasLengths, QvlFlt* rf, QvlFlt* bl, QvlFlt* scaledBl) {
    *rf = *bl = *scaledBl = 0.0;
    const bool withLengths = hasLengths == 1;
    double totalA = 0.0, totalB = 0.0;
    // Without lengths the two length arrays are never read, and bl and scaledBl stay 0.
    if (withLengths) {
        for (int i = 0; i < nA; i++) totalA += lengthsA[i];
        for (int j = 0; j < nB; j++) totalB += lengthsB[j];
    }
    // Marks the entries of B already paired, so a repeated id is matched at most once per
    // occurrence.
    std::vector<char> identified(static_cast<std::size_t>(nB > 0 ? nB : 0), 0);
    for (int i = 0; i < nA; i++) {
        const double x = withLengths ? lengthsA[i] : 0.0;
        int j = 0;
        while (j < nB && (identified[static_cast<std::size_t>(j)] != 0 || idsB[j] != idsA[i])) j++;
        if (j < nB) {
            identified[static_cast<std::size_t>(j)] = 1;
            if (withLengths) {
                const double y = lengthsB[j];
                *bl += std::fabs(x - y);
                *scaledBl += std::fabs(Share(x, totalA) - Share(y, totalB));
            }
        } else {
            *rf += 1.0;
            if (withLengths) {
                *bl += std::fabs(x);
                *scaledBl += std::fabs(Share(x, totalA));
            }
        }
    }
    // What is still unmarked occurs in B alone and counts just like the unmatched entries of A.
    for (int j = 0; j < nB; j++) {
        if (identified[static_cast<std::size_t>(j)] != 0) continue;
        *rf += 1.0;
        if (withLengths) {
            *bl += std::fabs(lengthsB[j]);
            *scaledBl += std::fabs(Share(lengthsB[j], totalB));
        }
    }
}

}  // namespace qv

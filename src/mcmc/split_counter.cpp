// The split counter of the convergence diagnostic: allocation, insertion,
// removal and compaction of split nodes, and the split rows of a tree.
#include "mcmc/split_counter.h"

#include "include/mem_allocs.h"
#include "base/print.h"
#include "base/settings.h"
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "mcmc/split_samples.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Holds numTrees as it was at set-up, so the release walks the array by its real length even if
// numTrees has changed.
int numCounterTrees = 0;  // entries of partFreqTreeRoot

// The link that holds split, or the null link where it would be inserted.
PartFreqNode** FindLink(PartFreqNode** link, const unsigned* split) {
    // Works on the address of a link rather than on a node, so AddPartition can hang a new node by
    // one assignment, even in an empty tree, where the link is its own local root.
    while (*link != nullptr) {
        const int c = CompareSplits(split, (*link)->partition);
        if (c == 0) break;
        // Greater splits go left here, the reverse of the common layout; SmallestNonemptyPFNode,
        // LargestNonemptyPFNode and CompactTree rely on it.
        link = c > 0 ? &(*link)->left : &(*link)->right;
    }
    return link;
}

// In-order search for the first non-empty node; `first` is the side visited
// before the node, the other side after it.
PartFreqNode* FirstNonempty(PartFreqNode* node, int* depth, int level, bool rightFirst) {
    struct Frame {
        PartFreqNode* node;
        int depth;
    };
    std::vector<Frame> stack;
    PartFreqNode* p = node;
    // The start node is at level + 1, and the depth travels with each stacked node because the
    // stack stands in for recursion.
    int d = level + 1;
    while (p != nullptr || !stack.empty()) {
        while (p != nullptr) {
            stack.push_back({p, d});
            p = rightFirst ? p->right : p->left;
            d++;
        }
        const Frame f = stack.back();
        stack.pop_back();
        if (IsPFNodeEmpty(f.node) == 0) {
            *depth = f.depth;
            return f.node;
        }
        p = rightFirst ? f.node->left : f.node->right;
        d = f.depth + 1;
    }
    return nullptr;
}

}  // namespace

// The signed comparison puts a word with its top bit set below the others: 0x80000000 orders
// before 0x00000001 and so lies to its right. Insertion, search and removal must share this order,
// or stored splits are not found again.
int CompareSplits(const unsigned* a, const unsigned* b) {
    for (int k = 0; k < nLongsNeeded; k++) {
        if (a[k] == b[k]) continue;
        return static_cast<int>(a[k]) > static_cast<int>(b[k]) ? 1 : -1;
    }
    return 0;
}

// The two arrays take their lengths from nRuns and nLongsNeeded, which later reads and copies use
// again, so neither may change while nodes exist.
PartFreqNode* Talloc() {
    auto* node = static_cast<PartFreqNode*>(std::malloc(sizeof(PartFreqNode)));
    if (node == nullptr) return nullptr;
    node->left = node->right = nullptr;
    node->count = static_cast<int*>(std::calloc(static_cast<std::size_t>(chainParams.nRuns), sizeof(int)));
    node->partition = static_cast<unsigned*>(std::calloc(static_cast<std::size_t>(nLongsNeeded), sizeof(unsigned)));
    if (node->count == nullptr || node->partition == nullptr) {
        std::free(node->count);
        std::free(node->partition);
        std::free(node);
        return nullptr;
    }
    return node;
}

void Tfree(PartFreqNode* node) {
    std::vector<PartFreqNode*> stack;
    if (node != nullptr) stack.push_back(node);
    while (!stack.empty()) {
        PartFreqNode* p = stack.back();
        stack.pop_back();
        // The children are stacked before the node is freed, since its links cannot be read
        // afterwards.
        if (p->left != nullptr) stack.push_back(p->left);
        if (p->right != nullptr) stack.push_back(p->right);
        std::free(p->partition);
        std::free(p->count);
        std::free(p);
    }
}

int IsPFNodeEmpty(const PartFreqNode* node) {
    for (int r = 0; r < chainParams.nRuns; r++)
        if (node->count[r] > 0) return 0;
    return 1;
}

// The caller has to store the result: an empty tree gets its first root here, and after a failed
// allocation the old root is already freed.
PartFreqNode* AddPartition(PartFreqNode* node, const unsigned* split, int run) {
    PartFreqNode* root = node;
    PartFreqNode** link = FindLink(&root, split);
    if (*link == nullptr) {
        PartFreqNode* fresh = Talloc();
        if (fresh == nullptr) {
            Tfree(root);
            return nullptr;
        }
        // Copied because split can point into the partition rows, which the next tree overwrites.
        std::memcpy(fresh->partition, split, static_cast<std::size_t>(nLongsNeeded) * sizeof(unsigned));
        *link = fresh;
    }
    (*link)->count[run]++;
    return root;
}

// Lowers the count but leaves a node that reaches zero in place, as searches still pass through
// it; CompactTree clears such nodes later. The root therefore stays the same and need not be
// returned.
int RemovePartition(PartFreqNode* node, const unsigned* split, int run) {
    PartFreqNode* root = node;
    PartFreqNode** link = FindLink(&root, split);
    if (*link == nullptr || (*link)->count[run] <= 0) return ERROR;
    (*link)->count[run]--;
    return NO_ERROR;
}

PartFreqNode* SmallestNonemptyPFNode(PartFreqNode* node, int* depth, int level) {
    return FirstNonempty(node, depth, level, true);
}

PartFreqNode* LargestNonemptyPFNode(PartFreqNode* node, int* depth, int level) {
    return FirstNonempty(node, depth, level, false);
}

// Works from the top down. An empty node takes over the nearest non-empty split from one of its
// sides, which keeps the order among non-empty nodes, and the donor becomes the empty one, to be
// dealt with when the walk reaches it further down.
PartFreqNode* CompactTree(PartFreqNode* node) {
    PartFreqNode* root = node;
    // Addresses of links are stacked, so a fully empty subtree can be cut from its parent, or from
    // root.
    std::vector<PartFreqNode**> links;
    links.push_back(&root);
    while (!links.empty()) {
        PartFreqNode** link = links.back();
        links.pop_back();
        PartFreqNode* p = *link;
        if (p == nullptr) continue;
        if (IsPFNodeEmpty(p) == 1) {
            int leftDepth = 0;
            int rightDepth = 0;
            PartFreqNode* l = SmallestNonemptyPFNode(p->left, &leftDepth, 0);
            PartFreqNode* r = LargestNonemptyPFNode(p->right, &rightDepth, 0);
            PartFreqNode* q = l;
            // The deeper donor is taken, the left one on a tie: depths 1 on the left and 3 on the
            // right pick the right. A side without a donor gives way to the other.
            if (l == nullptr || (r != nullptr && rightDepth > leftDepth)) q = r;
            if (q == nullptr) {
                // Both subtrees hold only empty nodes.
                Tfree(p);
                *link = nullptr;
                continue;
            }
            std::memcpy(p->count, q->count, static_cast<std::size_t>(chainParams.nRuns) * sizeof(int));
            std::memcpy(p->partition, q->partition, static_cast<std::size_t>(nLongsNeeded) * sizeof(unsigned));
            std::memset(q->count, 0, static_cast<std::size_t>(chainParams.nRuns) * sizeof(int));
        }
        links.push_back(&p->right);
        links.push_back(&p->left);
    }
    return root;
}

int SetUpPartitionCounters() {
    if (memAllocs[ALLOC_PFCOUNTERS] == 1) {
        QuorvelPrint("%s   ERROR: pfcounters not free in SetUpPartitionCounters\n", spacer);
        return ERROR;
    }
    // With 32-bit words, 40 taxa take 2 words; 32 taxa also take 2, the last one unused.
    nLongsNeeded = numLocalTaxa / nBitsInALong + 1;
    const std::size_t rows = 2 * static_cast<std::size_t>(numLocalTaxa);
    partition = static_cast<unsigned**>(std::malloc(rows * sizeof(unsigned*)));
    if (partition == nullptr) {
        QuorvelPrint("%s   Failed to allocate partition in SetUpPartitionCounters\n", spacer);
        return ERROR;
    }
    partition[0] = static_cast<unsigned*>(std::calloc(rows * static_cast<std::size_t>(nLongsNeeded), sizeof(unsigned)));
    if (partition[0] == nullptr) {
        std::free(partition);
        partition = nullptr;
        QuorvelPrint("%s   Failed to allocate partition[0] in SetUpPartitionCounters\n", spacer);
        return ERROR;
    }
    for (std::size_t i = 1; i < rows; i++) partition[i] = partition[0] + i * static_cast<std::size_t>(nLongsNeeded);
    // The row of a tip holds its own bit: with 32-bit words, index 35 sets bit 3 of word 1.
    // ForEachTreeSplit builds the interior rows from these.
    for (int i = 0; i < numLocalTaxa; i++) partition[i][i / nBitsInALong] = 1u << (i % nBitsInALong);

    partFreqTreeRoot =
        static_cast<PartFreqNode**>(std::calloc(static_cast<std::size_t>(numTrees), sizeof(PartFreqNode*)));
    if (partFreqTreeRoot == nullptr) {
        std::free(partition[0]);
        std::free(partition);
        partition = nullptr;
        QuorvelPrint("%s   Failed to allocate partFreqTreeRoot in SetUpPartitionCounters\n", spacer);
        return ERROR;
    }
    numCounterTrees = numTrees;
    // Marked before the sample store starts: if that fails, the counters stay allocated for
    // FreePartitionCounters to release.
    memAllocs[ALLOC_PFCOUNTERS] = 1;
    return StartSplitSamples(numTrees, chainParams.nRuns, chainParams.relBurnin == 1);
}

void FreePartitionCounters() {
    if (partFreqTreeRoot != nullptr)
        for (int t = 0; t < numCounterTrees; t++) Tfree(partFreqTreeRoot[t]);
    std::free(partFreqTreeRoot);
    partFreqTreeRoot = nullptr;
    numCounterTrees = 0;
    if (partition != nullptr) std::free(partition[0]);
    std::free(partition);
    partition = nullptr;
    FreeSplitSamples();
    memAllocs[ALLOC_PFCOUNTERS] = 0;
}

int AddTreeToPartitionCounters(Tree* tree, int treeIndex, int run) {
    SplitSampleRecorder record(treeIndex, run);
    const int rc = ForEachTreeSplit(tree, [&](const unsigned* row, int) {
        // Stored at once, because a null result means that the whole counter of this tree has been
        // freed.
        partFreqTreeRoot[treeIndex] = AddPartition(partFreqTreeRoot[treeIndex], row, run);
        if (partFreqTreeRoot[treeIndex] == nullptr || record.Add(row) == ERROR) {
            QuorvelPrint("%s   Could not allocate space for new partition in AddTreeToPartitionCounters\n", spacer);
            return ERROR;
        }
        return NO_ERROR;
    });
    if (rc == ERROR) return ERROR;
    // The sample enters the store after all its splits are in, so a numbered sample is held
    // complete.
    return record.Commit();
}

int RemoveTreeFromPartitionCounters(Tree* tree, int treeIndex, int run) {
    return ForEachTreeSplit(tree, [&](const unsigned* row, int index) {
        if (RemovePartition(partFreqTreeRoot[treeIndex], row, run) == ERROR) {
            QuorvelPrint("%s   Could not remove partition %d in RemoveTreeFromPartitionCounters\n", spacer, index);
            return ERROR;
        }
        return NO_ERROR;
    });
}

}  // namespace qv

// The splits of the counted tree samples, held in memory for the relative
// burn-in, and the removal and re-reading of numbered samples.
#include "mcmc/split_samples.h"

#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"
#include "mcmc/output_files.h"
#include "mcmc/split_counter.h"

#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// The distinct splits of one tree parameter, numbered, with the number of
// held samples that contain each.
struct SplitTable {
    // Keyed by the raw bytes of the split, so equal splits share one number across samples and
    // runs.
    std::unordered_map<std::string, int> ids;
    std::vector<unsigned> words;  // nLongsNeeded words per split number
    std::vector<int> refs;
    std::vector<int> freeIds;

    // The pointer holds until the next Intern, which may resize words and move them.
    const unsigned* Words(int id) const { return words.data() + static_cast<std::size_t>(id) * nLongsNeeded; }

    int Intern(const unsigned* split) {
        std::string key(reinterpret_cast<const char*>(split),
                        static_cast<std::size_t>(nLongsNeeded) * sizeof(unsigned));
        auto found = ids.find(key);
        if (found != ids.end()) {
            refs[static_cast<std::size_t>(found->second)]++;
            return found->second;
        }
        int id;
        if (!freeIds.empty()) {
            id = freeIds.back();
            freeIds.pop_back();
        } else {
            id = static_cast<int>(refs.size());
            refs.push_back(0);
            words.resize(words.size() + static_cast<std::size_t>(nLongsNeeded));
        }
        std::memcpy(words.data() + static_cast<std::size_t>(id) * nLongsNeeded, split,
                    static_cast<std::size_t>(nLongsNeeded) * sizeof(unsigned));
        refs[static_cast<std::size_t>(id)] = 1;
        ids.emplace(std::move(key), id);
        return id;
    }

    void Release(int id) {
        if (--refs[static_cast<std::size_t>(id)] > 0) return;
        // The key has to go before the number is reused, or the old split would still lead to it.
        // Its words stay readable until Intern overwrites them.
        ids.erase(std::string(reinterpret_cast<const char*>(Words(id)),
                              static_cast<std::size_t>(nLongsNeeded) * sizeof(unsigned)));
        freeIds.push_back(id);
    }
};

// The held samples of one run of one tree parameter: sample `first` is at
// the front; a removed sample that is not at the front is marked.
struct RunSamples {
    // Sample k sits at position k - first: once samples 1 and 2 are dropped, first is 3 and sample
    // 5 is at position 2.
    int first = 1;
    std::deque<std::vector<int>> samples;
    std::deque<char> removed;
};

struct Store {
    // Off under absolute burn-in; recording then does nothing and no sample can be removed by
    // number.
    bool keep = false;
    int nRuns = 0;
    std::vector<SplitTable> tables;
    std::vector<RunSamples> runs;  // tree t, run r at t * nRuns + r
} store;

RunSamples& SamplesOf(int tree, int run) { return store.runs[static_cast<std::size_t>(tree * store.nRuns + run)]; }

// Removes sample k of one run of tree parameter t from its counter and from
// the store.
int RemoveHeldSample(int t, int r, int k) {
    RunSamples& rs = SamplesOf(t, r);
    const long pos = static_cast<long>(k) - rs.first;
    // Rejects a number already dropped from the front, one not yet recorded and one marked as
    // removed, so a sample cannot be taken off the counts twice.
    if (pos < 0 || pos >= static_cast<long>(rs.samples.size()) || rs.removed[static_cast<std::size_t>(pos)] != 0)
        return ERROR;
    std::vector<int>& ids = rs.samples[static_cast<std::size_t>(pos)];
    SplitTable& table = store.tables[static_cast<std::size_t>(t)];
    for (int id : ids) {
        if (RemovePartition(partFreqTreeRoot[t], table.Words(id), r) == ERROR) {
            QuorvelPrint("%s   Could not remove partition of sample %d in RemoveTreeSamples\n", spacer, k);
            return ERROR;
        }
        table.Release(id);
    }
    // A marked sample can stay in the deque for a while, so the memory of its list is given up
    // here.
    ids.clear();
    ids.shrink_to_fit();
    rs.removed[static_cast<std::size_t>(pos)] = 1;
    // Dropping from the front alone keeps the position rule: if sample 2 goes before sample 1 it
    // waits as marked, and removing 1 then drops both and moves first from 1 to 3.
    while (!rs.removed.empty() && rs.removed.front() != 0) {
        rs.removed.pop_front();
        rs.samples.pop_front();
        rs.first++;
    }
    return NO_ERROR;
}

// The scratch tree that re-reads the samples of tree parameter t.
Tree* ScratchTree(int t) {
    // With at most one scratch tree there is nothing to choose, and null is returned when there is
    // none.
    if (chainParams.utree == nullptr || chainParams.rtree == nullptr)
        return chainParams.utree != nullptr ? chainParams.utree : chainParams.rtree;
    return GetTreeFromIndex(t, 0, state[0])->isRooted == 1 ? chainParams.rtree : chainParams.utree;
}

// Adds samples from .. to of run r of tree parameter t from its tree file.
int AddSamplesFromFile(int t, int r, int from, int to) {
    // Without a scratch tree of the run (absolute burn-in allocates none),
    // one of this call's own.
    Tree* tree = ScratchTree(t);
    std::unique_ptr<Tree, void (*)(Tree*)> own(nullptr, FreeTree);
    if (tree == nullptr) {
        own.reset(AllocateTree(numLocalTaxa, GetTreeFromIndex(t, 0, state[0])->isRooted));
        tree = own.get();
    }
    if (tree == nullptr) return ERROR;
    const std::string name = TreeFileName(chainParams.fileName, t + 1, numTrees, r + 1, chainParams.nRuns);
    LineEnds ends;
    if (!ProbeLineEnds(name.c_str(), true, &ends)) return ERROR;
    const int longest = ends.longest;
    FileHandle fp(OpenTextFileR(name.c_str()));
    if (!fp) return ERROR;
    // Leaves room for a line end and the terminator beyond the longest line, so that fgets takes a
    // tree line whole.
    std::vector<char> line(static_cast<std::size_t>(longest) + 2);
    const int size = static_cast<int>(line.size());
    const long start = LastBlock(fp.get(), line.data(), size);
    if (std::fseek(fp.get(), start, SEEK_SET) != 0) return ERROR;
    // The lines have no fixed length, so sample from is found by counting the lines whose first
    // word is tree, starting at the offset LastBlock gave. Blank and other lines are skipped, and
    // reaching the end of the file before sample to is an ERROR.
    for (int k = 1; k <= to; k++) {
        char word[16] = "";
        do {
            if (std::fgets(line.data(), size, fp.get()) == nullptr) return ERROR;
        } while (std::sscanf(line.data(), "%15s", word) != 1 || std::strcmp(word, "tree") != 0);
        if (k < from) continue;
        char* open = std::strchr(line.data(), '(');
        if (open == nullptr) return ERROR;
        char* end = std::strchr(open, ';');
        if (end != nullptr) *end = '\0';
        if (RecreateTree(tree, open) == ERROR) return ERROR;
        const int rc = ForEachTreeSplit(tree, [&](const unsigned* row, int) {
            // These splits go to the counter alone, not to the store, so RemoveTreeSamples cannot
            // take them out by number.
            partFreqTreeRoot[t] = AddPartition(partFreqTreeRoot[t], row, r);
            if (partFreqTreeRoot[t] != nullptr) return NO_ERROR;
            QuorvelPrint("%s   Could not allocate space for new partition in AddTreeToPartitionCounters\n", spacer);
            return ERROR;
        });
        if (rc == ERROR) return ERROR;
    }
    return NO_ERROR;
}

}  // namespace

int StartSplitSamples(int nTrees, int nRuns, bool keep) {
    // Drops what an earlier run left, so sample numbers begin at 1 again.
    FreeSplitSamples();
    store.keep = keep;
    store.nRuns = nRuns;
    if (!keep) return NO_ERROR;
    try {
        store.tables.resize(static_cast<std::size_t>(nTrees));
        store.runs.resize(static_cast<std::size_t>(nTrees) * static_cast<std::size_t>(nRuns));
    } catch (const std::bad_alloc&) {
        FreeSplitSamples();
        return ERROR;
    }
    return NO_ERROR;
}

void FreeSplitSamples() { store = Store{}; }

SplitSampleRecorder::SplitSampleRecorder(int treeIndex, int run) : tree_(treeIndex), run_(run) {}

int SplitSampleRecorder::Add(const unsigned* split) {
    if (!store.keep) return NO_ERROR;
    try {
        ids_.push_back(store.tables[static_cast<std::size_t>(tree_)].Intern(split));
    } catch (const std::bad_alloc&) {
        return ERROR;
    }
    return NO_ERROR;
}

// The nth commit for a tree and run is its sample n, the number RemoveTreeSamples later uses.
int SplitSampleRecorder::Commit() {
    if (!store.keep) return NO_ERROR;
    RunSamples& rs = SamplesOf(tree_, run_);
    try {
        rs.samples.push_back(std::move(ids_));
        rs.removed.push_back(0);
    } catch (const std::bad_alloc&) {
        return ERROR;
    }
    ids_.clear();
    return NO_ERROR;
}

// An empty range, with from above to, succeeds with nothing removed. A failure stops midway and
// leaves the earlier removals in place.
int RemoveTreeSamples(int from, int to) {
    for (int t = 0; t < numTrees; t++) {
        for (int r = 0; r < chainParams.nRuns; r++)
            for (int k = from; k <= to; k++)
                if (!store.keep || RemoveHeldSample(t, r, k) == ERROR) return ERROR;
    }
    // Compacted once after all removals rather than per sample, as the walk covers the whole
    // counter; the root may become null, so it is stored.
    for (int t = 0; t < numTrees; t++) partFreqTreeRoot[t] = CompactTree(partFreqTreeRoot[t]);
    return NO_ERROR;
}

int AddTreeSamples(int from, int to) {
    // Each tree and run reads its own file, and a failure leaves the samples added so far in the
    // counters.
    for (int t = 0; t < numTrees; t++)
        for (int r = 0; r < chainParams.nRuns; r++)
            if (AddSamplesFromFile(t, r, from, to) == ERROR) return ERROR;
    return NO_ERROR;
}

}  // namespace qv

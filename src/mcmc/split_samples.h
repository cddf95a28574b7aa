// The splits of the tree samples that a relative burn-in will later remove
// from the split counter. They are held in memory, so the diagnosis never
// depends on what the run's tree files hold when it re-reads them: each
// distinct split is stored once (with a reference count) and each sample as
// the list of its split numbers.
#pragma once

#include <vector>

namespace qv {

// Starts the store of a run: nTrees tree parameters, nRuns runs. With keep
// false nothing is recorded (absolute burn-in never removes samples).
int StartSplitSamples(int nTrees, int nRuns, bool keep);
// Releases the store.
void FreeSplitSamples();

// Collects the splits of one sample of tree parameter treeIndex in run `run`;
// Commit stores it as the run's next sample. Both succeed at once when
// nothing is recorded.
class SplitSampleRecorder {
public:
    SplitSampleRecorder(int treeIndex, int run);
    SplitSampleRecorder(const SplitSampleRecorder&) = delete;
    SplitSampleRecorder& operator=(const SplitSampleRecorder&) = delete;

    int Add(const unsigned* split);
    int Commit();

private:
    int tree_;
    int run_;
    std::vector<int> ids_;  // the split numbers collected so far
};

// Removes the samples numbered from .. to (from 1, in sampling order) of
// every run and tree parameter from the split counters, then compacts every
// counter. ERROR when a sample is not held or a split cannot be removed.
int RemoveTreeSamples(int from, int to);

// Adds the samples numbered from .. to of every run, read back from the
// run's tree files (every tree is checked by RecreateTree: taxon numbers in
// range, each taxon once, a bifurcating tree of the right size).
int AddTreeSamples(int from, int to);

}  // namespace qv

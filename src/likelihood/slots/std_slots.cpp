// The likelihood slots of standard divisions.
#include "likelihood/slots/std_slots.h"

#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/kernels/std_kernels.h"
#include "likelihood/slots/kernel_slots.h"
#include "likelihood/std_likelihood.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace qv {

namespace {

// The runs of the characters of each division (StdRunsOf), made when the
// slots of a run are set and again whenever the division's characters are
// not those they were made for.
struct DivisionRuns {
    const int* stateSize = nullptr;
    const int* tiIndex = nullptr;
    int numChars = -1, numGammaCats = 0, numBetaCats = 0;
    std::vector<StdRun> runs;
};
DivisionRuns divisionRuns[MAX_NUM_DIVS];

StdShape StdShapeOf(const ModelSettings& m) {
    StdShape s;
    s.numChars = m.numChars;
    s.stateSize = m.stateSize;
    s.tiIndex = m.tiIndex;
    s.numGammaCats = m.numGammaCats;
    s.numBetaCats = m.numBetaCats;
    DivisionRuns& r = divisionRuns[&m - modelSettings];
    if (r.stateSize != s.stateSize || r.tiIndex != s.tiIndex || r.numChars != s.numChars ||
        r.numGammaCats != s.numGammaCats || r.numBetaCats != s.numBetaCats) {
        r.stateSize = s.stateSize;
        r.tiIndex = s.tiIndex;
        r.numChars = s.numChars;
        r.numGammaCats = s.numGammaCats;
        r.numBetaCats = s.numBetaCats;
        r.runs = StdRunsOf(s);
    }
    s.runs = r.runs.data();
    s.numRuns = static_cast<int>(r.runs.size());
    return s;
}

// The standard kernels for the slots of the slot layer. A simple tip gives
// its state offsets (which the runs of more than two states take) and its
// values (which the binary runs take), at the top node as well.
struct StdFamily {
    using Operand = StdOperand;
    static constexpr bool kTipsNeedSimpleRootTip = false;

    static StdShape ShapeOf(const ModelSettings& m) { return StdShapeOf(m); }
    static void PrepareTip(Operand&, int) {}
    static void Down(const Operand& a, const Operand& b, const StdShape& s, CLFlt* out) {
        StdCondLikeDown(a, b, s, out);
    }
    static void Root(const Operand& a, const Operand& b, const Operand& root, const StdShape& s, CLFlt* out) {
        StdCondLikeRoot(a, b, root, s, out);
    }
    static void Scale(CLFlt* cl, const StdShape& s, CLFlt* nodeScaler, CLFlt* treeScaler) {
        StdCondLikeScale(cl, s, nodeScaler, treeScaler);
    }
    static long NodeSize(const StdShape& s) { return StdNodeSize(s); }
    static void Up(const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, const StdShape& s, CLFlt* up) {
        StdCondLikeUp(cur, anc, tiP, s, up);
    }
};

using StdSlots = KernelSlots<StdFamily>;

// The groups of the dummy patterns of a division: characters that share
// their matrices and frequencies share their dummies. Groups are numbered
// in the order of their first dummy. The vectors are kept from call to call
// so that an evaluation allocates nothing once they have grown.
struct DummyGroups {
    using Key = std::tuple<int, int, int>;
    std::vector<int> groupOf;                 // of each dummy
    std::vector<QvlFlt> counts;               // characters of the data in each group
    std::vector<std::pair<Key, int>> sorted;  // the groups by key
};

void GroupDummies(const ModelSettings& m, DummyGroups& g) {
    using Key = DummyGroups::Key;
    g.groupOf.clear();
    g.counts.clear();
    g.sorted.clear();
    if (m.numDummyChars == 0) return;
    // Matrices first: the dummies of later characters have later matrices,
    // so a new group mostly goes to the end.
    auto keyOf = [&m](int x) { return Key{m.tiIndex[x], m.bsIndex[x], m.stateSize[x]}; };
    auto lowerBound = [&g](const Key& key) {
        return std::lower_bound(g.sorted.begin(), g.sorted.end(), key,
                                [](const std::pair<Key, int>& a, const Key& k) { return a.first < k; });
    };
    for (int x = 0; x < m.numDummyChars; x++) {
        const Key key = keyOf(x);
        const auto at = lowerBound(key);
        if (at != g.sorted.end() && at->first == key) {
            g.groupOf.push_back(at->second);
            continue;
        }
        const int id = static_cast<int>(g.sorted.size());
        g.sorted.insert(at, {key, id});
        g.groupOf.push_back(id);
    }
    g.counts.assign(g.sorted.size(), 0.0);
    const CLFlt* weights = numSitesOfPat + m.compCharStart;
    for (int x = m.numDummyChars; x < m.numChars; x++) {
        const Key key = keyOf(x);
        const auto at = lowerBound(key);
        if (at != g.sorted.end() && at->first == key) g.counts[static_cast<std::size_t>(at->second)] += weights[x];
    }
    // One group of all characters (binary data): the characters of the data.
    if (g.counts.size() == 1) g.counts[0] = m.numUncompressedChars;
}

}  // namespace

int CondLikeDown_Std(TreeNode* p, int division, int chain) { return StdSlots::CondLikeDown(p, division, chain); }
int CondLikeRoot_Std(TreeNode* p, int division, int chain) { return StdSlots::CondLikeRoot(p, division, chain); }
int CondLikeScaler_Std(TreeNode* p, int division, int chain) { return StdSlots::CondLikeScaler(p, division, chain); }

int CondLikeUp_Std(TreeNode* p, int division, int chain) { return StdSlots::CondLikeUp(p, division, chain); }

void PrepareStdRuns(int division) {
    divisionRuns[division] = DivisionRuns{};
    StdShapeOf(modelSettings[division]);
}

int Likelihood_Std(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    const ModelSettings& m = modelSettings[division];
    thread_local std::vector<QvlFlt> likes;
    thread_local DummyGroups groups;
    likes.resize(static_cast<std::size_t>(m.numChars > 0 ? m.numChars : 1));
    StdSiteLikes(CurrentCondLikes(p, division, chain), StdShapeOf(m), m.bsIndex,
                 GetParamSubVals(m.stateFreq, chain, state[chain]), likes.data());
    StdLikeInput in;
    in.likes = likes.data();
    in.treeScaler = TreeScalersOf(division, chain);
    in.weights = numSitesOfPat + static_cast<long>(whichSitePats) * numCompressedChars + m.compCharStart;
    in.numChars = m.numChars;
    in.numDummyChars = m.numDummyChars;
    GroupDummies(m, groups);
    in.numGroups = static_cast<int>(groups.counts.size());
    in.groupOf = groups.groupOf.data();
    in.groupCount = groups.counts.data();
    SiteLikeResult result;
    QvlFlt pObs = 1.0;
    const int status = StdSiteLikelihood(in, &result, &pObs);
    return DivisionLnL(status, result, division, lnL);
}

}  // namespace qv

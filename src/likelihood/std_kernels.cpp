// Likelihood kernels of standard characters: each run of characters with one
// number of states and one set of matrices through the registry's kernels
// of its number of states.
#include "likelihood/std_kernels.h"

#include "likelihood/bin_kernels.h"
#include "likelihood/gen_kernels.h"
#include "likelihood/kernel_slots.h"
#include "likelihood/nuc4_kernels.h"
#include "likelihood/vector_logf.h"

#include <cstddef>
#include <cstring>

namespace qv {

namespace {

// The runs of a shape: its own, or found now.
struct RunList {
    explicit RunList(const StdShape& s) {
        if (s.runs != nullptr) {
            begin_ = s.runs;
            end_ = s.runs + s.numRuns;
            return;
        }
        thread_local std::vector<StdRun> found;
        found = StdRunsOf(s);
        begin_ = found.data();
        end_ = found.data() + found.size();
    }
    const StdRun* begin() const { return begin_; }
    const StdRun* end() const { return end_; }

private:
    const StdRun* begin_ = nullptr;
    const StdRun* end_ = nullptr;
};

// The tip product tables of the four-state kernels, one per operand slot,
// kept from call to call.
CLFlt* Nuc4TipTable(int slot, int numCats) {
    thread_local std::vector<CLFlt> tables[3];
    std::vector<CLFlt>& t = tables[slot];
    const std::size_t size = static_cast<std::size_t>(Nuc4TipTableSize(numCats));
    if (t.size() < size) t.resize(size);
    return t.data();
}

// Operand o of a run for each kernel family.
BinOperand BinOf(const StdOperand& o, const StdRun& r) {
    BinOperand b;
    b.cl = o.cl + r.clOffset;
    b.tiP = o.tiP + r.tiIndex;
    return b;
}

Nuc4Operand Nuc4Of(const StdOperand& o, const StdRun& r, int slot) {
    Nuc4Operand n;
    n.tiP = o.tiP + r.tiIndex;
    if (o.tipState != nullptr) {
        n.tipState = o.tipState + r.firstChar;
        n.tipTable = Nuc4TipTable(slot, r.numCats);
    } else {
        n.cl = o.cl + r.clOffset;
    }
    return n;
}

GenOperand GenOf(const StdOperand& o, const StdRun& r) {
    GenOperand g;
    g.tiP = o.tiP + r.tiIndex;
    if (o.tipState != nullptr)
        g.tipState = o.tipState + r.firstChar;
    else
        g.cl = o.cl + r.clOffset;
    return g;
}

GenShape GenShapeOf(const StdRun& r) {
    GenShape g;
    g.numStates = g.numObsStates = r.numStates;
    g.numChars = r.numChars;
    g.numCats = r.numCats;
    return g;
}

// The values of a node from two operands (the down pass) or three (the top
// node), run by run.
template <int NumOps>
void CondLike(const StdOperand* ops, const StdShape& s, CLFlt* out) {
    for (const StdRun& r : RunList(s)) {
        CLFlt* o = out + r.clOffset;
        if (r.numStates == BIN_STATES) {
            const BinOperand a = BinOf(ops[0], r), b = BinOf(ops[1], r);
            if constexpr (NumOps == 2)
                binKernels.condLikeDown(a, b, r.numChars, r.numCats, o);
            else
                binKernels.condLikeRoot(a, b, BinOf(ops[2], r), r.numChars, r.numCats, o);
        } else if (r.numStates == NUC4_STATES) {
            const Nuc4Operand a = Nuc4Of(ops[0], r, 0), b = Nuc4Of(ops[1], r, 1);
            if constexpr (NumOps == 2)
                nuc4Kernels.condLikeDown(a, b, r.numChars, r.numCats, o);
            else
                nuc4Kernels.condLikeRoot(a, b, Nuc4Of(ops[2], r, 2), r.numChars, r.numCats, o);
        } else {
            const GenOperand a = GenOf(ops[0], r), b = GenOf(ops[1], r);
            if constexpr (NumOps == 2)
                genKernels.condLikeDown(a, b, GenShapeOf(r), o);
            else
                genKernels.condLikeRoot(a, b, GenOf(ops[2], r), GenShapeOf(r), o);
        }
    }
}

void UpRun(const StdRun& r, const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, CLFlt* up) {
    NodeShape one;
    one.numStates = one.numObsStates = r.numStates;
    one.numChars = r.numChars;
    one.numCats = r.numCats;
    cur += r.clOffset;
    anc += r.clOffset;
    up += r.clOffset;
    tiP += r.tiIndex;
    switch (r.numStates) {
        case 2: UpPassBlocks<2>(cur, anc, tiP, one, up); break;
        case 3: UpPassBlocks<3>(cur, anc, tiP, one, up); break;
        case 4: UpPassBlocks<4>(cur, anc, tiP, one, up); break;
        case 5: UpPassBlocks<5>(cur, anc, tiP, one, up); break;
        case 6: UpPassBlocks<6>(cur, anc, tiP, one, up); break;
        case 7: UpPassBlocks<7>(cur, anc, tiP, one, up); break;
        case 8: UpPassBlocks<8>(cur, anc, tiP, one, up); break;
        case 9: UpPassBlocks<9>(cur, anc, tiP, one, up); break;
        default: UpPassBlocks<10>(cur, anc, tiP, one, up); break;
    }
}

// The rescaling of a run whose characters have at least four values each,
// four values at a time: the characters of a run are mostly smaller than a
// vector of the wide instruction sets (3 states x 4 categories are 12
// values). The largest value M of a character starts from 0 and passes over
// values that are not numbers, as the n-state scaler does; a character
// whose M is 0 is left as it is. The logarithms of the M are taken four at
// a time.
constexpr int kScaleLanes = 4;
using ScaleVector = FloatLanes<kScaleLanes>::F;

ScaleVector LoadLanes(const CLFlt* p) {
    ScaleVector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreLanes(CLFlt* p, ScaleVector v) { std::memcpy(p, &v, sizeof v); }

// The lanes of m replaced by those of v where v is larger (never by a value
// that is not a number).
ScaleVector Larger(ScaleVector m, ScaleVector v) { return v > m ? v : m; }

// M of one character in every lane: the last four values are taken
// together with those before them (the largest value does not mind).
ScaleVector LargestValue(const CLFlt* c, int size) {
    ScaleVector m = {};
    for (int i = 0; i + kScaleLanes <= size; i += kScaleLanes) m = Larger(m, LoadLanes(c + i));
    if (size % kScaleLanes != 0) m = Larger(m, LoadLanes(c + size - kScaleLanes));
    m = Larger(m, __builtin_shufflevector(m, m, 1, 0, 3, 2));
    return Larger(m, __builtin_shufflevector(m, m, 2, 3, 0, 1));
}

void ScaleRun(CLFlt* cl, int numChars, int charSize, CLFlt* nodeScaler, CLFlt* treeScaler) {
    const int vecEnd = charSize - charSize % kScaleLanes;
    for (int x = 0; x < numChars; ++x) {
        CLFlt* c = cl + static_cast<std::size_t>(x) * charSize;
        const ScaleVector m = LargestValue(c, charSize);
        const float big = m[0];
        if (big > 0.0f) {
            for (int i = 0; i < vecEnd; i += kScaleLanes) StoreLanes(c + i, LoadLanes(c + i) / m);
            for (int i = vecEnd; i < charSize; ++i) c[i] /= big;
        }
        nodeScaler[x] = big;
    }
    for (int x = 0; x < numChars; x += kScaleLanes) {
        const int n = numChars - x < kScaleLanes ? numChars - x : kScaleLanes;
        LogScalersBlock<kScaleLanes>(nodeScaler + x, treeScaler + x, n);
    }
}

}  // namespace

long StdNodeSize(const StdShape& s) {
    long size = 0;
    for (int x = 0; x < s.numChars; ++x) size += static_cast<long>(StdBlocksOf(s, s.stateSize[x])) * s.stateSize[x];
    return size;
}

std::vector<StdRun> StdRunsOf(const StdShape& s) {
    std::vector<StdRun> runs;
    long at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int blocks = StdBlocksOf(s, k);
        if (!runs.empty() && runs.back().numStates == k && runs.back().tiIndex == s.tiIndex[x]) {
            ++runs.back().numChars;
        } else {
            StdRun r;
            r.firstChar = x;
            r.numChars = 1;
            r.numStates = k;
            r.numCats = blocks;
            r.tiIndex = s.tiIndex[x];
            r.clOffset = at;
            runs.push_back(r);
        }
        at += static_cast<long>(blocks) * k;
    }
    return runs;
}

void StdCondLikeDown(const StdOperand& left, const StdOperand& right, const StdShape& s, CLFlt* out) {
    const StdOperand ops[2] = {left, right};
    CondLike<2>(ops, s, out);
}

void StdCondLikeRoot(const StdOperand& left, const StdOperand& right, const StdOperand& rootTip,
                     const StdShape& s, CLFlt* out) {
    const StdOperand ops[3] = {left, right, rootTip};
    CondLike<3>(ops, s, out);
}

void StdCondLikeScale(CLFlt* cl, const StdShape& s, CLFlt* nodeScalers, CLFlt* treeScalers) {
    for (const StdRun& r : RunList(s)) {
        CLFlt* c = cl + r.clOffset;
        CLFlt* node = nodeScalers + r.firstChar;
        CLFlt* tree = treeScalers + r.firstChar;
        const int charSize = r.numCats * r.numStates;
        // The four-state scaler rescales characters of 4 c values, whatever
        // they stand for, and takes those of four or eight values, and of
        // any multiple of sixteen, whole vectors at a time; the n-state
        // scaler takes characters of two or three values.
        if (charSize == 4 || charSize == 8 || charSize % 16 == 0)
            nuc4Kernels.condLikeScale(c, r.numChars, charSize / NUC4_STATES, node, tree);
        else if (charSize < kScaleLanes)
            genKernels.condLikeScale(c, r.numChars, charSize, node, tree);
        else
            ScaleRun(c, r.numChars, charSize, node, tree);
    }
}

void StdCondLikeUp(const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, const StdShape& s, CLFlt* up) {
    for (const StdRun& r : RunList(s)) UpRun(r, cur, anc, tiP, up);
}

void StdSiteLikes(const CLFlt* cl, const StdShape& s, const int* bsIndex, const QvlFlt* freqs, QvlFlt* likes) {
    std::size_t at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int betas = k == 2 ? s.numBetaCats : 1;
        const QvlFlt f = 1.0 / (static_cast<QvlFlt>(betas) * s.numGammaCats);
        QvlFlt like = 0.0;
        for (int b = 0; b < betas; ++b) {
            const QvlFlt* pi = freqs + bsIndex[x] + b * k;
            for (int g = 0; g < s.numGammaCats; ++g) {
                const CLFlt* c = cl + at + static_cast<std::size_t>(b * s.numGammaCats + g) * k;
                QvlFlt sum = 0.0;
                for (int j = 0; j < k; ++j) sum += c[j] * pi[j];
                like += f * sum;
            }
        }
        likes[x] = like;
        at += static_cast<std::size_t>(betas) * s.numGammaCats * k;
    }
}

}  // namespace qv

// Likelihood kernels of standard characters: each run of characters with one
// number of states and one set of matrices through the registry's kernels
// of its number of states.
#include "likelihood/kernels/std_kernels.h"

#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/slots/kernel_slots.h"

#include <cstddef>

namespace qv {

namespace {

// The runs of a shape: its own, or found now.
struct RunList {
    // Caller-kept runs are taken as they are and not compared with the shape, so they must be the
    // result of StdRunsOf for this same shape; stale runs would send the kernels to wrong offsets.
    explicit RunList(const StdShape& s) {
        if (s.runs != nullptr) {
            begin_ = s.runs;
            end_ = s.runs + s.numRuns;
            return;
        }
        // One vector per thread, so threads do not share it. The next RunList on the same thread
        // that has to find its runs replaces the contents, so loops over two such lists must not
        // be nested.
        thread_local std::vector<StdRun> found;
        found = StdRunsOf(s);
        begin_ = found.data();
        end_ = found.data() + found.size();
    }
    const StdRun* begin() const { return begin_; }
    const StdRun* end() const { return end_; }

private:
    // Not owned: they point into the caller's array or the thread's vector. With no characters
    // both ends are equal and the loops do nothing.
    const StdRun* begin_ = nullptr;
    const StdRun* end_ = nullptr;
};

// The tip product tables of the four-state kernels, one per operand slot,
// kept from call to call.
CLFlt* Nuc4TipTable(int slot, int numCats) {
    // A table for each slot, because the two or three operands of one kernel call hold theirs at
    // the same time.
    thread_local std::vector<CLFlt> tables[3];
    std::vector<CLFlt>& t = tables[slot];
    const std::size_t size = static_cast<std::size_t>(Nuc4TipTableSize(numCats));
    // Tables grow but never shrink. Growth may move a table, which leaves the other slots'
    // pointers valid but not an earlier pointer to the same slot.
    if (t.size() < size) t.resize(size);
    return t.data();
}

// Operand o of a run for each kernel family.
BinOperand BinOf(const StdOperand& o, const StdRun& r) {
    // The tip states are not passed on, so a two-state run reads cl for tips too, and cl must be
    // set even where tipState is.
    BinOperand b;
    b.cl = o.cl + r.clOffset;
    b.tiP = o.tiP + r.tiIndex;
    return b;
}

// The three arrays advance in different units: tipState by characters, cl by floats over all
// blocks, tiP by the run's first matrix entry.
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
    // The temporary RunList lives until the loop ends, so its pointers stay valid throughout.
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
    // Turns the run-time number of states into a template argument. Every count outside 2 to 9
    // reaches the default and is treated as 10 states, so larger counts must not occur.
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

}  // namespace

long StdNodeSize(const StdShape& s) {
    long size = 0;
    // With 5 beta and 4 gamma categories, a two-state character takes 20 x 2 = 40 floats and a
    // three-state one 4 x 3 = 12, together 52.
    for (int x = 0; x < s.numChars; ++x) size += static_cast<long>(StdBlocksOf(s, s.stateSize[x])) * s.stateSize[x];
    return size;
}

std::vector<StdRun> StdRunsOf(const StdShape& s) {
    std::vector<StdRun> runs;
    long at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int blocks = StdBlocksOf(s, k);
        // Only the latest run is compared, so equal characters that are not adjacent start
        // separate runs. The block count needs no test, since it follows from k within one shape.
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
        // Advances for every character, also one that joined a run. With 4 gamma and 1 beta
        // category, state sizes 2, 2, 3 and matrices at 0, 0, 16, the first run has two characters
        // at offset 0 and the second starts at 2 x 4 x 2 = 16.
        at += static_cast<long>(blocks) * k;
    }
    return runs;
}

void StdCondLikeDown(const StdOperand& left, const StdOperand& right, const StdShape& s, CLFlt* out) {
    const StdOperand ops[2] = {left, right};
    CondLike<2>(ops, s, out);
}

void StdCondLikeRoot(const StdOperand& left, const StdOperand& right, const StdOperand& rootTip, const StdShape& s,
                     CLFlt* out) {
    const StdOperand ops[3] = {left, right, rootTip};
    CondLike<3>(ops, s, out);
}

void StdCondLikeScale(CLFlt* cl, const StdShape& s, CLFlt* nodeScalers, CLFlt* treeScalers) {
    for (const StdRun& r : RunList(s)) {
        CLFlt* c = cl + r.clOffset;
        CLFlt* node = nodeScalers + r.firstChar;
        CLFlt* tree = treeScalers + r.firstChar;
        // Three states in 4 blocks make 12 values, which the four-state scaler takes as 3 groups;
        // in 3 blocks they make 9, which go to the n-state scaler.
        const int charSize = r.numCats * r.numStates;
        // Two states: the binary scaler (B blocks of two values). Otherwise
        // the four-state scaler where a character's values fill groups of
        // four, whatever they stand for, and the n-state scaler for the
        // other sizes, with the vector logarithm as the other two take it.
        if (r.numStates == BIN_STATES)
            binKernels.condLikeScale(c, r.numChars, r.numCats, node, tree);
        else if (charSize % NUC4_STATES == 0)
            nuc4Kernels.condLikeScale(c, r.numChars, charSize / NUC4_STATES, node, tree);
        else
            genKernels.condLikeScaleVectorLog(c, r.numChars, charSize, node, tree);
    }
}

void StdCondLikeUp(const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, const StdShape& s, CLFlt* up) {
    for (const StdRun& r : RunList(s)) UpRun(r, cur, anc, tiP, up);
}

// Goes character by character without the runs, since neighbours in a run may have different
// frequencies. The values are used as they stand in cl; no scaler enters here.
void StdSiteLikes(const CLFlt* cl, const StdShape& s, const int* freqStart, const QvlFlt* freqs, QvlFlt* likes) {
    std::size_t at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int betas = k == 2 ? s.numBetaCats : 1;
        const QvlFlt f = 1.0 / (static_cast<QvlFlt>(betas) * s.numGammaCats);
        QvlFlt like = 0.0;
        for (int b = 0; b < betas; ++b) {
            // A two-state character has its own pair of frequencies for each beta category, while
            // the gamma categories within it share that pair.
            const QvlFlt* pi = freqs + freqStart[x] + b * k;
            for (int g = 0; g < s.numGammaCats; ++g) {
                // Beta is the outer index: with 4 gamma categories and k = 2, b = 2 and g = 1 give
                // block 9, 18 floats after the character's start.
                const CLFlt* c = cl + at + static_cast<std::size_t>(b * s.numGammaCats + g) * k;
                QvlFlt sum = 0.0;
                for (int j = 0; j < k; ++j) sum += c[j] * pi[j];
                like += f * sum;
            }
        }
        likes[x] = like;
        // Must step by the same size as StdRunsOf, blocks times k, or every later character would
        // be read from the wrong place.
        at += static_cast<std::size_t>(betas) * s.numGammaCats * k;
    }
}

}  // namespace qv

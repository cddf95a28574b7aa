// The four-state kernels, written once for any vector width.
//
// Each instruction set has one translation unit that instantiates
// Nuc4Kernels<Ops> with the vector operations of its header (vector_ops.h).
//
// Vector layout. The conditional likelihoods of a node are a flat array of
// groups of four states, one group per (character, category) pair, the
// category running fastest. A vector holds W / 4 consecutive groups. The
// categories of the groups of a vector repeat with a period of P vectors, so
// each operand keeps, for each of the P patterns, the transition matrices
// spread over the lanes as four column vectors: lane (g, i) of column j
// holds P_k[i][j] for the category k of group g. The product with the
// matrix is then four in-group broadcasts and four multiply-adds per vector,
// and the sum over the states runs in the order j = 0 to 3. The groups after
// the last whole vector are done one by one with the same sums.
//
// Rescaling in the down pass (the Scaled kernels): each character is
// divided by its largest value as soon as all its values are computed,
// while they are still in registers where a vector holds whole characters
// or a character whole vectors, else from the first-level cache just after
// they are stored; the results are the bits of the separate pass
// (rescale_impl.h).
//
// Everything here has internal linkage (vector_ops.h).
#pragma once

#include "likelihood/kernels/kernel_entries_impl.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/kernels/rescale_impl.h"
#include "likelihood/kernels/vector_ops.h"

namespace qv {
namespace {

// Category counts up to this use the vector path; more use the group path.
constexpr int kNuc4MaxVectorCats = 20;

constexpr int Gcd(int a, int b) {
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Tip product table of one simple-tip neighbour: block t (0..3 a single
// state, 4 all states) holds, for each category k, the factor of that tip
// code for the states i at the near end. A tip with offset ts (4 t) finds
// its values of category k at ts * numCats + 4 k.
//
// The first four blocks are the columns of the matrices, which is also the
// form in which the vector loops read the matrices of any operand.
inline void FillNuc4TipTable(const CLFlt* tiP, int numCats, CLFlt* table, bool allStatesBlock) {
    const int charSize = NUC4_STATES * numCats;
    for (int k = 0; k < numCats; ++k) {
        const CLFlt* p = tiP + 16 * k;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) table[j * charSize + 4 * k + i] = p[4 * i + j];
    }
    if (allStatesBlock)
        for (int i = 0; i < charSize; ++i) table[4 * charSize + i] = 1.0f;
}

// Where each group of a vector of the pattern p lies: its character relative
// to the first character of the period, and its category.
enum class Nuc4Shape { CharSpan, CharsPerVector, General };

struct Nuc4VectorPlan {
    Nuc4Shape shape;
    int numPatterns;  // vectors per period
    int charsPerPeriod;
    int numVectors;  // whole vectors in the node's row
    int charOffset[kNuc4MaxVectorCats][4];
    int category[kNuc4MaxVectorCats][4];
    bool oneChar[kNuc4MaxVectorCats];  // every group of the vector is the same character
};

inline bool MakeNuc4VectorPlan(int width, int numChars, int numCats, Nuc4VectorPlan* plan) {
    if (numCats > kNuc4MaxVectorCats) return false;
    const int g = width / 4;
    const int d = Gcd(numCats, g);
    plan->numPatterns = numCats / d;
    plan->charsPerPeriod = g / d;
    plan->numVectors = static_cast<int>((static_cast<long long>(numChars) * numCats) / g);
    if (numCats % g == 0) {
        plan->shape = Nuc4Shape::CharSpan;
    } else if (g % numCats == 0) {
        // Whole vectors of whole characters; the last characters that do
        // not fill a vector are left to the group loop.
        plan->shape = Nuc4Shape::CharsPerVector;
        plan->numVectors = numChars / (g / numCats);
    } else {
        plan->shape = Nuc4Shape::General;
    }
    for (int p = 0; p < plan->numPatterns; ++p) {
        for (int q = 0; q < g; ++q) {
            const int flat = p * g + q;
            plan->charOffset[p][q] = flat / numCats;
            plan->category[p][q] = flat % numCats;
        }
        plan->oneChar[p] = plan->charOffset[p][0] == plan->charOffset[p][g - 1];
    }
    return true;
}

template <class Ops>
struct Nuc4Kernels {
    using V = typename Ops::V;
    static constexpr int W = Ops::W;
    static constexpr int G = W / 4;
    using Rescaler = Rescale<Ops>;

    // The four column vectors of the matrices of one pattern.
    struct Columns {
        V c[4];
    };

    // An operand ready for the vector loop.
    struct Prepared {
        const CLFlt* cl;
        const int* tipState;
        const CLFlt* table;
        Columns cols[kNuc4MaxVectorCats];
    };

    // Fills a simple tip's table, or reads the columns of the matrices of any
    // other operand (through scratch, Nuc4TipTableSize floats).
    static void Prepare(const Nuc4Operand& op, const Nuc4VectorPlan& plan, int numCats, CLFlt* scratch, Prepared* out) {
        out->cl = op.cl;
        out->tipState = op.tipState;
        out->table = op.tipTable;
        const bool tip = op.tipState != nullptr;
        CLFlt* table = tip ? op.tipTable : scratch;
        FillNuc4TipTable(op.tiP, numCats, table, tip);
        if (tip) return;
        const int charSize = NUC4_STATES * numCats;
        for (int p = 0; p < plan.numPatterns; ++p) {
            for (int j = 0; j < 4; ++j) {
                const CLFlt* ptrs[G];
                for (int q = 0; q < G; ++q) ptrs[q] = table + j * charSize + 4 * plan.category[p][q];
                out->cols[p].c[j] = plan.shape == Nuc4Shape::CharSpan ? Ops::Load(ptrs[0]) : Ops::LoadGroups(ptrs);
            }
        }
    }

    QV_KERNEL_INLINE static V Apply(const Columns& m, V x) {
        V acc = Ops::Mul(Ops::template Permute<0x00>(x), m.c[0]);
        acc = Ops::MulAdd(Ops::template Permute<0x55>(x), m.c[1], acc);
        acc = Ops::MulAdd(Ops::template Permute<0xAA>(x), m.c[2], acc);
        return Ops::MulAdd(Ops::template Permute<0xFF>(x), m.c[3], acc);
    }

    // Factor of operand O for vector v; tipAt(op) loads a simple tip's factor.
    template <int O, int TipMask, class TipAt>
    QV_KERNEL_INLINE static V OperandFactor(const Prepared& op, const Columns& cols, long long v, const TipAt& tipAt) {
        if constexpr (((TipMask >> O) & 1) != 0)
            return tipAt(op);
        else
            return Apply(cols, Ops::Load(op.cl + v * W));
    }

    // Vector v of the node: the product of the factors of all operands.
    template <int NumOps, int TipMask, class TipAt>
    QV_KERNEL_INLINE static V Product(const Prepared* ops, const Columns* const* cols, long long v,
                                      const TipAt& tipAt) {
        V r = Ops::Mul(OperandFactor<0, TipMask>(ops[0], *cols[0], v, tipAt),
                       OperandFactor<1, TipMask>(ops[1], *cols[1], v, tipAt));
        if constexpr (NumOps == 3) r = Ops::Mul(r, OperandFactor<2, TipMask>(ops[2], *cols[2], v, tipAt));
        return r;
    }

    // The loops below return the number of characters they rescaled (from
    // the first on) when Scaled, their maxima in maxima[].

    // A character fills whole vectors (4 numCats a multiple of W): vector p
    // of a character reads the tip table contiguously. VecsPerChar is fixed
    // at compile time for the common counts, 0 otherwise; with it, a
    // rescaled character stays in registers.
    template <int NumOps, int TipMask, int VecsPerChar, bool Scaled>
    static int CharSpanLoop(const Prepared* ops, const Nuc4VectorPlan& plan, int numChars, int numCats, CLFlt* out,
                            CLFlt* maxima) {
        const int perChar = VecsPerChar > 0 ? VecsPerChar : plan.numPatterns;
        Columns fixed[NumOps] = {};
        const Columns* cols[NumOps];
        for (int o = 0; o < NumOps; ++o) {
            if constexpr (VecsPerChar == 1)
                if (((TipMask >> o) & 1) == 0) fixed[o] = ops[o].cols[0];
            cols[o] = &fixed[o];
        }
        constexpr int kHeld = VecsPerChar > 0 ? VecsPerChar : 1;
        for (int x = 0; x < numChars; ++x) {
            [[maybe_unused]] V held[kHeld];
            const long long v0 = static_cast<long long>(x) * perChar;
            // Unrolled, so that a held character stays in registers.
#pragma GCC unroll 4
            for (int p = 0; p < perChar; ++p) {
                if constexpr (VecsPerChar != 1)
                    for (int o = 0; o < NumOps; ++o) cols[o] = &ops[o].cols[p];
                const auto tipAt = [&](const Prepared& op) {
                    return Ops::Load(op.table + op.tipState[x] * numCats + p * W);
                };
                const V r = Product<NumOps, TipMask>(ops, cols, v0 + p, tipAt);
                if constexpr (Scaled && VecsPerChar > 0)
                    held[p] = r;
                else
                    Ops::Store(out + (v0 + p) * W, r);
            }
            if constexpr (Scaled && VecsPerChar > 0) {
                maxima[x] = Rescaler::CharInRegisters(held);
#pragma GCC unroll 4
                for (int p = 0; p < VecsPerChar; ++p) Ops::Store(out + (v0 + p) * W, held[p]);
            } else if constexpr (Scaled) {
                maxima[x] = Rescaler::Char(out + v0 * W, perChar * W);
            }
        }
        return numChars;
    }

    // A vector holds G / Cats whole characters (Cats is 1 or 2); the matrices
    // stay in registers, and so does a vector while it is rescaled.
    template <int NumOps, int TipMask, int Cats, bool Scaled>
    static int CharsPerVectorLoop(const Prepared* ops, const Nuc4VectorPlan& plan, CLFlt* out, CLFlt* maxima) {
        constexpr int charsPerVector = G / Cats;
        Columns fixed[NumOps] = {};
        const Columns* cols[NumOps];
        for (int o = 0; o < NumOps; ++o) {
            if (((TipMask >> o) & 1) == 0) fixed[o] = ops[o].cols[0];
            cols[o] = &fixed[o];
        }
        for (int v = 0; v < plan.numVectors; ++v) {
            const int char0 = v * charsPerVector;
            const auto tipAt = [&](const Prepared& op) {
                const CLFlt* ptrs[G];
#pragma GCC unroll 4
                for (int q = 0; q < G; ++q) ptrs[q] = op.table + op.tipState[char0 + q / Cats] * Cats + 4 * (q % Cats);
                return Ops::LoadGroups(ptrs);
            };
            V r = Product<NumOps, TipMask>(ops, cols, v, tipAt);
            if constexpr (Scaled) r = Rescaler::template CharsInVector<4 * Cats>(r, maxima + char0);
            Ops::Store(out + static_cast<long long>(v) * W, r);
        }
        return plan.numVectors * charsPerVector;
    }

    // Any other category count: the groups of a vector may belong to two
    // characters, and the pattern of categories repeats every
    // plan.numPatterns vectors. The characters of a period are rescaled
    // when it is complete.
    template <int NumOps, int TipMask, bool Scaled>
    static int GeneralLoop(const Prepared* ops, const Nuc4VectorPlan& plan, int numCats, CLFlt* out, CLFlt* maxima) {
        const int size = NUC4_STATES * numCats;
        const Columns* cols[NumOps];
        int p = 0;
        int char0 = 0;
        for (int v = 0; v < plan.numVectors; ++v) {
            for (int o = 0; o < NumOps; ++o) cols[o] = &ops[o].cols[p];
            const auto tipAt = [&](const Prepared& op) {
                const CLFlt* ptrs[G];
#pragma GCC unroll 4
                for (int q = 0; q < G; ++q)
                    ptrs[q] = op.table + op.tipState[char0 + plan.charOffset[p][q]] * numCats + 4 * plan.category[p][q];
                return plan.oneChar[p] ? Ops::Load(ptrs[0]) : Ops::LoadGroups(ptrs);
            };
            Ops::Store(out + static_cast<long long>(v) * W, Product<NumOps, TipMask>(ops, cols, v, tipAt));
            if (++p == plan.numPatterns) {
                if constexpr (Scaled)
                    for (int x = char0; x < char0 + plan.charsPerPeriod; ++x)
                        maxima[x] = Rescaler::Char(out + static_cast<long long>(x) * size, size);
                p = 0;
                char0 += plan.charsPerPeriod;
            }
        }
        return char0;
    }

    template <int NumOps, int TipMask, bool Scaled>
    static int RunMask(const Prepared* ops, const Nuc4VectorPlan& plan, int numChars, int numCats, CLFlt* out,
                       CLFlt* maxima) {
        switch (plan.shape) {
            case Nuc4Shape::CharSpan:
                switch (plan.numPatterns) {
                    case 1: return CharSpanLoop<NumOps, TipMask, 1, Scaled>(ops, plan, numChars, numCats, out, maxima);
                    case 2: return CharSpanLoop<NumOps, TipMask, 2, Scaled>(ops, plan, numChars, numCats, out, maxima);
                    case 4: return CharSpanLoop<NumOps, TipMask, 4, Scaled>(ops, plan, numChars, numCats, out, maxima);
                    default: return CharSpanLoop<NumOps, TipMask, 0, Scaled>(ops, plan, numChars, numCats, out, maxima);
                }
            case Nuc4Shape::CharsPerVector:
                if constexpr (G >= 2) {
                    if (numCats == 1) return CharsPerVectorLoop<NumOps, TipMask, 1, Scaled>(ops, plan, out, maxima);
                    if constexpr (G >= 4) return CharsPerVectorLoop<NumOps, TipMask, 2, Scaled>(ops, plan, out, maxima);
                }
                return 0;
            case Nuc4Shape::General: return GeneralLoop<NumOps, TipMask, Scaled>(ops, plan, numCats, out, maxima);
        }
        return 0;
    }

    template <int NumOps, bool Scaled>
    static int RunVectors(int tipMask, const Prepared* ops, const Nuc4VectorPlan& plan, int numChars, int numCats,
                          CLFlt* out, CLFlt* maxima) {
        switch (tipMask) {
            case 0: return RunMask<NumOps, 0, Scaled>(ops, plan, numChars, numCats, out, maxima);
            case 1: return RunMask<NumOps, 1, Scaled>(ops, plan, numChars, numCats, out, maxima);
            case 2: return RunMask<NumOps, 2, Scaled>(ops, plan, numChars, numCats, out, maxima);
            case 3: return RunMask<NumOps, 3, Scaled>(ops, plan, numChars, numCats, out, maxima);
            default:
                if constexpr (NumOps == 3) {
                    switch (tipMask) {
                        case 4: return RunMask<3, 4, Scaled>(ops, plan, numChars, numCats, out, maxima);
                        case 5: return RunMask<3, 5, Scaled>(ops, plan, numChars, numCats, out, maxima);
                        case 6: return RunMask<3, 6, Scaled>(ops, plan, numChars, numCats, out, maxima);
                        default: return RunMask<3, 7, Scaled>(ops, plan, numChars, numCats, out, maxima);
                    }
                }
                return 0;
        }
    }

    // Groups first .. numChars * numCats - 1, one at a time.
    static void GroupLoop(const Nuc4Operand* ops, int numOps, long long first, int numChars, int numCats, CLFlt* out) {
        const long long numGroups = static_cast<long long>(numChars) * numCats;
        for (long long g = first; g < numGroups; ++g) {
            const int x = static_cast<int>(g / numCats);
            const int k = static_cast<int>(g % numCats);
            float r[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            for (int o = 0; o < numOps; ++o) {
                const Nuc4Operand& op = ops[o];
                float f[4];
                if (op.tipState != nullptr) {
                    const CLFlt* t = op.tipTable + op.tipState[x] * numCats + 4 * k;
                    for (int i = 0; i < 4; ++i) f[i] = t[i];
                } else {
                    const CLFlt* m = op.tiP + 16 * k;
                    const CLFlt* c = op.cl + 4 * g;
                    for (int i = 0; i < 4; ++i) {
                        float s = m[4 * i] * c[0];
                        s += m[4 * i + 1] * c[1];
                        s += m[4 * i + 2] * c[2];
                        s += m[4 * i + 3] * c[3];
                        f[i] = s;
                    }
                }
                for (int i = 0; i < 4; ++i) r[i] = o == 0 ? f[i] : r[i] * f[i];
            }
            for (int i = 0; i < 4; ++i) out[4 * g + i] = r[i];
        }
    }

    // out = the node's values; when Scaled, each character is rescaled,
    // nodeScaler[x] = log M and treeScaler[x] += nodeScaler[x], after
    // treeScaler[x] -= oldScaler[x] when oldScaler is not null.
    template <int NumOps, bool Scaled>
    static void CondLike(const Nuc4Operand* ops, int numChars, int numCats, CLFlt* out, CLFlt* nodeScaler,
                         CLFlt* treeScaler, const CLFlt* oldScaler) {
        if (numChars <= 0 || numCats <= 0) return;
        Nuc4VectorPlan plan;
        int scaled = 0;
        if (!MakeNuc4VectorPlan(W, numChars, numCats, &plan)) {
            for (int o = 0; o < NumOps; ++o)
                if (ops[o].tipState != nullptr) FillNuc4TipTable(ops[o].tiP, numCats, ops[o].tipTable, true);
            GroupLoop(ops, NumOps, 0, numChars, numCats, out);
        } else {
            Prepared prepared[NumOps];
            CLFlt scratch[Nuc4TipTableSize(kNuc4MaxVectorCats)];
            int tipMask = 0;
            for (int o = 0; o < NumOps; ++o) {
                Prepare(ops[o], plan, numCats, scratch, &prepared[o]);
                if (ops[o].tipState != nullptr) tipMask |= 1 << o;
            }
            scaled = RunVectors<NumOps, Scaled>(tipMask, prepared, plan, numChars, numCats, out, nodeScaler);
            GroupLoop(ops, NumOps, static_cast<long long>(plan.numVectors) * G, numChars, numCats, out);
        }
        if constexpr (Scaled) {
            Rescaler::Maxima(out, scaled, numChars, NUC4_STATES * numCats, nodeScaler);
            Rescaler::template Logs<Ops::kVectorLog>(nodeScaler, treeScaler, numChars, oldScaler);
        } else {
            (void)oldScaler;
        }
    }

    // The separate pass: the largest value M of each character goes to its
    // node scaler and the character's values are divided by it (a character
    // whose values all underflowed to 0 stays 0); then each node scaler
    // becomes log M and is added to the tree scaler.
    static void CondLikeScale(CLFlt* cl, int numChars, int numCats, CLFlt* nodeScaler, CLFlt* treeScaler) {
        Rescaler::template Pass<Ops::kVectorLog>(cl, numChars, NUC4_STATES * numCats, nodeScaler, treeScaler);
    }

    static int Likelihood(const SiteLikeArgs& a, SiteLikeResult* result) {
        const QvlFlt* pi = a.freqs;
        const bool hasInvar = a.invCondLikes != nullptr;
        const QvlFlt pInvar = hasInvar ? a.pInvar : 0.0;
        const QvlFlt catFreq = (hasInvar ? 1.0 - pInvar : 1.0) / a.numCats;
        const int size = NUC4_STATES * a.numCats;
        QvlFlt lnL = 0.0;
        for (int x = 0; x < a.numChars; ++x) {
            const CLFlt* c = a.cl + static_cast<long long>(x) * size;
            QvlFlt like = 0.0;
            for (int k = 0; k < a.numCats; ++k) {
                const CLFlt* ck = c + 4 * k;
                like += ck[0] * pi[0] + ck[1] * pi[1] + ck[2] * pi[2] + ck[3] * pi[3];
            }
            like *= catFreq;
            const CLFlt sc = a.treeScaler[x];
            QvlFlt siteLnL;
            if (hasInvar) {
                const QvlFlt* inv = a.invCondLikes + 4 * x;
                const QvlFlt likeI = pInvar * (inv[0] * pi[0] + inv[1] * pi[1] + inv[2] * pi[2] + inv[3] * pi[3]);
                if (sc < -200.0f)
                    siteLnL = likeI > 1e-70 ? log(likeI) : log(like) + sc;
                else
                    siteLnL = log(likeI / exp(static_cast<QvlFlt>(sc)) + like) + sc;
            } else {
                siteLnL = sc + log(like);
            }
            if (!(like >= SITE_LIKE_EPSILON && like <= SITE_LIKE_LARGEST) ||
                !(siteLnL >= -SITE_LIKE_LARGEST && siteLnL <= SITE_LIKE_LARGEST))
                return SiteLikeFailed(x, like, result);
            lnL += siteLnL * a.weights[x];
        }
        return SiteLikeSucceeded(lnL, result);
    }

    static constexpr Nuc4KernelTable Table(const char* name) {
        using Entries = KernelEntries<Nuc4Kernels, Nuc4Operand>;
        return Nuc4KernelTable{name,
                               &Entries::Down,
                               &Entries::Root,
                               &Entries::Scale,
                               &CleanExit<&Likelihood>::Call,
                               &Entries::DownScaled,
                               &Entries::RootScaled};
    }
};

}  // namespace
}  // namespace qv

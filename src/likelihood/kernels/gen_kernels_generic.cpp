// The portable n-state kernels in plain C++, the site likelihood shared by
// every variant, the root frequencies of the covarion model and the kernel
// scratch.
#include "numerics/scratch.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/rescale_impl.h"
#include "likelihood/kernels/vector_ops_generic.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// The factor of operand op for state i of block (x, k): a simple tip's
// summed column, else the sum over the states at the operand's end.
float OperandFactor(const GenOperand& op, const GenShape& sh, int x, int k, int i) {
    const int n = sh.numStates;
    // Zero observed states means there are no hidden classes, so m falls back to n and the summing
    // loop below adds nothing.
    const int m = sh.numObsStates > 0 ? sh.numObsStates : n;
    const CLFlt* p = op.tiP + static_cast<std::size_t>(k) * n * n + static_cast<std::size_t>(i) * n;
    if (op.tipState != nullptr) {
        // Tip codes are stored multiplied by n. A code outside 0..m is treated as m, the code that
        // leaves every state possible and so gives a factor of 1.
        int j = op.tipState[x] / n;
        if (j < 0 || j > m) j = m;
        if (j == m) return 1.0f;
        float s = p[j];
        // The tip fits its observed state in every hidden class, and classes lie m apart. With n =
        // 4, m = 2 and a stored 4, j is 1 and the result is p[1] + p[3].
        for (int c = j + m; c < n; c += m) s += p[c];
        return s;
    }
    const CLFlt* c = op.cl + (static_cast<std::size_t>(x) * sh.numCats + k) * n;
    float s = 0.0f;
    for (int j = 0; j < n; ++j) s += p[j] * c[j];
    return s;
}

// Multiplies the operand factors state by state. All n values of a block are read again for each
// i, so out must not overlap an operand's conditional likelihoods.
void CondLikePlain(const GenOperand* ops, int numOps, const GenShape& sh, CLFlt* out) {
    const int n = sh.numStates;
    for (int x = 0; x < sh.numChars; ++x)
        for (int k = 0; k < sh.numCats; ++k) {
            CLFlt* o = out + (static_cast<std::size_t>(x) * sh.numCats + k) * n;
            for (int i = 0; i < n; ++i) {
                float r = OperandFactor(ops[0], sh, x, k, i);
                for (int q = 1; q < numOps; ++q) r *= OperandFactor(ops[q], sh, x, k, i);
                o[i] = r;
            }
        }
}

void CondLikeDownPlain(const GenOperand& left, const GenOperand& right, const GenShape& shape, CLFlt* out) {
    const GenOperand ops[2] = {left, right};
    CondLikePlain(ops, 2, shape, out);
}

void CondLikeRootPlain(const GenOperand& left, const GenOperand& right, const GenOperand& rootTip,
                       const GenShape& shape, CLFlt* out) {
    const GenOperand ops[3] = {left, right, rootTip};
    CondLikePlain(ops, 3, shape, out);
}

void CondLikeScalePlain(CLFlt* cl, int numChars, int charSize, CLFlt* nodeScaler, CLFlt* treeScaler) {
    Rescale<GenericOps>::Pass<false>(cl, numChars, charSize, nodeScaler, treeScaler);
}

// The portable kernels take every logarithm with logf.
constexpr GenKernelTable kGenericTable = {"generic",           &CondLikeDownPlain, &CondLikeRootPlain,
                                          &CondLikeScalePlain, &GenSiteLikelihood, &CondLikeScalePlain};

// Scratch blocks of the three operand slots, aligned to 64 bytes.
struct AlignedScratch {
    std::vector<CLFlt> cells;
    CLFlt* Reserve(std::size_t floats) {
        // The 16 extra floats leave room to move the start up to the next 64-byte boundary.
        GrowScratch(cells, floats + 16, "Error: Problem allocating the scratch of the likelihood kernels.\n");
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(cells.data());
        // An address 16 past a boundary skips 48 bytes, or 12 floats; the outer remainder turns a
        // skip of 64 into 0 when the address is already aligned.
        return cells.data() + ((64 - address % 64) % 64) / sizeof(CLFlt);
    }
};

}  // namespace

const GenKernelTable* GenKernelsGeneric() { return &kGenericTable; }

CLFlt* GenKernelScratch(int slot, std::size_t floats) {
    // Each thread has its own three slots, so concurrent kernels do not overwrite each other's
    // tables. A second request for a slot reuses its memory, which is why each operand of a node
    // takes a different one.
    thread_local AlignedScratch scratch[3];
    return scratch[slot < 0 || slot > 2 ? 0 : slot].Reserve(floats);
}

int GenSiteLikelihood(const SiteLikeArgs& a, SiteLikeResult* result) {
    const int n = a.numStates;
    const QvlFlt* pi = a.freqs;
    const bool hasInvar = a.invCondLikes != nullptr;
    const QvlFlt pInvar = hasInvar ? a.pInvar : 0.0;
    // Equal share of each category in the variable part: pInvar = 0.2 with 4 categories gives 0.2.
    // Given category weights replace this factor entirely and are applied as they stand.
    const QvlFlt catFreq = (hasInvar ? 1.0 - pInvar : 1.0) / a.numCats;
    const std::size_t charSize = static_cast<std::size_t>(n) * a.numCats;
    QvlFlt lnL = 0.0;
    for (int x = 0; x < a.numChars; ++x) {
        const CLFlt* c = a.cl + static_cast<std::size_t>(x) * charSize;
        QvlFlt like = 0.0;
        if (a.catWeights == nullptr) {
            for (int k = 0; k < a.numCats; ++k)
                for (int i = 0; i < n; ++i) like += c[k * n + i] * pi[i];
            like *= catFreq;
        } else {
            for (int k = 0; k < a.numCats; ++k) {
                QvlFlt catLike = 0.0;
                for (int i = 0; i < n; ++i) catLike += c[k * n + i] * pi[i];
                like += a.catWeights[k] * catLike;
            }
        }
        const CLFlt sc = a.treeScaler[x];
        QvlFlt siteLnL;
        if (hasInvar) {
            const QvlFlt* inv = a.invCondLikes + static_cast<std::size_t>(x) * n;
            QvlFlt likeI = 0.0;
            for (int i = 0; i < n; ++i) likeI += inv[i] * pi[i];
            likeI *= pInvar;
            // The invariable part is unscaled while like carries the factor exp(sc). Below -200
            // the division by exp(sc) is avoided: the invariable part stands alone unless it is
            // negligible. Otherwise it is brought to the scale of like: sc = -10, likeI = 0.001
            // and like = 0.5 give log(22.03 + 0.5) - 10, about -6.885.
            if (sc < -200.0f)
                siteLnL = likeI > 1e-70 ? std::log(likeI) : std::log(like) + sc;
            else
                siteLnL = std::log(likeI / std::exp(static_cast<QvlFlt>(sc)) + like) + sc;
        } else {
            siteLnL = sc + std::log(like);
        }
        // Written as negated range tests so that a NaN, which fails every comparison, also ends
        // the sum here.
        if (!(like >= SITE_LIKE_EPSILON && like <= SITE_LIKE_LARGEST) ||
            !(siteLnL >= -SITE_LIKE_LARGEST && siteLnL <= SITE_LIKE_LARGEST))
            return SiteLikeFailed(x, like, result);
        lnL += siteLnL * a.weights[x];
    }
    return SiteLikeSucceeded(lnL, result);
}

// Without switching the frequencies are copied. Otherwise out receives 2m values, the m states of
// one class followed by those of the other, the same spacing of m that the tip sums use.
void GenStateFreqs(const QvlFlt* pi, int m, int n, const QvlFlt* switchRates, QvlFlt* out) {
    if (switchRates == nullptr || n == m) {
        for (int i = 0; i < n; ++i) out[i] = pi[i];
        return;
    }
    const QvlFlt s0 = switchRates[0], s1 = switchRates[1];
    for (int i = 0; i < m; ++i) {
        // Splitting by the switch rates keeps the total: pi = 0.25 with rates 1 and 3 gives 0.0625
        // and 0.1875. The rates must not sum to zero.
        out[i] = pi[i] * s0 / (s0 + s1);
        out[m + i] = pi[i] * s1 / (s0 + s1);
    }
}

}  // namespace qv

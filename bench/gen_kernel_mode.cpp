// qv-bench kernel for the n-state kernels: random inputs of one node update
// (two children, their branch matrices and tip states), timed for each
// kernel variant through the same lookup the program uses to choose them.
#include "gen_kernel_mode.h"

#include "base/kernel_registry.h"
#include "base/print.h"
#include "likelihood/kernels/gen_kernels.h"

#include "kernel_timing.h"

#include <cstddef>
#include <random>
#include <vector>

namespace bench {

namespace {

using qv::CLFlt;
using qv::GenKernelTable;
using qv::GenOperand;
using qv::GenShape;
using qv::QuorvelPrint;

// The arrays of one node update of an n-state model without hidden
// classes: characters x categories x n conditional likelihoods per child
// and for the result, one n x n matrix per category and branch, and tip
// offsets j n (j = n: all states) for the cases with simple tips.
struct GenNodeData {
    GenShape shape;
    std::vector<CLFlt> clLeft, clRight, out;
    std::vector<CLFlt> tiLeft, tiRight;
    std::vector<int> statesLeft, statesRight;
    std::vector<CLFlt> nodeScaler, treeScaler;

    GenNodeData(int n, int chars, int cats, unsigned seed) {
        shape.numStates = shape.numObsStates = n;
        shape.numChars = chars;
        shape.numCats = cats;
        std::mt19937 rng(seed);
        const std::size_t size =
            static_cast<std::size_t>(chars) * static_cast<std::size_t>(cats) * static_cast<std::size_t>(n);
        bench::FillPair(clLeft, clRight, size, 1.0f, rng);
        out.resize(size);
        // Rows that sum to about 1, as transition probabilities do.
        bench::FillPair(tiLeft, tiRight,
                        static_cast<std::size_t>(cats) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n),
                        2.0f / static_cast<float>(n), rng);
        bench::FillTipStates(statesLeft, chars, n, rng);
        bench::FillTipStates(statesRight, chars, n, rng);
        nodeScaler.assign(static_cast<std::size_t>(chars), 0.0f);
        treeScaler.assign(static_cast<std::size_t>(chars), 0.0f);
    }

    GenOperand Interior(bool left) const {
        GenOperand op;
        op.cl = left ? clLeft.data() : clRight.data();
        op.tiP = left ? tiLeft.data() : tiRight.data();
        return op;
    }
    GenOperand Tip(bool left) const {
        GenOperand op;
        op.tiP = left ? tiLeft.data() : tiRight.data();
        op.tipState = left ? statesLeft.data() : statesRight.data();
        return op;
    }
    double SiteCats() const { return static_cast<double>(shape.numChars) * shape.numCats; }
};

}  // namespace

int RunGenKernelMode(const std::vector<int>& stateCounts, double seconds) {
    QuorvelPrint("n-state conditional-likelihood kernels: millions of (character x rate category)\n");
    QuorvelPrint("updates per second for one node update, single thread. Kernel in use: %s.\n\n", qv::genKernels.name);
    QuorvelPrint("%-8s %6s %4s %9s %10s %12s %12s %12s %12s\n", "kernel", "states", "cats", "chars", "data",
                 "2 interior", "tip+interior", "2 tips", "rescale");
    const int catCounts[] = {1, 4};
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; ++v) {
        const GenKernelTable* k = qv::FindGenKernels(qv::KernelVariantName(v));
        if (k == nullptr) continue;
        for (int n : stateCounts) {
            for (int cats : catCounts) {
                for (double bytes : kDataBytes) {
                    // Two children and the result, floats.
                    const double perChar = 3.0 * n * cats * sizeof(CLFlt);
                    const int chars = static_cast<int>(bytes / perChar) > 0 ? static_cast<int>(bytes / perChar) : 1;
                    GenNodeData d(n, chars, cats, 12345u);
                    const NodeRates r = MeasureNodeUpdates(
                        d,
                        [&](const GenOperand& a, const GenOperand& b) { k->condLikeDown(a, b, d.shape, d.out.data()); },
                        [&] {
                            k->condLikeScale(d.clLeft.data(), d.shape.numChars, d.shape.numCats * d.shape.numStates,
                                             d.nodeScaler.data(), d.treeScaler.data());
                        },
                        d.clLeft, d.SiteCats(), SecondsFor(bytes, seconds));
                    QuorvelPrint("%-8s %6d %4d %9d %10s %12.1f %12.1f %12.1f %12.1f\n", k->name, n, cats, chars,
                                 Bytes(chars * perChar).c_str(), r.twoInterior, r.tipAndInterior, r.twoTips, r.rescale);
                }
            }
        }
    }
    return 0;
}

}  // namespace bench

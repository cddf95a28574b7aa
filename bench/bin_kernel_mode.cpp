// qv-bench kernel for the binary kernels: random inputs of one node update
// (two children with their branch matrices; a tip is its row of 0/1
// values), timed for each kernel variant through the same lookup the
// program uses to choose them.
#include "bin_kernel_mode.h"

#include "base/kernel_registry.h"
#include "base/print.h"
#include "likelihood/kernels/bin_kernels.h"

#include "kernel_timing.h"

#include <cstddef>
#include <random>
#include <vector>

namespace bench {

namespace {

using qv::BinKernelTable;
using qv::BinOperand;
using qv::CLFlt;
using qv::QuorvelPrint;

// Builds random node updates for the binary kernels, times them and prints one row for each
// available variant, category count and data size. BinNodeData owns the arrays of one update and
// hands them out as operands of bare pointers, so it must outlive the timing call that uses them.
// The lambdas in RunBinKernelMode bind a variant's down, rescale and combined passes to these
// arrays, and MeasureScaledNodeUpdates chooses which children they get. The seed is fixed, so the
// variants meet the same input for a given row size.
struct BinNodeData {
    int numChars, numCats;
    std::vector<CLFlt> clLeft, clRight, tipLeft, tipRight, out;
    std::vector<CLFlt> tiLeft, tiRight;
    std::vector<CLFlt> nodeScaler, treeScaler;

    BinNodeData(int chars, int cats, unsigned seed) : numChars(chars), numCats(cats) {
        std::mt19937 rng(seed);
        // Two values for each character and category; the casts come before the products, so these
        // are not formed in int.
        const std::size_t size = static_cast<std::size_t>(chars) * static_cast<std::size_t>(cats) * 2;
        bench::FillPair(clLeft, clRight, size, 1.0f, rng);
        out.resize(size);
        // Four entries per category, one 2 x 2 matrix for each branch.
        bench::FillPair(tiLeft, tiRight, static_cast<std::size_t>(cats) * 4, 1.0f, rng);
        // Absence, presence or either, the same in every category.
        std::uniform_int_distribution<int> code(1, 3);
        tipLeft.resize(size);
        tipRight.resize(size);
        // Bit 0 of a code becomes the first value and bit 1 the second: 1 gives (1, 0), 2 gives
        // (0, 1) and 3 gives (1, 1). The range starts at 1, so (0, 0) does not occur.
        for (std::size_t g = 0; g < size / 2; ++g) {
            const int l = code(rng), r = code(rng);
            tipLeft[2 * g] = static_cast<float>(l & 1);
            tipLeft[2 * g + 1] = static_cast<float>(l >> 1);
            tipRight[2 * g] = static_cast<float>(r & 1);
            tipRight[2 * g + 1] = static_cast<float>(r >> 1);
        }
        nodeScaler.assign(static_cast<std::size_t>(chars), 0.0f);
        treeScaler.assign(static_cast<std::size_t>(chars), 0.0f);
    }

    BinOperand Interior(bool left) const {
        return {left ? clLeft.data() : clRight.data(), left ? tiLeft.data() : tiRight.data()};
    }
    BinOperand Tip(bool left) const {
        return {left ? tipLeft.data() : tipRight.data(), left ? tiLeft.data() : tiRight.data()};
    }
    double SiteCats() const { return static_cast<double>(numChars) * numCats; }
};

}  // namespace

int RunBinKernelMode(double seconds) {
    QuorvelPrint("Binary conditional-likelihood kernels: millions of (character x rate category)\n");
    QuorvelPrint("updates per second for one node update, single thread. Kernel in use: %s.\n\n", qv::binKernels.name);
    QuorvelPrint("%-8s %6s %4s %9s %10s %12s %12s %12s %12s %12s %12s\n", "kernel", "states", "cats", "chars", "data",
                 "2 interior", "tip+interior", "2 tips", "rescale", "2 passes", "2 int+scale");
    const int catCounts[] = {1, 4};
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; ++v) {
        // A variant whose lookup gives null is left out of the table.
        const BinKernelTable* k = qv::FindBinKernels(qv::KernelVariantName(v));
        if (k == nullptr) continue;
        for (int cats : catCounts) {
            for (double bytes : kDataBytes) {
                // Two children and the result, floats.
                const double perChar = 3.0 * 2 * cats * sizeof(CLFlt);
                // With 4 categories a character takes 96 bytes, so 24 KiB gives 256 characters.
                // The floor of 1 keeps the arrays from being empty.
                const int chars = static_cast<int>(bytes / perChar) > 0 ? static_cast<int>(bytes / perChar) : 1;
                BinNodeData d(chars, cats, 12345u);
                const NodeRates r = MeasureScaledNodeUpdates(
                    d,
                    [&](const auto& a, const auto& b) { k->condLikeDown(a, b, d.numChars, d.numCats, d.out.data()); },
                    [&] {
                        // Rescaling is timed after the three down passes, so the values restored
                        // before each call are those the two-tip update left in out.
                        k->condLikeScale(d.out.data(), d.numChars, d.numCats, d.nodeScaler.data(), d.treeScaler.data());
                    },
                    d.out,
                    [&](const auto& a, const auto& b) {
                        k->condLikeDownScaled(a, b, d.numChars, d.numCats, d.out.data(), d.nodeScaler.data(),
                                              d.treeScaler.data(), nullptr);
                    },
                    d.SiteCats(), SecondsFor(bytes, seconds));
                // The size printed is worked out again from the whole number of characters, so it
                // can fall slightly below the target.
                QuorvelPrint("%-8s %6d %4d %9d %10s %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n", k->name, 2, cats,
                             chars, Bytes(chars * perChar).c_str(), r.twoInterior, r.tipAndInterior, r.twoTips,
                             r.rescale, r.twoPasses, r.scaledTwoInterior);
            }
        }
    }
    return 0;
}

}  // namespace bench

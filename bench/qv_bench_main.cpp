// qv-bench: throughput of the likelihood code, and the time of reading large
// inputs.
//
//   qv-bench kernel [--seconds S] [--states LIST]
//       conditional-likelihood updates per second (characters x rate
//       categories of one node update, in millions) of every kernel variant
//       this processor supports, for data that fits in the first- and
//       second-level caches and for data that does not fit in any cache:
//       the four-state kernels (state count 4) and the n-state kernels
//       (any other count; 20 and 61 by default), gen_kernel_mode.cpp; and,
//       for "bin" in the list, the binary kernels, bin_kernel_mode.cpp.
//   qv-bench lnl DATA.nex TREE.nwk [options]
//       the full-tree log likelihood through the program's own likelihood
//       code, evaluated repeatedly (lnl_mode.cpp).
//   qv-bench mkdata OUT.nex OUT.nwk [options]
//       simulated standard characters, each showing all of its states, and
//       their tree (mkdata_mode.cpp).
//   qv-bench pars DATA.nex TREE.nwk [--reps N]
//       the Fitch length of the tree under the parsimony model, in full and
//       after a proposal near the tips (pars_mode.cpp).
//   qv-bench names [--taxa N] [--columns C] [--rows R]
//       the seconds the program takes to read a matrix of N taxa, a user
//       tree of all of them and to summarise a parameter file of C columns
//       with sump, on inputs it writes itself (names_mode.cpp).
#include "base/kernel_registry.h"
#include "base/print.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/nuc4_kernels.h"

#include "bin_kernel_mode.h"
#include "gen_kernel_mode.h"
#include "kernel_timing.h"
#include "lnl_mode.h"
#include "lnl_options.h"
#include "mkdata_mode.h"
#include "names_mode.h"
#include "pars_mode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::Nuc4KernelTable;
using qv::Nuc4Operand;
using qv::QuorvelPrint;

// Random inputs of one node update: two children with conditional
// likelihoods, branch matrices and tip states, and the output row.
struct NodeData {
    int numChars;
    int numCats;
    std::vector<CLFlt> clLeft, clRight, out;
    std::vector<CLFlt> tiLeft, tiRight, tableLeft, tableRight;
    std::vector<int> statesLeft, statesRight;
    std::vector<CLFlt> nodeScaler, treeScaler;

    NodeData(int chars, int cats, unsigned seed) : numChars(chars), numCats(cats) {
        std::mt19937 rng(seed);
        const std::size_t size = static_cast<std::size_t>(chars) * static_cast<std::size_t>(qv::Nuc4CharSize(cats));
        bench::FillPair(clLeft, clRight, size, 1.0f, rng);
        out.resize(size);
        bench::FillPair(tiLeft, tiRight, static_cast<std::size_t>(16 * cats), 0.25f, rng);
        tableLeft.resize(static_cast<std::size_t>(qv::Nuc4TipTableSize(cats)));
        tableRight.resize(tableLeft.size());
        bench::FillTipStates(statesLeft, chars, 4, rng);
        bench::FillTipStates(statesRight, chars, 4, rng);
        nodeScaler.assign(static_cast<std::size_t>(chars), 0.0f);
        treeScaler.assign(static_cast<std::size_t>(chars), 0.0f);
    }

    Nuc4Operand Interior(bool left) const {
        Nuc4Operand op;
        op.cl = left ? clLeft.data() : clRight.data();
        op.tiP = left ? tiLeft.data() : tiRight.data();
        return op;
    }
    Nuc4Operand Tip(bool left) {
        Nuc4Operand op;
        op.tiP = left ? tiLeft.data() : tiRight.data();
        op.tipState = left ? statesLeft.data() : statesRight.data();
        op.tipTable = left ? tableLeft.data() : tableRight.data();
        return op;
    }
};

int RunKernelMode(double seconds) {
    QuorvelPrint("Four-state conditional-likelihood kernels: millions of (character x rate category)\n");
    QuorvelPrint("updates per second for one node update, single thread. Kernel in use: %s.\n\n", qv::nuc4Kernels.name);
    QuorvelPrint("%-8s %4s %9s %10s %12s %12s %12s %12s %12s %12s\n", "kernel", "cats", "chars", "data", "2 interior",
                 "tip+interior", "2 tips", "rescale", "2 passes", "2 int+scale");
    // Site-category counts of about 24 KiB (first-level cache), 768 KiB
    // (second-level cache) and 192 MiB (main memory) of input and output.
    const int sizes[] = {512, 16384, 4194304};
    const int catCounts[] = {1, 4};
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; ++v) {
        const Nuc4KernelTable* k = qv::FindNuc4Kernels(qv::KernelVariantName(v));
        if (k == nullptr) continue;
        for (int cats : catCounts) {
            for (int siteCats : sizes) {
                NodeData d(siteCats / cats, cats, 12345u);
                const double bytes = 3.0 * static_cast<double>(d.clLeft.size()) * sizeof(CLFlt);
                const bench::NodeRates r = bench::MeasureScaledNodeUpdates(
                    d,
                    [&](const auto& a, const auto& b) { k->condLikeDown(a, b, d.numChars, d.numCats, d.out.data()); },
                    [&] {
                        k->condLikeScale(d.out.data(), d.numChars, d.numCats, d.nodeScaler.data(), d.treeScaler.data());
                    },
                    d.out,
                    [&](const auto& a, const auto& b) {
                        k->condLikeDownScaled(a, b, d.numChars, d.numCats, d.out.data(), d.nodeScaler.data(),
                                              d.treeScaler.data(), nullptr);
                    },
                    static_cast<double>(d.numChars) * d.numCats, siteCats >= 1000000 ? seconds * 2.0 : seconds);
                QuorvelPrint("%-8s %4d %9d %10s %12.0f %12.0f %12.0f %12.0f %12.0f %12.0f\n", k->name, cats, d.numChars,
                             bench::Bytes(bytes).c_str(), r.twoInterior, r.tipAndInterior, r.twoTips, r.rescale,
                             r.twoPasses, r.scaledTwoInterior);
            }
        }
    }
    return 0;
}

void PrintUsage() {
    QuorvelPrint("Usage: qv-bench kernel [--seconds S] [--states LIST]\n");
    QuorvelPrint("  LIST: state counts separated by commas, 4 for the four-state kernels, any other\n");
    QuorvelPrint("  count from 2 to %d for the n-state kernels, bin for the binary kernels\n", qv::GEN_MAX_STATES);
    QuorvelPrint("  (default 4,20,61).\n");
    bench::PrintLnlUsage("       ");
    QuorvelPrint("       qv-bench pars DATA.nex TREE.nwk [--reps N] [--verbose]\n");
    PrintMkDataUsage("       ");
    QuorvelPrint("       qv-bench names [--taxa N] [--columns C] [--rows R]\n");
}

// "4,20,61,bin": every count from 2 to GEN_MAX_STATES, at least one item;
// *binary tells whether "bin" was among them.
bool ParseStateCounts(const char* text, std::vector<int>* counts, bool* binary) {
    std::vector<int> c;
    bool bin = false;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        if (item == "bin") {
            bin = true;
            continue;
        }
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        if (end == item.c_str() || *end != '\0' || v < 2 || v > qv::GEN_MAX_STATES) return false;
        c.push_back(static_cast<int>(v));
    }
    if (c.empty() && !bin) return false;
    *counts = c;
    *binary = bin;
    return true;
}

int RunKernelModes(int argc, char** argv) {
    double seconds = 1.0;
    std::vector<int> states = {4, 20, 61};
    bool binary = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(seconds > 0.0) || !std::isfinite(seconds)) {
                QuorvelPrint("qv-bench kernel: --seconds takes a positive number of seconds, not \"%s\"\n", argv[i]);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--states") == 0 && i + 1 < argc) {
            if (!ParseStateCounts(argv[++i], &states, &binary)) {
                QuorvelPrint(
                    "qv-bench kernel: --states takes state counts from 2 to %d or bin separated by "
                    "commas, not \"%s\"\n",
                    qv::GEN_MAX_STATES, argv[i]);
                return 1;
            }
        } else {
            PrintUsage();
            return 1;
        }
    }
    std::vector<int> general;
    bool four = false;
    for (int n : states) {
        if (n == 4)
            four = true;
        else
            general.push_back(n);
    }
    if (four && RunKernelMode(seconds) != 0) return 1;
    if (four && !general.empty()) QuorvelPrint("\n");
    if (!general.empty() && bench::RunGenKernelMode(general, seconds) != 0) return 1;
    if (binary && (four || !general.empty())) QuorvelPrint("\n");
    if (binary) return bench::RunBinKernelMode(seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 1;
    }
    if (std::strcmp(argv[1], "kernel") == 0) return RunKernelModes(argc, argv);
    if (std::strcmp(argv[1], "lnl") == 0) return RunLnlMode(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "pars") == 0) return RunParsMode(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "mkdata") == 0) return RunMkDataMode(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "names") == 0) return RunNamesMode(argc - 1, argv + 1);
    PrintUsage();
    return 1;
}

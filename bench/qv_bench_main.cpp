// qv-bench: throughput of the likelihood code.
//
//   qv-bench kernel [--seconds S]
//       conditional-likelihood updates per second (characters x rate
//       categories of one node update, in millions) of every four-state
//       kernel this processor supports, for data that fits in the first- and
//       second-level caches and for data that does not fit in any cache.
//   qv-bench lnl DATA.nex TREE.nwk [options]
//       the full-tree log likelihood through the program's own likelihood
//       code, evaluated repeatedly (lnl_mode.cpp).
#include "interpreter/print.h"
#include "lnl_mode.h"
#include "likelihood/nuc4_kernels.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::Nuc4KernelTable;
using qv::Nuc4Operand;
using qv::QuorvelPrint;

using Clock = std::chrono::steady_clock;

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
        std::uniform_real_distribution<float> unit(0.01f, 1.0f);
        const std::size_t size = static_cast<std::size_t>(chars) * static_cast<std::size_t>(qv::Nuc4CharSize(cats));
        clLeft.resize(size);
        clRight.resize(size);
        out.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            clLeft[i] = unit(rng);
            clRight[i] = unit(rng);
        }
        tiLeft.resize(static_cast<std::size_t>(16 * cats));
        tiRight.resize(tiLeft.size());
        for (std::size_t i = 0; i < tiLeft.size(); ++i) {
            tiLeft[i] = unit(rng) * 0.25f;
            tiRight[i] = unit(rng) * 0.25f;
        }
        tableLeft.resize(static_cast<std::size_t>(qv::Nuc4TipTableSize(cats)));
        tableRight.resize(tableLeft.size());
        std::uniform_int_distribution<int> state(0, 4);
        statesLeft.resize(static_cast<std::size_t>(chars));
        statesRight.resize(static_cast<std::size_t>(chars));
        for (int x = 0; x < chars; ++x) {
            statesLeft[static_cast<std::size_t>(x)] = 4 * state(rng);
            statesRight[static_cast<std::size_t>(x)] = 4 * state(rng);
        }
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

enum class Case { TwoInterior, TipAndInterior, TwoTips, Scale };

void RunOnce(const Nuc4KernelTable& k, Case c, NodeData& d) {
    switch (c) {
        case Case::TwoInterior:
            k.condLikeDown(d.Interior(true), d.Interior(false), d.numChars, d.numCats, d.out.data());
            break;
        case Case::TipAndInterior:
            k.condLikeDown(d.Tip(true), d.Interior(false), d.numChars, d.numCats, d.out.data());
            break;
        case Case::TwoTips:
            k.condLikeDown(d.Tip(true), d.Tip(false), d.numChars, d.numCats, d.out.data());
            break;
        case Case::Scale:
            k.condLikeScale(d.clLeft.data(), d.numChars, d.numCats, d.nodeScaler.data(), d.treeScaler.data());
            break;
    }
}

// Millions of character-category updates per second: the best of five
// rounds, each repeating the update for at least a fifth of the time given.
double Measure(const Nuc4KernelTable& k, Case c, NodeData& d, double seconds) {
    RunOnce(k, c, d);
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        long long calls = 0;
        const Clock::time_point start = Clock::now();
        double elapsed = 0.0;
        do {
            RunOnce(k, c, d);
            ++calls;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < seconds / 5.0);
        const double rate = static_cast<double>(calls) * d.numChars * d.numCats / elapsed / 1.0e6;
        if (rate > best) best = rate;
    }
    return best;
}

std::string Bytes(double b) {
    if (b >= 1024.0 * 1024.0) return qv::FormatString("%.0f MiB", b / (1024.0 * 1024.0));
    return qv::FormatString("%.0f KiB", b / 1024.0);
}

int RunKernelMode(double seconds) {
    QuorvelPrint("Four-state conditional-likelihood kernels: millions of (character x rate category)\n");
    QuorvelPrint("updates per second for one node update, single thread. Kernel in use: %s.\n\n",
                 qv::nuc4Kernels.name);
    QuorvelPrint("%-8s %4s %9s %10s %12s %12s %12s %12s\n", "kernel", "cats", "chars", "data", "2 interior",
                 "tip+interior", "2 tips", "rescale");
    // Site-category counts of about 24 KiB (first-level cache), 768 KiB
    // (second-level cache) and 192 MiB (main memory) of input and output.
    const int sizes[] = {512, 16384, 4194304};
    const int catCounts[] = {1, 4};
    for (int v = 0; v < qv::NumNuc4KernelVariants(); ++v) {
        const Nuc4KernelTable* k = qv::FindNuc4Kernels(qv::Nuc4KernelVariantName(v));
        if (k == nullptr) continue;
        for (int cats : catCounts) {
            for (int siteCats : sizes) {
                NodeData d(siteCats / cats, cats, 12345u);
                const double bytes = 3.0 * static_cast<double>(d.clLeft.size()) * sizeof(CLFlt);
                const double t = siteCats >= 1000000 ? seconds * 2.0 : seconds;
                QuorvelPrint("%-8s %4d %9d %10s %12.0f %12.0f %12.0f %12.0f\n", k->name, cats, d.numChars,
                             Bytes(bytes).c_str(), Measure(*k, Case::TwoInterior, d, t),
                             Measure(*k, Case::TipAndInterior, d, t), Measure(*k, Case::TwoTips, d, t),
                             Measure(*k, Case::Scale, d, t));
            }
        }
    }
    return 0;
}

void PrintUsage() {
    QuorvelPrint("Usage: qv-bench kernel [--seconds S]\n");
    QuorvelPrint("       qv-bench lnl DATA.nex TREE.nwk [--model jc|f81|hky] [--kappa K] [--freqs A,C,G,T]\n");
    QuorvelPrint("                [--alpha A] [--ncat N] [--pinvar P] [--reps N]\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 1;
    }
    if (std::strcmp(argv[1], "kernel") == 0) {
        double seconds = 1.0;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
                seconds = std::atof(argv[++i]);
                if (!(seconds > 0.0)) seconds = 1.0;
            } else {
                PrintUsage();
                return 1;
            }
        }
        return RunKernelMode(seconds);
    }
    if (std::strcmp(argv[1], "lnl") == 0) return RunLnlMode(argc - 1, argv + 1);
    PrintUsage();
    return 1;
}

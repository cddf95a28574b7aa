// qv-bench mkdata: simulated standard characters for the lnl mode. A random
// unrooted tree of the given number of taxa (random addition of the taxa,
// branch lengths drawn from an exponential distribution) and characters
// simulated on it under the Mk model with equal frequencies and a gamma
// rate per character; only characters that show every one of the K states
// are kept, so that each character has K states in the program as well.
// With --dna (K = 4) the same matrix is also written as nucleotides, states
// 0 1 2 3 as A C G T, so that the four-state standard and DNA kernels can
// be timed on the same data.
#include "mkdata_mode.h"

#include "base/print.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::QuorvelPrint;

struct MkDataOptions {
    int taxa = 40;
    int chars = 2000;
    int states = 4;
    double alpha = 0.5;       // shape of the gamma rates of the characters
    double meanLength = 0.1;  // mean branch length
    unsigned seed = 1;
    std::string data, tree, dna;
};

// An unrooted tree as the branches (parent, child) of a tree rooted at
// tip 0, children after their parents; node ids below `taxa` are tips.
struct SimTree {
    int taxa = 0;
    std::vector<int> parent;     // of each node; -1 for tip 0
    std::vector<double> length;  // of the branch above each node
    std::vector<std::vector<int>> children;
};

// Random addition: each new tip splits a branch chosen uniformly.
SimTree RandomTree(int taxa, double meanLength, std::mt19937& rng) {
    SimTree t;
    t.taxa = taxa;
    const int nodes = 2 * taxa - 2;
    t.parent.assign(static_cast<std::size_t>(nodes), -1);
    // Start: tip 0 - node `taxa` with tips 1 and 2 below it.
    int next = taxa;
    const int first = next++;
    t.parent[static_cast<std::size_t>(first)] = 0;
    t.parent[1] = first;
    t.parent[2] = first;
    for (int tip = 3; tip < taxa; tip++) {
        // The branches are those above every node except tip 0.
        std::vector<int> branches;
        for (int v = 1; v < nodes; v++)
            if (t.parent[static_cast<std::size_t>(v)] >= 0) branches.push_back(v);
        const int below = branches[std::uniform_int_distribution<std::size_t>(0, branches.size() - 1)(rng)];
        const int inner = next++;
        t.parent[static_cast<std::size_t>(inner)] = t.parent[static_cast<std::size_t>(below)];
        t.parent[static_cast<std::size_t>(below)] = inner;
        t.parent[static_cast<std::size_t>(tip)] = inner;
    }
    std::exponential_distribution<double> len(1.0 / meanLength);
    t.length.assign(static_cast<std::size_t>(nodes), 0.0);
    t.children.assign(static_cast<std::size_t>(nodes), {});
    for (int v = 1; v < nodes; v++) {
        t.length[static_cast<std::size_t>(v)] = len(rng);
        t.children[static_cast<std::size_t>(t.parent[static_cast<std::size_t>(v)])].push_back(v);
    }
    return t;
}

std::string Label(int tip) { return "t" + std::to_string(tip + 1); }

void WriteSubtree(const SimTree& t, int v, std::string* out) {
    const std::vector<int>& c = t.children[static_cast<std::size_t>(v)];
    if (c.empty()) {
        *out += Label(v);
    } else {
        *out += "(";
        for (std::size_t i = 0; i < c.size(); i++) {
            if (i > 0) *out += ",";
            WriteSubtree(t, c[i], out);
        }
        *out += ")";
    }
    char len[32];
    std::snprintf(len, sizeof len, ":%.6f", t.length[static_cast<std::size_t>(v)]);
    *out += len;
}

// The tree unrooted at tip 0's neighbour: (t1:l, subtrees...).
std::string Newick(const SimTree& t) {
    const int top = t.children[0][0];
    std::string s = "(" + Label(0);
    char len[32];
    std::snprintf(len, sizeof len, ":%.6f", t.length[static_cast<std::size_t>(top)]);
    s += len;
    for (int c : t.children[static_cast<std::size_t>(top)]) {
        s += ",";
        WriteSubtree(t, c, &s);
    }
    return s + ");\n";
}

// One character: the state of each tip, simulated down from tip 0 under
// Mk with k states at rate r.
std::vector<int> SimulateCharacter(const SimTree& t, int k, double r, std::mt19937& rng) {
    std::vector<int> state(t.parent.size(), 0);
    state[0] = std::uniform_int_distribution<int>(0, k - 1)(rng);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<int> order = {0};
    for (std::size_t i = 0; i < order.size(); i++) {
        const int v = order[i];
        for (int c : t.children[static_cast<std::size_t>(v)]) {
            // Probability of leaving the state: (k - 1)/k (1 - e^{-k/(k-1) r l}),
            // each other state equally likely.
            const double e = std::exp(-static_cast<double>(k) / (k - 1) * r * t.length[static_cast<std::size_t>(c)]);
            const double change = (k - 1.0) / k * (1.0 - e);
            int s = state[static_cast<std::size_t>(v)];
            if (u(rng) < change) {
                const int other = std::uniform_int_distribution<int>(0, k - 2)(rng);
                s = other >= s ? other + 1 : other;
            }
            state[static_cast<std::size_t>(c)] = s;
            order.push_back(c);
        }
    }
    state.resize(static_cast<std::size_t>(t.taxa));
    return state;
}

bool WriteMatrix(const std::string& path, const char* format, const std::vector<std::string>& rows,
                 const MkDataOptions& o) {
    std::ofstream f(path);
    if (!f) return false;
    f << "#NEXUS\n[" << o.taxa << " taxa x " << o.chars << " characters simulated by qv-bench mkdata: Mk, " << o.states
      << " states, gamma shape " << o.alpha << ", seed " << o.seed
      << "; every character shows all states]\nbegin data;\n   dimensions ntax=" << o.taxa << " nchar=" << o.chars
      << ";\n   format " << format << ";\n   matrix\n";
    for (std::size_t i = 0; i < rows.size(); i++) f << "   " << Label(static_cast<int>(i)) << "  " << rows[i] << "\n";
    f << "   ;\nend;\n";
    return static_cast<bool>(f);
}

bool ParseInt(const char* text, int lo, int hi, int* v) {
    char* end = nullptr;
    const long x = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || x < lo || x > hi) return false;
    *v = static_cast<int>(x);
    return true;
}

bool ParsePositive(const char* text, double* v) {
    char* end = nullptr;
    *v = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(*v) && *v > 0.0;
}

bool ParseOptions(int argc, char** argv, MkDataOptions* o) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        int seed = 0;
        if (a == "--taxa" && hasValue) {
            if (!ParseInt(argv[++i], 4, 10000, &o->taxa)) return false;
        } else if (a == "--chars" && hasValue) {
            if (!ParseInt(argv[++i], 1, 10000000, &o->chars)) return false;
        } else if (a == "--states" && hasValue) {
            if (!ParseInt(argv[++i], 2, 10, &o->states)) return false;
        } else if (a == "--alpha" && hasValue) {
            if (!ParsePositive(argv[++i], &o->alpha)) return false;
        } else if (a == "--length" && hasValue) {
            if (!ParsePositive(argv[++i], &o->meanLength)) return false;
        } else if (a == "--seed" && hasValue) {
            if (!ParseInt(argv[++i], 1, 2147483647, &seed)) return false;
            o->seed = static_cast<unsigned>(seed);
        } else if (a == "--dna" && hasValue) {
            o->dna = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            files.push_back(a);
        } else {
            return false;
        }
    }
    if (files.size() != 2 || (!o->dna.empty() && o->states != 4)) return false;
    o->data = files[0];
    o->tree = files[1];
    // At least K taxa, or no character can show all K states.
    return o->taxa >= o->states;
}

}  // namespace

void PrintMkDataUsage(const char* lead) {
    QuorvelPrint("%sqv-bench mkdata OUT.nex OUT.nwk [--taxa N] [--chars N] [--states K] [--alpha A]\n", lead);
    QuorvelPrint("         [--length L] [--seed S] [--dna OUT_DNA.nex]\n");
    QuorvelPrint("  simulated standard characters (Mk, gamma rates of shape A, K states from 2 to 10, each\n");
    QuorvelPrint("  character showing all of them) on a random tree with mean branch length L; --dna (K = 4)\n");
    QuorvelPrint("  writes the same matrix as nucleotides as well. Defaults 40 taxa, 2000 characters, 4\n");
    QuorvelPrint("  states, A 0.5, L 0.1, seed 1.\n");
}

int RunMkDataMode(int argc, char** argv) {
    MkDataOptions o;
    if (!ParseOptions(argc, argv, &o)) {
        PrintMkDataUsage("Usage: ");
        return 1;
    }
    std::mt19937 rng(o.seed);
    const SimTree t = RandomTree(o.taxa, o.meanLength, rng);
    std::gamma_distribution<double> rate(o.alpha, 1.0 / o.alpha);
    std::vector<std::string> rows(static_cast<std::size_t>(o.taxa)), dna(rows.size());
    const long limit = 10000L * o.chars;
    long tries = 0;
    for (int x = 0; x < o.chars;) {
        if (++tries > limit) {
            QuorvelPrint("qv-bench mkdata: too few characters show all %d states; try a larger --length\n", o.states);
            return 1;
        }
        const std::vector<int> s = SimulateCharacter(t, o.states, rate(rng), rng);
        std::vector<bool> seen(static_cast<std::size_t>(o.states), false);
        int distinct = 0;
        for (int v : s)
            if (!seen[static_cast<std::size_t>(v)]) {
                seen[static_cast<std::size_t>(v)] = true;
                distinct++;
            }
        if (distinct < o.states) continue;
        for (std::size_t i = 0; i < rows.size(); i++) {
            rows[i] += static_cast<char>('0' + s[i]);
            dna[i] += "ACGT"[s[i] % 4];
        }
        x++;
    }
    std::ofstream tree(o.tree);
    tree << Newick(t);
    if (!tree || !WriteMatrix(o.data, "datatype=standard", rows, o) ||
        (!o.dna.empty() && !WriteMatrix(o.dna, "datatype=dna", dna, o))) {
        QuorvelPrint("qv-bench mkdata: could not write the files\n");
        return 1;
    }
    return 0;
}

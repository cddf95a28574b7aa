// Heat swaps under character reweighting, through the program with the
// likelihood self-check on in every generation: a swap gives each chain the
// weights of its new heat, and the log likelihood it keeps must be the one
// a recomputation under those weights gives, for divisions under the
// parsimony model (whose length is kept by differences of node lengths) as
// for likelihood divisions. A seeded campaign of short random analyses over
// every data type, and the analysis that first showed a stale value.
#include "e2e/harness.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

std::string Example(const std::string& name) { return std::string(QV_EXAMPLES_DIR) + "/" + name; }

// The rows (name, characters) of the matrix of a data file whose rows are
// one line each.
std::vector<std::pair<std::string, std::string>> MatrixRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::pair<std::string, std::string>> rows;
    bool inMatrix = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, chars;
        words >> name >> chars;
        if (!inMatrix) {
            inMatrix = name == "matrix";
            continue;
        }
        if (name.empty() || name[0] == '[') continue;
        if (name[0] == ';') break;
        rows.emplace_back(name, chars);
    }
    return rows;
}

// A mixed matrix of two examples with the same taxa in the same order: the
// first `na` characters of a as type ta, then the first `nb` of b as tb.
std::string MixedOf(const std::string& a, const char* ta, int na, const std::string& b, const char* tb, int nb) {
    const auto ra = MatrixRows(a), rb = MatrixRows(b);
    EXPECT_FALSE(ra.empty());
    EXPECT_EQ(ra.size(), rb.size());
    std::ostringstream s;
    s << "#NEXUS\nbegin data;\ndimensions ntax=" << ra.size() << " nchar=" << na + nb << ";\n"
      << "format datatype=mixed(" << ta << ":1-" << na << "," << tb << ":" << na + 1 << "-" << na + nb
      << ") missing=? gap=- matchchar=.;\nmatrix\n";
    for (std::size_t i = 0; i < ra.size() && i < rb.size(); i++) {
        EXPECT_EQ(ra[i].first, rb[i].first);
        s << ra[i].first << " " << ra[i].second.substr(0, static_cast<std::size_t>(na)) << " "
          << rb[i].second.substr(0, static_cast<std::size_t>(nb)) << "\n";
    }
    s << ";\nend;\n";
    return s.str();
}

// A division's data type, for its model choices.
enum class Kind { Dna, Protein, Restriction, Standard };

// Draws of the campaign from one seeded engine; the modulo keeps them the
// same on every standard library.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    template <typename T>
    const T& From(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
    }

private:
    std::mt19937 engine_;
};

// The lset of a likelihood division of the kind.
std::string LikelihoodModel(Kind kind, Draw& draw) {
    switch (kind) {
        case Kind::Dna:
            return draw.From<std::string>(
                {"nst=1", "nst=2 rates=gamma", "nst=6 rates=invgamma", "nst=2 rates=propinv", "nst=1 covarion=yes"});
        case Kind::Protein: return draw.From<std::string>({"rates=equal", "rates=gamma", "rates=propinv"});
        case Kind::Restriction:
        case Kind::Standard: return draw.From<std::string>({"rates=equal", "rates=gamma"});
    }
    return "";
}

struct Analysis {
    std::string data;      // the data file's text, or empty for an example
    std::string example;   // the example file copied in as the data
    std::string commands;  // what is typed at the prompt before quit
};

// One random short analysis: a data type (mixed ones of two types), one or
// two divisions each under the parsimony model or a likelihood model (at
// least one under the parsimony model in most), several chains with
// reweighting, frequent swaps.
Analysis RandomAnalysis(Draw& draw) {
    Analysis a;
    // The examples of one data type, with their numbers of characters.
    static const struct {
        const char* file;
        int numChars;
        Kind kind;
    } kSingle[] = {{"lungfish.nex", 1998, Kind::Dna},
                   {"stewart.nex", 130, Kind::Protein},
                   {"lungfish_ry.nex", 400, Kind::Restriction},
                   {"stewart_classes.nex", 130, Kind::Standard}};
    std::vector<Kind> kinds;
    int numChars = 0;  // of a single-type example
    std::ostringstream c;
    const int pick = draw.Below(6);
    if (pick < 4) {
        a.example = kSingle[pick].file;
        numChars = kSingle[pick].numChars;
        kinds = {kSingle[pick].kind};
    } else if (pick == 4) {
        a.data = MixedOf(Example("lungfish.nex"), "dna", 300, Example("lungfish_ry.nex"), "restriction", 200);
        kinds = {Kind::Dna, Kind::Restriction};
    } else {
        a.data = MixedOf(Example("stewart.nex"), "protein", 70, Example("stewart_classes.nex"), "standard", 60);
        kinds = {Kind::Protein, Kind::Standard};
    }
    if (kinds.size() == 1 && draw.Below(2) == 0) {
        kinds.push_back(kinds[0]);
        c << "charset one = 1-60\ncharset two = 61-" << numChars << "\npartition p = 2: one, two\nset partition=p\n";
    }
    for (std::size_t d = 0; d < kinds.size(); d++) {
        const bool pars = draw.Below(3) != 0;
        c << "lset applyto=(" << d + 1 << ") " << (pars ? "parsmodel=yes" : LikelihoodModel(kinds[d], draw)) << "\n";
    }
    const std::string reweight = draw.From<std::string>({"(10,0)", "(0,10)", "(15,15)", "(5,20,0.5)", "(30,0)"});
    c << "mcmc ngen=" << 20 + draw.Below(60) << " nruns=" << 1 + draw.Below(2) << " nchains=" << 2 + draw.Below(3)
      << " temp=" << draw.From<std::string>({"0.05", "0.2", "0.5"}) << " reweight=" << reweight
      << " swapfreq=" << 1 + draw.Below(2) << " nswaps=" << 1 + draw.Below(2) << " seed=" << 1 + draw.Below(100000)
      << " swapseed=" << 1 + draw.Below(100000) << " samplefreq=10 printfreq=1000 diagnfreq=1000 filename=out\n";
    a.commands = c.str();
    return a;
}

RunResult RunAnalysis(const TempDir& dir, const Analysis& a) {
    if (a.example.empty())
        dir.write("data.nex", a.data);
    else
        dir.copyIn(Example(a.example), "data.nex");
    return RunQv(dir, {"-i", "data.nex"}, a.commands + "quit\n");
}

bool Completed(const RunResult& r) { return r.out.find("Analysis completed") != std::string::npos; }

TEST(ReweightedSwaps, RandomShortAnalysesKeepEveryChainsLikelihoodUnderItsWeights) {
    Draw draw(20240611u);
    int parsimony = 0;
    // A quarter of them in the sanitizer build, which looks for memory errors.
    const int analyses = qvtest::SanitizerBuild() ? 30 : 120;
    for (int i = 0; i < analyses; i++) {
        TempDir dir;
        const Analysis a = RandomAnalysis(draw);
        SCOPED_TRACE("analysis " + std::to_string(i) + " on " + (a.example.empty() ? "a mixed matrix" : a.example) +
                     ":\n" + a.commands);
        const RunResult r = RunAnalysis(dir, a);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        ASSERT_EQ(r.out.find("Likelihood check failed"), std::string::npos) << r.out;
        ASSERT_TRUE(Completed(r)) << r.out;
        if (a.commands.find("parsmodel=yes") != std::string::npos) parsimony++;
    }
    EXPECT_GE(parsimony, analyses / 2);
}

// Two chains on the coding DNA under the parsimony model: after the swap of
// generation 1 the cold chain kept the length of its former weights.
TEST(ReweightedSwaps, TheParsimonyModelKeepsTheColdLikelihoodAfterASwap) {
    TempDir dir;
    dir.copyIn(Example("abglobin.nex"), "abglobin.nex");
    const RunResult r = RunQv(dir, {"-i"},
                              "execute abglobin.nex; lset parsmodel=yes; mcmc ngen=20 samplefreq=10 printfreq=10 "
                              "diagnfreq=10 nruns=1 nchains=2 reweight=(10,0) seed=1 swapseed=1;\nquit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.find("Likelihood check failed"), std::string::npos) << r.out;
    ASSERT_TRUE(Completed(r)) << r.out;
    // The cold chain scores every character with its whole weight: its log
    // likelihood is a whole multiple of -log 4 (855 characters and the Fitch
    // length), as printed to three decimals.
    const std::vector<std::string> lines = qvtest::Lines(dir.read("abglobin.nex.p"));
    ASSERT_GE(lines.size(), 5u);
    for (std::size_t i = 2; i < lines.size(); i++) {
        const double lnL = std::stod(qvtest::Split(lines[i], '\t').at(1));
        const double steps = -lnL / std::log(4.0);
        EXPECT_NEAR(steps, std::round(steps), 1e-3) << lines[i];
        EXPECT_GT(std::round(steps), 855.0) << lines[i];
    }
}

}  // namespace

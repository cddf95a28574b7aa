// Runs started from the user tree: the initial log likelihood of every chain
// is the likelihood of the user tree (of the tree it induces on the taxa
// left after deletion) by the double-precision reference, whatever rooting
// the user tree went through; refusals of rooted analyses; perturbed
// starting trees follow the seed.
#include "e2e/harness.h"
#include "e2e/kernels.h"
#include "support/nuc4_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

// Lines of a command file carry the spacer of the file level.
const char* const kMcmcError = "      Error in command \"Mcmc\"";

// Every model parameter fixed: HKY with gamma categories and invariable sites.
const char* const kModel =
    "lset nst=2 rates=invgamma ngammacat=4;\n"
    "prset tratiopr=fixed(3.5) statefreqpr=fixed(0.35,0.15,0.2,0.3) shapepr=fixed(0.6) pinvarpr=fixed(0.3);\n";

nuc4_test::Model FixedModel() {
    nuc4_test::Model m;
    m.kind = nuc4_test::ModelKind::HKY;
    m.freqs = {0.35, 0.15, 0.2, 0.3};
    m.kappa = 3.5;
    m.numCats = 4;
    m.alpha = 0.6;
    m.hasPInvar = true;
    m.pInvar = 0.3;
    return m;
}

const char* const kUnrooted =
    "(LngfishAu:0.12,(LngfishSA:0.05,LngfishAf:0.06):0.08,(Frog:0.3,(((Turtle:0.15,(Sphenodon:0.2,Lizard:0.25):0.04)"
    ":0.02,(Crocodile:0.14,Bird:0.18):0.07):0.03,(((Human:0.11,((Seal:0.07,Cow:0.08):0.02,Whale:0.09):0.03):0.01,"
    "(Mouse:0.05,Rat:0.06):0.12):0.04,(Platypus:0.2,Opossum:0.15):0.05):0.06):0.04):0.1)";
const char* const kRooted =
    "(((LngfishAu:0.12,(LngfishSA:0.05,LngfishAf:0.06):0.08):0.03,Frog:0.3):0.07,(((Turtle:0.15,(Sphenodon:0.2,"
    "Lizard:0.25):0.04):0.02,(Crocodile:0.14,Bird:0.18):0.07):0.03,(((Human:0.11,((Seal:0.07,Cow:0.08):0.02,"
    "Whale:0.09):0.03):0.01,(Mouse:0.05,Rat:0.06):0.12):0.04,(Platypus:0.2,Opossum:0.15):0.05):0.06):0.04)";

// A tree of Newick text as an unrooted graph: named tips, branch lengths,
// and no node with two neighbours (the root of rooted text is removed, its
// two branches joined).
class TreeGraph {
public:
    explicit TreeGraph(const std::string& text) {
        std::size_t i = 0;
        Read(text, i);
        SuppressPassNodes();
    }

    // The tree the taxa induce without the deleted ones.
    void Delete(const std::string& tip) {
        for (int v = 0; v < static_cast<int>(name_.size()); v++) {
            if (name_[static_cast<std::size_t>(v)] != tip) continue;
            for (const auto& [w, length] : adj_[static_cast<std::size_t>(v)]) Unlink(w, v);
            adj_[static_cast<std::size_t>(v)].clear();
            name_[static_cast<std::size_t>(v)].clear();
        }
        SuppressPassNodes();
    }

    // The reference form: tips by their position in taxa, hanging from the
    // tip of taxa[0].
    nuc4_test::TestTree Reference(const std::vector<std::string>& taxa) const {
        nuc4_test::TestTree t;
        const int n = static_cast<int>(taxa.size());
        t.numTaxa = n;
        const std::size_t nodes = static_cast<std::size_t>(2 * n - 2);
        t.left.assign(nodes, -1);
        t.right.assign(nodes, -1);
        t.anc.assign(nodes, -1);
        t.length.assign(nodes, 0.0);
        std::map<int, int> tipNumber;
        for (int v = 0; v < static_cast<int>(name_.size()); v++) {
            const auto found = std::find(taxa.begin(), taxa.end(), name_[static_cast<std::size_t>(v)]);
            if (found != taxa.end()) tipNumber[v] = static_cast<int>(found - taxa.begin());
        }
        EXPECT_EQ(static_cast<int>(tipNumber.size()), n);
        int rootTip = -1;
        for (const auto& [v, k] : tipNumber)
            if (k == 0) rootTip = v;
        int next = n;
        std::function<int(int, int, double)> visit = [&](int v, int from, double length) {
            int number = 0;
            std::vector<int> children;
            for (const auto& [w, l] : adj_[static_cast<std::size_t>(v)])
                if (w != from) children.push_back(visit(w, v, l));
            if (children.empty()) {
                number = tipNumber.at(v);
            } else {
                EXPECT_EQ(children.size(), 2u);
                number = next++;
                t.left[static_cast<std::size_t>(number)] = children[0];
                t.right[static_cast<std::size_t>(number)] = children[1];
                for (int c : children) t.anc[static_cast<std::size_t>(c)] = number;
                t.postOrder.push_back(number);
            }
            t.length[static_cast<std::size_t>(number)] = length;
            return number;
        };
        const auto& [top, topLength] = adj_[static_cast<std::size_t>(rootTip)].front();
        t.top = visit(top, rootTip, topLength);
        t.anc[static_cast<std::size_t>(t.top)] = 0;
        return t;
    }

private:
    int NewNode(const std::string& name) {
        name_.push_back(name);
        adj_.emplace_back();
        return static_cast<int>(name_.size()) - 1;
    }

    void Link(int a, int b, double length) {
        adj_[static_cast<std::size_t>(a)].push_back({b, length});
        adj_[static_cast<std::size_t>(b)].push_back({a, length});
    }

    void Unlink(int a, int b) {
        auto& list = adj_[static_cast<std::size_t>(a)];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == b; }), list.end());
    }

    // Reads one item at text[i] and returns its node; its branch length
    // goes to the caller through the link.
    int Read(const std::string& text, std::size_t& i) {
        int v = 0;
        if (text[i] == '(') {
            v = NewNode("");
            do {
                i++;
                double length = 0.0;
                const int child = Read(text, i);
                if (text[i] == ':') length = ReadLength(text, i);
                Link(v, child, length);
            } while (text[i] == ',');
            EXPECT_EQ(text[i], ')');
            i++;
        } else {
            const std::size_t end = text.find_first_of(":,)", i);
            v = NewNode(text.substr(i, end - i));
            i = end;
        }
        return v;
    }

    static double ReadLength(const std::string& text, std::size_t& i) {
        std::size_t used = 0;
        const double length = std::stod(text.substr(i + 1), &used);
        i += 1 + used;
        return length;
    }

    void SuppressPassNodes() {
        for (int v = 0; v < static_cast<int>(name_.size()); v++) {
            auto& list = adj_[static_cast<std::size_t>(v)];
            if (list.size() != 2 || !name_[static_cast<std::size_t>(v)].empty()) continue;
            const auto [a, la] = list[0];
            const auto [b, lb] = list[1];
            Unlink(a, v);
            Unlink(b, v);
            list.clear();
            Link(a, b, la + lb);
        }
    }

    std::vector<std::string> name_;
    std::vector<std::vector<std::pair<int, double>>> adj_;
};

// The taxa of lungfish.nex, in the order of the matrix.
std::vector<std::string> LungfishTaxa() {
    return {"LngfishAu", "LngfishSA", "LngfishAf", "Frog",  "Turtle", "Sphenodon", "Lizard",   "Crocodile", "Bird",
            "Human",     "Seal",      "Cow",       "Whale", "Mouse",  "Rat",       "Platypus", "Opossum"};
}

// Runs lungfish.nex with the fixed model and the commands, then an mcmc
// of one generation; returns what qv printed.
RunResult RunLungfish(const TempDir& dir, const std::string& commands, const std::string& mcmc) {
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
    dir.write("run.nex", "#NEXUS\nbegin quorvel;\nset autoclose=yes nowarn=yes;\nexecute lungfish.nex;\n" +
                             std::string(kModel) + commands + "\n" + mcmc + "\nend;\n");
    return RunQv(dir, {"run.nex"});
}

const char* const kStartFromUserTree =
    "mcmc ngen=1 nruns=2 nchains=2 startingtree=user nperts=0 samplefreq=1 printfreq=1 seed=17 swapseed=5 "
    "filename=u;";

TEST(UserStartTree, EveryChainStartsWithTheLikelihoodOfTheUserTree) {
    struct Case {
        const char* what;
        const char* text;
        std::string commands;  // after the usertree command
        std::vector<std::string> deleted;
    };
    const Case cases[] = {
        {"unrooted user tree", kUnrooted, "", {}},
        {"rooted user tree, derooted at the outgroup", kRooted, "", {}},
        {"rooted user tree, outgroup elsewhere", kRooted, "outgroup Rat;", {}},
        {"taxa deleted", kUnrooted, "delete Frog Seal Platypus;", {"Frog", "Seal", "Platypus"}},
        {"outgroup and taxa before it deleted", kRooted, "outgroup Bird; delete LngfishAu Frog Whale;",
         {"LngfishAu", "Frog", "Whale"}},
        {"root, deroot and outgroup", kUnrooted, "root; deroot; outgroup Human; root; deroot; outgroup Cow;", {}},
        {"rooted by the root command", kUnrooted, "outgroup Whale; root;", {}},
    };
    const nuc4_test::Alignment all = nuc4_test::ReadNexusMatrix(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = RunLungfish(dir, std::string("usertree = ") + c.text + ";\n" + c.commands, kStartFromUserTree);
        ASSERT_EQ(r.exitStatus, 0) << r.out;

        std::vector<std::string> taxa;
        nuc4_test::Alignment aln = all;
        aln.sets.clear();
        TreeGraph graph(c.text);
        const std::vector<std::string> names = LungfishTaxa();
        for (std::size_t t = 0; t < names.size(); t++) {
            if (std::find(c.deleted.begin(), c.deleted.end(), names[t]) != c.deleted.end()) {
                graph.Delete(names[t]);
                continue;
            }
            taxa.push_back(names[t]);
            aln.sets.push_back(all.sets[t]);
        }
        aln.numTaxa = static_cast<int>(taxa.size());
        const double expected = nuc4_test::ReferenceLnL(graph.Reference(taxa), aln, FixedModel());

        const std::vector<double> initial = qvtest::InitialLogLikelihoods(r);
        ASSERT_EQ(initial.size(), 4u) << r.out;
        for (double lnL : initial) EXPECT_NEAR(lnL, expected, nuc4_test::LnLTolerance(expected));
    }
}

TEST(UserStartTree, PerturbedStartingTreesFollowTheSeed) {
    const std::string commands = std::string("usertree = ") + kUnrooted + ";";
    const std::string mcmc = "mcmc ngen=1 nruns=1 nchains=3 startingtree=user nperts=3 samplefreq=1 printfreq=1 "
                             "seed=23 swapseed=5 filename=u;";
    TempDir first;
    TempDir second;
    const RunResult a = RunLungfish(first, commands, mcmc);
    const RunResult b = RunLungfish(second, commands, mcmc);
    ASSERT_EQ(a.exitStatus, 0) << a.out;
    ASSERT_EQ(b.exitStatus, 0) << b.out;
    const std::vector<double> lnA = qvtest::InitialLogLikelihoods(a);
    ASSERT_EQ(lnA.size(), 3u) << a.out;
    EXPECT_EQ(lnA, qvtest::InitialLogLikelihoods(b));
    // The files agree but for the stamp of their second line, which the clock sets.
    const auto withoutStamp = [](std::string text) {
        const std::size_t at = text.find("[ID: ");
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        return text;
    };
    EXPECT_EQ(withoutStamp(first.read("u.t")), withoutStamp(second.read("u.t")));
    // Each chain draws its own perturbations from the advancing seed.
    EXPECT_NE(lnA[0], lnA[1]);
    EXPECT_NE(lnA[1], lnA[2]);
}

TEST(UserStartTree, RootedAnalysesRefuseWhatTheyCannotStartFrom) {
    struct Case {
        const char* what;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"unrooted user tree", kUnrooted, "      User tree is unrooted but this analysis requires a rooted starting tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = RunLungfish(dir, std::string("usertree = ") + c.text + ";\nprset brlenspr=clock:uniform;",
                                        "mcmc ngen=1 nruns=1 nchains=1 startingtree=user;");
        EXPECT_NE(r.exitStatus, 0);
        const int at = r.findLine(c.line);
        ASSERT_GE(at, 0) << r.out;
        EXPECT_EQ(r.lines()[static_cast<std::size_t>(at) + 1], kMcmcError) << r.out;
        EXPECT_EQ(r.lines()[static_cast<std::size_t>(at) - 1], "      Division 1 has 1152 unique site patterns");
    }
}

}  // namespace

// qv-bench pars DATA.nex TREE.nwk [--reps N] [--verbose]: reads the data,
// sets the parsimony model, builds a one-chain run through the program's
// own set-up and evaluates the division's Likelihood slot on the tree:
//   - the full Fitch length N times (every interior node recomputed),
//     reported as character-node updates per second, that is compressed
//     characters x interior nodes per evaluation;
//   - N incremental updates after a proposal near the tips: a
//     nearest-neighbour interchange at a node next to a cherry, done and
//     undone in turn, after which only the nodes on the path to the top are
//     marked, as the chain loop marks them.
#include "pars_mode.h"

#include "include/model_settings.h"
#include "base/print.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/tree_utils.h"
#include "likelihood/loglike.h"
#include "likelihood/storage/like_storage.h"
#include "mcmc/free_chain.h"
#include "app/command_table.h"
#include "app/qv.h"

#include "lnl_mode.h"
#include "newick_tree.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using qv::QuorvelPrint;
using qv::QvlFlt;

int Fail(const std::string& what) {
    qv::echoQV = 1;
    QuorvelPrint("qv-bench pars: %s\n", what.c_str());
    return 1;
}

void Usage() { QuorvelPrint("Usage: qv-bench pars DATA.nex TREE.nwk [--reps N] [--verbose]\n"); }

qv::Tree* ChainTree() { return qv::GetTreeFromIndex(0, 0, qv::state[0]); }

QvlFlt Evaluate() {
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    return qv::LogLike(0);
}

QvlFlt Length() {
    QvlFlt sum = 0.0;
    for (int d = 0; d < qv::numCurrentDivisions; d++) sum += qv::modelSettings[d].parsLength[2 * 0 + qv::state[0]];
    return sum;
}

void ClearFlags(qv::Tree* t) {
    for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->upDateCl = t->allDownPass[i]->upDateTi = 0;
}

// An interior node p, not the top, with a tip child, as deep in the tree as
// the down pass first meets one: the interchange of its tip child with its
// sibling changes the tree next to the tips.
qv::TreeNode* NodeNearTips(qv::Tree* t) {
    for (int i = 0; i < t->nIntNodes; i++) {
        qv::TreeNode* p = t->intDownPass[i];
        if (p->anc != nullptr && p->anc->anc != nullptr && p->left->left == nullptr) return p;
    }
    return nullptr;
}

// Exchanges p's left child with p's sibling and marks the path from p to the
// top.
void Interchange(qv::Tree* t, qv::TreeNode* p) {
    qv::TreeNode* q = p->anc;
    qv::TreeNode* sibling = q->left == p ? q->right : q->left;
    qv::TreeNode* child = p->left;
    if (q->left == sibling)
        q->left = child;
    else
        q->right = child;
    child->anc = q;
    p->left = sibling;
    sibling->anc = p;
    for (qv::TreeNode* x = p; x->anc != nullptr; x = x->anc) x->upDateCl = 1;
    qv::GetDownPass(t);
}

}  // namespace

int RunParsMode(int argc, char** argv) {
    std::string data, tree;
    int reps = 1000;
    bool verbose = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc) {
            reps = std::atoi(argv[++i]);
            if (reps <= 0) return Fail("--reps needs a positive number");
        } else if (a == "--verbose") {
            verbose = true;
        } else if (data.empty()) {
            data = a;
        } else if (tree.empty()) {
            tree = a;
        } else {
            Usage();
            return 1;
        }
    }
    if (tree.empty()) {
        Usage();
        return 1;
    }
    std::ifstream treeFile(tree);
    if (!treeFile) return Fail("could not open the tree file \"" + tree + "\"");
    std::stringstream treeText;
    treeText << treeFile.rdbuf();
    qv::NewickBuilder newick;
    std::string error;
    if (!bench::ParseNewick(treeText.str(), &newick, &error)) return Fail(tree + ": " + error);

    qv::nBitsInALong = 32;
    qv::SetUpParms();
    qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
    qv::InitializeQuorvel();
    qv::echoQV = verbose ? 1 : 0;
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    if (qv::ExecuteFile(data.c_str()) == qv::ERROR || qv::defMatrix == 0)
        return Fail("could not read a data block from \"" + data + "\" (--verbose shows why)");
    qv::spacer[0] = '\0';
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    if (qv::ParseCommand("lset parsmodel=yes;") == qv::ERROR) return Fail("the program refused the parsimony model");
    if (bench::BuildBenchRun(newick, &error) == qv::ERROR) {
        qv::FreeChainMemory();
        return Fail(error.empty() ? std::string("could not build the run (--verbose shows why)") : tree + ": " + error);
    }
    qv::echoQV = 1;
    qv::Tree* t = ChainTree();

    // Full recomputations: every interior node, from zeroed node lengths of
    // the copy written.
    qv::TouchAllTreeNodes(t);
    const QvlFlt lnL = Evaluate();
    const QvlFlt length = Length();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; r++) {
        qv::TouchAllTreeNodes(t);
        Evaluate();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long chars = 0;
    for (int d = 0; d < qv::numCurrentDivisions; d++)
        chars += static_cast<long long>(qv::modelSettings[d].numChars) * qv::modelSettings[d].nParsIntsPerSite;
    const double updates = static_cast<double>(chars) * t->nIntNodes;

    // Incremental updates after an interchange near the tips.
    qv::TreeNode* p = NodeNearTips(t);
    double incremental = 0.0;
    QvlFlt lengthAfter = length;
    if (p != nullptr) {
        const auto begin = std::chrono::steady_clock::now();
        for (int r = 0; r < reps; r++) {
            ClearFlags(t);
            Interchange(t, p);
            Evaluate();
        }
        incremental = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / reps;
        lengthAfter = Length();
    }

    const qv::ModelSettings& m = qv::modelSettings[0];
    QuorvelPrint("data: %s (%d taxa, %d characters, %d site patterns)\n", data.c_str(), qv::numLocalTaxa,
                 qv::numLocalChar, m.numChars);
    QuorvelPrint("Fitch length = %.0f, lnL = %.6f\n", length, lnL);
    QuorvelPrint("%d full evaluations in %.3f s: %.1f per second, %.0f million character-node updates per second\n",
                 reps, seconds, reps / seconds, reps * updates / seconds / 1.0e6);
    if (p != nullptr)
        QuorvelPrint(
            "incremental update after an interchange near the tips: %.2f microseconds (length %.0f after %d "
            "interchanges)\n",
            incremental * 1.0e6, lengthAfter, reps);
    qv::echoQV = 0;
    qv::FreeChainMemory();
    qv::FreeLikelihoodStorage();
    qv::FreeMatrix();
    return 0;
}

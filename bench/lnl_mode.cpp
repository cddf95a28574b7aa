// qv-bench lnl: reads a NEXUS data block and an unrooted Newick tree with
// branch lengths, builds a one-chain run through the program's own set-up
// (data compression, parameters, likelihood storage), sets the model
// parameters given on the command line, and evaluates the log likelihood of
// the whole tree N times, recomputing every transition matrix and
// conditional likelihood each time with the program's scaling.
#include "lnl_mode.h"

#include "newick_tree.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/print.h"
#include "interpreter/qv.h"
#include "interpreter/tokenizer.h"
#include "likelihood/like_storage.h"
#include "likelihood/loglike.h"
#include "likelihood/nuc4_kernels.h"
#include "mcmc/chain_params.h"
#include "mcmc/compress.h"
#include "mcmc/dummy_chars.h"
#include "mcmc/expanded_models.h"
#include "mcmc/free_chain.h"
#include "mcmc/initial_values.h"
#include "mcmc/model_settings.h"
#include "mcmc/run_params.h"
#include "mcmc/run_state.h"
#include "mcmc/run_steps.h"
#include "mcmc/run_trees.h"
#include "mcmc/std_chars.h"
#include "mcmc/tree_utils.h"
#include "model/model_summary.h"
#include "numerics/rate_categories.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::QuorvelPrint;
using qv::QvlFlt;

struct Options {
    std::string data, tree;
    std::string model = "hky";
    QvlFlt kappa = 2.0;
    std::vector<QvlFlt> freqs = {0.25, 0.25, 0.25, 0.25};
    QvlFlt alpha = 0.5;
    int ncat = 1;
    QvlFlt pinvar = 0.0;
    int reps = 100;
    bool verbose = false;
};

void PrintLnlUsage() {
    QuorvelPrint("Usage: qv-bench lnl DATA.nex TREE.nwk [--model jc|f81|hky] [--kappa K] [--freqs A,C,G,T]\n");
    QuorvelPrint("                [--alpha A] [--ncat N] [--pinvar P] [--reps N] [--verbose]\n");
    QuorvelPrint("  Defaults: hky, kappa 2, equal frequencies, one rate category (alpha 0.5 when\n");
    QuorvelPrint("  ncat > 1), no invariable sites, 100 evaluations. --verbose shows the program's\n");
    QuorvelPrint("  own messages while the run is built.\n");
}

bool ParseNumber(const char* text, QvlFlt* v) {
    char* end = nullptr;
    *v = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(*v);
}

bool ParseFreqs(const char* text, std::vector<QvlFlt>* freqs) {
    std::vector<QvlFlt> f;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        QvlFlt v = 0.0;
        if (!ParseNumber(item.c_str(), &v) || v <= 0.0) return false;
        f.push_back(v);
    }
    if (f.size() != 4) return false;
    const QvlFlt sum = f[0] + f[1] + f[2] + f[3];
    for (QvlFlt& v : f) v /= sum;
    *freqs = f;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    if (argc < 3) return false;
    o->data = argv[1];
    o->tree = argv[2];
    for (int i = 3; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--verbose") {
            o->verbose = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        QvlFlt x = 0.0;
        if (a == "--model") {
            o->model = v;
            if (o->model != "jc" && o->model != "f81" && o->model != "hky") return false;
        } else if (a == "--kappa") {
            if (!ParseNumber(v, &o->kappa) || o->kappa <= 0.0) return false;
        } else if (a == "--freqs") {
            if (!ParseFreqs(v, &o->freqs)) return false;
        } else if (a == "--alpha") {
            if (!ParseNumber(v, &o->alpha) || o->alpha <= 0.0) return false;
        } else if (a == "--ncat") {
            if (!ParseNumber(v, &x) || x < 1.0 || x > 20.0 || x != std::floor(x)) return false;
            o->ncat = static_cast<int>(x);
        } else if (a == "--pinvar") {
            if (!ParseNumber(v, &o->pinvar) || o->pinvar < 0.0 || o->pinvar >= 1.0) return false;
        } else if (a == "--reps") {
            if (!ParseNumber(v, &x) || x < 1.0 || x > 1.0e9 || x != std::floor(x)) return false;
            o->reps = static_cast<int>(x);
        } else {
            return false;
        }
    }
    return true;
}

int Command(const std::string& line) {
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    return qv::ParseCommand(line.c_str());
}

std::vector<std::string> ModelCommands(const Options& o) {
    std::vector<std::string> c = {"mcmcp nruns=1 nchains=1;", o.model == "hky" ? "lset nst=2;" : "lset nst=1;"};
    if (o.model == "jc") c.push_back("prset statefreqpr=fixed(equal);");
    const bool gamma = o.ncat > 1, inv = o.pinvar > 0.0;
    if (gamma) c.push_back("lset ngammacat=" + std::to_string(o.ncat) + ";");
    if (gamma || inv) c.push_back(std::string("lset rates=") + (gamma && inv ? "invgamma" : gamma ? "gamma" : "propinv") + ";");
    return c;
}

// The steps of the run set-up of mcmc, with the trees made from the Newick
// text instead of the starting trees.
int BuildRun(const bench::NewickTree& newick, std::string* error) {
    int seed = 1;
    qv::numLocalChains = 1;
    if (qv::CheckModel() == qv::ERROR || qv::CheckExpandedModels() == qv::ERROR) return qv::ERROR;
    qv::numLocalTaxa = qv::NumNonExcludedTaxa();
    qv::numLocalChar = qv::NumNonExcludedChar();
    if (qv::numLocalTaxa <= 0 || qv::CompressData() == qv::ERROR || qv::AddDummyChars() == qv::ERROR ||
        qv::ProcessStdChars() == qv::ERROR || qv::SetChainParams() == qv::ERROR ||
        qv::FillNormalParams(&seed) == qv::ERROR)
        return qv::ERROR;

    const qv::Param* brlens = qv::modelSettings[0].brlens;
    for (int i = 0; i < qv::numParams; i++) qv::params[i].treeIndex = 0;
    if (brlens == nullptr || qv::AllocateMcmcTrees(1) == qv::ERROR ||
        qv::SetRunTreeShape(0, brlens->paramId, brlens->nRelParts, brlens->relParts) == qv::ERROR) {
        *error = "the model has no unrooted tree";
        return qv::ERROR;
    }
    auto taxonOf = [](const std::string& label) {
        char name[qv::TREE_LABEL_LENGTH];
        for (int t = 0; t < qv::numLocalTaxa; t++)
            if (qv::GetLocalTaxonLabel(t, name) == qv::NO_ERROR && label == name) return t;
        return -1;
    };
    for (int s = 0; s < 2; s++)
        if (!bench::HangUnrooted(newick, qv::numLocalTaxa, qv::localOutGroup, taxonOf, qv::GetTreeFromIndex(0, 0, s),
                                 error))
            return qv::ERROR;

    if (qv::SetLikeFunctions() == qv::ERROR || qv::FillNumSitesOfPat() == qv::ERROR ||
        qv::CreateParsMatrix() == qv::ERROR || qv::SetUpTermState() == qv::ERROR ||
        qv::InitTermCondLikes() == qv::ERROR || qv::InitInvCondLikes() == qv::ERROR ||
        qv::InitChainCondLikes() == qv::ERROR || qv::InitParsSets() == qv::ERROR)
        return qv::ERROR;
    return qv::NO_ERROR;
}

// The model parameters of the command line, in the current slot of chain 0.
void SetParameters(const Options& o) {
    const qv::ModelSettings& m = qv::modelSettings[0];
    const int s = qv::state[0];
    if (m.stateFreq != nullptr && o.model != "jc")
        std::copy(o.freqs.begin(), o.freqs.end(), qv::GetParamSubVals(m.stateFreq, 0, s));
    if (m.tRatio != nullptr) qv::GetParamVals(m.tRatio, 0, s)[0] = o.kappa;
    if (m.shape != nullptr) {
        qv::GetParamVals(m.shape, 0, s)[0] = o.alpha;
        qv::DiscreteGamma(qv::GetParamSubVals(m.shape, 0, s), o.alpha, o.alpha, m.numGammaCats, 0);
    }
    if (m.pInvar != nullptr) qv::GetParamVals(m.pInvar, 0, s)[0] = o.pinvar;
}

// One evaluation of the whole tree.
QvlFlt FullLogLike() {
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    qv::Tree* t = qv::GetTreeFromIndex(0, 0, qv::state[0]);
    qv::TouchAllTreeNodes(t);
    qv::PlaceScalerNodes(t);
    return qv::LogLike(0);
}

std::string ModelName(const Options& o) {
    std::string name = o.model == "jc" ? "JC" : o.model == "f81" ? "F81" : "HKY";
    if (o.pinvar > 0.0) name += "+I";
    if (o.ncat > 1) name += "+G" + std::to_string(o.ncat);
    return name;
}

void ReleaseRun() {
    qv::FreeChainMemory();
    qv::FreeLikelihoodStorage();
}

int Fail(const std::string& what) {
    qv::echoQV = 1;
    QuorvelPrint("qv-bench lnl: %s\n", what.c_str());
    return 1;
}

}  // namespace

int RunLnlMode(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        PrintLnlUsage();
        return 1;
    }
    std::ifstream treeFile(o.tree);
    if (!treeFile) return Fail("could not open the tree file \"" + o.tree + "\"");
    std::stringstream treeText;
    treeText << treeFile.rdbuf();
    bench::NewickTree newick;
    std::string error;
    if (!bench::ParseNewick(treeText.str(), &newick, &error)) return Fail(o.tree + ": " + error);

    qv::nBitsInALong = 32;
    qv::SetUpParms();
    qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
    qv::InitializeQuorvel();
    qv::echoQV = o.verbose ? 1 : 0;
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    if (qv::ExecuteFile(o.data.c_str()) == qv::ERROR || qv::defMatrix == 0)
        return Fail("could not read a data block from \"" + o.data + "\" (--verbose shows why)");
    qv::spacer[0] = '\0';
    for (const std::string& c : ModelCommands(o))
        if (Command(c) == qv::ERROR) return Fail("the program refused \"" + c + "\" (--verbose shows why)");
    if (BuildRun(newick, &error) == qv::ERROR) {
        ReleaseRun();
        return Fail(error.empty() ? std::string("could not build the run (--verbose shows why)") : o.tree + ": " + error);
    }
    qv::echoQV = 1;
    SetParameters(o);

    // The first evaluation starts from empty tree scalers; later ones adjust
    // them by differences, as every evaluation of a run does, so they may
    // differ from it by float rounding.
    const QvlFlt lnL = FullLogLike();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < o.reps; r++) FullLogLike();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const qv::ModelSettings& m = qv::modelSettings[0];
    const double updates = static_cast<double>(m.numChars) * m.numGammaCats * (qv::numLocalTaxa - 2);
    QuorvelPrint("data: %s (%d taxa, %d characters, %d site patterns)\n", o.data.c_str(), qv::numLocalTaxa,
                 qv::numLocalChar, m.numChars);
    QuorvelPrint("model: %s, kernel %s\n", ModelName(o).c_str(), qv::nuc4Kernels.name);
    QuorvelPrint("lnL = %.6f\n", lnL);
    QuorvelPrint("%d evaluations in %.3f s: %.1f evaluations per second, %.0f million site-category node updates per second\n",
                 o.reps, seconds, o.reps / seconds, o.reps * updates / seconds / 1.0e6);
    qv::echoQV = 0;
    ReleaseRun();
    qv::FreeMatrix();
    return std::isfinite(lnL) ? 0 : 1;
}

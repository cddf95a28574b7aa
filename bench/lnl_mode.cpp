// qv-bench lnl: reads a NEXUS data block and an unrooted Newick tree with
// branch lengths, builds a one-chain run through the program's own set-up
// (data compression, parameters, likelihood storage), sets the model
// parameters given on the command line, and evaluates the log likelihood of
// the whole tree N times, recomputing every transition matrix and
// conditional likelihood each time with the program's scaling. The eigen
// systems of the models that have them are built once, at the first
// evaluation, as in a run where most proposals leave the rate matrix alone.
#include "lnl_mode.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "base/print.h"
#include "numerics/rate_categories.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model_summary.h"
#include "run/chain_params.h"
#include "run/compress.h"
#include "run/dummy_chars.h"
#include "run/expanded_models.h"
#include "run/initial_values.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "run/std_chars.h"
#include "tree/run_trees.h"
#include "tree/tree_utils.h"
#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/loglike.h"
#include "likelihood/storage/like_storage.h"
#include "mcmc/free_chain.h"
#include "app/command_table.h"
#include "app/qv.h"

#include "lnl_options.h"
#include "newick_tree.h"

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

using bench::LnlOptions;

int Command(const std::string& line) {
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    return qv::ParseCommand(line.c_str());
}

// The model parameters of the command line, in both slots of chain 0, and
// the eigen systems marked for a rebuild.
void SetParameters(const LnlOptions& o) {
    qv::ModelSettings& m = qv::modelSettings[0];
    const bool nucleotides = m.dataType == qv::DNA || m.dataType == qv::RNA;
    const bool codons = m.nucModelId == qv::NUCMODEL_CODON;
    std::vector<QvlFlt> freqs = o.freqs;
    if (freqs.empty() && nucleotides && !codons) freqs.assign(4, 0.25);
    if (freqs.empty() && m.dataType == qv::RESTRICTION) freqs.assign(2, 0.5);
    // Standard characters of the mk model keep their equal frequencies.
    if (m.dataType == qv::STANDARD) freqs.clear();
    std::vector<QvlFlt> rates = o.rates;
    if (rates.empty()) rates.assign(6, 1.0 / 6.0);
    for (int s = 0; s < 2; s++) {
        if (m.stateFreq != nullptr && !freqs.empty() && o.model != "jc")
            std::copy(freqs.begin(), freqs.end(), qv::GetParamSubVals(m.stateFreq, 0, s));
        if (m.tRatio != nullptr) qv::GetParamVals(m.tRatio, 0, s)[0] = o.kappa;
        if (m.revMat != nullptr && nucleotides) std::copy(rates.begin(), rates.end(), qv::GetParamVals(m.revMat, 0, s));
        if (m.shape != nullptr) {
            qv::GetParamVals(m.shape, 0, s)[0] = o.alpha;
            qv::DiscreteGamma(qv::GetParamSubVals(m.shape, 0, s), o.alpha, o.alpha, m.numGammaCats, 0);
        }
        if (m.pInvar != nullptr) qv::GetParamVals(m.pInvar, 0, s)[0] = o.pinvar;
        if (m.correlation != nullptr) {
            qv::GetParamVals(m.correlation, 0, s)[0] = o.rho;
            qv::AutodGamma(qv::GetParamSubVals(m.correlation, 0, s), o.rho, m.numGammaCats);
        }
        if (m.omega != nullptr) {
            std::copy(o.omegas.begin(), o.omegas.end(), qv::GetParamVals(m.omega, 0, s));
            if (m.numOmegaCats > 1)
                std::copy(o.omegaFreqs.begin(), o.omegaFreqs.end(), qv::GetParamSubVals(m.omega, 0, s));
        }
        m.upDateCijk[s] = 1;
    }
}

// One evaluation of the whole tree.
QvlFlt FullLogLike() {
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    qv::Tree* t = qv::GetTreeFromIndex(0, 0, qv::state[0]);
    qv::TouchAllTreeNodes(t);
    qv::PlaceScalerNodes(t);
    return qv::LogLike(0);
}

// The evaluation after a move of the autocorrelation alone: no node is
// recomputed, the rate probabilities are read off the conditional
// likelihoods and the forward recursion runs.
QvlFlt RecursionLogLike() {
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    qv::Tree* t = qv::GetTreeFromIndex(0, 0, qv::state[0]);
    for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->upDateCl = t->allDownPass[i]->upDateTi = 0;
    return qv::LogLike(0);
}

// Seconds for reps calls of f.
double Seconds(int reps, QvlFlt (*f)()) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; r++) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

namespace bench {

// The steps of the run set-up of mcmc, with the trees made from the Newick
// text instead of the starting trees.
int BuildBenchRun(const qv::NewickBuilder& newick, std::string* error) {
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

}  // namespace bench

int RunLnlMode(int argc, char** argv) {
    LnlOptions o;
    std::string error;
    if (!bench::ParseLnlOptions(argc, argv, &o, &error)) {
        if (!error.empty()) return Fail(error);
        bench::PrintLnlUsage("Usage: ");
        return 1;
    }
    std::ifstream treeFile(o.tree);
    if (!treeFile) return Fail("could not open the tree file \"" + o.tree + "\"");
    std::stringstream treeText;
    treeText << treeFile.rdbuf();
    qv::NewickBuilder newick;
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
    if (!bench::CheckLnlModel(o, qv::dataType, &error)) {
        qv::FreeMatrix();
        return Fail(error);
    }
    for (const std::string& c : bench::LnlModelCommands(o, qv::dataType))
        if (Command(c) == qv::ERROR) return Fail("the program refused \"" + c + "\" (--verbose shows why)");
    if (bench::BuildBenchRun(newick, &error) == qv::ERROR) {
        ReleaseRun();
        return Fail(error.empty() ? std::string("could not build the run (--verbose shows why)")
                                  : o.tree + ": " + error);
    }
    qv::echoQV = 1;
    SetParameters(o);

    // The first evaluation starts from empty tree scalers; later ones adjust
    // them by differences, as every evaluation of a run does, so they may
    // differ from it by float rounding.
    const QvlFlt lnL = FullLogLike();
    const double seconds = Seconds(o.reps, FullLogLike);

    const qv::ModelSettings& m = qv::modelSettings[0];
    const double updates = static_cast<double>(m.numChars) * m.numGammaCats * m.numOmegaCats * (qv::numLocalTaxa - 2);
    QuorvelPrint("data: %s (%d taxa, %d characters, %d site patterns)\n", o.data.c_str(), qv::numLocalTaxa,
                 qv::numLocalChar, m.numChars);
    // Four-state models use the four-state kernels, restriction sites the
    // binary ones, all others the n-state ones; standard characters take
    // each run of characters of one size to the binary, four-state or
    // n-state kernels.
    std::string kernel = m.dataType == qv::RESTRICTION ? qv::binKernels.name
                         : m.numModelStates == 4       ? qv::nuc4Kernels.name
                                                       : qv::genKernels.name;
    if (m.dataType == qv::STANDARD)
        kernel = std::string("standard (binary ") + qv::binKernels.name + ", four-state " + qv::nuc4Kernels.name +
                 ", n-state " + qv::genKernels.name + ")";
    QuorvelPrint("model: %s, %d states, kernel %s\n", bench::LnlModelName(o, m.dataType).c_str(), m.numModelStates,
                 kernel.c_str());
    QuorvelPrint("lnL = %.6f\n", lnL);
    QuorvelPrint(
        "%d evaluations in %.3f s: %.1f evaluations per second, %.0f million site-category node updates per second\n",
        o.reps, seconds, o.reps / seconds, o.reps * updates / seconds / 1.0e6);
    if (o.adgamma) {
        const double recursion = Seconds(o.reps, RecursionLogLike);
        QuorvelPrint("forward recursion alone: %.1f evaluations per second\n", o.reps / recursion);
    }
    qv::echoQV = 0;
    ReleaseRun();
    qv::FreeMatrix();
    return std::isfinite(lnL) ? 0 : 1;
}

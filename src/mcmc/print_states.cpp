// One sample of a run: the line of the parameter file of each cold chain
// (with the file header at generation 1), and the hand-over of its trees to
// the tree writers and the split counters.
#include "include/model_params.h"
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "base/fixed_format.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_output.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/std_chars.h"
#include "tree/run_trees.h"
#include "likelihood/reports/report_printers.h"
#include "mcmc/diagnostics.h"
#include "mcmc/output_files.h"
#include "mcmc/possel_columns.h"

#include <cstring>
#include <vector>

namespace qv {

namespace {

// The three omega variants of the codon models whose every part is fixed.
constexpr int kFixedNY98 = OMEGA_NY98 + NUM_OMEGA_NY98_IDS - 1;
constexpr int kFixedM3 = OMEGA_M3 + NUM_OMEGA_M3_IDS - 1;
constexpr int kFixedM10 = OMEGA_M10 + NUM_OMEGA_M10_IDS - 1;

bool IsCalibratedBrlens(int id) {
    return id == BRLENS_CALIBRATED_UNIFORM || id == BRLENS_CALIBRATED_COALESCENCE || id == BRLENS_CALIBRATED_BIRTHDEATH;
}

int Add(const std::string& text) { return AddToPrintString(text.c_str()); }

// "name{divisions}\t", or "name\t" when the parameter needs no suffix.
int AddColumnName(const char* name, const Param& p) {
    std::string suffix;
    if (FillRelPartsString(&p, suffix) == 1) return Add(std::string(name) + suffix + "\t");
    return Add(std::string(name) + "\t");
}

// One "%lf\t" column.
int AddValue(QvlFlt x) {
    std::string text;
    AppendFixedColumn(text, x);
    return Add(text);
}

// The site-rate columns of division d: one per site, naming its characters.
int AddSiteRateNames(int d) {
    const int perSite = modelSettings[d].nCharsPerSite;
    const std::vector<int> chars = IncludedCharsOfDivision(d);
    std::vector<char> named(static_cast<std::size_t>(numChar), 0);
    for (int i : chars) {
        if (named[static_cast<std::size_t>(i)] == 1) continue;
        if (perSite <= 1) {
            if (Add(FormatString("r(%d)\t", i + 1)) == ERROR) return ERROR;
            continue;
        }
        std::vector<int> site = {i};
        for (int j : chars)
            if (j > i && named[static_cast<std::size_t>(j)] == 0 && compCharPos[j] == compCharPos[i]) site.push_back(j);
        if (static_cast<int>(site.size()) != perSite) return ERROR;
        std::string column = FormatString("r(%d,", i + 1);
        for (std::size_t k = 1; k + 1 < site.size(); k++) column += FormatString("%d,", site[k] + 1);
        column += FormatString("%d)\t", site.back() + 1);
        for (int j : site) named[static_cast<std::size_t>(j)] = 1;
        if (Add(column) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

// Whether an interior node of the chain's tree of division d carries the
// lock of a constraint. A constraint found uninformative for the tree (a
// single taxon, or all taxa but one of an unrooted tree) locks no node.
bool HasLockedNode(int d, int chain, int lockID) {
    const Tree* t = GetTree(modelSettings[d].brlens, chain, state[chain]);
    for (int i = 0; i < t->nIntNodes; i++)
        if (t->intDownPass[i]->isLocked == 1 && t->intDownPass[i]->lockID == lockID) return true;
    return false;
}

// The ancestral-state columns of division d: per constrained node, per
// character and per state, as the lines write them. A constraint without a
// node has no values, so it gets no columns.
int AddAncStateNames(int d, int chain) {
    const ModelSettings& m = modelSettings[d];
    const int nConstraints = modelParams[d].numActiveConstraints;
    if (nConstraints <= 0 || m.StateCode == nullptr) return NO_ERROR;
    const std::vector<int> chars = IncludedCharsOfDivision(d);
    for (int k = 1; k <= nConstraints; k++) {
        if (!HasLockedNode(d, chain, k - 1)) continue;
        for (int i : chars) {
            const int nStates = m.dataType == STANDARD ? stateSize[compCharPos[i]] : m.numStates;
            for (int s = 0; s < nStates; s++) {
                const std::string column = nConstraints == 1 ? FormatString("p(%c){%d}\t", m.StateCode(s), i + 1)
                                                             : FormatString("p(%c){%d@%d}\t", m.StateCode(s), i + 1, k);
                if (Add(column) == ERROR) return ERROR;
            }
        }
    }
    return NO_ERROR;
}

int AddHeader(int chain) {
    if (Add(FormatString("[ID: %s]\n", stamp.c_str())) == ERROR || Add("Gen\t") == ERROR || Add("LnL\t") == ERROR)
        return ERROR;
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == PARAM_BRLENS && AddColumnName("TL", params[i]) == ERROR) return ERROR;
    for (int i = 0; i < numParams; i++)
        if (IsCalibratedBrlens(params[i].paramId) && AddColumnName("calRate", params[i]) == ERROR) return ERROR;
    for (int i = 0; i < numParams; i++)
        if (params[i].printParam == 1 && Add(params[i].paramName + "\t") == ERROR) return ERROR;
    for (int d = 0; d < numCurrentDivisions; d++)
        if (inferSiteRates == 1 && modelSettings[d].inferSiteRates == 1 && AddSiteRateNames(d) == ERROR) return ERROR;
    if (inferPosSel == 1 && AddPosSelNames(chain) == ERROR) return ERROR;
    for (int d = 0; d < numCurrentDivisions; d++)
        if (inferAncStates == 1 && modelSettings[d].inferAncStates == 1 && AddAncStateNames(d, chain) == ERROR)
            return ERROR;
    return Add("\n");
}

// The tree length of a branch-length parameter in the chain's current
// state: the parsimony length under the parsimony model, else the sum of
// the branches (in a rooted tree without the one below the root node).
QvlFlt TreeLength(const Param& p, int chain) {
    const int copy = 2 * chain + state[chain];
    QvlFlt tl = 0.0;
    if (p.paramId == BRLENS_PARSIMONY) {
        for (int k = 0; k < p.nRelParts; k++) tl += modelSettings[p.relParts[k]].parsLength[copy];
        return tl;
    }
    const Tree* t = GetTree(&p, chain, state[chain]);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* q = t->allDownPass[i];
        if (q->anc == nullptr) continue;
        if (t->isRooted == 1 && q->anc->anc == nullptr) continue;
        tl += q->length;
    }
    return tl;
}

int AddOmegaCategories(const Param& p, const QvlFlt* w) {
    if (p.paramId == OMEGA_DIRICHLET || p.paramId == OMEGA_FIXED || p.paramId == kFixedNY98 || p.paramId == kFixedM3 ||
        p.paramId == kFixedM10)
        return NO_ERROR;
    const ModelParams& mp = modelParams[p.relParts[0]];
    if (std::strcmp(mp.omegaVar, "M10") == 0) {
        const int bg = mp.numM10BetaCats + mp.numM10GammaCats;
        for (int i = bg + 4; i < bg + 8; i++)
            if (AddValue(w[i]) == ERROR) return ERROR;
        return AddValue(w[bg]) == ERROR ? ERROR : AddValue(w[bg + 1]);
    }
    for (int i = 0; i < 3; i++)
        if (AddValue(w[i]) == ERROR) return ERROR;
    return NO_ERROR;
}

// The columns of one printed parameter, from the chain's current values v
// and sub-values w.
int AddParamValues(const Param& p, int chain) {
    const QvlFlt* v = GetParamVals(&p, chain, state[chain]);
    const QvlFlt* w = GetParamSubVals(&p, chain, state[chain]);
    const ModelParams& mp = modelParams[p.relParts[0]];
    std::vector<QvlFlt> out;
    switch (p.paramType) {
        case PARAM_STATEFREQ:
            if (p.paramId == SYMPI_UNIFORM || p.paramId == SYMPI_UNIFORM_MS || p.paramId == SYMPI_EXPONENTIAL ||
                p.paramId == SYMPI_EXPONENTIAL_MS)
                out.assign(v, v + p.nValues);
            else
                out.assign(w, w + p.nSubValues);
            break;
        case PARAM_TRATIO:
            if (std::strcmp(mp.tratioFormat, "Dirichlet") == 0)
                out = {v[0] / (1.0 + v[0]), 1.0 / (1.0 + v[0])};
            else
                out.assign(v, v + p.nValues);
            break;
        case PARAM_REVMAT:
            out.assign(v, v + p.nValues);
            if (std::strcmp(mp.revmatFormat, "Ratio") == 0)
                for (QvlFlt& x : out) x /= v[p.nValues - 1];
            break;
        case PARAM_RATEMULT:
            if (std::strcmp(mp.ratemultFormat, "Ratio") == 0 || std::strcmp(mp.ratemultFormat, "Dirichlet") == 0) {
                out.assign(w + p.nValues, w + 2 * p.nValues);
                if (std::strcmp(mp.ratemultFormat, "Dirichlet") == 0) {
                    QvlFlt sum = 0.0;
                    for (QvlFlt x : out) sum += x;
                    for (QvlFlt& x : out) x /= sum;
                }
            } else {
                out.assign(v, v + p.nValues);
            }
            break;
        default: out.assign(v, v + p.nValues); break;
    }
    for (QvlFlt x : out)
        if (AddValue(x) == ERROR) return ERROR;
    if (p.paramType == PARAM_OMEGA) return AddOmegaCategories(p, w);
    return NO_ERROR;
}

TreeNode* TopNode(int d, int chain) {
    const Param* brlens = modelSettings[d].brlens;
    return GetTree(brlens, chain, state[chain])->root->left;
}

// Moves the columns the report printers appended onto the sample line.
int TakeReportColumns() {
    std::string& columns = ReportColumns();
    const int status = Add(columns);
    columns.clear();
    return status;
}

// The site rates of every division that reports them, division by
// division, as the headers name them.
int AddSiteRates(int chain) {
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (m.inferSiteRates != 1) continue;
        if (m.PrintSiteRates == nullptr || m.PrintSiteRates(TopNode(d, chain), d, chain) == ERROR) return ERROR;
        if (TakeReportColumns() == ERROR) return ERROR;
    }
    return NO_ERROR;
}

int AddAncStates(int chain) {
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (m.inferAncStates != 1) continue;
        if (m.CondLikeUp == nullptr || m.PrintAncStates == nullptr) return ERROR;
        Tree* t = GetTree(m.brlens, chain, state[chain]);
        // The root node of a rooted tree is not among the interior nodes.
        const int last = t->nIntNodes - 1;
        for (int i = last; i >= 0; i--)
            if (m.CondLikeUp(t->intDownPass[i], d, chain) == ERROR) return ERROR;
        for (int k = 0; k < modelParams[d].numActiveConstraints; k++)
            for (int i = last; i >= 0; i--) {
                TreeNode* p = t->intDownPass[i];
                if (p->isLocked != 1 || p->lockID != k) continue;
                if (m.PrintAncStates(p, d, chain) == ERROR || TakeReportColumns() == ERROR) return ERROR;
            }
    }
    return NO_ERROR;
}

// Writes printString to fp, flushes it and clears the buffer.
void WriteOut(FILE* fp) {
    QuorvelWrite(fp, printString);
    printString.clear();
}

}  // namespace

int PrintStates(int curGen, int chain) {
    printString.clear();
    if (curGen == 1 && AddHeader(chain) == ERROR) return ERROR;
    if (Add(FormatString("%d\t", curGen)) == ERROR || Add(FormatString("%1.3lf\t", curLnL[chain])) == ERROR)
        return ERROR;
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == PARAM_BRLENS && Add(FormatString("%1.3lf\t", TreeLength(params[i], chain))) == ERROR)
            return ERROR;
    for (int i = 0; i < numParams; i++)
        if (IsCalibratedBrlens(params[i].paramId) &&
            AddValue(GetTree(&params[i], chain, state[chain])->clockRate) == ERROR)
            return ERROR;
    for (int i = 0; i < numParams; i++)
        if (params[i].printParam == 1 && AddParamValues(params[i], chain) == ERROR) return ERROR;
    if (inferSiteRates == 1 && AddSiteRates(chain) == ERROR) return ERROR;
    if (inferPosSel == 1 && AddPosSelValues(chain) == ERROR) return ERROR;
    if (inferAncStates == 1 && AddAncStates(chain) == ERROR) return ERROR;
    return Add("\n");
}

int PrintStatesToFiles(int curGen) {
    const ChainParams& cp = chainParams;
    const bool countSplits = SamplesEnterCounters(curGen);
    for (int c = 0; c < numLocalChains; c++) {
        if (chainId[c] % cp.nChains != 0) continue;
        const int run = chainId[c] / cp.nChains;
        if (PrintStates(curGen, c) == ERROR) return ERROR;
        WriteOut(fpParm[run]);
        int cal = 0;
        for (int t = 0; t < numTrees; t++) {
            Tree* tree = GetTreeFromIndex(t, c, state[c]);
            if (PrintTree(curGen, tree) == ERROR) return ERROR;
            WriteOut(fpTree[run][t]);
            if (tree->isCalibrated == 1 && fpCal != nullptr && cal < numCalibratedTrees) {
                if (PrintCalTree(curGen, tree) == ERROR) return ERROR;
                WriteOut(fpCal[run][cal++]);
            }
            if (countSplits && AddTreeToPartitionCounters(tree, t, run) == ERROR) return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

// The run records of the divisions: their reset, the model fields derived
// from the model records, and the division suffix of column names.
#include "run/model_info.h"

#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/run_state.h"
#include "run/std_chars.h"

#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Derives the run record of each division from its model record and the table of active
// parameters. SetModelInfo clears all records first, then fills one division at a time: codes,
// counts, eigen system sizes and report flags, in that order. The sizes need the state and
// category counts, and the report flags need the category counts, so SetCounts must come first. An
// unknown fixed amino-acid model ends the pass at once, leaving the later divisions reset but not
// derived. FillRelPartsString stands apart and turns a parameter's division list into a column
// suffix.
struct AaModelName {
    const char* name;
    int id;
};

// A fixed model whose name has no row here makes AaModelId fail, so a new model needs an entry.
const AaModelName kAaModels[] = {
    {"Poisson", AA_POISSON}, {"Equalin", AA_EQUALIN}, {"Jones", AA_JONES},   {"Dayhoff", AA_DAYHOFF},
    {"Mtrev", AA_MTREV},     {"Mtmam", AA_MTMAM},     {"Wag", AA_WAG},       {"Rtrev", AA_RTREV},
    {"Cprev", AA_CPREV},     {"Vt", AA_VT},           {"Blosum", AA_BLOSUM}, {"Gtr", AA_GTR},
};

// Leaves numChars and stateSize alone, because SetCounts and SetEigenSizes still read them for
// standard data.
void ResetRecord(ModelSettings& m) {
    for (int& u : m.upDateCijk) u = 1;
    for (double& l : m.parsLength) l = 0.0;
    m.tRatio = m.revMat = m.omega = m.stateFreq = m.shape = m.pInvar = nullptr;
    m.correlation = m.switchRates = m.rateMult = m.speciationRates = m.extinctionRates = nullptr;
    m.theta = m.growthRate = m.topology = m.brlens = m.aaModel = nullptr;
    m.CondLikeDown = m.CondLikeRoot = m.CondLikeScaler = m.TiProbs = nullptr;
    m.CondLikeUp = m.PrintAncStates = m.PrintSiteRates = nullptr;
    m.Likelihood = nullptr;
    m.StateCode = nullptr;
    m.inferAncStates = m.inferSiteRates = m.inferPosSel = 0;
    m.usesParsimonyMove = 0;
}

// Any other name counts as codon. Protein divisions get an id too, but SetEigenSizes reads it for
// nucleotide data only.
int NucModelId(const char* nucModel) {
    if (Is(nucModel, "4by4")) return NUCMODEL_4BY4;
    if (Is(nucModel, "Doublet")) return NUCMODEL_DOUBLET;
    return NUCMODEL_CODON;
}

int NstCode(const char* nst) {
    if (Is(nst, "1")) return 1;
    if (Is(nst, "2")) return 2;
    if (Is(nst, "6")) return 6;
    return NST_MIXED;
}

// Gives -1 when the prior is not Fixed, and also on ERROR. The data type is not looked at, so the
// name is checked for every division.
int AaModelId(const ModelParams& mp, int* id) {
    *id = -1;
    if (!Is(mp.aaModelPr, "Fixed")) return NO_ERROR;
    for (const AaModelName& a : kAaModels)
        if (Is(mp.aaModel, a.name)) {
            *id = a.id;
            return NO_ERROR;
        }
    QuorvelPrint("%s   Uncertain amino acid model\n", spacer);
    return ERROR;
}

bool IsCodon(const ModelParams& mp) { return IsNucleotide(mp.dataType) && Is(mp.nucModel, "Codon"); }

// Gives 0 when there is no stateSize array or no character.
int LargestStateSize(const ModelSettings& m) {
    int largest = 0;
    if (m.stateSize == nullptr) return largest;
    for (int k = 0; k < m.numChars; k++)
        if (m.stateSize[k] > largest) largest = m.stateSize[k];
    return largest;
}

// Category and state counts of division d.
void SetCounts(int d) {
    ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    const bool covarion = Is(mp.covarionModel, "Yes");

    // Without an active shape parameter the division has one rate category, whatever its settings
    // ask for.
    m.numGammaCats = activeParams[PARAM_SHAPE][d] > 0 ? mp.numGammaCats : 1;
    m.numBetaCats = 1;
    if (mp.dataType == STANDARD && !HasEqualStdFreqs(d)) m.numBetaCats = mp.numBetaCats;
    m.numOmegaCats = 1;
    if (IsCodon(mp)) {
        if (Is(mp.omegaVar, "Ny98") || Is(mp.omegaVar, "M3"))
            m.numOmegaCats = 3;
        else if (Is(mp.omegaVar, "M10"))
            m.numOmegaCats = mp.numM10BetaCats + mp.numM10GammaCats;
        // Several omega categories replace rate variation. Ny98 with an active shape and 4 gamma
        // categories ends with 1 * 1 * 3 = 3 transition categories, not 12.
        if (m.numOmegaCats > 1) m.numGammaCats = m.numBetaCats = 1;
    }
    m.numTiCats = m.numGammaCats * m.numBetaCats * m.numOmegaCats;

    // Characters of standard data differ in their number of states, so there is no common count;
    // numModelStates takes the largest.
    m.numStates = mp.dataType == STANDARD ? 0 : mp.nStates;
    // The covarion model doubles the states, an "on" and an "off" copy of each: 4 become 8, and 20
    // become 40 for protein. Doublet and codon models keep nStates even with covarion set.
    if (IsNucleotide(mp.dataType) && covarion && Is(mp.nucModel, "4by4"))
        m.numModelStates = 2 * mp.nStates;
    else if (mp.dataType == PROTEIN && covarion)
        m.numModelStates = 2 * mp.nStates;
    else if (mp.dataType == CONTINUOUS)
        m.numModelStates = 0;
    else if (mp.dataType == STANDARD)
        m.numModelStates = LargestStateSize(m);
    else
        m.numModelStates = mp.nStates;
}

// Sizes of the eigen systems of division d.
void SetEigenSizes(int d) {
    ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    const bool covarion = Is(mp.covarionModel, "Yes");
    const int n = m.numModelStates;
    m.cijkLength = 0;
    m.nCijkParts = 1;
    if (mp.dataType == PROTEIN) {
        m.cijkLength = EigenSystemSize(n);
        // Covarion needs one eigen system per gamma category. With 8 states and 4 categories a
        // nucleotide division gets 4 * 528 = 2112 reals.
        if (covarion) {
            m.cijkLength *= m.numGammaCats;
            m.nCijkParts = m.numGammaCats;
        }
    } else if (mp.dataType == STANDARD) {
        // Each multistate character has its own eigen system, so parts count up from 0. Characters
        // of 3 and 4 states give 33 + 72 = 105 reals in 2 parts. StdFreqId later takes a length
        // above 0 as the sign of multistate characters.
        m.nCijkParts = 0;
        if (!HasEqualStdFreqs(d) && m.stateSize != nullptr)
            for (int k = 0; k < m.numChars; k++)
                if (IsMultistateStdChar(m, k)) {
                    m.cijkLength += EigenSystemSize(m.stateSize[k]);
                    m.nCijkParts++;
                }
    } else if (IsNucleotide(mp.dataType)) {
        if (m.nucModelId == NUCMODEL_4BY4) {
            // One or two substitution types have closed-form transition probabilities, so without
            // covarion the length stays 0.
            if (covarion || m.nst == 6 || m.nst == NST_MIXED) m.cijkLength = EigenSystemSize(n);
            if (covarion) {
                m.cijkLength *= m.numGammaCats;
                m.nCijkParts = m.numGammaCats;
            }
        } else if (m.nucModelId == NUCMODEL_DOUBLET) {
            m.cijkLength = EigenSystemSize(n);
        } else {
            // One eigen system per omega category, as omega changes the rate matrix.
            m.cijkLength = EigenSystemSize(n) * m.numOmegaCats;
            m.nCijkParts = m.numOmegaCats;
        }
    }
}

// The kind of model of a division that has no printer of ancestral states
// and site rates, or null when it has them.
const char* ModelWithoutReports(const ModelParams& mp) {
    if (mp.dataType == CONTINUOUS) return "continuous data";
    if (IsNucleotide(mp.dataType) && Is(mp.nucModel, "Doublet")) return "the doublet model";
    if (IsCodon(mp)) return "codon models";
    // Reached only after the doublet and codon tests, so those models are named first even with
    // covarion set.
    if (!Is(mp.covarionModel, "No") && (mp.dataType == PROTEIN || IsNucleotide(mp.dataType)))
        return "the covarion model";
    return nullptr;
}

// The report flags of division d, and the global flags they imply. A
// division without printers, or without a constrained node for ancestral
// states, gets one line and no columns.
void SetReportFlags(int d) {
    ModelSettings& m = modelSettings[d];
    const ModelParams& mp = modelParams[d];
    const char* without = ModelWithoutReports(mp);
    // The global flags are only raised here; SetChainParams clears them before the divisions are
    // visited.
    if (Is(mp.inferAncStates, "Yes")) {
        if (without != nullptr)
            QuorvelPrint("%s   Division %d: ancestral states are not reported for %s\n", spacer, d + 1, without);
        else if (mp.numActiveConstraints <= 0)
            QuorvelPrint("%s   Division %d: no constrained node, so no ancestral states are reported\n", spacer, d + 1);
        else
            m.inferAncStates = inferAncStates = 1;
    }
    // With a single rate category the request is dropped without a message.
    if (Is(mp.inferSiteRates, "Yes") && m.numGammaCats > 1) {
        if (without != nullptr)
            QuorvelPrint("%s   Division %d: site rates are not reported for %s\n", spacer, d + 1, without);
        else
            m.inferSiteRates = inferSiteRates = 1;
    }
    if (Is(mp.inferPosSel, "Yes") && m.numOmegaCats > 1) m.inferPosSel = inferPosSel = 1;
}

}  // namespace

int EigenSystemSize(int k) { return k * (k * k + 2); }

// The value -1 stands for infinity; the tolerance absorbs rounding in the stored setting.
bool HasEqualStdFreqs(int division) {
    const ModelParams& mp = modelParams[division];
    return Is(mp.symdirihyperPr, "Fixed") && std::fabs(mp.symdirihyperFix + 1.0) < 0.00001;
}

int SetModelInfo() {
    // Covers records past the current divisions too, so none keeps a pointer to a parameter of an
    // earlier run.
    for (ModelSettings& m : modelSettings) ResetRecord(m);
    for (int c = 0; c < numLocalChains && c < MAX_CHAINS; c++) state[c] = 0;

    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        const ModelParams& mp = modelParams[d];
        m.dataType = mp.dataType;
        m.nucModelId = NucModelId(mp.nucModel);
        m.nst = NstCode(mp.nst);
        if (AaModelId(mp, &m.aaModelId) == ERROR) return ERROR;
        m.parsModelId = Is(mp.parsModel, "Yes") ? 1 : 0;
        SetCounts(d);
        SetEigenSizes(d);
        SetReportFlags(d);
    }
    return NO_ERROR;
}

int FillRelPartsString(const Param* param, std::string& suffix) {
    suffix.clear();
    if (numCurrentDivisions == 1) return 0;
    // Compares counts only, which relies on no division being listed twice.
    if (param->nRelParts == numCurrentDivisions) {
        suffix = "{all}";
        return 1;
    }
    suffix = "{";
    for (int i = 0; i < param->nRelParts; i++) {
        if (i > 0) suffix += ",";
        suffix += FormatString("%d", param->relParts[i] + 1);
    }
    suffix += "}";
    return 1;
}

}  // namespace qv

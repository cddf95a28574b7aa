// The nine likelihood function slots of every division of a run, chosen by
// data type and model. A division whose likelihood functions are not part of
// the program yet stops the run set-up with one line that names the reason.
#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/state_codes.h"
#include "run/model_info.h"
#include "run/run_steps.h"
#include "likelihood/adgamma.h"
#include "likelihood/coding_checks.h"
#include "likelihood/pars_like.h"
#include "likelihood/reports/report_printers.h"
#include "likelihood/slots/bin_slots.h"
#include "likelihood/slots/gen_slots.h"
#include "likelihood/slots/nuc4_slots.h"
#include "likelihood/slots/std_slots.h"
#include "likelihood/tiprobs/tiprobs_gen.h"
#include "likelihood/tiprobs/tiprobs_std.h"

namespace qv {

namespace {

void ClearSlots(ModelSettings& m) {
    m.CondLikeDown = m.CondLikeRoot = m.CondLikeScaler = nullptr;
    m.Likelihood = nullptr;
    m.TiProbs = m.CondLikeUp = m.PrintAncStates = m.PrintSiteRates = nullptr;
    m.StateCode = nullptr;
}

// The node-level slots of one kernel family (likelihood/slots/kernel_slots.h).
struct FamilySlots {
    CondLikeFxn down, root, scaler;
    LikeFxn likelihood;
    CondLikeFxn up;
};
constexpr FamilySlots kNuc4Slots = {CondLikeDown_NUC4, CondLikeRoot_NUC4, CondLikeScaler_NUC4, Likelihood_NUC4,
                                    CondLikeUp_NUC4};
constexpr FamilySlots kGenSlots = {CondLikeDown_Gen, CondLikeRoot_Gen, CondLikeScaler_Gen, Likelihood_Gen,
                                   CondLikeUp_Gen};
// Codons with several omega classes have no up pass.
constexpr FamilySlots kNy98Slots = {CondLikeDown_NY98, CondLikeRoot_NY98, CondLikeScaler_NY98, Likelihood_NY98,
                                    nullptr};
constexpr FamilySlots kBinSlots = {CondLikeDown_Bin, CondLikeRoot_Bin, CondLikeScaler_Bin, Likelihood_Res,
                                   CondLikeUp_Bin};
constexpr FamilySlots kStdSlots = {CondLikeDown_Std, CondLikeRoot_Std, CondLikeScaler_Std, Likelihood_Std,
                                   CondLikeUp_Std};

void SetFamilySlots(ModelSettings& m, const FamilySlots& f) {
    m.CondLikeDown = f.down;
    m.CondLikeRoot = f.root;
    m.CondLikeScaler = f.scaler;
    m.Likelihood = f.likelihood;
    m.CondLikeUp = f.up;
}

// The transition probabilities from the division's eigen systems: one per
// gamma category, or one for the whole division.
CondLikeFxn EigenTiProbs(const ModelSettings& m) { return m.nCijkParts > 1 ? TiProbs_GenCov : TiProbs_Gen; }

// Four-state nucleotide divisions: closed-form transition probabilities for
// one and two substitution rates, the eigen system for six rates and the
// mixed models. Returns null when the slots are filled, else what is missing.
const char* FillNuc4Slots(ModelSettings& m) {
    SetFamilySlots(m, kNuc4Slots);
    if (m.correlation != nullptr) m.Likelihood = Likelihood_Adgamma;
    if (m.nst == 1)
        m.TiProbs = TiProbs_Fels;
    else if (m.nst == 2)
        m.TiProbs = TiProbs_Hky;
    else
        m.TiProbs = EigenTiProbs(m);
    m.StateCode = StateCode_NUC4;
    m.PrintAncStates = PrintAncStates_NUC4;
    m.PrintSiteRates = PrintSiteRates_Gen;
    return nullptr;
}

// The n-state models with eigen-based transition probabilities: the
// nucleotide and amino-acid covarion models, doublets, codons with one
// omega and the amino-acid models.
const char* FillGenSlots(ModelSettings& m) {
    SetFamilySlots(m, kGenSlots);
    // Doublets never get here with a correlation (CheckAdgammaDivision),
    // and codons have none.
    if (m.correlation != nullptr) m.Likelihood = Likelihood_Adgamma;
    m.TiProbs = EigenTiProbs(m);
    // Only amino-acid models without the covarion model report ancestral
    // states and site rates; covarion, doublet and codon divisions have no
    // printers, so no up pass and no state letters either.
    if (m.dataType == PROTEIN && m.numModelStates == m.numStates) {
        m.StateCode = StateCode_AA;
        m.PrintAncStates = PrintAncStates_Gen;
        m.PrintSiteRates = PrintSiteRates_Gen;
    } else {
        m.CondLikeUp = nullptr;
    }
    return nullptr;
}

// Codons with several omega classes (NY98, M3, M10): one eigen system and
// one matrix per class.
const char* FillNy98Slots(ModelSettings& m) {
    if (m.correlation != nullptr) return "the autocorrelated gamma model";
    SetFamilySlots(m, kNy98Slots);
    m.TiProbs = EigenTiProbs(m);
    return nullptr;
}

const char* FillNucleotideSlots(ModelSettings& m) {
    switch (m.nucModelId) {
        case NUCMODEL_4BY4: return m.numModelStates <= 4 ? FillNuc4Slots(m) : FillGenSlots(m);
        case NUCMODEL_DOUBLET: return FillGenSlots(m);
        default:
            if (m.numOmegaCats > 1) return FillNy98Slots(m);
            return FillGenSlots(m);
    }
}

// Under the parsimony model the Likelihood slot is the only one. A codon
// character takes two words of state sets, which no parsimony calculator
// reads; such divisions are refused (see SetLikeFunctions).
void FillParsimonySlots(ModelSettings& m) {
    if (m.dataType == STANDARD && m.numModelStates > 2) {
        m.Likelihood = Likelihood_ParsStd;
        return;
    }
    if (m.dataType == STANDARD) m.numStates = 2;
    m.Likelihood = Likelihood_Pars;
}

bool IsCodonDivision(const ModelSettings& m) {
    return (m.dataType == DNA || m.dataType == RNA) && m.nucModelId == NUCMODEL_CODON;
}

// Restriction sites: the binary kernels.
const char* FillResSlots(ModelSettings& m) {
    SetFamilySlots(m, kBinSlots);
    m.TiProbs = TiProbs_Res;
    m.StateCode = StateCode_Std;
    m.PrintAncStates = PrintAncStates_Bin;
    m.PrintSiteRates = PrintSiteRates_Gen;
    return nullptr;
}

// Standard characters: the standard kernels, each character with its own
// number of states.
const char* FillStdSlots(ModelSettings& m) {
    SetFamilySlots(m, kStdSlots);
    PrepareStdRuns(static_cast<int>(&m - modelSettings));
    m.TiProbs = TiProbs_Std;
    m.StateCode = StateCode_Std;
    m.PrintAncStates = PrintAncStates_Std;
    m.PrintSiteRates = PrintSiteRates_Std;
    return nullptr;
}

// The slots of one division by the first matching row of the table:
// parsimony model first, then the data type.
const char* FillDivisionSlots(ModelSettings& m) {
    if (m.parsModelId == 1) {
        FillParsimonySlots(m);
        return nullptr;
    }
    switch (m.dataType) {
        case DNA:
        case RNA: return FillNucleotideSlots(m);
        case PROTEIN: return FillGenSlots(m);
        case RESTRICTION: return FillResSlots(m);
        case STANDARD: return FillStdSlots(m);
        case CONTINUOUS: return "continuous data";
        default: return nullptr;
    }
}

bool IsKnownDataType(int type) {
    return type == DNA || type == RNA || type == PROTEIN || type == RESTRICTION || type == STANDARD ||
           type == CONTINUOUS;
}

// Report settings whose per-sample output is not built.
const char* MissingReport(const ModelSettings& m) {
    if (m.inferAncStates == 1 && (m.PrintAncStates == nullptr || m.CondLikeUp == nullptr)) return "ancestral states";
    if (m.inferSiteRates == 1 && m.PrintSiteRates == nullptr) return "site rates";
    return nullptr;
}

}  // namespace

int SetLikeFunctions() {
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        ClearSlots(m);
        if (!IsKnownDataType(m.dataType)) {
            QuorvelPrint("%s   ERROR: Data should be one of these types!\n", spacer);
            return ERROR;
        }
        if (CheckAdgammaDivision(d) == ERROR) return ERROR;
        if (m.parsModelId == 1 && IsCodonDivision(m)) {
            QuorvelPrint("%s   Division %d: the parsimony model cannot be used with codon data\n", spacer, d + 1);
            return ERROR;
        }
        if (CheckLikelihoodCoding(d) == ERROR) return ERROR;
        if (const char* missing = FillDivisionSlots(m)) {
            ClearSlots(m);
            QuorvelPrint("%s   Division %d: likelihoods of %s are not available yet\n", spacer, d + 1, missing);
            return ERROR;
        }
        if (const char* report = MissingReport(m)) {
            QuorvelPrint("%s   Division %d: reporting %s is not available yet\n", spacer, d + 1, report);
            return ERROR;
        }
    }
    return NO_ERROR;
}

}  // namespace qv

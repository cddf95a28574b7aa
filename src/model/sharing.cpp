// Parameter sharing: a parameter is shared by two divisions when the kind
// applies to both, they are in the same link group of the kind and their
// model records agree on the parameter and its prior.
#include "model/sharing.h"

#include "include/model_params.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prior_views.h"

namespace qv {

namespace {

// Decides which divisions can use one common parameter and numbers the resulting parameters.
// IsModelSame first asks KindApplies about each division and then calls the sameness rule of the
// kind through a table of functions. SetUpModel runs it over pairs of divisions, adds the
// link-group test, and writes the numbers to activeParams. Cleanup passes then drop rate
// multipliers used by one division, close gaps in the numbering and align report formats. Some
// rules call IsModelSame again for another kind: rate multipliers ask about branch lengths, which
// ask about topology.
int NumDivisions() { return numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS; }

// Tests against the array size and not the current number of divisions, so it protects the
// indexing but accepts records that are not in use.
bool IsValidDivision(int d) { return d >= 0 && d < MAX_NUM_DIVS; }

// Whether a kind applies to a division on its own (the rate multiplier also
// needs a second division).
bool KindApplies(int kind, const ModelParams& m) {
    // Parsimony switches off every kind below except the topology and the two Brownian kinds,
    // whose cases do not look at it.
    const bool pars = Is(m.parsModel, "Yes");
    const int dt = m.dataType;
    const bool codon = Is(m.nucModel, "Codon");
    const bool nucOrProtein = IsNucleotide(dt) || dt == PROTEIN;
    const bool clock = Is(m.brlensPr, "Clock");
    switch (kind) {
        case PARAM_TRATIO: return !pars && IsNucleotide(dt) && Is(m.nst, "2");
        case PARAM_REVMAT:
            return !pars && ((IsNucleotide(dt) && (Is(m.nst, "6") || Is(m.nst, "Mixed"))) ||
                             (dt == PROTEIN && Is(m.aaModelPr, "Fixed") && Is(m.aaModel, "Gtr")));
        case PARAM_OMEGA: return !pars && IsNucleotide(dt) && codon;
        case PARAM_STATEFREQ: return !pars && dt != CONTINUOUS;
        // The rates setting chooses among shape, pinvar and correlation. For non-codon protein
        // data without covarion, Equal gives none of them, Gamma gives shape only, Propinv gives
        // pinvar only, and Adgamma gives shape and correlation. A setting not named in these tests
        // gives both shape and pinvar.
        case PARAM_SHAPE:
            return !pars && dt != CONTINUOUS && !Is(m.ratesModel, "Equal") && !Is(m.ratesModel, "Propinv") && !codon;
        case PARAM_PINVAR:
            return !pars && dt != CONTINUOUS && !Is(m.ratesModel, "Equal") && !Is(m.ratesModel, "Gamma") &&
                   !Is(m.ratesModel, "Adgamma") && !Is(m.covarionModel, "Yes") && !codon;
        case PARAM_CORRELATION: return !pars && nucOrProtein && Is(m.ratesModel, "Adgamma") && !codon;
        case PARAM_SWITCHRATES:
            return !pars && nucOrProtein && !Is(m.covarionModel, "No") && !codon && !Is(m.nucModel, "Doublet");
        case PARAM_RATEMULT: return !pars && !Is(m.ratePr, "Fixed");
        case PARAM_TOPOLOGY: return true;
        case PARAM_BRLENS: return !pars;
        case PARAM_SPECIATION:
        case PARAM_EXTINCTION: return !pars && clock && Is(m.clockPr, "Birthdeath");
        case PARAM_THETA:
        case PARAM_GROWTH: return !pars && clock && Is(m.clockPr, "Coalescence");
        case PARAM_AAMODEL: return !pars && dt == PROTEIN && !Is(m.aaModelPr, "Fixed");
        case PARAM_BROWNCORR:
        case PARAM_BROWNSIGMA: return dt == CONTINUOUS;
        default: return false;
    }
}

// The sameness rule of each kind, for two divisions to which it applies.
using SameFxn = bool (*)(const ModelParams& a, const ModelParams& b, int d1, int d2);

bool SameTratio(const ModelParams& a, const ModelParams& b, int, int) {
    return PriorAgrees(TratioPrior(a), TratioPrior(b));
}

bool SameRevmat(const ModelParams& a, const ModelParams& b, int, int) {
    // Nucleotide and protein matrices keep their priors in different fields, so each pair of types
    // has its own comparison, and a mixed pair never shares.
    if (IsNucleotide(a.dataType) && IsNucleotide(b.dataType)) return PriorAgrees(RevmatPrior(a), RevmatPrior(b));
    if (a.dataType == PROTEIN && b.dataType == PROTEIN) return PriorAgrees(AaRevmatPrior(a), AaRevmatPrior(b));
    return false;
}

bool SameOmega(const ModelParams& a, const ModelParams& b, int, int) {
    // The variants must match first, because the variant decides which priors mean anything. Later
    // tests can then look at a alone.
    if (!Is(a.omegaVar, b.omegaVar)) return false;
    if (Is(a.omegaVar, "Equal")) return PriorAgrees(OmegaPrior(a), OmegaPrior(b));
    if (Is(a.omegaVar, "Ny98"))
        return PriorAgrees(Ny98Omega1Prior(a), Ny98Omega1Prior(b)) &&
               PriorAgrees(Ny98Omega3Prior(a), Ny98Omega3Prior(b)) &&
               PriorAgrees(CodonCatFreqsPrior(a, 3), CodonCatFreqsPrior(b, 3));
    if (Is(a.omegaVar, "M3"))
        return PriorAgrees(M3OmegaPrior(a), M3OmegaPrior(b)) &&
               PriorAgrees(CodonCatFreqsPrior(a, 3), CodonCatFreqsPrior(b, 3));
    // Here only the two category frequencies are compared, against three for Ny98 and M3. A
    // variant not handled above or here is never shared.
    if (Is(a.omegaVar, "M10")) return PriorAgrees(CodonCatFreqsPrior(a, 2), CodonCatFreqsPrior(b, 2));
    return false;
}

// The frequencies themselves: the first division's state count sets how
// many numbers are compared.
bool FrequencyPriorsAgree(const ModelParams& a, const ModelParams& b) {
    if (!Is(a.stateFreqPr, b.stateFreqPr)) return false;
    int n = a.nStates;
    // The clamp keeps the comparison inside the frequency arrays: a count of -1 becomes 0, and one
    // above MAX_STATE_FREQS is cut to that limit.
    if (n < 0) n = 0;
    if (n > MAX_STATE_FREQS) n = MAX_STATE_FREQS;
    if (Is(a.stateFreqPr, "Dirichlet")) return ValuesAgree(a.stateFreqsDir, b.stateFreqsDir, n);
    // Reached when the prior is not Dirichlet. Only the User type has numbers to compare; for any
    // other type, equal type names are enough.
    if (!Is(a.stateFreqsFixType, b.stateFreqsFixType)) return false;
    if (Is(a.stateFreqsFixType, "User")) return ValuesAgree(a.stateFreqsFix, b.stateFreqsFix, n);
    return true;
}

bool SameStateFreq(const ModelParams& a, const ModelParams& b, int d1, int d2) {
    if (!IsSameClass(a.dataType, b.dataType) || !Is(a.nucModel, b.nucModel)) return false;
    const bool codon = Is(a.nucModel, "Codon");
    // The nucleotide models are known to be equal here, so codon holds for both divisions. Codon
    // divisions are compared by genetic code and others by covarion setting.
    if (!codon && !Is(a.covarionModel, b.covarionModel)) return false;
    if (codon && !Is(a.geneticCode, b.geneticCode)) return false;
    if (a.dataType == STANDARD && b.dataType == STANDARD) {
        if (!PriorAgrees(SymDiriHyperPrior(a), SymDiriHyperPrior(b))) return false;
        // A hyperprior fixed at -1 makes the number of beta categories irrelevant, so divisions
        // with 4 and 5 categories can still share. With any other hyperprior the counts must be
        // equal.
        const bool infinite = Is(a.symdirihyperPr, "Fixed") && AreNearlyEqual(a.symdirihyperFix, -1.0);
        if (!infinite && a.numBetaCats != b.numBetaCats) return false;
    }
    if (a.dataType == PROTEIN && b.dataType == PROTEIN) {
        if (!Is(a.aaModelPr, b.aaModelPr)) return false;
        if (Is(a.aaModelPr, "Fixed")) {
            if (!Is(a.aaModel, b.aaModel)) return false;
            // every fixed model but these brings its own frequencies
            if (!Is(a.aaModel, "Equalin") && !Is(a.aaModel, "Gtr")) return true;
        } else if (Is(a.aaModelPr, "Mixed")) {
            // Under a mixture the frequencies go with the amino-acid model, so the link group of
            // that kind decides and the frequency priors are not looked at. Unlinking the
            // amino-acid model therefore also separates the frequencies.
            return linkTable[PARAM_AAMODEL][d1] == linkTable[PARAM_AAMODEL][d2];
        }
    }
    return FrequencyPriorsAgree(a, b);
}

bool SameShape(const ModelParams& a, const ModelParams& b, int, int) {
    return IsSameClass(a.dataType, b.dataType) && a.numGammaCats == b.numGammaCats &&
           PriorAgrees(ShapePrior(a), ShapePrior(b));
}

// Same class, nucleotide model and covarion setting, and the prior agrees.
bool SameSiteModel(const ModelParams& a, const ModelParams& b) {
    return IsSameClass(a.dataType, b.dataType) && Is(a.nucModel, b.nucModel) && Is(a.covarionModel, b.covarionModel);
}

bool SamePinvar(const ModelParams& a, const ModelParams& b, int, int) {
    return SameSiteModel(a, b) && PriorAgrees(PinvarPrior(a), PinvarPrior(b));
}

bool SameCorrelation(const ModelParams& a, const ModelParams& b, int, int) {
    return SameSiteModel(a, b) && PriorAgrees(RateCorrPrior(a), RateCorrPrior(b));
}

bool SameSwitchRates(const ModelParams& a, const ModelParams& b, int, int) {
    return IsSameClass(a.dataType, b.dataType) && PriorAgrees(CovSwitchPrior(a), CovSwitchPrior(b));
}

bool SameRateMult(const ModelParams& a, const ModelParams& b, int d1, int d2) {
    // Local flags take the applicability of the branch-length kind, so the caller's flags, which
    // describe the rate multiplier, stay as they are. Both the branch-length rule and its link
    // group must agree, because a multiplier scales rates relative to branch lengths the divisions
    // have in common.
    int f1 = 0;
    int f2 = 0;
    return IsModelSame(PARAM_BRLENS, d1, d2, &f1, &f2) == 1 &&
           linkTable[PARAM_BRLENS][d1] == linkTable[PARAM_BRLENS][d2] && Is(a.ratePr, b.ratePr);
}

bool SameTopology(const ModelParams& a, const ModelParams& b, int, int) {
    if (!Is(a.topologyPr, b.topologyPr)) return false;
    if (Is(a.topologyPr, "Constraints")) {
        // Every constraint slot is compared, so two divisions with the same prior but different
        // active constraints get separate topologies.
        for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++)
            if (a.activeConstraints[k] != b.activeConstraints[k]) return false;
    }
    // parsimony trees carry no branch lengths
    if (!Is(a.parsModel, "No") || !Is(b.parsModel, "No")) return true;
    // From here both divisions have branch lengths, so the branch-length prior becomes part of the
    // topology test. SameBrlens relies on this: it compares no priors itself.
    if (!Is(a.brlensPr, b.brlensPr)) return false;
    if (Is(a.brlensPr, "Unconstrained")) {
        if (!Is(a.unconstrainedPr, b.unconstrainedPr)) return false;
        // Uniform compares two bounds; every other unconstrained prior is compared by its single
        // exponential value.
        if (Is(a.unconstrainedPr, "Uniform")) return ValuesAgree(a.brlensUni, b.brlensUni, 2);
        return AreNearlyEqual(a.brlensExp, b.brlensExp);
    }
    if (Is(a.brlensPr, "Clock")) {
        if (!Is(a.clockPr, b.clockPr)) return false;
        if (Is(a.clockPr, "Birthdeath"))
            return PriorAgrees(SpeciationPrior(a), SpeciationPrior(b)) &&
                   PriorAgrees(ExtinctionPrior(a), ExtinctionPrior(b));
        if (Is(a.clockPr, "Coalescence")) return PriorAgrees(ThetaPrior(a), ThetaPrior(b));
    }
    // Also reached for branch-length or clock priors without a case above, where equal names are
    // all that is asked.
    return true;
}

// Branch lengths follow the topology.
bool SameBrlens(const ModelParams&, const ModelParams&, int d1, int d2) {
    int f1 = 0;
    int f2 = 0;
    // The call returns 1 without regard to the topology's link group, hence the second test.
    // Unlinking the topology of two divisions thereby separates their branch lengths too, and
    // through SameRateMult their rate multipliers.
    return IsModelSame(PARAM_TOPOLOGY, d1, d2, &f1, &f2) == 1 &&
           linkTable[PARAM_TOPOLOGY][d1] == linkTable[PARAM_TOPOLOGY][d2];
}

bool SameSpeciation(const ModelParams& a, const ModelParams& b, int, int) {
    return PriorAgrees(SpeciationPrior(a), SpeciationPrior(b));
}

bool SameExtinction(const ModelParams& a, const ModelParams& b, int, int) {
    return PriorAgrees(ExtinctionPrior(a), ExtinctionPrior(b));
}

bool SameTheta(const ModelParams& a, const ModelParams& b, int, int) {
    return PriorAgrees(ThetaPrior(a), ThetaPrior(b));
}

// Applicability already asks for a mixture prior in both.
bool SameAaModel(const ModelParams& a, const ModelParams& b, int, int) {
    return Is(a.aaModelPr, "Mixed") && Is(b.aaModelPr, "Mixed");
}

bool SameBrownCorr(const ModelParams& a, const ModelParams& b, int, int) {
    return a.dataType == b.dataType && PriorAgrees(BrownCorrPrior(a), BrownCorrPrior(b));
}

bool SameBrownSigma(const ModelParams& a, const ModelParams& b, int, int) {
    return a.dataType == b.dataType && PriorAgrees(BrownScalePrior(a), BrownScalePrior(b));
}

bool SameGrowth(const ModelParams& a, const ModelParams& b, int, int) {
    return PriorAgrees(GrowthPrior(a), GrowthPrior(b));
}

// Indexed by parameter kind.
const SameFxn kSameFxns[NUM_LINKED] = {
    SameTratio,       // PARAM_TRATIO
    SameRevmat,       // PARAM_REVMAT
    SameOmega,        // PARAM_OMEGA
    SameStateFreq,    // PARAM_STATEFREQ
    SameShape,        // PARAM_SHAPE
    SamePinvar,       // PARAM_PINVAR
    SameCorrelation,  // PARAM_CORRELATION
    SameSwitchRates,  // PARAM_SWITCHRATES
    SameRateMult,     // PARAM_RATEMULT
    SameTopology,     // PARAM_TOPOLOGY
    SameBrlens,       // PARAM_BRLENS
    SameSpeciation,   // PARAM_SPECIATION
    SameExtinction,   // PARAM_EXTINCTION
    SameTheta,        // PARAM_THETA
    SameAaModel,      // PARAM_AAMODEL
    SameBrownCorr,    // PARAM_BROWNCORR
    SameBrownSigma,   // PARAM_BROWNSIGMA
    SameGrowth,       // PARAM_GROWTH
};

// Step of SetUpModel for a partition of several divisions: numbers the
// parameters of one kind by visiting every pair of divisions.
void NumberKindByPairs(int kind, int n, int* counter) {
    // In t, 0 means not yet numbered, -1 not applicable, and a positive value is a parameter
    // number. The counter runs on across kinds, so numbers differ between them. Gaps can arise: if
    // only divisions 1 and 2 of three share, the pairs (0,1) and (0,2) give 1, 2, 3, and the pair
    // (1,2) then changes the last to 2. Number 3 is left unused until Renumber runs.
    int t[MAX_NUM_DIVS] = {0};
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            int f1 = 0;
            int f2 = 0;
            const int same = IsModelSame(kind, i, j, &f1, &f2);
            // IsModelSame leaves out the link group of the kind itself, so it is tested here.
            // Divisions that agree but are unlinked fall through and get separate numbers.
            if (same == 1 && linkTable[kind][i] == linkTable[kind][j]) {
                if (t[i] == 0) t[i] = ++(*counter);
                t[j] = t[i];
                continue;
            }
            // Both flags are handled for each pair, so with at least two divisions no entry stays
            // at 0: every division occurs in some pair and ends with a number or -1.
            if (f1 == 0) t[i] = -1;
            if (f2 == 0) t[j] = -1;
            if (f1 == 1 && t[i] == 0) t[i] = ++(*counter);
            if (f2 == 1 && t[j] == 0) t[j] = ++(*counter);
        }
    }
    for (int d = 0; d < n; d++) activeParams[kind][d] = t[d];
}

// A rate multiplier exists only for a group of at least two divisions.
void DropLoneRateMultipliers(int n) {
    int* row = activeParams[PARAM_RATEMULT];
    int lone[MAX_NUM_DIVS] = {0};
    for (int d = 0; d < n; d++) {
        if (row[d] <= 0) continue;
        int uses = 0;
        for (int e = 0; e < n; e++)
            if (row[e] == row[d]) uses++;
        // Counts the divisions holding the same number. A row of 4, 4, 5 gives uses of 2, 2 and 1,
        // so the last entry becomes -1 and the pair stays.
        lone[d] = uses == 1 ? 1 : 0;
    }
    for (int d = 0; d < n; d++)
        if (lone[d] == 1) row[d] = -1;
}

// Numbers 1 to N without gaps, kind by kind, in order of first use.
void Renumber(int n) {
    int counter = 0;
    for (int k = 0; k < NUM_LINKED; k++) {
        // Marks entries that already hold their new number, since a new number can equal an old
        // one still waiting. A row of 2, 1, 2 with the counter at 0 first becomes 1, 1, 1 with the
        // outer two marked; the middle entry then gets 2 alone, giving 1, 2, 1. Without the marks
        // the last entry would be changed a second time.
        bool done[MAX_NUM_DIVS] = {false};
        for (int d = 0; d < n; d++) {
            if (activeParams[k][d] <= 0 || done[d]) continue;
            const int old = activeParams[k][d];
            counter++;
            for (int e = d; e < n; e++) {
                if (!done[e] && activeParams[k][e] == old) {
                    activeParams[k][e] = counter;
                    done[e] = true;
                }
            }
        }
    }
}

// Divisions of one rate multiplier are reported in the format of the first.
void UnifyRateMultFormats(int n) {
    const int* row = activeParams[PARAM_RATEMULT];
    for (int d = 0; d < n; d++) {
        // Entries of -1 must be skipped, or all divisions without a multiplier would be treated as
        // one group.
        if (row[d] <= 0) continue;
        bool copied = false;
        for (int e = d + 1; e < n; e++) {
            if (row[e] == row[d] && !Is(modelParams[e].ratemultFormat, modelParams[d].ratemultFormat)) {
                // Overwrites the setting in the model record itself. Later members of the group
                // then agree with the first, so the warning comes once per group.
                SetModelText(modelParams[e].ratemultFormat, modelParams[d].ratemultFormat);
                copied = true;
            }
        }
        if (copied) {
            QuorvelPrint("%s   WARNING: Report format for ratemult (parameter %d) varies across partitions.\n", spacer,
                         row[d]);
            QuorvelPrint("%s      Quorvel will use the format for the first partition, which is %s.\n", spacer,
                         modelParams[d].ratemultFormat);
        }
    }
}

}  // namespace

int IsModelSame(int kind, int d1, int d2, int* isApplic1, int* isApplic2) {
    *isApplic1 = 0;
    *isApplic2 = 0;
    // Out-of-range arguments return 0 with both flags at 0, before the model records or the
    // function table are indexed.
    if (kind < 0 || kind >= NUM_LINKED || !IsValidDivision(d1) || !IsValidDivision(d2)) return 0;
    const ModelParams& a = modelParams[d1];
    const ModelParams& b = modelParams[d2];
    *isApplic1 = KindApplies(kind, a) ? 1 : 0;
    *isApplic2 = KindApplies(kind, b) ? 1 : 0;
    // compared with itself, a division has no rate multiplier
    if (kind == PARAM_RATEMULT && d1 == d2) *isApplic1 = *isApplic2 = 0;
    // The sameness rules assume that the kind applies to both divisions, so they run only after
    // this test.
    if (*isApplic1 == 0 || *isApplic2 == 0) return 0;
    return kSameFxns[kind](a, b, d1, d2) ? 1 : 0;
}

int SetUpModel() {
    const int n = NumDivisions();
    // Clears only the columns of current divisions; entries beyond n keep what they held.
    for (auto& row : activeParams)
        for (int d = 0; d < n; d++) row[d] = 0;
    int counter = 0;
    // A single division forms no pair, so NumberKindByPairs would leave it at 0. It is compared
    // with itself instead, only for the applicability flag, which is also why its rate multiplier
    // comes out as -1.
    if (n == 1) {
        for (int k = 0; k < NUM_LINKED; k++) {
            int f1 = 0;
            int f2 = 0;
            IsModelSame(k, 0, 0, &f1, &f2);
            activeParams[k][0] = f1 == 1 ? ++counter : -1;
        }
    } else {
        for (int k = 0; k < NUM_LINKED; k++) NumberKindByPairs(k, n, &counter);
    }
    // Must come before Renumber, because each dropped multiplier leaves a gap in the numbers.
    DropLoneRateMultipliers(n);
    // The final numbers come before the format check, so that its warning
    // names the parameter as the parameter list shows it.
    Renumber(n);
    UnifyRateMultFormats(n);
    return NO_ERROR;
}

}  // namespace qv

// Parameter ids, value counts and column names by parameter kind.
#include "run/run_param_layout.h"

#include "include/param_ids.h"
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/state_codes.h"
#include "model/model_helpers.h"

#include <initializer_list>

namespace qv {

namespace {

// Turns the settings of a reference division into a parameter's id, value counts, print flag and
// column names. The id comes first: SimpleParamId computes it, the caller stores it in paramId,
// and FillParamLayout then reads it to decide what is printed and, for state frequencies, how many
// values there are. Names are only ever appended, so paramName must be empty at the start, and
// their order is the column order. Settings are compared as text, and a form that matches nothing
// falls to a default id or to 0.
const char* const kNucLetters = "ACGT";

// Listed by state index, since the frequency columns are named by position.
const char* const kAminoAcidNames[20] = {"Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu", "Gly", "His", "Ile",
                                         "Leu", "Lys", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val"};

// 0 Uniform, 1 Exponential, 2 Fixed, -1 any other form.
int UefCode(const char* form) {
    if (Is(form, "Uniform")) return 0;
    if (Is(form, "Exponential")) return 1;
    if (Is(form, "Fixed")) return 2;
    return -1;
}

// The id base + 0, 1, 2 for Uniform, Exponential and any other form.
int UefId(const char* form, int base) {
    if (Is(form, "Uniform")) return base;
    if (Is(form, "Exponential")) return base + 1;
    return base + 2;
}

// The lowest digit of the omega ids: 0 for free category frequencies, 1 for fixed ones.
int FixedFreqs(const ModelParams& ref) { return Is(ref.codonCatFreqsPr, "Fixed") ? 1 : 0; }

// Within each omega family the id is the base plus a number built from the prior forms, so the id
// constants must stay consecutive and in this order. Unknown forms give 0.
int OmegaId(const ModelParams& ref) {
    if (Is(ref.omegaVar, "Ny98")) {
        int purifying = -1;
        if (Is(ref.ny98omega1Pr, "Beta")) purifying = 0;
        if (Is(ref.ny98omega1Pr, "Fixed")) purifying = 1;
        const int positive = UefCode(ref.ny98omega3Pr);
        // An unknown form must stop here, or its -1 would yield the id of another combination: 6 *
        // 1 + 2 * -1 = 4 is also Beta with a Fixed omega(+).
        if (purifying < 0 || positive < 0) return 0;
        // Offsets run from 0 to 11. Beta, Exponential and fixed frequencies give 0 + 2 + 1 = 3;
        // everything fixed gives 6 + 4 + 1 = 11.
        return OMEGA_NY98 + 6 * purifying + 2 * positive + FixedFreqs(ref);
    }
    if (Is(ref.omegaVar, "M3")) {
        int omegas = -1;
        if (Is(ref.m3omegaPr, "Exponential")) omegas = 0;
        if (Is(ref.m3omegaPr, "Fixed")) omegas = 1;
        if (omegas < 0) return 0;
        // Offsets 0 to 3, the last with omegas and frequencies both fixed.
        return OMEGA_M3 + 2 * omegas + FixedFreqs(ref);
    }
    if (Is(ref.omegaVar, "M10")) {
        const int beta = UefCode(ref.m10betaPr), gamma = UefCode(ref.m10gammaPr);
        if (beta < 0 || gamma < 0) return 0;
        // Offsets 0 to 17. A Uniform beta and a Fixed gamma with free frequencies give 0 + 4 + 0 =
        // 4.
        return OMEGA_M10 + 6 * beta + 2 * gamma + FixedFreqs(ref);
    }
    return Is(ref.omegaPr, "Dirichlet") ? OMEGA_DIRICHLET : OMEGA_FIXED;
}

int StateFreqId(const ModelParams& ref) {
    int id = 0;
    // The fix type counts only when the prior is not Dirichlet.
    if (Is(ref.stateFreqPr, "Dirichlet")) {
        id = PI_DIRICHLET;
    } else if (Is(ref.stateFreqsFixType, "User")) {
        id = PI_FIXED;
    } else if (Is(ref.stateFreqsFixType, "Empirical")) {
        id = PI_EMPIRICAL;
    } else if (Is(ref.stateFreqsFixType, "Equal")) {
        id = PI_EQUAL;
    }
    if (ref.dataType != PROTEIN) return id;
    // Every fixed amino-acid model but Equalin and Gtr brings its own frequencies.
    if (!Is(ref.aaModelPr, "Fixed")) return PI_AAMODEL;
    // Poisson means equal frequencies by definition, so it overrides the id found above.
    if (Is(ref.aaModel, "Poisson")) return PI_EQUAL;
    // Only these two keep the id from the frequency settings. A Dirichlet prior set beside Wag,
    // for example, has no effect.
    if (Is(ref.aaModel, "Equalin") || Is(ref.aaModel, "Gtr")) return id;
    return PI_AAMODEL;
}

bool IsAnyOf(int id, std::initializer_list<int> ids) {
    for (int x : ids)
        if (x == id) return true;
    return false;
}

void AddNames(Param& p, std::initializer_list<const char*> names, const std::string& suffix) {
    for (const char* n : names) AddColumnName(p, std::string(n) + suffix);
}

void FillOmegaLayout(Param& p, const ModelParams& ref, const std::string& s) {
    if (Is(ref.omegaVar, "Ny98")) {
        // Six columns for three values: the category frequencies are shown but not counted in
        // nValues.
        p.nValues = 3;
        p.nSubValues = 6;
        // The last id of the family has every part fixed, which leaves nothing worth printing. The
        // M3 and M10 branches use the same test.
        p.printParam = p.paramId != OMEGA_NY98 + NUM_OMEGA_NY98_IDS - 1;
        AddNames(p, {"omega(-)", "omega(N)", "omega(+)", "pi(-)", "pi(N)", "pi(+)"}, s);
    } else if (Is(ref.omegaVar, "M3")) {
        p.nValues = 3;
        p.nSubValues = 6;
        p.printParam = p.paramId != OMEGA_M3 + NUM_OMEGA_M3_IDS - 1;
        AddNames(p, {"omega(1)", "omega(2)", "omega(3)", "pi(1)", "pi(2)", "pi(3)"}, s);
    } else if (Is(ref.omegaVar, "M10")) {
        // With 4 beta and 4 gamma categories there are 8 values, 16 sub-values and 14 columns. The
        // omega columns are numbered through both groups.
        const int k = ref.numM10BetaCats + ref.numM10GammaCats;
        p.nValues = k;
        p.nSubValues = k + 8;
        p.printParam = p.paramId != OMEGA_M10 + NUM_OMEGA_M10_IDS - 1;
        for (int i = 1; i <= k; i++) AddColumnName(p, FormatString("omega(%d)", i) + s);
        AddNames(p, {"beta(alpha)", "beta(beta)", "gamma(alpha)", "gamma(beta)", "pi(1)", "pi(2)"}, s);
    } else {
        p.nValues = 1;
        p.printParam = p.paramId == OMEGA_DIRICHLET;
        AddColumnName(p, "omega" + s);
    }
}

void FillStateFreqNames(Param& p, const ModelParams& ref, const std::string& s) {
    if (IsNucleotide(ref.dataType) && Is(ref.nucModel, "4by4")) {
        AddNames(p, {"pi(A)", "pi(C)", "pi(G)", "pi(T)"}, s);
    } else if (IsNucleotide(ref.dataType) && Is(ref.nucModel, "Doublet")) {
        // The first letter varies slowest: AA, AC, AG, AT, CA and so on, 16 names in all.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) AddColumnName(p, FormatString("pi(%c%c)", kNucLetters[i], kNucLetters[j]) + s);
    } else if (IsNucleotide(ref.dataType) && Is(ref.nucModel, "Codon")) {
        // codonNucs holds the three nucleotides of state k as indexes 0 to 3 into the letters.
        for (int k = 0; k < ref.nStates && k < NUM_CODONS; k++)
            AddColumnName(p, FormatString("pi(%c%c%c)", kNucLetters[ref.codonNucs[k][0]],
                                          kNucLetters[ref.codonNucs[k][1]], kNucLetters[ref.codonNucs[k][2]]) +
                                 s);
    } else if (ref.dataType == PROTEIN) {
        for (const char* aa : kAminoAcidNames) AddColumnName(p, FormatString("pi(%s)", aa) + s);
    } else if (ref.dataType == RESTRICTION) {
        AddNames(p, {"pi(0)", "pi(1)"}, s);
    } else {
        // Only a message: the parameter keeps the counts already set and an empty name, and the
        // caller is not told.
        QuorvelPrint("%s   Unknown data type in SetChainParams\n", spacer);
    }
}

void FillStateFreqLayout(Param& p, const ModelParams& ref, const std::string& s) {
    if (ref.dataType == STANDARD) {
        // The one value is the symmetric Dirichlet hyperparameter, which equal frequencies do not
        // need. The name is added in either case.
        p.nValues = p.paramId == SYMPI_EQUAL ? 0 : 1;
        p.printParam = IsAnyOf(p.paramId, {SYMPI_UNIFORM, SYMPI_UNIFORM_MS, SYMPI_EXPONENTIAL, SYMPI_EXPONENTIAL_MS});
        AddColumnName(p, "symdir" + s);
        return;
    }
    const int n = ref.nStates;
    // A Dirichlet prior has one value per state, while the frequencies themselves are sub-values
    // in every case. Four nucleotides give 4 and 4, or 0 and 4 when the frequencies are not drawn
    // from the prior.
    p.nValues = p.paramId == PI_DIRICHLET ? n : 0;
    p.nSubValues = n;
    p.printParam = p.paramId == PI_DIRICHLET;
    FillStateFreqNames(p, ref, s);
}

void FillRevmatLayout(Param& p, const ModelParams& ref, const std::string& s) {
    p.printParam = p.paramId == REVMAT_DIRICHLET;
    if (ref.dataType == PROTEIN) {
        // The pairs of 20 amino acids, 20 * 19 / 2. The loops name them row by row above the
        // diagonal, one name for each value.
        p.nValues = 190;
        for (int i = 0; i < 20; i++)
            for (int j = i + 1; j < 20; j++)
                AddColumnName(p, FormatString("r(%c<->%c)", StateCode_AA(i), StateCode_AA(j)) + s);
        return;
    }
    // Six columns whatever nst is, in the same row order as the protein pairs.
    p.nValues = 6;
    AddNames(p, {"r(A<->C)", "r(A<->G)", "r(A<->T)", "r(C<->G)", "r(C<->T)", "r(G<->T)"}, s);
}

}  // namespace

void AddColumnName(Param& param, const std::string& name) {
    // The tab goes before every name but the first, so the list does not end in one.
    if (!param.paramName.empty()) param.paramName += '\t';
    param.paramName += name;
}

int SimpleParamId(const Param& p, const ModelParams& ref) {
    switch (p.paramType) {
        case PARAM_TRATIO: return Is(ref.tratioPr, "Beta") ? TRATIO_BETA : TRATIO_FIXED;
        case PARAM_REVMAT: {
            // Protein has a rate matrix prior of its own; the nucleotide setting is ignored there.
            const char* form = ref.dataType == PROTEIN ? ref.aaRevmatPr : ref.revmatPr;
            return Is(form, "Dirichlet") ? REVMAT_DIRICHLET : REVMAT_FIXED;
        }
        case PARAM_OMEGA: return OmegaId(ref);
        case PARAM_STATEFREQ: return StateFreqId(ref);
        // UefId counts up from the Uniform id, so the Uniform, Exponential and Fixed ids of a kind
        // must be consecutive.
        case PARAM_SHAPE: return UefId(ref.shapePr, SHAPE_UNIFORM);
        case PARAM_PINVAR: return Is(ref.pinvarPr, "Uniform") ? PINVAR_UNIFORM : PINVAR_FIXED;
        case PARAM_CORRELATION: return Is(ref.ratecorrPr, "Uniform") ? CORREL_UNIFORM : CORREL_FIXED;
        case PARAM_SWITCHRATES: return UefId(ref.covswitchPr, SWITCH_UNIFORM);
        // Depends on the number of divisions, not on a prior, so relParts must be filled
        // beforehand. A single division has nothing to be relative to.
        case PARAM_RATEMULT: return p.nRelParts > 1 ? RATEMULT_DIRICHLET : RATEMULT_FIXED;
        case PARAM_SPECIATION: return UefId(ref.speciationPr, SPECIATION_UNIFORM);
        case PARAM_EXTINCTION: return UefId(ref.extinctionPr, EXTINCTION_UNIFORM);
        case PARAM_THETA: return UefId(ref.thetaPr, THETA_UNIFORM);
        case PARAM_AAMODEL: return Is(ref.aaModelPr, "Mixed") ? AAMODEL_MIXED : AAMODEL_FIXED;
        case PARAM_GROWTH:
            if (Is(ref.growthPr, "Uniform")) return GROWTH_UNIFORM;
            if (Is(ref.growthPr, "Exponential")) return GROWTH_EXPONENTIAL;
            if (Is(ref.growthPr, "Normal")) return GROWTH_NORMAL;
            return GROWTH_FIXED;
        default: return 0;
    }
}

void FillParamLayout(Param& p, const ModelParams& ref, const std::string& s) {
    const int id = p.paramId;
    // Taken from the model settings, not from the run record, where SetCounts may have lowered the
    // count to 1.
    const int g = ref.numGammaCats;
    switch (p.paramType) {
        case PARAM_TRATIO:
            p.nValues = 1;
            p.printParam = id == TRATIO_BETA;
            // The single value is reported in two columns unless the format is Ratio.
            if (Is(ref.tratioFormat, "Ratio"))
                AddColumnName(p, "kappa" + s);
            else
                AddNames(p, {"ti", "tv"}, s);
            break;
        case PARAM_REVMAT: FillRevmatLayout(p, ref, s); break;
        case PARAM_OMEGA: FillOmegaLayout(p, ref, s); break;
        case PARAM_STATEFREQ: FillStateFreqLayout(p, ref, s); break;
        case PARAM_SHAPE:
            p.nValues = 1;
            p.nSubValues = g;
            p.printParam = IsAnyOf(id, {SHAPE_UNIFORM, SHAPE_EXPONENTIAL});
            AddColumnName(p, "alpha" + s);
            break;
        case PARAM_PINVAR:
            p.nValues = 1;
            p.printParam = id == PINVAR_UNIFORM;
            AddColumnName(p, "pinvar" + s);
            break;
        case PARAM_CORRELATION:
            p.nValues = 1;
            // Room for a matrix between rate categories: 16 entries for 4 categories.
            p.nSubValues = g * g;
            p.printParam = id == CORREL_UNIFORM;
            AddColumnName(p, "rho" + s);
            break;
        case PARAM_SWITCHRATES:
            p.nValues = 2;
            p.nSubValues = g * g;
            p.printParam = IsAnyOf(id, {SWITCH_UNIFORM, SWITCH_EXPONENTIAL});
            AddNames(p, {"s(off->on)", "s(on->off)"}, s);
            break;
        case PARAM_RATEMULT:
            p.nValues = p.nRelParts;
            p.nSubValues = 3 * p.nRelParts;
            p.printParam = id == RATEMULT_DIRICHLET;
            // Each column belongs to one division, so it carries that number in place of the
            // suffix. Divisions 0 and 2 give m{1} and m{3}.
            for (int i = 0; i < p.nRelParts; i++) AddColumnName(p, FormatString("m{%d}", p.relParts[i] + 1));
            break;
        case PARAM_SPECIATION:
            p.nValues = 1;
            p.printParam = IsAnyOf(id, {SPECIATION_UNIFORM, SPECIATION_EXPONENTIAL});
            AddColumnName(p, "lambda" + s);
            break;
        case PARAM_EXTINCTION:
            p.nValues = 1;
            p.printParam = IsAnyOf(id, {EXTINCTION_UNIFORM, EXTINCTION_EXPONENTIAL});
            AddColumnName(p, "mu" + s);
            break;
        case PARAM_THETA:
            p.nValues = 1;
            p.printParam = IsAnyOf(id, {THETA_UNIFORM, THETA_EXPONENTIAL});
            AddColumnName(p, "theta" + s);
            break;
        case PARAM_AAMODEL:
            p.nValues = 1;
            p.nSubValues = 10;
            p.printParam = id == AAMODEL_MIXED;
            AddColumnName(p, "aamodel" + s);
            break;
        case PARAM_GROWTH:
            p.nValues = 1;
            p.printParam = IsAnyOf(id, {GROWTH_UNIFORM, GROWTH_EXPONENTIAL, GROWTH_NORMAL});
            AddColumnName(p, "growthRate" + s);
            break;
        default: break;  // topology, branch lengths and the Brownian-motion kinds have no values
    }
}

}  // namespace qv

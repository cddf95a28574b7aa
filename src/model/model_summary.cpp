// The model summary: CheckModel, the showmodel command and the settings
// block of each division.
#include "model/model_summary.h"

#include "base/settings.h"
#include "interpreter/data.h"
#include "model/genetic_code.h"
#include "model/handlers.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/param_list.h"
#include "model/sharing.h"

namespace qv {

namespace {

// Prints the data-type line and returns the number of states it implies
// before covarion and codon models change it.
int PrintDataType(int dataType) {
    // The result is a starting value for PrintDivisionSettings. A covarion model turns 4 into 8 or
    // 20 into 40, and a codon model replaces the 4 by its number of sense codons. Continuous data
    // returns 0, but the caller leaves before printing a count. An unknown type prints no line and
    // also returns 0.
    switch (dataType) {
        case DNA: QuorvelPrint("%s         Datatype  = DNA\n", spacer); return 4;
        case RNA: QuorvelPrint("%s         Datatype  = RNA\n", spacer); return 4;
        case PROTEIN: QuorvelPrint("%s         Datatype  = Protein\n", spacer); return 20;
        case RESTRICTION: QuorvelPrint("%s         Datatype  = Restriction\n", spacer); return 2;
        case STANDARD: QuorvelPrint("%s         Datatype  = Standard\n", spacer); return 10;
        case CONTINUOUS: QuorvelPrint("%s         Datatype  = Continuous\n", spacer); return 0;
        default: return 0;
    }
}

// Reached for Nst 2. Keywords other than Beta are shown as a fixed ratio, so a new form of this
// prior needs its own branch here and in PrintParameterLines.
void PrintTratio(const ModelParams& m) {
    if (Is(m.tratioPr, "Beta")) {
        QuorvelPrint("%s                     Transition and transversion  rates, expressed\n", spacer);
        QuorvelPrint("%s                     as proportions of the rate sum, have a\n", spacer);
        QuorvelPrint("%s                     Beta(%1.2lf,%1.2lf) prior\n", spacer, m.tratioBeta[0], m.tratioBeta[1]);
    } else {
        QuorvelPrint("%s                     Transition/transversion rate ratio is fixed to %1.2lf.\n", spacer,
                     m.tratioFix);
    }
}

// Serves Nst 6 and Mixed alike. The keyword picks the array and the wording together, so the six
// numbers shown are those in force; the defaults print as a Dirichlet prior of six times 1.00.
void PrintRevmat(const ModelParams& m) {
    if (Is(m.revmatPr, "Dirichlet")) {
        const QvlFlt* r = m.revmatDir;
        QuorvelPrint("%s                     Substitution rates, expressed as proportions\n", spacer);
        QuorvelPrint("%s                     of the rate sum, have a Dirichlet prior\n", spacer);
        QuorvelPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", spacer, r[0], r[1], r[2],
                     r[3], r[4], r[5]);
    } else {
        const QvlFlt* r = m.revmatFix;
        QuorvelPrint("%s                     Substitution rates are fixed to be \n", spacer);
        QuorvelPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf).\n", spacer, r[0], r[1], r[2],
                     r[3], r[4], r[5]);
    }
}

// Describes three omega classes in order. Classes 1 and 3 come from the record, while class 2 has
// no setting and its 1.0 is part of the text.
void PrintNy98Omega(const ModelParams& m) {
    QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for purifying selection\n", spacer);
    if (Is(m.ny98omega1Pr, "Beta"))
        QuorvelPrint("%s                     (class 1) has a Beta(%1.2lf,%1.2lf) on the interval (0,1).\n", spacer,
                     m.ny98omega1Beta[0], m.ny98omega1Beta[1]);
    else
        QuorvelPrint("%s                     (class 1) is fixed to %1.2lf.\n", spacer, m.ny98omega1Fix);
    QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for neutral selection\n", spacer);
    QuorvelPrint("%s                     (class 2) is fixed to 1.0.\n", spacer);
    // Uniform and Exponential are tested by name and the last branch takes whatever remains as
    // fixed.
    if (Is(m.ny98omega3Pr, "Uniform")) {
        QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", spacer);
        QuorvelPrint("%s                     is uniformly distributed on the interval (%1.2lf,%1.2lf).\n", spacer,
                     m.ny98omega3Uni[0], m.ny98omega3Uni[1]);
    } else if (Is(m.ny98omega3Pr, "Exponential")) {
        QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", spacer);
        QuorvelPrint("%s                     is exponentially distributed with parameter (%1.2lf).\n", spacer,
                     m.ny98omega3Exp);
    } else {
        QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for positive \n", spacer);
        QuorvelPrint("%s                     selection is fixed to %1.2lf.\n", spacer, m.ny98omega3Fix);
    }
}

// Branches on omegaVar first, because each kind of variation has prior fields of its own: omegaPr
// counts for Equal, the ny98 fields for Ny98 and m3omegaPr for M3. An unknown omegaVar prints
// nothing. The keyword itself is printed later by PrintDivisionSettings.
void PrintOmega(const ModelParams& m) {
    if (Is(m.omegaVar, "Equal")) {
        if (Is(m.omegaPr, "Dirichlet")) {
            QuorvelPrint("%s                     Nonsynonymous and synonymous rates, expressed\n", spacer);
            QuorvelPrint("%s                     as proportions of the rate sum, have a\n", spacer);
            QuorvelPrint("%s                     Dirichlet(%1.2lf,%1.2lf) prior\n", spacer, m.omegaDir[0],
                         m.omegaDir[1]);
        } else {
            QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio is fixed to %1.2lf.\n", spacer,
                         m.omegaFix);
        }
    } else if (Is(m.omegaVar, "Ny98")) {
        PrintNy98Omega(m);
    } else if (Is(m.omegaVar, "M3")) {
        // Both forms are tested by name here, so another keyword prints no line instead of passing
        // for Fixed.
        if (Is(m.m3omegaPr, "Exponential")) {
            QuorvelPrint("%s                     Nonsynonymous and synonymous rates for the tree classes of\n", spacer);
            QuorvelPrint("%s                     omega are exponentially distributed random variables.\n", spacer);
        } else if (Is(m.m3omegaPr, "Fixed")) {
            QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for the three omega\n", spacer);
            QuorvelPrint("%s                     are fixed to %1.2lf, %1.2lf, and %1.2lf.\n", spacer, m.m3omegaFix[0],
                         m.m3omegaFix[1], m.m3omegaFix[2]);
        }
    } else if (Is(m.omegaVar, "M10")) {
        // This block is wording without numbers; the bounds of the alpha and beta priors appear in
        // the parameter list, through PrintOmegaPrior.
        QuorvelPrint("%s                     Nonsynonymous/synonymous rate ratio for purifying \n", spacer);
        QuorvelPrint("%s                     selection (class 1) has a Beta(alpha1,beta1) on the \n", spacer);
        QuorvelPrint("%s                     interval (0,1). Nonsynonymous/synonymous rate ratio \n", spacer);
        QuorvelPrint("%s                     for positive selection (class 2) has an offset \n", spacer);
        QuorvelPrint("%s                     Gamma(alpha2,beta2) on the interval (1,Infinity).\n", spacer);
    }
}

// The 190 rates of a protein GTR model: one line when they are all equal,
// else rows of ten.
void PrintAaRates(const ModelParams& m) {
    // This flag selects the array, the wording and the number format, two decimals for Dirichlet
    // and one for fixed rates, so the three cannot disagree.
    const bool dirichlet = Is(m.aaRevmatPr, "Dirichlet");
    const QvlFlt* v = dirichlet ? m.aaRevmatDir : m.aaRevmatFix;
    // The rates are compared with the first one and not with their neighbours, so small steps
    // cannot add up unseen. With 1.0, 1.000008 and 1.000016 the third differs from the first by
    // 1.6e-5, more than the tolerance of 1e-5, and the full list is printed.
    bool allEqual = true;
    for (int i = 1; i < NUM_AA_REVMAT; i++)
        if (!AreNearlyEqual(v[i], v[0])) allEqual = false;
    if (allEqual) {
        if (dirichlet)
            QuorvelPrint("%s                     Substitution rates have a Dirichlet(%1.2lf,%1.2lf,...) prior\n",
                         spacer, v[0], v[0]);
        else
            QuorvelPrint("%s                     Substitution rates are fixed to (%1.1lf,%1.1lf,...)\n", spacer, v[0],
                         v[0]);
        return;
    }
    if (dirichlet)
        QuorvelPrint("%s                     Substitution rates have a Dirichlet(\n", spacer);
    else
        QuorvelPrint("%s                     Substitution rates are fixed to (\n", spacer);
    // The 190 rates make 19 rows. Index 0, 10, 20 and so on opens a row with the indent, and index
    // 9, 19, 29 and so on closes it with a line break.
    for (int i = 0; i < NUM_AA_REVMAT; i++) {
        if (i % 10 == 0) QuorvelPrint("%s                        ", spacer);
        if (dirichlet)
            QuorvelPrint("%1.2lf", v[i]);
        else
            QuorvelPrint("%1.1lf", v[i]);
        // The last index, 189, also leaves remainder 9, so this test has to come before the row
        // test; otherwise the list would end in a comma and never be closed.
        if (i == NUM_AA_REVMAT - 1)
            QuorvelPrint(") prior\n");
        else if (i % 10 == 9)
            QuorvelPrint(",\n");
        else
            QuorvelPrint(",");
    }
}

// Continuous and parsimony divisions do not get here, since PrintDivisionSettings returns before
// the call. The three branches read different fields, so leftover nucleotide settings of a protein
// division stay out of the summary.
void PrintSubstitutionModel(const ModelParams& m) {
    if (IsNucleotide(m.dataType)) {
        QuorvelPrint("%s         Nucmodel  = %s\n", spacer, m.nucModel);
        QuorvelPrint("%s         Nst       = %s\n", spacer, m.nst);
        // Nst 1 has no free exchange rates, so it gets no line beyond the Nst line itself.
        if (Is(m.nst, "2"))
            PrintTratio(m);
        else if (Is(m.nst, "6") || Is(m.nst, "Mixed"))
            PrintRevmat(m);
        // Doublet and 4by4 models have neither an omega nor a use for the genetic code.
        if (Is(m.nucModel, "Codon")) {
            PrintOmega(m);
            QuorvelPrint("%s         Code      = %s\n", spacer, m.geneticCode);
        }
    } else if (m.dataType == PROTEIN) {
        // With a mixture the aaModel field does not describe the division, so its name is not
        // shown.
        if (Is(m.aaModelPr, "Mixed"))
            QuorvelPrint("%s         Aamodel   = Mixture of models with fixed rate matrices\n", spacer);
        else
            QuorvelPrint("%s         Aamodel   = %s\n", spacer, m.aaModel);
        // The other amino acid models bring their own rates; a fixed choice of Gtr is the case in
        // which the 190 rates of the record apply.
        if (Is(m.aaModelPr, "Fixed") && Is(m.aaModel, "Gtr")) PrintAaRates(m);
    } else if (m.dataType == RESTRICTION || m.dataType == STANDARD) {
        QuorvelPrint("%s         Coding    = %s\n", spacer, m.coding);
    }
}

// Returns true when the covarion model doubles the states.
bool PrintCovarion(const ModelParams& m) {
    // Codon and Doublet models are turned away before the setting is read, so a covarionModel of
    // Yes left in such a record neither prints a line nor doubles the states.
    if (!((IsNucleotide(m.dataType) && Is(m.nucModel, "4by4")) || m.dataType == PROTEIN)) return false;
    QuorvelPrint("%s         Covarion  = %s\n", spacer, m.covarionModel);
    if (!Is(m.covarionModel, "Yes")) return false;
    if (Is(m.covswitchPr, "Uniform")) {
        QuorvelPrint("%s                     Switching rates have independent uniform dist-\n", spacer);
        QuorvelPrint("%s                     ributions on the interval (%1.2lf,%1.2lf).\n", spacer, m.covswitchUni[0],
                     m.covswitchUni[1]);
    } else if (Is(m.covswitchPr, "Exponential")) {
        QuorvelPrint("%s                     Switching rates have independent exponential\n", spacer);
        QuorvelPrint("%s                     distributions with parameters (%1.2lf).\n", spacer, m.covswitchExp);
    } else {
        QuorvelPrint("%s                     Switching rates are fixed to %1.2lf and %1.2lf.\n", spacer,
                     m.covswitchFix[0], m.covswitchFix[1]);
    }
    // True is returned whatever form the switching prior has, as the doubling depends on the
    // covarion model and not on its prior.
    return true;
}

// Tells where fixed frequencies come from, without their values. The protein, nucleotide and
// restriction printers share it; an unknown type prints nothing.
void PrintFixedFrequencies(const ModelParams& m) {
    if (Is(m.stateFreqsFixType, "Equal"))
        QuorvelPrint("%s                     State frequencies are fixed to be equal\n", spacer);
    else if (Is(m.stateFreqsFixType, "User"))
        QuorvelPrint("%s                     State frequencies have been fixed by the user\n", spacer);
    else if (Is(m.stateFreqsFixType, "Empirical"))
        QuorvelPrint(
            "%s                     State frequencies have been fixed to the empirical frequencies in the data\n",
            spacer);
}

// Standard data describes its frequencies by the parameter of a symmetric Dirichlet and ignores
// stateFreqPr. A fixed parameter of 0.5 prints as 0.50, but the marker -1 must be caught first, as
// it means equal frequencies. Near 1 the tolerance of IsAbout amounts to exact equality.
void PrintStandardFrequencies(const ModelParams& m) {
    if (Is(m.symdirihyperPr, "Fixed")) {
        if (IsAbout(m.symdirihyperFix, -1.0))
            QuorvelPrint("%s                     State frequencies are fixed to be equal\n", spacer);
        else
            QuorvelPrint("%s                     Symmetric Dirichlet is fixed to %1.2lf\n", spacer, m.symdirihyperFix);
    } else if (Is(m.symdirihyperPr, "Uniform")) {
        QuorvelPrint("%s                     Symmetric Dirichlet has a Uniform(%1.2lf,%1.2lf) prior\n", spacer,
                     m.symdirihyperUni[0], m.symdirihyperUni[1]);
    } else {
        QuorvelPrint("%s                     Symmetric Dirichlet has a Exponential(%1.2lf) prior\n", spacer,
                     m.symdirihyperExp);
    }
}

// The order of the tests matters. A mixture is ruled out first, because aaModel has a meaning only
// when the model is fixed. Equalin and Gtr then take their frequencies from the stateFreq
// settings, Poisson has equal ones, and the remaining models carry frequencies of their own.
void PrintProteinFrequencies(const ModelParams& m) {
    if (!Is(m.aaModelPr, "Fixed")) {
        QuorvelPrint("%s                     State frequencies come from the mixture of models\n", spacer);
    } else if (Is(m.aaModel, "Equalin") || Is(m.aaModel, "Gtr")) {
        if (Is(m.stateFreqPr, "Dirichlet")) {
            const QvlFlt* f = m.stateFreqsDir;
            QuorvelPrint("%s                     State frequencies have a Dirichlet prior\n", spacer);
            QuorvelPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,", spacer, f[0], f[1], f[2], f[3],
                         f[4]);
            QuorvelPrint("%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", f[5], f[6], f[7], f[8], f[9]);
            QuorvelPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,", spacer, f[10], f[11], f[12],
                         f[13], f[14]);
            QuorvelPrint("%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", f[15], f[16], f[17], f[18], f[19]);
        } else if (Is(m.stateFreqPr, "Fixed")) {
            PrintFixedFrequencies(m);
        }
    } else if (Is(m.aaModel, "Poisson")) {
        QuorvelPrint("%s                     State frequencies are fixed to be equal\n", spacer);
    } else {
        // The model name doubles as the name of its frequencies, so Wag prints as the Wag
        // frequencies. A new model whose frequencies can be set must join the Equalin and Gtr
        // branch, or it ends up here.
        QuorvelPrint("%s                     State frequencies are fixed to the %s frequencies\n", spacer, m.aaModel);
    }
}

// The Dirichlet numbers are written out for 4 states and for the 16 states of a doublet, in rows
// of four. A codon model matches neither branch and shows the heading alone.
void PrintNucleotideFrequencies(const ModelParams& m) {
    if (Is(m.stateFreqPr, "Fixed")) {
        PrintFixedFrequencies(m);
        return;
    }
    if (!Is(m.stateFreqPr, "Dirichlet")) return;
    const QvlFlt* f = m.stateFreqsDir;
    QuorvelPrint("%s                     State frequencies have a Dirichlet prior\n", spacer);
    if (Is(m.nucModel, "Doublet")) {
        QuorvelPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", spacer, f[0], f[1], f[2], f[3]);
        QuorvelPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", spacer, f[4], f[5], f[6], f[7]);
        QuorvelPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf,\n", spacer, f[8], f[9], f[10], f[11]);
        QuorvelPrint("%s                     %1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", spacer, f[12], f[13], f[14], f[15]);
    } else if (Is(m.nucModel, "4by4")) {
        QuorvelPrint("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", spacer, f[0], f[1], f[2], f[3]);
    }
}

// Sorts by data type because the same fields count differently: stateFreqPr decides for
// restriction data, decides for some protein models, and has no say for standard data.
void PrintStateFrequencies(const ModelParams& m) {
    if (m.dataType == STANDARD) {
        PrintStandardFrequencies(m);
    } else if (m.dataType == RESTRICTION) {
        if (Is(m.stateFreqPr, "Dirichlet"))
            QuorvelPrint("%s                     State frequencies have a Dirichlet (%1.2lf,%1.2lf) prior\n", spacer,
                         m.stateFreqsDir[0], m.stateFreqsDir[1]);
        else if (Is(m.stateFreqPr, "Fixed"))
            PrintFixedFrequencies(m);
    } else if (m.dataType == PROTEIN) {
        PrintProteinFrequencies(m);
    } else if (IsNucleotide(m.dataType)) {
        PrintNucleotideFrequencies(m);
    }
}

// The rate models with a shape parameter and a number of categories. PrintRates asks twice, for
// the shape prior and for the category line, so a new gamma model has to be added here to get
// both.
bool HasGamma(const ModelParams& m) {
    return Is(m.ratesModel, "Gamma") || Is(m.ratesModel, "Invgamma") || Is(m.ratesModel, "Adgamma");
}

// Two decimals hide the small lower bound of the default: 1.0e-4 to 200 prints as (0.00,200.00).
void PrintShape(const ModelParams& m) {
    if (Is(m.shapePr, "Uniform")) {
        QuorvelPrint("%s                     Gamma shape parameter is uniformly dist-\n", spacer);
        QuorvelPrint("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", spacer, m.shapeUni[0],
                     m.shapeUni[1]);
    } else if (Is(m.shapePr, "Exponential")) {
        QuorvelPrint("%s                     Gamma shape parameter is exponentially\n", spacer);
        QuorvelPrint("%s                     distributed with parameter (%1.2lf).\n", spacer, m.shapeExp);
    } else {
        QuorvelPrint("%s                     Gamma shape parameter is fixed to %1.2lf.\n", spacer, m.shapeFix);
    }
}

// This prior has two forms, so anything but Uniform is shown as fixed.
void PrintPinvar(const ModelParams& m) {
    if (Is(m.pinvarPr, "Uniform")) {
        QuorvelPrint("%s                     Proportion of invariable sites is uniformly dist-\n", spacer);
        QuorvelPrint("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", spacer, m.pinvarUni[0],
                     m.pinvarUni[1]);
    } else {
        QuorvelPrint("%s                     Proportion of invariable sites is fixed to %1.2lf.\n", spacer,
                     m.pinvarFix);
    }
}

void PrintRateCorrelation(const ModelParams& m) {
    if (Is(m.ratecorrPr, "Uniform")) {
        QuorvelPrint("%s                     Rate correlation parameter is uniformly dist-\n", spacer);
        QuorvelPrint("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", spacer, m.ratecorrUni[0],
                     m.ratecorrUni[1]);
    } else {
        QuorvelPrint("%s                     Rate correlation parameter is fixed to %1.2lf.\n", spacer, m.ratecorrFix);
    }
}

void PrintRates(const ModelParams& m) {
    // With the covarion model on, Invgamma prints as Gamma with the note on invariable sites. The
    // record keeps Invgamma, so the tests further down still see the original keyword.
    if (Is(m.covarionModel, "No")) {
        QuorvelPrint("%s         Rates     = %s\n", spacer, m.ratesModel);
    } else {
        // the covarion model brings its own invariable sites
        if (Is(m.ratesModel, "Propinv"))
            QuorvelPrint("%s         Rates     = Equal ", spacer);
        else if (Is(m.ratesModel, "Invgamma"))
            QuorvelPrint("%s         Rates     = Gamma ", spacer);
        else
            QuorvelPrint("%s         Rates     = %s ", spacer, m.ratesModel);
        QuorvelPrint("(+ Propinv induced by covarion model)\n");
    }
    const bool binaryOrStandard = m.dataType == RESTRICTION || m.dataType == STANDARD;
    // For these data types the rates line is all that is shown of Adgamma; shape, correlation and
    // category lines are skipped.
    if (binaryOrStandard && Is(m.ratesModel, "Adgamma")) return;
    if (HasGamma(m)) PrintShape(m);
    // Under a covarion model no separate proportion of invariable sites applies, so its prior is
    // left out to agree with the rates line above.
    if ((Is(m.ratesModel, "Propinv") || Is(m.ratesModel, "Invgamma")) && Is(m.covarionModel, "No")) PrintPinvar(m);
    if (Is(m.ratesModel, "Adgamma")) PrintRateCorrelation(m);
    // Kept last so that the category count closes the block after the shape, invariable sites and
    // correlation lines.
    if (HasGamma(m))
        QuorvelPrint("%s                     Gamma distribution is approximated using %d categories.\n", spacer,
                     m.numGammaCats);
}

}  // namespace

// Prints one block from general to special: data type, substitution model, covarion, state count,
// frequencies, rates. Continuous and parsimony divisions leave early. The index is used unchecked,
// so it must lie in 0 to MAX_NUM_DIVS - 1, as CheckModel sees to. The heading shows it 1-based and
// is dropped when there is a single division.
void PrintDivisionSettings(int division) {
    const ModelParams& m = modelParams[division];
    if (numCurrentDivisions > 1) QuorvelPrint("%s      Settings for partition %d --\n", spacer, division + 1);
    int numStates = PrintDataType(m.dataType);
    if (m.dataType == CONTINUOUS) {
        // Both conditions are needed: a correlation fixed at 0.5, or one with a uniform prior that
        // merely may be 0, counts as correlated.
        if (Is(m.browncorrPr, "Fixed") && IsAbout(m.browncorrFix, 0.0))
            QuorvelPrint("%s         Model     = Independent Brownian motion\n", spacer);
        else
            QuorvelPrint("%s         Model     = Correlated Brownian motion\n", spacer);
        return;
    }
    // Parsimony replaces the whole likelihood model, so no state count, frequencies or rates
    // follow.
    if (Is(m.parsModel, "Yes")) {
        QuorvelPrint("%s         Parsmodel = %s\n", spacer, m.parsModel);
        return;
    }
    PrintSubstitutionModel(m);
    // This call also prints the covarion lines, so it has to run for each division that gets this
    // far, and before the state count is shown.
    if (PrintCovarion(m)) numStates *= 2;
    // The data type is part of the test because nucModel can hold Codon in a division of another
    // type, where it has no effect.
    const bool codon = IsNucleotide(m.dataType) && Is(m.nucModel, "Codon");
    if (codon) {
        QuorvelPrint("%s         Omegavar  = %s\n", spacer, m.omegaVar);
        const int senseCodons = NumSenseCodons(m.geneticCode);
        // An unknown code gives no positive count, and the 4 from PrintDataType then stays. With
        // the universal code 4 becomes 61.
        if (senseCodons > 0) numStates = senseCodons;
    }
    // Two cases pass over numStates: standard data varies by character, and a doublet pairs two
    // nucleotides, which makes 4 x 4 = 16.
    if (m.dataType == STANDARD)
        QuorvelPrint("%s         # States  = Variable, up to 10\n", spacer);
    else if (IsNucleotide(m.dataType) && Is(m.nucModel, "Doublet"))
        QuorvelPrint("%s         # States  = %d\n", spacer, 16);
    else
        QuorvelPrint("%s         # States  = %d\n", spacer, numStates);
    PrintStateFrequencies(m);
    // A codon division has no rates block, because its variation among sites is given by omegaVar
    // above.
    const bool hasRates = (IsNucleotide(m.dataType) && !codon) || m.dataType == PROTEIN || m.dataType == RESTRICTION ||
                          m.dataType == STANDARD;
    if (hasRates) PrintRates(m);
}

// SetUpModel has to come first: the table and the list read the parameter numbers in activeParams,
// which would otherwise reflect earlier settings. On failure nothing but the error line is
// printed.
int CheckModel() {
    if (SetUpModel() == ERROR) {
        QuorvelPrint("%s   Problem setting up default links\n", spacer);
        return ERROR;
    }
    QuorvelPrint("%s   Model settings:\n\n", spacer);
    // The division count is capped at the size of the record array, so the loop cannot run past
    // modelParams.
    const int n = numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS;
    for (int d = 0; d < n; d++) {
        if (d > 0) QuorvelPrint("\n");
        PrintDivisionSettings(d);
    }
    QuorvelPrint("\n");
    PrintActiveParamsTable();
    PrintParameterList();
    return NO_ERROR;
}

// Without a matrix there are no divisions to describe, so the command stops before SetUpModel can
// run. CheckModel itself does not make this test, which leaves it to its other callers.
int DoShowModel() {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before the model can be defined\n", spacer);
        return ERROR;
    }
    return CheckModel() == ERROR ? ERROR : NO_ERROR;
}

}  // namespace qv

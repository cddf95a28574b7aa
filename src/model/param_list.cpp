// The table of active parameters and the parameter list of the model
// summary.
#include "model/param_list.h"

#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "model/applyto.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prior_views.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Row labels of the table, each 15 characters wide when printed.
const char* const kKindLabels[NUM_LINKED] = {
    "Tratio",         "Revmat",      "Omega",          "Statefreq",      "Shape",          "Pinvar",
    "Correlation",    "Switchrates", "Ratemultiplier", "Topology",       "Brlens",         "Speciationrate",
    "Extinctionrate", "Theta",       "Aamodel",        "Brownian corr.", "Brownian sigma", "Growthrate",
};

// The same cap as in CheckModel. The loops below take their n from here, so divisions beyond the
// records are neither looked up in activeParams nor printed.
int NumDivisions() { return numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS; }

// The rule matches the table's width: 15 characters for the label and 3 for each division, so four
// divisions give 27 dashes. A single division gets 18, which is the same sum. A change to the
// column format in PrintActiveParamsTable has to be repeated here.
void PrintDashes(int n) {
    if (n > 1) {
        QuorvelPrint("%s      ---------------", spacer);
        for (int d = 0; d < n; d++) QuorvelPrint("---");
        QuorvelPrint("\n");
    } else {
        QuorvelPrint("%s      ------------------\n", spacer);
    }
}

// -1 marks a division that does not use the kind. One other entry is enough for the row to be
// printed.
bool IsKindUsed(int kind, int n) {
    for (int d = 0; d < n; d++)
        if (activeParams[kind][d] != -1) return true;
    return false;
}

// Divisions (0-based) that use parameter number p.
std::vector<int> DivisionsUsing(int p, int n) {
    std::vector<int> users;
    // The outer loop runs over divisions, so the result is in ascending order. PrintParameterList
    // relies on this when it takes the first entry as the division whose record describes the
    // parameter.
    for (int d = 0; d < n; d++) {
        for (int k = 0; k < NUM_LINKED; k++) {
            if (activeParams[k][d] == p) {
                users.push_back(d);
                // One match settles the division; going on could list it twice.
                break;
            }
        }
    }
    return users;
}

// Turns a parameter number back into its kind by searching the table. If a number stood in two
// rows, the lower kind would win, so numbers are expected to be unique to one kind. A number no
// division uses gives -1, which PrintParameterList skips.
int KindOf(int p, int n) {
    for (int k = 0; k < NUM_LINKED; k++)
        for (int d = 0; d < n; d++)
            if (activeParams[k][d] == p) return k;
    return -1;
}

// The prior line of a prior that is Uniform, Exponential (when the view has
// that form) or else Fixed.
void PrintUniExpFixPrior(const PriorView& v) {
    const PriorForm* uniform = FindPriorForm(v, "Uniform");
    const PriorForm* exponential = FindPriorForm(v, "Exponential");
    const PriorForm* fixed = FindPriorForm(v, "Fixed");
    // The keyword and the pointer are tested together because a view need not offer all three
    // forms. A keyword whose form is absent falls through to Fixed, and if that is absent too, no
    // line is printed.
    if (Is(v.form, "Uniform") && uniform != nullptr)
        QuorvelPrint("%s            Prior      = Uniform(%1.2lf,%1.2lf)\n", spacer, uniform->values[0],
                     uniform->values[1]);
    else if (Is(v.form, "Exponential") && exponential != nullptr)
        QuorvelPrint("%s            Prior      = Exponential(%1.2lf)\n", spacer, exponential->values[0]);
    else if (fixed != nullptr)
        QuorvelPrint("%s            Prior      = Fixed(%1.2lf)\n", spacer, fixed->values[0]);
}

// Compares with the first value, so the spread allowed is 1e-5 around v[0] and not from one value
// to the next. For n of 0 or 1 the loop does not run and the answer is true.
bool AllValuesEqual(const QvlFlt* v, int n) {
    for (int i = 1; i < n; i++)
        if (!AreNearlyEqual(v[i], v[0])) return false;
    return true;
}

void PrintRevmatPrior(const ModelParams& m) {
    if (m.dataType == PROTEIN) {
        // the 190 rates are listed with the division's settings
        const bool dirichlet = Is(m.aaRevmatPr, "Dirichlet");
        const QvlFlt* v = dirichlet ? m.aaRevmatDir : m.aaRevmatFix;
        // Unequal rates are named as user-specified and not listed. Equal ones are shown by
        // repeating the first value, so the defaults print as Dirichlet(1.00,1.00,...).
        if (!AllValuesEqual(v, NUM_AA_REVMAT))
            QuorvelPrint("%s            Prior      = %s (user-specified)\n", spacer, dirichlet ? "Dirichlet" : "Fixed");
        else if (dirichlet)
            QuorvelPrint("%s            Prior      = Dirichlet(%1.2lf,%1.2lf,...)\n", spacer, v[0], v[0]);
        else
            QuorvelPrint("%s            Prior      = Fixed(%1.1lf,%1.1lf,...)\n", spacer, v[0], v[0]);
        return;
    }
    // The other data types have six rates, few enough to print in full in either form.
    if (Is(m.revmatPr, "Dirichlet")) {
        const QvlFlt* r = m.revmatDir;
        QuorvelPrint("%s            Prior      = Dirichlet(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", spacer, r[0],
                     r[1], r[2], r[3], r[4], r[5]);
    } else {
        const QvlFlt* r = m.revmatFix;
        QuorvelPrint("%s            Prior      = Fixed(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", spacer, r[0],
                     r[1], r[2], r[3], r[4], r[5]);
    }
}

// Prints a continuation line, indented to stand under the text after the equals sign, so a line
// with the prior heading should come before it. The classes text names the three proportions,
// since Ny98 and M3 label them differently.
void PrintCodonCatFreqs(const ModelParams& m, const char* classes) {
    const char* form = Is(m.codonCatFreqsPr, "Dirichlet") ? "Dirichlet" : "Fixed";
    const QvlFlt* f = Is(m.codonCatFreqsPr, "Dirichlet") ? m.codonCatFreqsDir : m.codonCatFreqsFix;
    QuorvelPrint("%s                         %s(%1.2lf,%1.2lf,%1.2lf) on %s\n", spacer, form, f[0], f[1], f[2],
                 classes);
}

// Follows the same choice by omegaVar as PrintOmega in the settings block, but also gives the
// priors of the class proportions. A new kind of omega variation has to be added in both places,
// or one part of the summary stays silent about it.
void PrintOmegaPrior(const ModelParams& m) {
    if (Is(m.omegaVar, "Equal")) {
        if (Is(m.omegaPr, "Dirichlet"))
            QuorvelPrint("%s            Prior      = Dirichlet(%1.2lf,%1.2lf)\n", spacer, m.omegaDir[0], m.omegaDir[1]);
        else
            QuorvelPrint("%s            Prior      = Fixed(%1.2lf)\n", spacer, m.omegaFix);
    } else if (Is(m.omegaVar, "Ny98")) {
        if (Is(m.ny98omega1Pr, "Beta"))
            QuorvelPrint("%s            Prior      = Beta(%1.2lf,%1.2lf) on omega(1)\n", spacer, m.ny98omega1Beta[0],
                         m.ny98omega1Beta[1]);
        else
            QuorvelPrint("%s            Prior      = Fixed(%1.2lf) on omega(1)\n", spacer, m.ny98omega1Fix);
        // The neutral class has no setting, so its value is part of the text.
        QuorvelPrint("%s                         Fixed(1.00) on omega(2)\n", spacer);
        if (Is(m.ny98omega3Pr, "Uniform"))
            QuorvelPrint("%s                         Uniform(%1.2lf,%1.2lf) on omega(3)\n", spacer, m.ny98omega3Uni[0],
                         m.ny98omega3Uni[1]);
        else if (Is(m.ny98omega3Pr, "Exponential"))
            QuorvelPrint("%s                         Exponential(%1.2lf) on omega(3)\n", spacer, m.ny98omega3Exp);
        else
            QuorvelPrint("%s                         Fixed(%1.2lf) on omega(3)\n", spacer, m.ny98omega3Fix);
        // With the defaults this prints Dirichlet(1.00,1.00,1.00); once the keyword is Fixed, the
        // default thirds print as 0.33 each.
        PrintCodonCatFreqs(m, "pi(-), pi(N), and pi(+)");
    } else if (Is(m.omegaVar, "M3")) {
        if (Is(m.m3omegaPr, "Exponential"))
            QuorvelPrint("%s                         dN1, dN2, dN3, and dS are all exponential random variables\n",
                         spacer);
        else
            QuorvelPrint("%s                         Fixed(%1.2lf,%1.2lf,%1.2lf) for three selection categories\n",
                         spacer, m.m3omegaFix[0], m.m3omegaFix[1], m.m3omegaFix[2]);
        PrintCodonCatFreqs(m, "pi(1), pi(2), and pi(3)");
    } else if (Is(m.omegaVar, "M10")) {
        QuorvelPrint("%s                         With probability pi(1), omega is drawn from a Beta(alpha1,beta1) \n",
                     spacer);
        QuorvelPrint("%s                         distribution and with probability pi(2), omega is drawn from\n",
                     spacer);
        QuorvelPrint("%s                         a Gamma(alpha2,beta2) distribution.\n", spacer);
        QuorvelPrint("%s                         The parameters of the beta distribution each follow \n", spacer);
        QuorvelPrint("%s                         independent Uniform(%1.2lf,%1.2lf) priors\n", spacer, m.m10betaUni[0],
                     m.m10betaUni[1]);
        QuorvelPrint("%s                         The parameters of the gamma distribution each follow  \n", spacer);
        QuorvelPrint("%s                         independent Uniform(%1.2lf,%1.2lf) priors\n", spacer, m.m10gammaUni[0],
                     m.m10gammaUni[1]);
        // PrintCodonCatFreqs is not used here because M10 has two classes, so just the first two
        // of the three numbers are shown.
        if (Is(m.codonCatFreqsPr, "Dirichlet"))
            QuorvelPrint("%s                         Dirichlet(%1.2lf,%1.2lf) on pi(1) and pi(2)\n", spacer,
                         m.codonCatFreqsDir[0], m.codonCatFreqsDir[1]);
        else
            QuorvelPrint("%s                         Fixed(%1.2lf,%1.2lf) on pi(1) and pi(2)\n", spacer,
                         m.codonCatFreqsFix[0], m.codonCatFreqsFix[1]);
    }
}

// Standard and protein data are taken out first, since stateFreqPr alone does not describe them.
// The remaining types get the bare form of the prior; its numbers stand in the settings block of
// the division.
void PrintStateFreqPrior(const ModelParams& m) {
    if (m.dataType == STANDARD) {
        if (Is(m.symdirihyperPr, "Uniform"))
            QuorvelPrint(
                "%s            Prior      = Symmetric dirichlet with uniform(%1.2lf,%1.2lf) variance parameter\n",
                spacer, m.symdirihyperUni[0], m.symdirihyperUni[1]);
        else if (Is(m.symdirihyperPr, "Exponential"))
            QuorvelPrint("%s            Prior      = Symmetric dirichlet with exponential(%1.2lf) variance parameter\n",
                         spacer, m.symdirihyperExp);
        else if (IsAbout(m.symdirihyperFix, -1.0))
            QuorvelPrint("%s            Prior      = State frequencies are equal\n", spacer);
        else
            QuorvelPrint("%s            Prior      = Symmetric dirichlet with fixed(%1.2lf) variance parameter\n",
                         spacer, m.symdirihyperFix);
    } else if (m.dataType == PROTEIN) {
        // The tests run in the same order as in PrintProteinFrequencies, so the list and the
        // settings block agree on where the frequencies come from. A mixture must be ruled out
        // before aaModel is read.
        if (!Is(m.aaModelPr, "Fixed")) {
            QuorvelPrint("%s            Prior      = Fixed (from mixture of models)\n", spacer);
        } else if (Is(m.aaModel, "Equalin") || Is(m.aaModel, "Gtr")) {
            if (Is(m.stateFreqPr, "Dirichlet")) {
                QuorvelPrint("%s            Prior      = Dirichlet\n", spacer);
            } else if (Is(m.stateFreqPr, "Fixed")) {
                if (Is(m.stateFreqsFixType, "Equal"))
                    QuorvelPrint("%s            Prior      = Fixed (equal frequencies)\n", spacer);
                else if (Is(m.stateFreqsFixType, "User"))
                    QuorvelPrint("%s            Prior      = Fixed (user-specified)\n", spacer);
                else if (Is(m.stateFreqsFixType, "Empirical"))
                    QuorvelPrint("%s            Prior      = Fixed (empirical frequencies)\n", spacer);
            }
        } else if (Is(m.aaModel, "Poisson")) {
            QuorvelPrint("%s            Prior      = Fixed (equal frequencies)\n", spacer);
        } else {
            QuorvelPrint("%s            Prior      = Fixed (%s frequencies)\n", spacer, m.aaModel);
        }
    } else if (Is(m.stateFreqPr, "Dirichlet")) {
        QuorvelPrint("%s            Prior      = Dirichlet\n", spacer);
    } else {
        QuorvelPrint("%s            Prior      = Fixed\n", spacer);
    }
}

// The Dirichlet has one number per division that shares the multiplier, each read from that
// division's own record. Three divisions at the default give Dirichlet(1.00,1.00,1.00). The
// closing bracket comes with the last entry, so the list must not be empty; PrintParameterList
// skips a parameter without users.
void PrintRateMultPrior(const std::vector<int>& users) {
    QuorvelPrint("%s            Prior      = Dirichlet(", spacer);
    for (std::size_t i = 0; i < users.size(); i++) {
        if (i + 1 < users.size())
            QuorvelPrint("%1.2lf,", modelParams[users[i]].rateDir);
        else
            QuorvelPrint("%1.2lf)\n", modelParams[users[i]].rateDir);
    }
}

bool IsCalibrated(const Calibration& cal) { return cal.prior != CAL_UNCONSTRAINED; }

// The null test comes first, so the function can be called when there is no taxon table. A deleted
// taxon does not count, even if it still has a calibration.
bool IsTaxonCalibrated(int i) {
    return taxaInfo != nullptr && taxaInfo[i].isDeleted == 0 && IsCalibrated(taxaInfo[i].calibration);
}

// Calibrations are stored once for the whole program, while activeConstraints belongs to the
// division. Both must hold, so a calibrated constraint that this division does not use is left
// out.
bool IsConstraintCalibrated(const ModelParams& m, int k) {
    return m.activeConstraints[k] == 1 && IsCalibrated(constraintCalibration[k]);
}

// The age constraints that bind the clock of a division.
void PrintAgeConstraints(const ModelParams& m) {
    // The items are counted before anything is printed, because the heading needs to know whether
    // there are any and whether to use the plural.
    int count = 0;
    for (int i = 0; i < numTaxa; i++)
        if (IsTaxonCalibrated(i)) count++;
    for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++)
        if (IsConstraintCalibrated(m, k)) count++;
    if (count == 0) return;
    QuorvelPrint("%s                         Branch lengths are constrained by the following age constraint%s:\n",
                 spacer, count > 1 ? "s" : "");
    for (int i = 0; i < numTaxa; i++) {
        if (!IsTaxonCalibrated(i)) continue;
        std::string name;
        // The list of names counts from 1 and the taxon array from 0, hence i + 1; the constraints
        // below do the same with k + 1.
        NameFromList(taxaNames, i + 1, &name);
        QuorvelPrint("%s                         -- The age of terminal \"%s\" is %s\n", spacer, name.c_str(),
                     taxaInfo[i].calibration.text);
    }
    // Names exist for defined constraints only, so the loop ends at their number, with the array
    // size as a second limit.
    for (int k = 0; k < numDefinedConstraints && k < MAX_NUM_CONSTRAINTS; k++) {
        if (!IsConstraintCalibrated(m, k)) continue;
        std::string name;
        NameFromList(constraintNames, k + 1, &name);
        QuorvelPrint("%s                         -- The age of constrained node \"%s\" is %s\n", spacer, name.c_str(),
                     constraintCalibration[k].text);
    }
}

// An unconstrained tree is done after one line, while a clock tree goes on to its height and age
// constraints. The first line is left open here so that the numbers can complete it: the defaults
// give Unconstrained:Exponential(10.0).
void PrintBrlensPrior(const ModelParams& m) {
    if (Is(m.brlensPr, "Unconstrained")) {
        QuorvelPrint("%s            Prior      = Branch lengths are Unconstrained:%s", spacer, m.unconstrainedPr);
        // Two bounds belong to Uniform; any other keyword is followed by the single number of the
        // exponential prior. With one decimal the default lower bound of 1.0e-6 shows as 0.0.
        if (Is(m.unconstrainedPr, "Uniform"))
            QuorvelPrint("(%1.1lf,%1.1lf)\n", m.brlensUni[0], m.brlensUni[1]);
        else
            QuorvelPrint("(%1.1lf)\n", m.brlensExp);
        return;
    }
    QuorvelPrint("%s            Prior      = Branch lengths are Clock:%s\n", spacer, m.clockPr);
    // Under the coalescence the tree height has no prior of its own, as it follows from the
    // coalescent process, so no height line is printed.
    if (!Is(m.clockPr, "Coalescence")) {
        if (Is(m.treeHeightPr, "Gamma"))
            QuorvelPrint("%s                         Tree height is Gamma(%1.3lf,%1.3lf) distributed\n", spacer,
                         m.treeHeightGamma[0], m.treeHeightGamma[1]);
        else
            QuorvelPrint("%s                         Tree height has an Exponential(%1.3lf) distribution\n", spacer,
                         m.treeHeightExp);
    }
    // Placed after the return for unconstrained trees, because ages can only bind branch lengths
    // that are measured in time.
    PrintAgeConstraints(m);
}

void PrintAaModelPrior(const ModelParams& m) {
    QuorvelPrint("%s            Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n", spacer);
    // Compares each pair once, with the very tight bound of IsAbout. Ten times 0.1 counts as
    // equal, while 0.1 and 0.1001 do not. The default zeros agree with one another and so count as
    // equal.
    bool equal = true;
    for (int i = 0; i < NUM_AA_MODELS; i++)
        for (int j = i + 1; j < NUM_AA_MODELS; j++)
            if (!IsAbout(m.aaModelPrProbs[i], m.aaModelPrProbs[j])) equal = false;
    QuorvelPrint("%s                         Cprev, Vt, and Blosum models have %s prior probability\n", spacer,
                 equal ? "equal" : "unequal");
}

// For Gammamean the mean in angle brackets is literal text, standing for an average over the
// characters, and just the second number comes from the record. The default therefore shows
// Var=10.00.
void PrintBrownScalePrior(const ModelParams& m) {
    if (Is(m.brownscalePr, "Uniform"))
        QuorvelPrint("%s            Prior      = Uniform(%1.2lf,%1.2lf)\n", spacer, m.brownscaleUni[0],
                     m.brownscaleUni[1]);
    else if (Is(m.brownscalePr, "Gammamean"))
        QuorvelPrint("%s            Prior      = Gamma Mean=<char. ave.> Var=%1.2lf\n", spacer, m.brownscaleGammaMean);
    else if (Is(m.brownscalePr, "Gamma"))
        QuorvelPrint("%s            Prior      = Gamma Mean=%lf Var=%1.2lf\n", spacer, m.brownscaleGamma[0],
                     m.brownscaleGamma[1]);
    else
        QuorvelPrint("%s            Prior      = Fixed(%1.2lf)\n", spacer, m.brownscaleFix);
}

// The lines of one parameter, from its kind and the record of the first
// division that uses it.
void PrintParameterLines(int kind, const ModelParams& m, const std::vector<int>& users) {
    // The first line of each case starts with a blank and no spacer, because PrintParameterList
    // has already begun the line with the number. Most cases describe the parameter from the one
    // record m; the rate multiplier is the case that needs the users. A new kind needs a case
    // here, or its number is left on an unfinished line.
    switch (kind) {
        case PARAM_TRATIO:
            QuorvelPrint(" Parameter  = Tratio\n");
            if (Is(m.tratioPr, "Beta"))
                QuorvelPrint("%s            Prior      = Beta(%1.2lf,%1.2lf)\n", spacer, m.tratioBeta[0],
                             m.tratioBeta[1]);
            else
                QuorvelPrint("%s            Prior      = Fixed(%1.2lf)\n", spacer, m.tratioFix);
            break;
        case PARAM_REVMAT:
            QuorvelPrint(" Parameter  = Revmat\n");
            PrintRevmatPrior(m);
            break;
        case PARAM_OMEGA:
            QuorvelPrint(" Parameter  = Omega\n");
            PrintOmegaPrior(m);
            break;
        case PARAM_STATEFREQ:
            QuorvelPrint(" Parameter  = Statefreq\n");
            PrintStateFreqPrior(m);
            break;
        case PARAM_SHAPE:
            QuorvelPrint(" Parameter  = Shape\n");
            // The view presents the shape fields in the common form that PrintUniExpFixPrior
            // reads. The other priors with one fixed value go the same way.
            PrintUniExpFixPrior(ShapePrior(m));
            break;
        case PARAM_PINVAR:
            QuorvelPrint(" Parameter  = Pinvar\n");
            PrintUniExpFixPrior(PinvarPrior(m));
            break;
        case PARAM_CORRELATION:
            QuorvelPrint(" Parameter  = Correlation\n");
            PrintUniExpFixPrior(RateCorrPrior(m));
            break;
        case PARAM_SWITCHRATES:
            QuorvelPrint(" Parameter  = Switchrates\n");
            // Written out here because a fixed switching prior has two values, while
            // PrintUniExpFixPrior prints one.
            if (Is(m.covswitchPr, "Uniform"))
                QuorvelPrint("%s            Prior      = Uniform(%1.2lf,%1.2lf)\n", spacer, m.covswitchUni[0],
                             m.covswitchUni[1]);
            else if (Is(m.covswitchPr, "Exponential"))
                QuorvelPrint("%s            Prior      = Exponential(%1.2lf)\n", spacer, m.covswitchExp);
            else
                QuorvelPrint("%s            Prior      = Fixed(%1.2lf,%1.2lf)\n", spacer, m.covswitchFix[0],
                             m.covswitchFix[1]);
            break;
        case PARAM_RATEMULT:
            QuorvelPrint(" Parameter  = Ratemultiplier\n");
            // The one prior made up of numbers from several records, so it gets the list of
            // divisions and not m.
            PrintRateMultPrior(users);
            break;
        case PARAM_TOPOLOGY:
            QuorvelPrint(" Parameter  = Topology\n");
            if (Is(m.topologyPr, "Uniform"))
                QuorvelPrint("%s            Prior      = All topologies equally probable a priori\n", spacer);
            else
                QuorvelPrint("%s            Prior      = Prior on topologies obeys constraints\n", spacer);
            break;
        case PARAM_BRLENS:
            QuorvelPrint(" Parameter  = Brlens\n");
            PrintBrlensPrior(m);
            break;
        case PARAM_SPECIATION:
            QuorvelPrint(" Parameter  = Speciationrate\n");
            PrintUniExpFixPrior(SpeciationPrior(m));
            break;
        case PARAM_EXTINCTION:
            QuorvelPrint(" Parameter  = Extinctionrate\n");
            PrintUniExpFixPrior(ExtinctionPrior(m));
            break;
        case PARAM_THETA:
            // Haploid data scales theta by 2Nu; any other ploidy, the default Diploid among them,
            // is shown as 4Nu.
            QuorvelPrint(" Parameter  = Theta (%s)\n", Is(m.ploidy, "Haploid") ? "2Nu" : "4Nu");
            PrintUniExpFixPrior(ThetaPrior(m));
            break;
        case PARAM_AAMODEL:
            QuorvelPrint(" Parameter  = Aamodel\n");
            PrintAaModelPrior(m);
            break;
        case PARAM_BROWNCORR:
            QuorvelPrint(" Parameter  = Browncorr\n");
            PrintUniExpFixPrior(BrownCorrPrior(m));
            break;
        case PARAM_BROWNSIGMA:
            QuorvelPrint(" Parameter  = Brownscale\n");
            PrintBrownScalePrior(m);
            break;
        case PARAM_GROWTH:
            QuorvelPrint(" Parameter  = Growthrate (r/u)\n");
            // Normal is not among the forms PrintUniExpFixPrior knows and would be shown there as
            // Fixed, so it has to be caught before the call.
            if (Is(m.growthPr, "Normal"))
                QuorvelPrint("%s            Prior      = Normal(%1.2lf,%1.2lf)\n", spacer, m.growthNorm[0],
                             m.growthNorm[1]);
            else
                PrintUniExpFixPrior(GrowthPrior(m));
            break;
        default: break;
    }
}

// Division numbers are 0-based inside and 1-based for the user, so they are raised by one before
// being joined. The singular label has a trailing blank that keeps its equals sign in line with
// the plural one.
void PrintDivisionLine(const std::vector<int>& users) {
    std::vector<int> numbers;
    for (int d : users) numbers.push_back(d + 1);
    QuorvelPrint("%s            %s = %s\n", spacer, numbers.size() == 1 ? "Partition " : "Partitions",
                 JoinDivisionNumbers(numbers).c_str());
}

}  // namespace

// Prints one row per kind and one column per division, each entry being a parameter number. Equal
// numbers in a row mean that those divisions share the parameter: 1 1 2 says that divisions 1 and
// 2 are linked and division 3 has its own. The numbers come from activeParams, so SetUpModel must
// have run before.
void PrintActiveParamsTable() {
    const int n = NumDivisions();
    QuorvelPrint("%s   Active parameters: \n\n", spacer);
    if (n > 1) {
        QuorvelPrint("%s                       Partition(s)\n", spacer);
        QuorvelPrint("%s      Parameters     ", spacer);
        for (int d = 0; d < n; d++) QuorvelPrint(" %2d", d + 1);
        QuorvelPrint("\n");
    } else {
        QuorvelPrint("%s      Parameters\n", spacer);
    }
    PrintDashes(n);
    for (int k = 0; k < NUM_LINKED; k++) {
        // Kinds that no division uses are dropped, so the table shows the parameters of the
        // current model and not the full set of labels.
        if (!IsKindUsed(k, n)) continue;
        QuorvelPrint("%s      %-15s", spacer, kKindLabels[k]);
        for (int d = 0; d < n; d++) {
            // The dot is padded to three characters, the width of a blank and a two-digit number,
            // so the columns stay aligned.
            if (activeParams[k][d] == -1)
                QuorvelPrint("  .");
            else
                QuorvelPrint(" %2d", activeParams[k][d]);
        }
        QuorvelPrint("\n");
    }
    PrintDashes(n);
    QuorvelPrint("\n");
    if (n > 1) QuorvelPrint("%s      All parameters can be linked or unlinked across partitions\n\n", spacer);
}

// Lists the parameters by number, with the same numbers as the table. Each one is found again by
// searching activeParams for its kind and its users, so nothing but that table and the model
// records is needed.
void PrintParameterList() {
    const int n = NumDivisions();
    int numParams = 0;
    // Finds the highest number in use. As numParams starts at 0 and unused entries are -1, a model
    // without parameters leaves it at 0 and the list is empty.
    for (int k = 0; k < NUM_LINKED; k++)
        for (int d = 0; d < n; d++)
            if (activeParams[k][d] > numParams) numParams = activeParams[k][d];
    for (int p = 1; p <= numParams; p++) {
        const int kind = KindOf(p, n);
        const std::vector<int> users = DivisionsUsing(p, n);
        // Skips numbers that do not occur in the table. It also guards the call to users.front()
        // below, which must not be made on an empty vector.
        if (kind < 0 || users.empty()) continue;
        QuorvelPrint("%s   %4d -- ", spacer, p);
        // A shared parameter is described by the record of its first division. This holds as long
        // as linked divisions have the same prior, which has to be ensured before they are given
        // one number.
        PrintParameterLines(kind, modelParams[users.front()], users);
        // With a single division the line would say nothing new, just as the table then has no
        // partition header.
        if (n > 1) PrintDivisionLine(users);
    }
}

}  // namespace qv

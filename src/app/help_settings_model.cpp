// Tables of current settings of lset, prset and report: one table per
// division of the current partition, read from its model record.
#include "include/model_params.h"
#include "base/print.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "app/help_frame.h"
#include "app/help_settings.h"

#include <cstring>
#include <string>

namespace qv {

namespace {

// Builds and prints the tables of current settings for lset, prset and report, reading the records
// in modelParams without changing them. Each public function asks NumDivisionsShown how many
// divisions there are, then has a table function print a head and its rows for each one, or for
// record 0 when there are none. Prset values first pass through small formatters, chiefly Numbers
// and Prior, that join a form keyword and its numbers into text such as Beta(1.0,1.0). The options
// of most prset rows are looked up in the interpreter's command table, while lset and report spell
// theirs out here.
const SettingsTable kLsetTable = {
    "   Parameter    Options                               Current Setting            \n",
    "   ------------------------------------------------------------------            \n"};
// Twenty characters precede Options here and sixteen in the lset head. The longest prset name,
// Symdirihyperpr, has 14 letters and with an indent of three would overrun the narrower column.
const SettingsTable kPrsetTable = {
    "   Parameter        Options                      Current Setting                 \n",
    "   ------------------------------------------------------------------            \n"};
const SettingsTable kReportTable = {
    "   Parameter       Options                  Current Setting                      \n",
    "   --------------------------------------------------------                      \n"};

// Vectors longer than this are shown by their first two values.
constexpr int kLongestShownVector = 6;

// The match is exact and case-sensitive. A keyword spelled differently from the one tested sends
// its value down the fallback branch of the formatter.
bool Is(const char* field, const char* keyword) { return std::strcmp(field, keyword) == 0; }

// The numbers of a prior: "(1.0,2.0)", one decimal each; a long vector is
// abbreviated to its first two values.
std::string Numbers(const QvlFlt* values, int count) {
    // With no values there are no parentheses either, so Prior then returns the bare form.
    if (count <= 0) return "";
    const bool abbreviate = count > kLongestShownVector;
    // Six values are all printed, seven or more shrink to two: twenty values of 1.0 give
    // (1.0,1.0,...). An abbreviated call reads just the first two elements.
    const int shown = abbreviate ? 2 : count;
    std::string text = "(";
    for (int i = 0; i < shown; i++) {
        if (i > 0) text += ",";
        text += FormatString("%1.1lf", values[i]);
    }
    text += abbreviate ? ",...)" : ")";
    return text;
}

// A single number is passed as its address with a count of 1, so scalars and arrays share this
// path. For counts up to six, values must hold that many elements.
std::string Prior(const char* form, const QvlFlt* values, int count) {
    return std::string(form) + Numbers(values, count);
}

// A prior with the usual forms: Uniform (two numbers), Exponential (one) and
// Fixed (one).
std::string UniExpFix(const char* form, const QvlFlt* uni, QvlFlt exp, QvlFlt fix) {
    if (Is(form, "Uniform")) return Prior(form, uni, 2);
    if (Is(form, "Exponential")) return Prior(form, &exp, 1);
    if (Is(form, "Fixed")) return Prior(form, &fix, 1);
    // A form outside the three is shown by its keyword alone, without numbers.
    return form;
}

// Two forms, each with its own numbers.
std::string TwoForms(const char* form, const char* first, const QvlFlt* a, int na, const QvlFlt* b, int nb) {
    // Just the first form is tested, so any other keyword takes the second set of numbers. With
    // first as Beta, a form of Fixed and 1.0 in b print Fixed(1.0).
    return Is(form, first) ? Prior(form, a, na) : Prior(form, b, nb);
}

// The options of a prset parameter: the forms of its value list.
std::string PrsetOptions(const char* param) {
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        // Entries without a name are skipped before strcmp, which must not be given a null
        // pointer. The parameter lookup below guards in the same way.
        if (c.name == nullptr || std::strcmp(c.name, "Prset") != 0) continue;
        for (int k = 0; k < c.numParms; k++) {
            const ParamEntry& p = paramTable[c.parmList[k]];
            if (p.name != nullptr && std::strcmp(p.name, param) == 0) return OptionsOf(p.valueList);
        }
    }
    // A parameter that the table does not list gets an empty option column; the row is still
    // printed.
    return "";
}

std::string StateFreqs(const ModelParams& m, int numStates) {
    const int n = numStates > 0 ? numStates : kLongestShownVector + 1;  // unknown count: abbreviated
    if (Is(m.stateFreqPr, "Fixed")) {
        if (Is(m.stateFreqsFixType, "User")) return Prior("Fixed", m.stateFreqsFix, n);
        // Fixed frequencies not given by the user are shown by the name of their type: a type of
        // Equal would read Fixed(Equal).
        return std::string("Fixed(") + m.stateFreqsFixType + ")";
    }
    return Prior(m.stateFreqPr, m.stateFreqsDir, n);
}

std::string AaRevmat(const ModelParams& m) {
    if (Is(m.aaRevmatPr, "Fixed")) return "Fixed (use 'Showmodel' to see values set by user)";
    return Prior(m.aaRevmatPr, m.aaRevmatDir, NUM_AA_REVMAT);
}

std::string Topology(const ModelParams& m) {
    if (!Is(m.topologyPr, "Constraints")) return m.topologyPr;
    std::string text = "Constraints(";
    bool first = true;
    for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++) {
        // Constraints are shown by number, counted from 1: flags set at indexes 0 and 2 give
        // Constraints(1,3). With no flag set the list is empty, Constraints().
        if (m.activeConstraints[k] != 1) continue;
        if (!first) text += ",";
        text += FormatString("%d", k + 1);
        first = false;
    }
    return text + ")";
}

std::string Brlens(const ModelParams& m) {
    // A clock prior names its clock form and shows no numbers; the unconstrained fields are not
    // consulted.
    if (Is(m.brlensPr, "Clock")) return std::string("Clock:") + m.clockPr;
    std::string text = std::string(m.brlensPr) + ":";
    if (Is(m.unconstrainedPr, "Uniform")) return text + Prior(m.unconstrainedPr, m.brlensUni, 2);
    return text + Prior(m.unconstrainedPr, &m.brlensExp, 1);
}

std::string SymDiriHyper(const ModelParams& m) {
    if (Is(m.symdirihyperPr, "Fixed")) {
        // Any fixed value below -0.5 is a marker for infinity, so -1.0 prints as Fixed(Infinity)
        // and not as a negative number.
        if (m.symdirihyperFix < -0.5) return "Fixed(Infinity)";
        return Prior("Fixed", &m.symdirihyperFix, 1);
    }
    if (Is(m.symdirihyperPr, "Exponential")) return Prior("Exponential", &m.symdirihyperExp, 1);
    return Prior(m.symdirihyperPr, m.symdirihyperUni, 2);
}

void PrsetRow(const char* name, const std::string& value) {
    // The temporary string from PrsetOptions lives until the end of this full expression, so its
    // c_str pointer stays valid throughout the call.
    PrintTableRow(kPrsetTable, name, PrsetOptions(name).c_str(), value);
}

void PrintPrsetTable(int d) {
    const ModelParams& m = modelParams[d];
    PrintTableHead(kPrsetTable);
    PrsetRow("Tratiopr", TwoForms(m.tratioPr, "Beta", m.tratioBeta, 2, &m.tratioFix, 1));
    PrsetRow("Revmatpr", TwoForms(m.revmatPr, "Dirichlet", m.revmatDir, 6, m.revmatFix, 6));
    PrsetRow("Aamodelpr", Is(m.aaModelPr, "Fixed") ? std::string("Fixed(") + m.aaModel + ")" : m.aaModelPr);
    PrsetRow("Aarevmatpr", AaRevmat(m));
    PrsetRow("Omegapr", TwoForms(m.omegaPr, "Dirichlet", m.omegaDir, 2, &m.omegaFix, 1));
    PrsetRow("Ny98omega1pr", TwoForms(m.ny98omega1Pr, "Beta", m.ny98omega1Beta, 2, &m.ny98omega1Fix, 1));
    PrsetRow("Ny98omega3pr", UniExpFix(m.ny98omega3Pr, m.ny98omega3Uni, m.ny98omega3Exp, m.ny98omega3Fix));
    PrsetRow("M3omegapr", Is(m.m3omegaPr, "Fixed") ? Prior("Fixed", m.m3omegaFix, 3) : m.m3omegaPr);
    PrsetRow("Codoncatfreqs", TwoForms(m.codonCatFreqsPr, "Dirichlet", m.codonCatFreqsDir, 3, m.codonCatFreqsFix, 3));
    PrsetRow("Statefreqpr", StateFreqs(m, NumStates(d)));
    PrsetRow("Treeheightpr", TwoForms(m.treeHeightPr, "Gamma", m.treeHeightGamma, 2, &m.treeHeightExp, 1));
    PrsetRow("Ratepr", Is(m.ratePr, "Dirichlet") ? Prior("Dirichlet", &m.rateDir, 1) : m.ratePr);
    PrsetRow("Shapepr", UniExpFix(m.shapePr, m.shapeUni, m.shapeExp, m.shapeFix));
    PrsetRow("Ratecorrpr", TwoForms(m.ratecorrPr, "Uniform", m.ratecorrUni, 2, &m.ratecorrFix, 1));
    PrsetRow("Pinvarpr", TwoForms(m.pinvarPr, "Uniform", m.pinvarUni, 2, &m.pinvarFix, 1));
    // Fixed is handled first because it has two numbers here, while UniExpFix prints one. The 0.0
    // passed to it just fills the argument and is never shown.
    PrsetRow("Covswitchpr", Is(m.covswitchPr, "Fixed") ? Prior("Fixed", m.covswitchFix, 2)
                                                       : UniExpFix(m.covswitchPr, m.covswitchUni, m.covswitchExp, 0.0));
    PrsetRow("Symdirihyperpr", SymDiriHyper(m));
    PrsetRow("Topologypr", Topology(m));
    PrsetRow("Brlenspr", Brlens(m));
    PrsetRow("Speciationpr", UniExpFix(m.speciationPr, m.speciationUni, m.speciationExp, m.speciationFix));
    PrsetRow("Extinctionpr", UniExpFix(m.extinctionPr, m.extinctionUni, m.extinctionExp, m.extinctionFix));
    // Printed directly, with a literal option text and two decimals, where the prior formatters
    // would give one.
    PrintTableRow(kPrsetTable, "Sampleprob", "<number>", FormatString("%1.2lf", m.sampleProb));
    PrsetRow("Thetapr", UniExpFix(m.thetaPr, m.thetaUni, m.thetaExp, m.thetaFix));
}

void PrintLsetTable(int d) {
    const SettingsTable& t = kLsetTable;
    const ModelParams& m = modelParams[d];
    PrintTableHead(t);
    PrintTableRow(t, "Nucmodel", "4by4/Doublet/Codon", m.nucModel);
    PrintTableRow(t, "Nst", "1/2/6", m.nst);
    // Options too long for one line take two rows: the first has the name and an empty setting,
    // the second an empty name and the value. Coding below does the same.
    PrintTableRow(t, "Code", "Universal/Vertmt/Mycoplasma/", "");
    PrintTableRow(t, "", "Yeast/Ciliates/Metmt", m.geneticCode);
    PrintTableRow(t, "Ploidy", "Haploid/Diploid", m.ploidy);
    PrintTableRow(t, "Rates", "Equal/Gamma/Propinv/Invgamma/Adgamma", m.ratesModel);
    PrintTableRow(t, "Ngammacat", "<number>", FormatString("%d", m.numGammaCats));
    PrintTableRow(t, "Nbetacat", "<number>", FormatString("%d", m.numBetaCats));
    PrintTableRow(t, "Omegavar", "Equal/Ny98/M3", m.omegaVar);
    PrintTableRow(t, "Covarion", "No/Yes", m.covarionModel);
    PrintTableRow(t, "Coding", "All/Variable/Noabsencesites/", "");
    PrintTableRow(t, "", "Nopresencesites", m.coding);
    PrintTableRow(t, "Parsmodel", "No/Yes", m.parsModel);
}

void PrintReportTable(int d) {
    const SettingsTable& t = kReportTable;
    const ModelParams& m = modelParams[d];
    PrintTableHead(t);
    PrintTableRow(t, "Tratio", "Ratio/Dir", m.tratioFormat);
    PrintTableRow(t, "Revmat", "Ratio/Dir", m.revmatFormat);
    PrintTableRow(t, "Ratemult", "Scaled/Ratio/Dir", m.ratemultFormat);
    PrintTableRow(t, "Ancstates", "Yes/No", m.inferAncStates);
    PrintTableRow(t, "Siterates", "Yes/No", m.inferSiteRates);
    PrintTableRow(t, "Possel", "Yes/No", m.inferPosSel);
}

// The cap keeps the division loops from indexing modelParams past MAX_NUM_DIVS records.
int NumDivisionsShown() { return numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS; }

// The per-division tables of lset and prset: the defaults (the first
// record) before any partition exists, else one table per division.
void PrintModelTables(void (*table)(int)) {
    const int n = NumDivisionsShown();
    if (n < 1) {
        PrintTextLine("Default model settings:");
        PrintEmptyTextLine();
        table(0);
        return;
    }
    for (int d = 0; d < n; d++) {
        // The blank line goes between tables, so none precedes the first.
        if (d > 0) PrintEmptyTextLine();
        PrintTextLine(FormatString("Model settings for partition %d:", d + 1).c_str());
        PrintEmptyTextLine();
        table(d);
    }
}

}  // namespace

void PrintLsetSettings() { PrintModelTables(PrintLsetTable); }

void PrintPrsetSettings() { PrintModelTables(PrintPrsetTable); }

// Follows the same walk as PrintModelTables, including the fallback to record 0, but under
// headings that say current settings instead of model settings.
void PrintReportSettings() {
    const int n = NumDivisionsShown();
    if (n < 1) {
        PrintTextLine("Current settings:");
        PrintEmptyTextLine();
        PrintReportTable(0);
        return;
    }
    for (int d = 0; d < n; d++) {
        if (d > 0) PrintEmptyTextLine();
        PrintTextLine(FormatString("Current settings for partition %d:", d + 1).c_str());
        PrintEmptyTextLine();
        PrintReportTable(d);
    }
}

}  // namespace qv

// Tables of current settings of the chain, summary and manual commands.
#include "app/help_settings.h"

#include "base/print.h"
#include "base/settings.h"
#include "run/chain_params.h"
#include "summary/summary_params.h"
#include "app/help_frame.h"

#include <string>

namespace qv {

namespace {

// The header doubles as the layout: PrintTableRow searches it for "Options" and "Current" and
// starts the cells there, at columns 19 and 41 counted from 0. Moving or renaming these words
// shifts every row of the table.
const SettingsTable kChainTable = {
    "   Parameter       Options               Current Setting                         \n",
    "   -----------------------------------------------------                         \n"};
// Here the values start at column 44.
const SettingsTable kSummaryTable = {
    "   Parameter       Options                  Current Setting                      \n",
    "   --------------------------------------------------------                      \n"};
// Values start at column 48 because the Match options take 26 characters: from column 19 they end
// before column 45, which would overrun a value column at 44.
const SettingsTable kPlotTable = {
    "   Parameter       Options                      Current Setting                  \n",
    "   ------------------------------------------------------------                  \n"};

constexpr const char* kNumber = "<number>";
constexpr const char* kName = "<name>";
constexpr const char* kYesNoOptions = "Yes/No";

std::string Int(int value) { return FormatString("%d", value); }
// Rounds to two decimals for display, so 0.104 appears as 0.10 and a small nonzero value such as
// 0.001 as 0.00.
std::string Real2(double value) { return FormatString("%1.2lf", value); }

void NumberRow(const SettingsTable& t, const char* name, const std::string& value) {
    PrintTableRow(t, name, kNumber, value);
}

// Goes through YesNo, so a flag other than 1 shows as "No".
void YesNoRow(const SettingsTable& t, const char* name, int flag) {
    PrintTableRow(t, name, kYesNoOptions, YesNo(flag));
}

// Shared by the mcmc and mcmcp tables, which differ just in the closing Ordertaxa row. Values are
// read from chainParams at the time of the call, so the table reflects settings made earlier in
// the session.
void PrintChainSettings(bool withOrderTaxa) {
    const SettingsTable& t = kChainTable;
    const ChainParams& c = chainParams;
    PrintTableHead(t);
    // The cast makes the argument agree with %ld whatever integer type the seed has; a mismatch in
    // a variadic call is undefined behavior.
    NumberRow(t, "Seed", FormatString("%ld", static_cast<long>(c.seed)));
    // The swap seed is a variable of its own, not a field of chainParams.
    NumberRow(t, "Swapseed", FormatString("%ld", static_cast<long>(swapSeed)));
    NumberRow(t, "Ngen", Int(c.ngen));
    NumberRow(t, "Nruns", Int(c.nRuns));
    NumberRow(t, "Nchains", Int(c.nChains));
    // Plain %lf gives six decimals, so 0.1 appears as 0.100000, unlike the rows that use Real2.
    NumberRow(t, "Temp", FormatString("%lf", c.temp));
    // Both numbers share one cell: 0 and 25 appear as "0.00 v 25.00 ^".
    PrintTableRow(t, "Reweight", "<number>,<number>", FormatString("%1.2lf v %1.2lf ^", c.reweight[0], c.reweight[1]));
    NumberRow(t, "Swapfreq", Int(c.swapFreq));
    NumberRow(t, "Nswaps", Int(c.nSwaps));
    NumberRow(t, "Samplefreq", Int(c.sampleFreq));
    NumberRow(t, "Printfreq", Int(c.printFreq));
    YesNoRow(t, "Printall", c.printAll);
    NumberRow(t, "Printmax", Int(c.printMax));
    YesNoRow(t, "Mcmcdiagn", c.mcmcDiagn);
    NumberRow(t, "Diagnfreq", Int(c.diagnFreq));
    NumberRow(t, "Minpartfreq", Real2(c.minPartFreq));
    YesNoRow(t, "Allchains", c.allChains);
    YesNoRow(t, "Allcomps", c.allComps);
    YesNoRow(t, "Relburnin", c.relBurnin);
    NumberRow(t, "Burnin", Int(c.burnin));
    NumberRow(t, "Burninfrac", Real2(c.burninFrac));
    YesNoRow(t, "Stoprule", c.stopRule);
    NumberRow(t, "Stopval", Real2(c.stopVal));
    PrintTableRow(t, "Filename", kName, c.fileName + ".<p/t>");
    PrintTableRow(t, "Startingtree", "Random/User", c.startingTree);
    NumberRow(t, "Nperts", Int(c.nPerts));
    YesNoRow(t, "Savebrlens", c.saveBrlens);
    if (withOrderTaxa) YesNoRow(t, "Ordertaxa", c.orderTaxa);
}

}  // namespace

void PrintMcmcSettings() { PrintChainSettings(true); }

void PrintMcmcpSettings() { PrintChainSettings(false); }

// Prints the "Current settings:" line itself, which the other tables here do not, so a help text
// that uses it should not end with that line too.
void PrintSumpSettings() {
    const SettingsTable& t = kSummaryTable;
    const SumpParams& s = sumpParams;
    PrintTextLine("Current settings:");
    PrintEmptyTextLine();
    PrintTableHead(t);
    NumberRow(t, "Burnin", Int(s.burnin));
    NumberRow(t, "Nruns", Int(s.numRuns));
    // The suffix is a pattern for the reader, not a real file name: stem a.nex with two runs shows
    // a.nex<.run<i>.p>, with one run a.nex<.p>. The parentheses are needed because + binds tighter
    // than > and ?:.
    PrintTableRow(t, "Filename", kName, s.fileName + (s.numRuns > 1 ? "<.run<i>.p>" : "<.p>"));
    YesNoRow(t, "Printtofile", s.printToFile);
    PrintTableRow(t, "Outputname", kName, s.outputName);
    YesNoRow(t, "Plot", s.plot);
    YesNoRow(t, "Marglike", s.margLike);
    YesNoRow(t, "Table", s.table);
}

void PrintSumtSettings() {
    const SettingsTable& t = kSummaryTable;
    const SumtParams& s = sumtParams;
    // Tree and run parts appear independently, each when its count is above 1. Two trees and one
    // run give <.tree<i>.t>; one tree and two runs give <.run<i>.t>; with both at 1 just <.t>
    // remains.
    const char* suffix = s.numTrees > 1 ? (s.numRuns > 1 ? "<.tree<i>.run<i>.t>" : "<.tree<i>.t>")
                                        : (s.numRuns > 1 ? "<.run<i>.t>" : "<.t>");
    PrintTableHead(t);
    NumberRow(t, "Burnin", Int(s.burnin));
    NumberRow(t, "Nruns", Int(s.numRuns));
    NumberRow(t, "Ntrees", Int(s.numTrees));
    PrintTableRow(t, "Filename", kName, s.fileName + suffix);
    NumberRow(t, "Displaygeq", Real2(s.displayGeq));
    PrintTableRow(t, "Contype", "Halfcompat/Allcompat", s.conType);
    YesNoRow(t, "Calctrprobs", s.calcTrprobs);
    YesNoRow(t, "Showtreeprobs", s.showTreeProbs);
}

void PrintComparetreeSettings() {
    const SettingsTable& t = kSummaryTable;
    const ComptreeParams& c = comptreeParams;
    PrintTableHead(t);
    PrintTableRow(t, "Filename1", kName, c.fileName1);
    PrintTableRow(t, "Filename2", kName, c.fileName2);
    PrintTableRow(t, "Outputname", kName, c.outputName);
    NumberRow(t, "Burnin", Int(c.burnin));
}

void PrintPlotSettings() {
    const SettingsTable& t = kPlotTable;
    const PlotParams& p = plotParams;
    PrintTableHead(t);
    PrintTableRow(t, "Filename", kName, p.fileName);
    NumberRow(t, "Burnin", Int(p.burnin));
    PrintTableRow(t, "Parameter", kName, p.parameter);
    PrintTableRow(t, "Match", "Perfect/Consistentwith/All", p.match);
}

// Borrows the summary layout for a single row; the value comes from the global manFileName, not
// from a parameter struct.
void PrintManualSettings() {
    const SettingsTable& t = kSummaryTable;
    PrintTableHead(t);
    PrintTableRow(t, "Filename", kName, manFileName);
}

// Writes a sentence instead of a table. The formatted string is a temporary that lives until the
// full expression ends, so its c_str() stays valid throughout PrintTextLine; keeping that pointer
// for a later statement would leave it dangling.
void PrintLogFileName() {
    PrintEmptyTextLine();
    PrintTextLine(FormatString("The current log file is \"%s\". Logging is %s.", logFileName.c_str(),
                               logToFile == 1 ? "on" : "off")
                      .c_str());
}

}  // namespace qv

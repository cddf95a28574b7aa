// The tables of current settings that the help texts end with. Each reads
// the live settings record of its command.
#pragma once

namespace qv {

void PrintMcmcSettings();         // chainParams, with Ordertaxa
void PrintMcmcpSettings();        // chainParams
void PrintSumpSettings();         // sumpParams
void PrintSumtSettings();         // sumtParams
void PrintComparetreeSettings();  // comptreeParams
void PrintPlotSettings();         // plotParams
void PrintManualSettings();       // manFileName
void PrintLogFileName();          // the current log file, as a line of prose

void PrintLsetSettings();    // modelParams, one table per division
void PrintPrsetSettings();   // modelParams, one table per division
void PrintReportSettings();  // modelParams, one table per division

}  // namespace qv

// Prototypes of every command handler and parameter handler named in the
// command and parameter tables. Each handler is defined in the subsystem that
// owns its command; handlers not built yet are defined in pending.cpp.
#pragma once

namespace qv {

// Interpreter: start-up, files and blocks, data block, sets, reports, help.
int DoQuit();
int DoExecute();
int DoExecuteParm(char* parmName, char* tkn);
int DoNexusParm(char* parmName, char* tkn);
int DoBeginParm(char* parmName, char* tkn);
int DoEndBlock();
int DoDimensions();
int DoDimensionsParm(char* parmName, char* tkn);
int DoFormat();
int DoFormatParm(char* parmName, char* tkn);
int DoMatrix();
int DoMatrixParm(char* parmName, char* tkn);
int DoSet();
int DoSetParm(char* parmName, char* tkn);
int DoLog();
int DoLogParm(char* parmName, char* tkn);
int DoHelp();
int DoHelpParm(char* parmName, char* tkn);
int DoManual();
int DoManualParm(char* parmName, char* tkn);
int DoCharset();
int DoCharsetParm(char* parmName, char* tkn);
int DoTaxaset();
int DoTaxasetParm(char* parmName, char* tkn);
int DoCtype();
int DoCtypeParm(char* parmName, char* tkn);
int DoPairs();
int DoPairsParm(char* parmName, char* tkn);
int DoBreaks();
int DoBreaksParm(char* parmName, char* tkn);
int DoPartition();
int DoPartitionParm(char* parmName, char* tkn);
int DoExclude();
int DoExcludeParm(char* parmName, char* tkn);
int DoInclude();
int DoIncludeParm(char* parmName, char* tkn);
int DoDelete();
int DoDeleteParm(char* parmName, char* tkn);
int DoRestore();
int DoRestoreParm(char* parmName, char* tkn);
int DoOutgroup();
int DoOutgroupParm(char* parmName, char* tkn);
int DoConstraints();
int DoConstraintsParm(char* parmName, char* tkn);
int DoCalibrate();
int DoCalibrateParm(char* parmName, char* tkn);
int DoCharStat();
int DoTaxaStat();
int DoShowMatrix();
int DoUserTree();
int DoUserTreeParm(char* parmName, char* tkn);
int DoRoot();
int DoDeroot();
int DoShowtree();
int DoAbout();
int DoAcknowledgments();
int DoCitations();
int DoDisclaimer();
int DoVersion();

// Model specification.
int DoLset();
int DoLsetParm(char* parmName, char* tkn);
int DoPrset();
int DoPrsetParm(char* parmName, char* tkn);
int DoReport();
int DoReportParm(char* parmName, char* tkn);
int DoLink();
int DoUnlink();
int DoLinkParm(char* parmName, char* tkn);
int DoShowModel();

// MCMC engine.
int DoMcmc();
int DoMcmcp();
int DoMcmcParm(char* parmName, char* tkn);

// Proposal mechanisms.
int DoProps();

// Sample summaries.
int DoSumt();
int DoSumtParm(char* parmName, char* tkn);
int DoSump();
int DoSumpParm(char* parmName, char* tkn);
int DoPlot();
int DoPlotParm(char* parmName, char* tkn);
int DoCompareTree();
int DoCompareTreeParm(char* parmName, char* tkn);
int DoTranslate();
int DoTranslateParm(char* parmName, char* tkn);
int DoTree();
int DoTreeParm(char* parmName, char* tkn);

}  // namespace qv

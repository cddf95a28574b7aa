// Command and parameter handlers of this subsystem, named in the command
// and parameter tables. The data block, files and blocks, sets, exclusion and data reports.
#pragma once

namespace qv {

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
int DoLog();
int DoLogParm(char* parmName, char* tkn);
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

}  // namespace qv

// Command and parameter handlers of this subsystem, named in the command
// and parameter tables. The summary commands and the commands of tree files: sumt, sump, plot,
// comparetree, translate and tree.
#pragma once

namespace qv {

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

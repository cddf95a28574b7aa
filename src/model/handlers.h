// Command and parameter handlers of this subsystem, named in the command
// and parameter tables. The model commands: lset, prset, report, link, unlink, showmodel.
#pragma once

namespace qv {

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

}  // namespace qv

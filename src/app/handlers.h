// Command and parameter handlers of this subsystem, named in the command
// and parameter tables. The program: quit, set, help, manual and the information texts.
#pragma once

namespace qv {

int DoQuit();
int DoSet();
int DoSetParm(char* parmName, char* tkn);
int DoHelp();
int DoHelpParm(char* parmName, char* tkn);
int DoManual();
int DoManualParm(char* parmName, char* tkn);
int DoAbout();
int DoAcknowledgments();
int DoCitations();
int DoDisclaimer();
int DoVersion();

}  // namespace qv

// Command and parameter handlers of this subsystem, named in the command
// and parameter tables. The analysis commands: mcmc and mcmcp.
#pragma once

namespace qv {

int DoMcmc();
int DoMcmcp();
int DoMcmcParm(char* parmName, char* tkn);

}  // namespace qv

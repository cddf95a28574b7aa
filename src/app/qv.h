// Start-up, the reset of every settings record, the banner, the command loop
// and the quit command.
#pragma once

#include "base/settings.h"

namespace qv {

int InitializeQuorvel();
int ReinitializeQuorvel();
void GetTimeSeed();
void PrintHeader();
int CommandLine(int argc, char** argv);

}  // namespace qv

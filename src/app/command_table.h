// The command table of the program.
#pragma once

namespace qv {

// Installs the command table and fills rows 0 to 172 of paramTable. Called
// once, before anything is parsed.
void SetUpParms();

}  // namespace qv

// Command and parameter handlers of this subsystem, named in the command
// and parameter tables. The proposal command: props.
#pragma once

namespace qv {

int DoProps();

}  // namespace qv

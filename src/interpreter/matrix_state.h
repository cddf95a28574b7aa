// State of the matrix reader that the screen of command lines reports from.
#pragma once

namespace qv {

extern int taxonCount;  // taxa read so far in the matrix being read

}  // namespace qv

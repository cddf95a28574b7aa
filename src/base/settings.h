// General settings of the program that every subsystem reads: the mode of
// work, the log, the seeds and the indentation of printed lines.
#pragma once

#include "include/qv_types.h"
#include "base/print.h"
#include "base/state.h"

#include <string>

namespace qv {

inline constexpr int INTERACTIVE = 1;
inline constexpr int NONINTERACTIVE = 0;

// The sixteen nucleotide pairs of a doublet, as state bits of each member.
struct Doublet {
    int first;
    int second;
};
extern Doublet doublet[16];

}  // namespace qv

// State of the matrix reader that the screen of command lines reports from.
#pragma once

#include "interpreter/state.h"

namespace qv {}  // namespace qv

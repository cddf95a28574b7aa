// State of the matrix reader shared with the screen of command lines.
#include "interpreter/matrix_state.h"

namespace qv {

int taxonCount = 0;

}  // namespace qv

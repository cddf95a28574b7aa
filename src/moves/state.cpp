// The mutable globals of the moves layer with their initial values, and
// their reset.
#include "moves/state.h"

#include "base/state_reset.h"
#include "moves/move_list.h"
#include "moves/move_types.h"

namespace qv {

// move_list
Move* moves = nullptr;
int numMoves = 0;
int abortMove = 0;

// move_types
MoveType moveTypes[NUM_MOVE_TYPE_SLOTS];
int numMoveTypes = 0;

// pars_tools
SafeLong* sprParsMatrix = nullptr;
SafeLong* sprParsSets = nullptr;
SafeLong** sprParsPtrSpace = nullptr;
SafeLong*** sprParsPtr = nullptr;
int sprParsMatrixRowSize = 0;

void ResetMovesState() {
    moves = nullptr;
    numMoves = 0;
    abortMove = 0;
    ResetToInitial(moveTypes);
    numMoveTypes = 0;
    sprParsMatrix = nullptr;
    sprParsSets = nullptr;
    sprParsPtrSpace = nullptr;
    sprParsPtr = nullptr;
    sprParsMatrixRowSize = 0;
}

}  // namespace qv

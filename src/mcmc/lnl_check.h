// The likelihood self-check of a run, for development: with the environment
// variable QV_CHECK_LNL set to a positive whole number N, every N
// generations the chain loop recomputes each chain's log likelihood from
// nothing (likelihood/fresh_loglike.h) and compares it with the incremental
// value the chain holds. A difference beyond rounding stops the run with one
// line that names the move the chain accepted last.
#pragma once

#include "include/qv_types.h"

namespace qv {

// The check interval written in text: a positive whole number of decimal
// digits alone (at most INT_MAX). 0, meaning no check, for null, an empty
// text, 0 and anything else.
int LnLCheckInterval(const char* text);

// The largest difference between an incremental and a recomputed log
// likelihood lnL of numChars characters at generation n that counts as
// rounding, once the drift of the chain's kept tree scalers (measured by
// likelihood/scaler_drift.h, and itself within rounding) is taken out.
QvlFlt LnLCheckTolerance(QvlFlt lnL, int numChars, int n);

// The start of a run: reads QV_CHECK_LNL (once per run) and forgets the
// moves accepted before.
void StartLnLCheck();
// Chain `chain` accepted move `move` (an index of the move list).
void NoteAcceptedMove(int chain, int move);
// At generation n, when the check is on and n is a multiple of its
// interval: compares every chain's incremental log likelihood with a
// recomputed one. ERROR after the line of the first chain that differs
// beyond rounding (chains numbered from 1 over all runs, as they are
// stored), else NO_ERROR. Consumes no random numbers, prints nothing else
// and leaves every chain's state as it was.
int CheckLnL(int n);

// Test seam: when set, called by the chain loop after every proposal
// function returns and before the proposal's likelihood, with the chain
// and the index of the move; a test uses it to undo a mark the move made.
// Null in the program.
using ProposalTestSeam = void (*)(int chain, int move);
extern ProposalTestSeam proposalTestSeam;

}  // namespace qv

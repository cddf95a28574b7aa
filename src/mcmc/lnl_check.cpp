// The likelihood self-check of a run.
#include "mcmc/lnl_check.h"

#include "base/print.h"
#include "base/settings.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/run_state.h"
#include "likelihood/fresh_loglike.h"
#include "likelihood/scaler_drift.h"
#include "moves/move_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv {

namespace {

int checkInterval = 0;              // 0: no check in this run
std::vector<int> lastAcceptedMove;  // per local chain; -1 before its first acceptance

std::string AcceptedMoveName(int chain) {
    const int k = chain < static_cast<int>(lastAcceptedMove.size()) ? lastAcceptedMove[chain] : -1;
    if (k < 0 || k >= numMoves || moves == nullptr) return "none";
    return FormatString("param. %d %s", moves[k].parm->index + 1, moves[k].name);
}

// The recomputation prints nothing: the warnings of an impossible state were
// printed when the chain reached it.
QvlFlt QuietlyRecomputed(int chain) {
    const int redirected = printRedirected;
    printRedirected = 1;
    const QvlFlt lnL = RecomputedLogLike(chain);
    printRedirected = redirected;
    return lnL;
}

// The chain's value agrees with the recomputed one when they differ by
// rounding, or when they do after the drift of the chain's kept tree
// scalers (likelihood/scaler_drift.h) is taken out, the drift being within
// rounding itself.
bool Agree(int chain, QvlFlt recomputed, int n) {
    const QvlFlt incremental = curLnL[chain];
    if (!std::isfinite(incremental) || !std::isfinite(recomputed)) return incremental == recomputed;
    const QvlFlt tolerance = LnLCheckTolerance(recomputed, numLocalChar, n);
    if (std::fabs(incremental - recomputed) <= tolerance) return true;
    const TreeScalerDrift drift = KeptTreeScalerDrift(chain);
    return drift.rounding && std::fabs(incremental - drift.lnL - recomputed) <= tolerance;
}

}  // namespace

int LnLCheckInterval(const char* text) {
    if (text == nullptr) return 0;
    const char* end = text + std::strlen(text);
    int value = 0;
    // Digits only: no sign, no blanks, nothing after the number.
    if (*text < '0' || *text > '9') return 0;
    const auto [last, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && last == end ? value : 0;
}

// The rounding between the two values, once the drift of the kept tree
// scalers is taken out (it is measured, not bounded: see Agree), comes from
// the conditional likelihoods. They are floats, so a character's
// likelihood carries a relative error of about the float epsilon times the
// depth of the tree, and the values computed in another order or scaled at
// other nodes (the scaler nodes are placed anew every 20 generations, and a
// node keeps the scaling it had until it is recomputed) round differently;
// the part does not grow over a run. The parsimony lengths, kept by
// differences in single precision, round too when reweighting gives
// fractional weights: a random walk that grows with the square root of the
// updates. Measured over every end-to-end run and clock runs of 15 and 17
// sequences of up to 30,000 generations, all checked in every generation:
// at most 6.3e-8 |lnL| (a protein run of 130 characters) and 6.8e-4 at lnL
// -34,750 on 1998 characters. The tolerance is six times the first or
// more. A stale node or division gives differences of hundredths to
// thousands of log units; an offset of 0.005 is caught up to |lnL| 12,000.
QvlFlt LnLCheckTolerance(QvlFlt lnL, int numChars, int n) {
    const QvlFlt walk = std::sqrt(1.0 + std::max(n, 0) / 1.0e5);
    return (1.0e-4 + 4.0e-7 * std::fabs(lnL) + 4.0e-8 * std::max(numChars, 0)) * walk;
}

void StartLnLCheck() {
    checkInterval = LnLCheckInterval(std::getenv("QV_CHECK_LNL"));
    lastAcceptedMove.assign(static_cast<std::size_t>(numLocalChains > 0 ? numLocalChains : 0), -1);
}

void NoteAcceptedMove(int chain, int move) {
    if (chain >= 0 && chain < static_cast<int>(lastAcceptedMove.size())) lastAcceptedMove[chain] = move;
}

int CheckLnL(int n) {
    if (checkInterval <= 0 || n % checkInterval != 0) return NO_ERROR;
    for (int c = 0; c < numLocalChains; c++) {
        const QvlFlt recomputed = QuietlyRecomputed(c);
        if (Agree(c, recomputed, n)) continue;
        QuorvelPrint(
            "%s   Likelihood check failed at generation %d of chain %d: incremental %.4lf, recomputed "
            "%.4lf (last accepted move: %s)\n",
            spacer, n, c + 1, curLnL[c], recomputed, AcceptedMoveName(c).c_str());
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

// The likelihood self-check of a run.
#include "mcmc/lnl_check.h"

#include "base/print.h"
#include "base/settings.h"
#include "likelihood/fresh_loglike.h"
#include "moves/move_list.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/run_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv {

ProposalTestSeam proposalTestSeam = nullptr;

namespace {

int checkInterval = 0;               // 0: no check in this run
std::vector<int> lastAcceptedMove;   // per local chain; -1 before its first acceptance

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

bool Agree(QvlFlt incremental, QvlFlt recomputed, int n) {
    if (!std::isfinite(incremental) || !std::isfinite(recomputed)) return incremental == recomputed;
    return std::fabs(incremental - recomputed) <= LnLCheckTolerance(recomputed, numLocalChar, n);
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

// The rounding between the two values has two sources. The conditional
// likelihoods are floats, so a character's likelihood carries a relative
// error of about the float epsilon times the depth of the tree, and the
// values computed in another order or scaled at other nodes round
// differently: this part grows with the number of characters. The tree
// scalers (a float per character, the sum of the logs of the node scalers)
// are kept by differences, adding a node's new scalers and subtracting its
// old ones at every update, so each update rounds them once more: a random
// walk whose size is about the float epsilon times the scalers' magnitude
// (bounded by |lnL|), growing with the square root of the updates made, and
// so of the generation. Measured on 1998 DNA characters (lnL about -25,000,
// HKY with gamma rates, 8 chains): differences up to 2e-3 at generation
// 4000 and 2.6e-3 at generation 60,000, about 1e-7 |lnL|. The tolerance is
// ten times that, with the growth of the walk beyond generation 100,000
// and a floor of 1e-3; a stale node or division gives differences of
// tenths to thousands of log units.
QvlFlt LnLCheckTolerance(QvlFlt lnL, int numChars, int n) {
    const QvlFlt walk = std::sqrt(1.0 + std::max(n, 0) / 1.0e5);
    return (1.0e-3 + 1.0e-6 * (std::fabs(lnL) + std::max(numChars, 0))) * walk;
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
        if (Agree(curLnL[c], recomputed, n)) continue;
        QuorvelPrint("%s   Likelihood check failed at generation %d of chain %d: incremental %.4lf, recomputed "
                     "%.4lf (last accepted move: %s)\n",
                     spacer, n, c + 1, curLnL[c], recomputed, AcceptedMoveName(c).c_str());
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

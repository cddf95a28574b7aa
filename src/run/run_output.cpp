// The run stamp.
#include "run/run_output.h"

#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"

namespace qv {

namespace {

// Replaces any earlier stamp with the truncated tenfold values of ten draws from runIDSeed, joined
// as text, and prints the result.
constexpr int kStampDigits = 10;

}  // namespace

void GetStamp() {
    stamp.clear();
    for (int i = 0; i < kStampDigits; i++)
        stamp += FormatString("%d", static_cast<int>(RandomNumber(&runIDSeed) * 10.0));
    QuorvelPrint("%s   MCMC stamp = %s\n", spacer, stamp.c_str());
}

}  // namespace qv

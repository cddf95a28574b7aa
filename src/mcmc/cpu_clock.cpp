// The processor time of a run, summed from readings of the clock.
#include "mcmc/cpu_clock.h"

#include <type_traits>

namespace qv {

namespace {

// Ticks from `from` to `to`; a whole-number clock that wrapped around once
// in between still gives the right count.
double TicksBetween(std::clock_t from, std::clock_t to) {
    if constexpr (std::is_integral_v<std::clock_t>) {
        using Unsigned = std::make_unsigned_t<std::clock_t>;
        return static_cast<double>(static_cast<Unsigned>(to) - static_cast<Unsigned>(from));
    } else {
        return static_cast<double>(to - from);
    }
}

}  // namespace

void CpuClock::Start() {
    last_ = cpuClockRead();
    seconds_ = 0.0;
}

void CpuClock::Generation(int n) {
    if (n % kCpuClockReadEvery == 0) Fold();
}

void CpuClock::Fold() {
    const std::clock_t now = cpuClockRead();
    seconds_ += TicksBetween(last_, now) / CLOCKS_PER_SEC;
    last_ = now;
}

void CpuClock::Restart() { last_ = cpuClockRead(); }

}  // namespace qv

// The processor time of a run. The processor clock is a system call, so
// the chain loop reads it only every kCpuClockReadEvery generations (and at
// the start, the end and around the extension question); the total is the
// sum of the differences between readings, the same seconds as reading it
// every generation.
#pragma once

#include "include/qv_types.h"
#include "mcmc/state.h"

#include <ctime>

namespace qv {

inline constexpr int kCpuClockReadEvery = 200;

class CpuClock {
public:
    // Reads the clock; the total starts at 0.
    void Start();
    // Generation n of the loop: folds the time in when n is a multiple of
    // kCpuClockReadEvery, else reads nothing.
    void Generation(int n);
    // Reads the clock and adds the time since the last reading.
    void Fold();
    // Reads the clock without adding: the time since the last reading (as
    // spent waiting for an answer) does not count.
    void Restart();
    QvlFlt Seconds() const { return seconds_; }

private:
    std::clock_t last_ = 0;
    QvlFlt seconds_ = 0.0;
};

}  // namespace qv

// What the chain loop prints: the progress line of a generation and the
// reports at the end of a run.
#pragma once

#include "include/qv_types.h"

#include <ctime>

namespace qv {

// One progress line: generation, the chains' log likelihoods and, from
// generation 2 on, the estimated time left; flushes standard output.
void PrintToScreen(int curGen, std::time_t endingT, std::time_t startingT);

// The times of a finished run.
struct RunTimes {
    std::time_t startingT;
    std::time_t endingT;
    QvlFlt cpuSeconds;
};

// Timing, best likelihoods, acceptance rates, the swap report and, when the
// runs disagree (largest average standard deviation maxStdDev above 0.10),
// the warning. ERROR when the swap report fails.
int PrintRunSummary(const RunTimes& times, QvlFlt maxStdDev);

}  // namespace qv

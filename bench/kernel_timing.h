// Timing of one kernel call for qv-bench kernel: the best rate of five
// rounds, and the printed size of a data set.
#pragma once

#include "base/print.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Millions of updates per second of one round of `run`, which makes
// `updatesPerCall` updates each time: the call repeated for at least the
// time given.
template <class Run>
double RoundRate(Run& run, double updatesPerCall, double seconds) {
    using Clock = std::chrono::steady_clock;
    long long calls = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0.0;
    do {
        run();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return static_cast<double>(calls) * updatesPerCall / elapsed / 1.0e6;
}

// The best rate of five rounds, each repeating the call for at least a
// fifth of the time given. One call before the rounds warms the caches.
template <class Run>
double BestRate(Run&& run, double updatesPerCall, double seconds) {
    run();
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        const double rate = RoundRate(run, updatesPerCall, seconds / 5.0);
        if (rate > best) best = rate;
    }
    return best;
}

// The best rates of a and b in rounds that take turns, ten of each in the
// time given, so that on a shared machine both meet the same load.
template <class A, class B>
void BestRatesInTurn(A&& a, B&& b, double updatesPerCall, double seconds, double* rateA, double* rateB) {
    a();
    b();
    *rateA = *rateB = 0.0;
    for (int round = 0; round < 10; ++round) {
        const double ra = RoundRate(a, updatesPerCall, seconds / 20.0);
        const double rb = RoundRate(b, updatesPerCall, seconds / 20.0);
        if (ra > *rateA) *rateA = ra;
        if (rb > *rateB) *rateB = rb;
    }
}

// The best rate of five rounds of `run`, which rescales `values` in place,
// each round at least a fifth of the time given: before every call the
// values are put back (outside the timed region) from a copy taken at the
// start, so that each call rescales them as the down pass left them, not
// values that an earlier call already rescaled. Only the calls are timed,
// each between its own two clock readings.
template <class Run>
double BestRateOnFreshCopies(std::vector<float>& values, Run&& run, double updatesPerCall, double seconds) {
    using Clock = std::chrono::steady_clock;
    const std::vector<float> fresh = values;
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        long long calls = 0;
        double timed = 0.0;
        const Clock::time_point start = Clock::now();
        do {
            std::copy(fresh.begin(), fresh.end(), values.begin());
            const Clock::time_point before = Clock::now();
            run();
            timed += std::chrono::duration<double>(Clock::now() - before).count();
            ++calls;
        } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds / 5.0);
        const double rate = static_cast<double>(calls) * updatesPerCall / timed / 1.0e6;
        if (rate > best) best = rate;
    }
    std::copy(fresh.begin(), fresh.end(), values.begin());
    return best;
}

// The rates of a row of the kernel tables: the down pass from two interior
// children, from a tip and an interior child, from two tips, the rescaling
// of one node (fresh values each call, BestRateOnFreshCopies) and, for the
// families that rescale in the down pass, the down pass from two interior
// children followed by the rescaling pass and the down pass that rescales
// as it goes, timed in turn (0 for the other families). down(a, b) updates
// the node of d from the two operands; rescale() rescales `rescaled`.
struct NodeRates {
    double twoInterior, tipAndInterior, twoTips, rescale, twoPasses = 0.0, scaledTwoInterior = 0.0;
};

template <class Data, class Down, class Rescale>
NodeRates MeasureNodeUpdates(Data& d, Down&& down, Rescale&& rescale, std::vector<float>& rescaled,
                             double updatesPerCall, double seconds) {
    NodeRates r;
    r.twoInterior = BestRate([&] { down(d.Interior(true), d.Interior(false)); }, updatesPerCall, seconds);
    r.tipAndInterior = BestRate([&] { down(d.Tip(true), d.Interior(false)); }, updatesPerCall, seconds);
    r.twoTips = BestRate([&] { down(d.Tip(true), d.Tip(false)); }, updatesPerCall, seconds);
    r.rescale = BestRateOnFreshCopies(rescaled, rescale, updatesPerCall, seconds);
    return r;
}

// The same with downScaled(a, b), the down pass that rescales as it goes.
template <class Data, class Down, class Rescale, class DownScaled>
NodeRates MeasureScaledNodeUpdates(Data& d, Down&& down, Rescale&& rescale, std::vector<float>& rescaled,
                                   DownScaled&& downScaled, double updatesPerCall, double seconds) {
    NodeRates r = MeasureNodeUpdates(d, down, rescale, rescaled, updatesPerCall, seconds);
    BestRatesInTurn(
        [&] {
            down(d.Interior(true), d.Interior(false));
            rescale();
        },
        [&] { downScaled(d.Interior(true), d.Interior(false)); }, updatesPerCall, 2.0 * seconds, &r.twoPasses,
        &r.scaledTwoInterior);
    return r;
}

// "24 KiB", "192 MiB".
inline std::string Bytes(double b) {
    if (b >= 1024.0 * 1024.0) return qv::FormatString("%.0f MiB", b / (1024.0 * 1024.0));
    return qv::FormatString("%.0f KiB", b / 1024.0);
}

// Data sizes of every table: about 24 KiB (first-level cache), 768 KiB
// (second-level cache) and 192 MiB (main memory) of input and output.
inline constexpr double kDataBytes[] = {24.0 * 1024.0, 768.0 * 1024.0, 192.0 * 1024.0 * 1024.0};

// Data beyond the caches is timed twice as long: each call takes longer.
inline double SecondsFor(double bytes, double seconds) {
    return bytes >= 64.0 * 1024.0 * 1024.0 ? 2.0 * seconds : seconds;
}

// Two arrays of `size` values drawn alternately from [0.01, 1) x scale.
inline void FillPair(std::vector<float>& a, std::vector<float>& b, std::size_t size, float scale, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.01f, 1.0f);
    a.resize(size);
    b.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        a[i] = unit(rng) * scale;
        b[i] = unit(rng) * scale;
    }
}

// Tip states of `chars` characters for a kernel of n states: each the row
// offset n * s of a state s from 0 to n (n standing for a missing state).
inline void FillTipStates(std::vector<int>& states, int chars, int n, std::mt19937& rng) {
    std::uniform_int_distribution<int> state(0, n);
    states.resize(static_cast<std::size_t>(chars));
    for (int& s : states) s = n * state(rng);
}

}  // namespace bench

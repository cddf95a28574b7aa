// The likelihood kernels an analysis of the end-to-end tests runs under:
// those qv picks for the processor, or the scalar ones that QV_KERNEL forces
// (docs/performance.md); and the check that both compute the same log
// likelihoods.
#pragma once

#include "e2e/harness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace qvtest {

struct Kernels {
    const char* name;    // of the test case
    const char* forced;  // the value of QV_KERNEL; null: the program's own choice
};

inline void PrintTo(const Kernels& kernels, std::ostream* os) { *os << kernels.name; }

inline const Kernels kDefaultKernels{"default", nullptr};
inline const Kernels kGenericKernels{"generic", "generic"};

// Runs qv on the file name of dir, as the command line does, under the
// kernels given.
inline RunResult RunFileUnder(const Kernels& kernels, const TempDir& dir, const std::string& name) {
    const ScopedEnvironment forced("QV_KERNEL", kernels.forced);
    return RunQv(dir, {name});
}

// The log likelihood of every chain listed under "Initial log likelihoods",
// in the order printed.
inline std::vector<double> InitialLogLikelihoods(const RunResult& r) {
    const std::regex chain(" +Chain [0-9]+ -- (-?[0-9]+\\.[0-9]{6})");
    std::vector<double> values;
    bool listed = false;
    for (const std::string& line : r.lines()) {
        if (line.find("Initial log likelihoods") != std::string::npos) listed = true;
        if (line.find("Chain results:") != std::string::npos) break;
        std::smatch m;
        if (listed && std::regex_match(line, m, chain)) values.push_back(std::stod(m[1].str()));
    }
    return values;
}

// With forced kernels: the analysis of the file name of dir, run again in a
// folder of its own under the kernels qv picks, starts from the log
// likelihoods that r printed, each to the precision of the float sums (the
// kernels add in other orders).
inline void ExpectTheDefaultKernelsAgree(const Kernels& kernels, const TempDir& dir, const std::string& name,
                                         const RunResult& r) {
    if (kernels.forced == nullptr) return;
    TempDir other;
    other.write(name, dir.read(name));
    const RunResult picked = RunFileUnder(kDefaultKernels, other, name);
    ASSERT_EQ(picked.exitStatus, 0) << picked.out;
    const std::vector<double> forced = InitialLogLikelihoods(r), expected = InitialLogLikelihoods(picked);
    ASSERT_FALSE(expected.empty()) << picked.out;
    ASSERT_EQ(forced.size(), expected.size()) << r.out;
    for (std::size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(forced[i], expected[i], 1e-4 + 1e-6 * std::fabs(expected[i])) << "chain " << i + 1;
}

}  // namespace qvtest

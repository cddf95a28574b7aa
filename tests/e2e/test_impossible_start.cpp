// Fixed model settings under which the data are impossible: every chain
// starts at log likelihood minus infinity. Each such chain gets one warning
// line after its initial log likelihood, and the run goes on as before.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::TempDir;

namespace {

const char* const kDna =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=40;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ACGTACGTACGTAAGTACGTACGTACCTACGTACGTACGA\n"
    "b ACGTACGAACGTACGTACGTTCGTACGTACGTACGTACGA\n"
    "c ACGAACGTACGTACGTACTTACGTACGTACGTAGGTACGT\n"
    "d ACGAACGTACCTACGTACTTACGTACGAACGTAGGTACGT\n"
    "e ACGAACGTACCTACGTACTTACGTACGAACGTAGGTACGG\n"
    ";\nend;\n";

// Four codons, with nonsynonymous differences among the taxa.
const char* const kCodons =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ATGCTGTCTCCT\n"
    "b ATGCTGTCTGCC\n"
    "c ATGCTGTCTCCC\n"
    "d ATGCTCTCTGCA\n"
    "e ATGCTCTCGGAT\n"
    ";\nend;\n";

// Drops leading blanks only, so trailing ones still count in comparisons; a line of nothing but
// blanks becomes empty.
std::string Trimmed(const std::string& line) {
    const std::size_t at = line.find_first_not_of(' ');
    return at == std::string::npos ? "" : line.substr(at);
}

// The run is named only when there are several: chain 3 of a single run is "chain 3", otherwise it
// reads like "chain 1 of run 2".
std::string Warning(int chain, int run, int nRuns) {
    const std::string who = nRuns == 1 ? "chain " + std::to_string(chain)
                                       : "chain " + std::to_string(chain) + " of run " + std::to_string(run);
    return "WARNING: The initial log likelihood of " + who +
           " is minus infinity: its state is impossible under the fixed settings";
}

TEST(ImpossibleStart, EveryChainAtMinusInfinityIsNamedOnceAndTheRunGoesOn) {
    struct Case {
        const char* name;
        const char* data;
        const char* settings;
        int nRuns;
        int nChains;
        bool impossible;
    };
    // Each impossible case gives the data probability zero. For example, column 4 of kDna has T in
    // a and b but A in the others, which cannot happen when all sites are invariable, and an omega
    // of 0 forbids the nonsynonymous differences in kCodons. The last case is the control: with
    // half the sites free to vary and equal frequencies, no warning may appear.
    const Case cases[] = {
        {"all sites invariable, some variable", kDna, "lset rates=propinv;\nprset pinvarpr=fixed(1);", 2, 2, true},
        {"a state frequency of 0", kDna, "prset statefreqpr=fixed(0,0,0,1);", 2, 2, true},
        {"no covarion switching", kDna, "lset covarion=yes;\nprset covswitchpr=fixed(0,0);", 2, 2, true},
        {"omega of 0 on codons", kCodons, "lset nucmodel=codon;\nprset omegapr=fixed(0);", 2, 2, true},
        {"one run of three chains", kDna, "prset statefreqpr=fixed(0,0,0,1);", 1, 3, true},
        {"possible fixed settings", kDna, "lset rates=propinv;\nprset pinvarpr=fixed(0.5) statefreqpr=fixed(equal);", 2,
         2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        dir.write("data.nex", k.data);
        // The first literal is wrapped in std::string because two plain char pointers cannot be
        // joined with +. The settings stand after the data are read and before mcmc starts.
        dir.write("run.nex", std::string("#NEXUS\nbegin quorvel;\nset autoclose=yes nowarn=yes;\nexecute data.nex;\n") +
                                 k.settings +
                                 "\nmcmc ngen=20 samplefreq=10 printfreq=10 nruns=" + std::to_string(k.nRuns) +
                                 " nchains=" + std::to_string(k.nChains) + " filename=x;\nend;\n");
        const RunResult r = RunQv(dir, {"run.nex"});
        EXPECT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_NE(r.out.find("   Analysis completed"), std::string::npos) << r.out;

        const std::vector<std::string> lines = Lines(r.out);
        // Chain lines do not carry their run number, so it is counted from the "Initial log
        // likelihoods" headings: a chain belongs to the latest heading above it.
        int run = 0;
        int warnings = 0;
        int starts = 0;
        for (std::size_t i = 0; i < lines.size(); i++) {
            const std::string line = Trimmed(lines[i]);
            // Warnings are counted over the whole output, not just below chain lines, so a stray
            // or repeated one upsets the total checked after the loop.
            if (line.rfind("WARNING: The initial log likelihood", 0) == 0) warnings++;
            if (line.rfind("Initial log likelihoods", 0) == 0) run++;
            if (line.rfind("Chain ", 0) != 0 || line.find(" -- ") == std::string::npos) continue;
            starts++;
            // stoi stops at the first character that is not a digit: "Chain 2 -- -inf" gives 2
            // here, and the text after " -- " gives "-inf".
            const int chain = std::stoi(line.substr(6));
            const bool minusInfinity = line.substr(line.find(" -- ") + 4) == "-inf";
            EXPECT_EQ(minusInfinity, k.impossible) << line;
            // A chain on the very last line has no successor; the empty string then fails the
            // comparison instead of reading past the end.
            const std::string next = i + 1 < lines.size() ? Trimmed(lines[i + 1]) : "";
            if (minusInfinity) {
                EXPECT_EQ(next, Warning(chain, run, k.nRuns));
            }
        }
        // Without this count, output with no chain lines would pass the loop unchecked. Two runs
        // of two chains need 4 starts, one run of three needs 3.
        EXPECT_EQ(starts, k.nRuns * k.nChains) << r.out;
        EXPECT_EQ(warnings, k.impossible ? k.nRuns * k.nChains : 0) << r.out;
    }
}

}  // namespace

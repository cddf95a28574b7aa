// Analyses under the autocorrelated gamma model through the program: HKY
// with autocorrelated rates on the lungfish alignment, in one division and
// in three divisions of one model with data breaks and excluded characters,
// amino acids and the covarion model (every generation's log likelihood
// checked against a recomputation), and the correlation sampled without
// data, which must follow its prior.
#include "e2e/harness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qvtest::Generations;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::SanitizerBuild;
using qvtest::ScopedEnvironment;
using qvtest::TempDir;

namespace {

// The values of one column of a parameter file, by its header name (with
// or without the divisions in braces).
std::vector<double> ColumnValues(const std::string& p, const std::string& name) {
    const std::vector<std::string> lines = qvtest::Lines(p);
    std::vector<double> values;
    if (lines.size() < 2) return values;
    const std::vector<std::string> header = qvtest::Split(lines[1], '\t');
    std::size_t col = header.size();
    for (std::size_t i = 0; i < header.size(); i++)
        if (header[i] == name || header[i].rfind(name + "{", 0) == 0) col = i;
    if (col == header.size()) return values;
    for (std::size_t r = 2; r < lines.size(); r++) {
        const std::vector<std::string> fields = qvtest::Split(lines[r], '\t');
        if (col < fields.size() && qvtest::IsFiniteNumber(fields[col])) values.push_back(std::stod(fields[col]));
    }
    return values;
}

std::string RunCommands(const std::string& commands) {
    return "begin quorvel;\nset autoclose=yes nowarn=yes;\nexecute lungfish.nex;\n" + commands + "end;\n";
}

TEST(AdgammaRun, HkyWithAutocorrelatedRatesOnLungfish) {
    const struct {
        const char* what;
        const char* commands;
    } cases[] = {
        {"one division", "lset nst=2 rates=adgamma;\n"},
        {"three divisions of one model",
         "charset first = 1-.\\3;\ncharset second = 2-.\\3;\ncharset third = 3-.\\3;\n"
         "partition bycodon = 3: first, second, third;\nset partition=bycodon;\n"
         "exclude 101-140 555;\ndatabreaks 400 999;\n"
         "lset nst=2 rates=adgamma;\nunlink tratio=(all) statefreq=(all);\nprset ratepr=variable;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
        dir.write("run.nex", "#NEXUS\n" + RunCommands(std::string(c.commands) +
                                                      "mcmc ngen=400 samplefreq=20 printfreq=200 nruns=1 nchains=2 "
                                                      "seed=12 swapseed=3 filename=ad;\n"));
        // The harness checks every generation's log likelihood.
        const RunResult r = RunQv(dir, {"run.nex"});
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const std::string p = dir.read("ad.p");
        const std::vector<double> rho = ColumnValues(p, "rho");
        const std::vector<double> lnL = ColumnValues(p, "LnL");
        ASSERT_EQ(rho.size(), 21u) << p;
        ASSERT_EQ(lnL.size(), 21u) << p;
        for (double x : rho) {
            EXPECT_GE(x, -1.0);
            EXPECT_LE(x, 1.0);
        }
        EXPECT_NE(rho.front(), rho.back());
        for (double x : lnL) EXPECT_LT(x, -15000.0);
        // The chain climbs from its random start.
        EXPECT_GT(lnL.back(), lnL.front());
    }
}

// The n-state families in a run, every generation checked: amino acids
// (Wag) on stewart and the nucleotide covarion model on lungfish.
TEST(AdgammaRun, AminoAcidAndCovarionRuns) {
    const struct {
        const char* example;
        const char* commands;
    } cases[] = {
        {"stewart.nex", "prset aamodelpr=fixed(wag);\nlset rates=adgamma;\n"},
        {"lungfish.nex", "lset nst=2 covarion=yes rates=adgamma;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        TempDir dir;
        dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/" + c.example, c.example);
        dir.write("run.nex", std::string("#NEXUS\nbegin quorvel;\nset autoclose=yes nowarn=yes;\nexecute ") +
                                 c.example + ";\n" + c.commands +
                                 "mcmc ngen=200 samplefreq=20 printfreq=100 nruns=1 nchains=2 seed=8 swapseed=2 "
                                 "filename=ad;\nend;\n");
        const RunResult r = RunQv(dir, {"run.nex"});
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const std::vector<double> rho = ColumnValues(dir.read("ad.p"), "rho");
        ASSERT_EQ(rho.size(), 11u);
        EXPECT_NE(rho.front(), rho.back());
    }
}

// The mean of f over the samples and its Monte Carlo standard error by
// batch means (40 batches).
struct Estimate {
    double mean;
    double mcse;
};
template <class F>
Estimate BatchMeans(const std::vector<double>& x, F f) {
    const std::size_t batches = 40, size = x.size() / batches;
    std::vector<double> means(batches, 0.0);
    for (std::size_t b = 0; b < batches; b++) {
        for (std::size_t i = b * size; i < (b + 1) * size; i++) means[b] += f(x[i]);
        means[b] /= static_cast<double>(size);
    }
    double mean = 0.0, var = 0.0;
    for (double m : means) mean += m / batches;
    for (double m : means) var += (m - mean) * (m - mean) / (batches - 1);
    return {mean, std::sqrt(var / batches)};
}

// Without data the correlation follows its Uniform(a, b) prior (by default
// Uniform(-1, 1): mean 0, variance 1/3): its mean, its variance and five
// quantiles, each within four Monte Carlo standard errors.
TEST(AdgammaRun, WithoutDataTheCorrelationSamplesItsPrior) {
    const char* const data =
        "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=12;\nformat datatype=dna missing=?;\nmatrix\n"
        "a ACGTACGTACGT\nb ACGTACGAACGT\nc ACGAACGTTCGT\nd ACGAACGTTCGA\n;\nend;\n";
    const struct {
        const char* prior;
        double a, b;
    } cases[] = {{"", -1.0, 1.0}, {"prset ratecorrpr=uniform(-0.2,0.6);\n", -0.2, 0.6}};
    // No likelihood to check without data: the self-check stays out of the way.
    ScopedEnvironment check("QV_CHECK_LNL", "100000000");
    const long long ngen = Generations(1000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        TempDir dir;
        dir.write("f.nex", std::string(data) + "begin quorvel;\nset autoclose=yes nowarn=yes;\nlset rates=adgamma;\n" +
                               c.prior + "mcmc data=no ngen=" + std::to_string(ngen) +
                               " samplefreq=50 printfreq=1000000 nruns=1 nchains=1 seed=17 filename=q;\nend;\n");
        const RunResult r = RunQv(dir, {"f.nex"}, "", 240);
        ASSERT_EQ(r.exitStatus, 0) << r.out;
        const std::vector<double> rho = ColumnValues(dir.read("q.p"), "rho");
        ASSERT_EQ(rho.size(), static_cast<std::size_t>(ngen / 50 + 1));
        for (double x : rho) {
            EXPECT_GE(x, c.a);
            EXPECT_LE(x, c.b);
        }
        if (SanitizerBuild()) continue;
        const double mid = 0.5 * (c.a + c.b), width = c.b - c.a;
        const Estimate mean = BatchMeans(rho, [](double x) { return x; });
        EXPECT_NEAR(mean.mean, mid, 4.0 * mean.mcse) << mean.mcse;
        const Estimate var = BatchMeans(rho, [mid](double x) { return (x - mid) * (x - mid); });
        EXPECT_NEAR(var.mean, width * width / 12.0, 4.0 * var.mcse) << var.mcse;
        for (double q : {0.1, 0.25, 0.5, 0.75, 0.9}) {
            const double at = c.a + q * width;
            const Estimate below = BatchMeans(rho, [at](double x) { return x < at ? 1.0 : 0.0; });
            EXPECT_NEAR(below.mean, q, 4.0 * below.mcse) << q << " mcse " << below.mcse;
        }
    }
}

}  // namespace

// Eigen decomposition of rate matrices (nucleotide 4 x 4, amino-acid
// 20 x 20, covarion 40 x 40, codon 61 x 61), by the general solver and
// through the symmetric form, and transition probabilities of four gamma
// categories from an eigen system: the work redone for every rate-matrix
// proposal and for every branch.
#include "numerics/eigen.h"
#include "numerics/matrix_exponential.h"
#include "numerics/rate_matrix_fixtures.h"
#include "numerics/reversible_eigen.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using qv::QvlFlt;
using qv_test::ComplexSquareMatrix;
using qv_test::SquareMatrix;

void BM_GetEigens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const SquareMatrix q = qv_test::RandomReversibleRateMatrix(n, 2718);
    SquareMatrix work(n), u(n), uInv(n);
    ComplexSquareMatrix cu(n), cuInv(n);
    std::vector<QvlFlt> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
    for (auto _ : state) {
        // GetEigens destroys its input; the copy is O(n^2) beside the O(n^3)
        // decomposition.
        qv::CopyDoubleMatrices(n, q.get(), work.get());
        const int result =
            qv::GetEigens(n, work.get(), wr.data(), wi.data(), u.get(), uInv.get(), cu.get(), cuInv.get());
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(uInv[0][0]);
    }
}
BENCHMARK(BM_GetEigens)->Arg(4)->Arg(20)->Arg(61);

void BM_EigenSystemToCijk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const SquareMatrix q = qv_test::RandomReversibleRateMatrix(n, 2718);
    SquareMatrix work(n), u(n), uInv(n);
    ComplexSquareMatrix cu(n), cuInv(n);
    std::vector<QvlFlt> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
    std::vector<QvlFlt> cijk(static_cast<std::size_t>(n * n * n));
    for (auto _ : state) {
        qv::CopyDoubleMatrices(n, q.get(), work.get());
        qv::GetEigens(n, work.get(), wr.data(), wi.data(), u.get(), uInv.get(), cu.get(), cuInv.get());
        qv::CalcCijk(n, cijk.data(), u.get(), uInv.get());
        benchmark::DoNotOptimize(cijk.data());
    }
}
BENCHMARK(BM_EigenSystemToCijk)->Arg(4)->Arg(20)->Arg(40)->Arg(61);

// The same system through the symmetric form of the reversible matrix: the
// path taken only when the general solver reports complex eigenvalues.
void BM_ReversibleEigenSystemToCijk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const SquareMatrix q = qv_test::RandomReversibleRateMatrix(n, 2718);
    // The frequencies of the matrix: pi_j proportional to Q[0][j] / Q[j][0].
    std::vector<QvlFlt> pi(static_cast<std::size_t>(n), 1.0);
    for (int j = 1; j < n; j++) pi[static_cast<std::size_t>(j)] = q[0][j] / q[j][0];
    SquareMatrix u(n), uInv(n);
    std::vector<QvlFlt> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
    std::vector<QvlFlt> cijk(static_cast<std::size_t>(n * n * n));
    for (auto _ : state) {
        const int result = qv::GetReversibleEigens(n, q.get(), pi.data(), wr.data(), wi.data(), u.get(), uInv.get());
        benchmark::DoNotOptimize(result);
        qv::CalcCijk(n, cijk.data(), u.get(), uInv.get());
        benchmark::DoNotOptimize(cijk.data());
    }
}
BENCHMARK(BM_ReversibleEigenSystemToCijk)->Arg(4)->Arg(20)->Arg(40)->Arg(61);

// The matrices of one branch: four gamma categories, single precision.
void BM_TiProbsFourCategories(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const SquareMatrix q = qv_test::RandomReversibleRateMatrix(n, 31415);
    SquareMatrix work(q), u(n), uInv(n);
    ComplexSquareMatrix cu(n), cuInv(n);
    std::vector<QvlFlt> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
    std::vector<QvlFlt> cijk(static_cast<std::size_t>(n * n * n));
    qv::GetEigens(n, work.get(), wr.data(), wi.data(), u.get(), uInv.get(), cu.get(), cuInv.get());
    qv::CalcCijk(n, cijk.data(), u.get(), uInv.get());
    const QvlFlt rates[4] = {0.0334, 0.2519, 0.8203, 2.8944};
    const QvlFlt branchLength = 0.137;
    std::vector<qv::CLFlt> p(static_cast<std::size_t>(4 * n * n));
    for (auto _ : state) {
        for (int k = 0; k < 4; k++)
            qv::CalcTiProbsFromCijk(n, cijk.data(), wr.data(), branchLength * rates[k], p.data() + k * n * n);
        benchmark::DoNotOptimize(p.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TiProbsFourCategories)->Arg(4)->Arg(20)->Arg(61);

}  // namespace

BENCHMARK_MAIN();

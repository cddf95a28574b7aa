// Eigen systems of rate matrices whose repeated eigenvalues defeat the
// general solver: such a matrix is reversible, and its system comes from
// the symmetric form instead. Transition probabilities from either path
// agree with the matrix exponential; the systems the general solver builds
// are the same to the bit whether or not the symmetric path is offered; a
// matrix that is not reversible is still refused.
#include "include/model_settings.h"
#include "base/settings.h"
#include "numerics/eigen.h"
#include "numerics/matrix_exponential.h"
#include "model/aa_models.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/tiprobs/eigen_systems.h"
#include "likelihood/tiprobs/rate_matrices.h"
#include "likelihood/tiprobs/tiprobs_gen.h"

#include "division_fixture.h"
#include "eigen_seam.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;
using qv_test::ComplexSquareMatrix;
using qv_test::SquareMatrix;
using namespace rate_refs;

// Switching rates under which the general solver cannot decompose the
// 40-state equal-rates covarion matrix (its 20 x 20 substitution block has
// one eigenvalue 19 times).
constexpr QvlFlt kHardOffToOn = 2.4461726914819253;
constexpr QvlFlt kHardOnToOff = 1.641782104653686;

struct ModelCase {
    std::string name;
    SquareMatrix q;
    std::vector<QvlFlt> pi;  // stationary frequencies, as the program computes them
};

std::vector<QvlFlt> CovarionFreqs(const QvlFlt* phi, QvlFlt offToOn, QvlFlt onToOff) {
    std::vector<QvlFlt> out(40);
    const QvlFlt sw[2] = {offToOn, onToOff};
    qv::GenStateFreqs(phi, 20, 40, sw, out.data());
    return out;
}

std::vector<ModelCase> Models() {
    std::vector<ModelCase> out;
    const std::vector<QvlFlt> pi4 = {0.32, 0.24, 0.16, 0.28};
    SquareMatrix gtr(4);
    qv::FillNuc4QMatrix(gtr.get(), pi4.data(), std::vector<QvlFlt>{1.3, 4.1, 0.7, 0.9, 5.2, 1.0}.data());
    out.push_back({"GTR", std::move(gtr), pi4});

    const QvlFlt* wagPi = qv::FixedAaFrequenciesById(qv::AA_WAG);
    SquareMatrix wag(20);
    qv::FillProteinQMatrix(wag.get(), qv::AA_WAG, nullptr, nullptr);
    out.push_back({"WAG", std::move(wag), std::vector<QvlFlt>(wagPi, wagPi + 20)});

    SquareMatrix jonesCov(40);
    qv::FillProteinCovarionQMatrix(jonesCov.get(), qv::AA_JONES, nullptr, nullptr, 0.2, 0.9, 1.4);
    out.push_back(
        {"Jones covarion", std::move(jonesCov), CovarionFreqs(qv::FixedAaFrequenciesById(qv::AA_JONES), 0.2, 0.9)});

    const std::vector<QvlFlt> equal(20, 1.0 / 20);
    SquareMatrix poissonCov(40);
    qv::FillProteinCovarionQMatrix(poissonCov.get(), qv::AA_POISSON, nullptr, nullptr, kHardOffToOn, kHardOnToOff, 1.0);
    out.push_back({"Poisson covarion", std::move(poissonCov), CovarionFreqs(equal.data(), kHardOffToOn, kHardOnToOff)});

    const CodonTable t = MakeCodonTable();
    const std::vector<QvlFlt> pi61 = RandomFreqs(61, 6u);
    out.push_back({"codon", CodonRef(t, pi61, HkyPairRates(2.0), 0.2), pi61});
    return out;
}

// What the general solver alone makes of q.
int GeneralResult(const SquareMatrix& q) {
    const int n = q.size();
    SquareMatrix work(q), u(n), uInv(n);
    ComplexSquareMatrix cu(n), cuInv(n);
    std::vector<QvlFlt> wr(n), wi(n);
    qvtest::StdoutCapture capture;
    const int result = qv::GetEigens(n, work.get(), wr.data(), wi.data(), u.get(), uInv.get(), cu.get(), cuInv.get());
    capture.Text();
    return result;
}

std::vector<QvlFlt> Build(const ModelCase& c, const QvlFlt* freqs, int expected, std::string* printed = nullptr) {
    const int n = c.q.size();
    SquareMatrix work(c.q);
    std::vector<QvlFlt> part(static_cast<std::size_t>(qv::EigenSystemSize(n)));
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::BuildEigenSystem(n, work.get(), part.data(), freqs), expected) << c.name;
    const std::string out = capture.Text();
    if (printed != nullptr) *printed = out;
    return part;
}

// exp(Q t) by the Pade approximation of degree 7 (error bound about 1e-19
// after scaling).
SquareMatrix Expm(const SquareMatrix& q, QvlFlt t) {
    const int n = q.size();
    SquareMatrix a(n), p(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = q[i][j] * t;
    qv::ComputeMatrixExponential(n, a.get(), qv::SetQvalue(1e-18), p.get());
    return p;
}

void ExpectAgreesWithExpm(const ModelCase& c, std::vector<QvlFlt> part, const std::string& path) {
    const int n = c.q.size();
    for (int k = 0; k < n; k++) EXPECT_EQ(part[static_cast<std::size_t>(n + k)], 0.0) << c.name << " " << path;
    for (QvlFlt t : {0.0, 0.004, 0.3, 2.5}) {
        SquareMatrix p(n);
        qv::TiProbsUsingEigens(n, part.data() + 2 * n, part.data(), t, 1.0, p.get(), nullptr, nullptr);
        const SquareMatrix want = Expm(c.q, t);
        int wrong = 0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (!(std::fabs(p[i][j] - want[i][j]) <= 1e-10) && wrong++ < 5)
                    ADD_FAILURE() << c.name << " " << path << " t " << t << " P[" << i << "][" << j << "] " << p[i][j]
                                  << " expm " << want[i][j];
    }
}

TEST(ReversibleEigenSystems, TransitionProbabilitiesMatchTheMatrixExponential) {
    for (const ModelCase& c : Models()) {
        const bool hard = c.name == "Poisson covarion";
        // The case built for it does defeat the general solver; the others
        // do not.
        EXPECT_EQ(GeneralResult(c.q) != qv::EIGENS_REAL, hard) << c.name;
        std::string printed;
        ExpectAgreesWithExpm(c, Build(c, c.pi.data(), qv::NO_ERROR, &printed), "as built");
        EXPECT_EQ(printed.find("Complex eigenvalues"), std::string::npos) << c.name << ": " << printed;

        // Every matrix through the symmetric path: the general solver is
        // made to report complex eigenvalues.
        eigen_seam::CountingDecomposer seam;
        seam.FailGeneralSolverAfter(0, qv::EIGENS_COMPLEX);
        ExpectAgreesWithExpm(c, Build(c, c.pi.data(), qv::NO_ERROR), "symmetric path");
        EXPECT_EQ(seam.Calls(), 1) << c.name;
    }
}

TEST(ReversibleEigenSystems, GeneralSolverResultsKeepTheirBits) {
    for (const ModelCase& c : Models()) {
        if (GeneralResult(c.q) != qv::EIGENS_REAL) continue;
        const std::vector<QvlFlt> without = Build(c, nullptr, qv::NO_ERROR);
        const std::vector<QvlFlt> with = Build(c, c.pi.data(), qv::NO_ERROR);
        ASSERT_EQ(without.size(), with.size());
        EXPECT_EQ(std::memcmp(without.data(), with.data(), sizeof(QvlFlt) * without.size()), 0) << c.name;
    }
}

TEST(ReversibleEigenSystems, OtherMatricesKeepTheMessage) {
    const std::string message = "   ERROR: Complex eigenvalues found!\n";
    for (const ModelCase& c : Models()) {
        if (c.name != "Poisson covarion") continue;
        // Without frequencies there is no second path.
        std::string printed;
        Build(c, nullptr, qv::ERROR, &printed);
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
        // Frequencies that are not the matrix's equilibrium: refused.
        std::vector<QvlFlt> wrong = c.pi;
        wrong[0] *= 1.5;
        wrong[1] /= 1.5;
        Build(c, wrong.data(), qv::ERROR, &printed);
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
    }
    // A cycle has complex eigenvalues and no reversible equilibrium.
    ModelCase cycle{"cycle", SquareMatrix(3, {-1, 1, 0, 0, -1, 1, 1, 0, -1}), std::vector<QvlFlt>(3, 1.0 / 3)};
    std::string printed;
    Build(cycle, cycle.pi.data(), qv::ERROR, &printed);
    EXPECT_EQ(printed, message);
}

// The rebuild of a covarion division takes the division's own stationary
// frequencies for the symmetric path.
class CovarionRebuild : public divtest::DivisionFixture {};

TEST_F(CovarionRebuild, HardSwitchingRatesBuildARealSystem) {
    M().dataType = qv::PROTEIN;
    M().aaModelId = qv::AA_POISSON;
    M().numStates = 20;
    M().numModelStates = 40;
    M().cijkLength = qv::EigenSystemSize(40);
    M().stateFreq = AddParam(0, 20);
    M().switchRates = AddParam(2, 0);
    SetValues(M().stateFreq, std::vector<QvlFlt>(20, 0.05), true);
    SetValues(M().switchRates, {kHardOffToOn, kHardOnToOff});
    AllocateStorage();
    qvtest::StdoutCapture tiProbsCapture;
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.7), 0, 0), qv::NO_ERROR);
    EXPECT_EQ(tiProbsCapture.Text(), "");
    EXPECT_EQ(M().upDateCijk[0], 0);

    SquareMatrix q(40);
    qv::FillProteinCovarionQMatrix(q.get(), qv::AA_POISSON, nullptr, nullptr, kHardOffToOn, kHardOnToOff, 1.0);
    const SquareMatrix want = Expm(q, 0.7);
    const std::vector<CLFlt> got = Matrices(0);
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 40; j++) EXPECT_NEAR(got[static_cast<std::size_t>(i * 40 + j)], want[i][j], 2e-6);
}

}  // namespace

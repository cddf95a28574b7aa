// Eigen systems of the rate matrices, the transition probabilities computed
// from them, and their lazy, double-buffered rebuild per chain.
#include "base/settings.h"
#include "numerics/matrix_exponential.h"
#include "model/aa_models.h"
#include "run/model_info.h"
#include "likelihood/tiprobs/eigen_systems.h"
#include "likelihood/tiprobs/rate_matrices.h"
#include "likelihood/tiprobs/tiprobs_gen.h"

#include "division_fixture.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;
using qv_test::SquareMatrix;
using namespace rate_refs;

// The mean of the scaled GTR matrix is 1 under kPi4, so a time in these tests reads as expected
// substitutions per site as long as no multiplier applies.
const std::vector<QvlFlt> kGtrRates = {1.3, 4.1, 0.7, 0.9, 5.2, 1.0};
const std::vector<QvlFlt> kPi4 = {0.32, 0.24, 0.16, 0.28};

std::vector<QvlFlt> Decompose(const SquareMatrix& q) {
    // The decomposition gets a copy through a writable pointer, so the caller can still compare
    // its result with an unchanged q.
    SquareMatrix copy(q);
    const int n = q.size();
    // The tests read this array as n real parts of the eigenvalues, n imaginary parts, and then n
    // coefficients for each cell of the matrix in row order, 2n + n * n * n numbers. For n = 4
    // that is 8 + 64 = 72.
    std::vector<QvlFlt> part(static_cast<std::size_t>(qv::EigenSystemSize(n)));
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and the test goes on.
    EXPECT_EQ(qv::BuildEigenSystem(n, copy.get(), part.data()), qv::NO_ERROR);
    return part;
}

// exp(Q t) by the Pade approximation.
SquareMatrix Expm(const SquareMatrix& q, QvlFlt t) {
    // f1 and f2 are handed over as further matrices of the same size and are dropped on return.
    SquareMatrix p(q.size()), f1(q.size()), f2(q.size());
    // This route needs no eigenvalues, which makes it an independent check of the eigen systems.
    // The fourth argument stays 1.0, so t carries the whole time.
    qv::TiProbsUsingPadeApprox(q.size(), q.get(), t, 1.0, p.get(), f1.get(), f2.get());
    return p;
}

// got points to n * n values in row order, with n taken from the expected matrix, so the caller
// must supply at least that many.
void ExpectMatrixNear(const CLFlt* got, const SquareMatrix& want, QvlFlt tol, const std::string& what) {
    const int n = want.size();
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            EXPECT_NEAR(got[i * n + j], want[i][j], tol) << what << " [" << i << "][" << j << "]";
}

struct NamedMatrix {
    std::string name;
    SquareMatrix q;
};

// One matrix of every model family, as the program builds them.
std::vector<NamedMatrix> ProgramMatrices() {
    std::vector<NamedMatrix> out;
    SquareMatrix gtr(4);
    qv::FillNuc4QMatrix(gtr.get(), kPi4.data(), kGtrRates.data());
    out.push_back({"GTR", std::move(gtr)});
    SquareMatrix cov(8);
    qv::FillNucCovarionQMatrix(cov.get(), kPi4.data(), kGtrRates.data(), 0.4, 1.3, 0.7);
    out.push_back({"nucleotide covarion", std::move(cov)});
    SquareMatrix dbl(16);
    const std::vector<QvlFlt> pi16 = RandomFreqs(16, 2u);
    // The temporary vector of pair rates lives until the end of this statement, so the pointer
    // from data() is valid during the call.
    qv::FillDoubletQMatrix(dbl.get(), pi16.data(), qv::doublet, HkyPairRates(3.0).data());
    out.push_back({"doublet", std::move(dbl)});
    const CodonTable t = MakeCodonTable();
    const std::vector<QvlFlt> pi61 = RandomFreqs(61, 6u);
    // This matrix comes from the reference builder, which scales it by default. FillCodonQMatrix
    // would leave it unscaled.
    out.push_back({"codon", CodonRef(t, pi61, HkyPairRates(2.0), 0.2)});
    SquareMatrix wag(20);
    qv::FillProteinQMatrix(wag.get(), qv::AA_WAG, nullptr, nullptr);
    out.push_back({"WAG", std::move(wag)});
    SquareMatrix aaCov(40);
    qv::FillProteinCovarionQMatrix(aaCov.get(), qv::AA_JONES, nullptr, nullptr, 0.2, 0.9, 1.4);
    out.push_back({"amino-acid covarion", std::move(aaCov)});
    return out;
}

TEST(EigenSystems, ReproduceTheRateMatrix) {
    for (const NamedMatrix& nm : ProgramMatrices()) {
        const int n = nm.q.size();
        const std::vector<QvlFlt> part = Decompose(nm.q);
        // The largest exit rate sets the tolerance, so matrices with fast and slow states are
        // judged in proportion to their size.
        QvlFlt scale = 0.0;
        for (int i = 0; i < n; i++) scale = std::max(scale, std::fabs(nm.q[i][i]));
        // The imaginary parts follow the n real ones and must be exactly zero, because the systems
        // are used with real eigenvalues alone.
        for (int k = 0; k < n; k++) EXPECT_EQ(part[static_cast<std::size_t>(n + k)], 0.0) << nm.name;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                // Start of the n coefficients of cell (i, j), behind the two blocks of
                // eigenvalues. For n = 4, i = 1 and j = 2 the offset is 8 + 6 * 4 = 32.
                const QvlFlt* c = part.data() + 2 * n + (i * n + j) * n;
                QvlFlt q = 0.0, identity = 0.0;
                for (int k = 0; k < n; k++) {
                    // The sum of coefficient times eigenvalue gives back Q, and the plain sum
                    // gives the matrix at time 0, which is the identity. Together they show that
                    // the coefficients belong to the eigenvalues in the same order.
                    q += c[k] * part[static_cast<std::size_t>(k)];
                    identity += c[k];
                }
                EXPECT_NEAR(q, nm.q[i][j], 1e-10 * scale) << nm.name << " Q[" << i << "][" << j << "]";
                EXPECT_NEAR(identity, i == j ? 1.0 : 0.0, 1e-10) << nm.name;
            }
    }
}

TEST(EigenSystems, TransitionProbabilitiesMatchTheMatrixExponential) {
    for (const NamedMatrix& nm : ProgramMatrices()) {
        const int n = nm.q.size();
        const std::vector<QvlFlt> part = Decompose(nm.q);
        // Time 0 must give the identity; the others range from a very short branch to one long
        // enough for most differences between rows to fade.
        for (QvlFlt t : {0.0, 0.004, 0.3, 2.5}) {
            std::vector<CLFlt> p(static_cast<std::size_t>(n * n));
            ASSERT_EQ(qv::FillTiProbsFromEigenSystem(p.data(), n, part.data(), t), qv::NO_ERROR);
            const std::string what = nm.name + " t " + std::to_string(t);
            ExpectMatrixNear(p.data(), Expm(nm.q, t), 2e-6, what);
            for (int i = 0; i < n; i++) {
                double row = 0.0;
                for (int j = 0; j < n; j++) {
                    // Rounding in a sum of positive and negative terms can end slightly below
                    // zero, and such a value must not reach the result as a probability.
                    EXPECT_GE(p[static_cast<std::size_t>(i * n + j)], 0.0f) << what;
                    row += p[static_cast<std::size_t>(i * n + j)];
                }
                EXPECT_NEAR(row, 1.0, 1e-5) << what;
            }
        }
    }
}

TEST(EigenSystems, RefuseBadTimesAndComplexEigenvalues) {
    const std::vector<QvlFlt> part = Decompose(qv_test::HkyRateMatrix(2.0, kPi4));
    // NaN fails each ordered comparison, so a plain test for t < 0 would let it through; infinity
    // passes that test as well.
    for (QvlFlt t : {-0.1, std::numeric_limits<QvlFlt>::quiet_NaN(), std::numeric_limits<QvlFlt>::infinity()}) {
        // No probability can be -3, so the loop below shows that a refused call has written
        // nothing.
        std::vector<CLFlt> p(16, -3.0f);
        EXPECT_EQ(qv::FillTiProbsFromEigenSystem(p.data(), 4, part.data(), t), qv::ERROR) << t;
        for (CLFlt x : p) EXPECT_EQ(x, -3.0f);
    }
    // A cycle A -> C -> G -> A: its eigenvalues are complex.
    SquareMatrix cycle(3, {-1, 1, 0, 0, -1, 1, 1, 0, -1});
    std::vector<QvlFlt> out(static_cast<std::size_t>(qv::EigenSystemSize(3)));
    qvtest::StdoutCapture capture;
    // The rows sum to zero, so this is a proper rate matrix, but it is not reversible. Its
    // eigenvalues are 0 and -1.5 ± 0.866i, and the pair with imaginary parts has to be refused.
    EXPECT_EQ(qv::BuildEigenSystem(3, cycle.get(), out.data()), qv::ERROR);
    EXPECT_EQ(capture.Text(), "   ERROR: Complex eigenvalues found!\n");
}

// ---- The rebuild per chain and the TiProbs slots ----

class EigenRebuild : public divtest::DivisionFixture {
protected:
    // A four-state GTR division with two gamma categories.
    void MakeGtrDivision() {
        M().dataType = qv::DNA;
        M().nucModelId = qv::NUCMODEL_4BY4;
        M().nst = 6;
        M().numModelStates = M().numStates = 4;
        // Both categories share one eigen system here, since a gamma rate merely multiplies the
        // time of a four-state matrix.
        M().numGammaCats = M().numTiCats = 2;
        M().cijkLength = qv::EigenSystemSize(4);
        M().revMat = AddParam(6, 0);
        M().stateFreq = AddParam(4, 4);
        M().shape = AddParam(1, 2);
        SetValues(M().revMat, kGtrRates);
        SetValues(M().stateFreq, kPi4, true);
        SetValues(M().shape, {0.5});
        // The category rates are the subvalues and are written by hand, not derived from the shape
        // 0.5 above. They average 1, and ExpectGtrMatrices repeats them.
        SetValues(M().shape, {0.4, 1.6}, true);
        // Called last, after the state counts, the categories, the length of the eigen system and
        // the parameters are in place.
        AllocateStorage();
    }

    // What the engine does before a move: the chain's state is copied to
    // its spare slot, which becomes current.
    void CopyToSpareSlot(int chain) {
        // Must be read before the switch at the end, because the copies below go from slot s to
        // slot 1 - s.
        const int s = qv::state[chain];
        for (qv::Param& p : params_) {
            // One copy covers values and subvalues, which relies on the subvalues lying directly
            // behind the values.
            std::memcpy(qv::GetParamVals(&p, chain, 1 - s), qv::GetParamVals(&p, chain, s),
                        sizeof(QvlFlt) * static_cast<std::size_t>(p.nValues + p.nSubValues));
        }
        // Indices and flags are kept at 2 * chain + slot. Afterwards both slots refer to the same
        // stored system, so no eigen data is copied before a move.
        M().cijkIndex[2 * chain + 1 - s] = M().cijkIndex[2 * chain + s];
        // Right after the copy both slots agree with their system. A test that then changes a
        // parameter has to set the flag of the current slot itself.
        M().upDateCijk[2 * chain] = M().upDateCijk[2 * chain + 1] = 0;
        qv::state[chain] = 1 - s;
    }

    std::vector<QvlFlt> Copy(int chain, int copy) const {
        // The two copies of a chain lie one after the other, cijkRowSize numbers apart. The copy
        // number is a value from cijkIndex, not the slot.
        const QvlFlt* b = qv::cijks[chain] + copy * qv::cijkRowSize;
        return std::vector<QvlFlt>(b, b + qv::cijkRowSize);
    }

    void ExpectGtrMatrices(int chain, const std::vector<QvlFlt>& rates, QvlFlt length, const std::string& what) {
        const SquareMatrix q = qv_test::ReversibleRateMatrix(4, rates, kPi4);
        const std::vector<CLFlt> got = Matrices(chain);
        const QvlFlt catRates[2] = {0.4, 1.6};
        // Category k starts at 16 * k and is compared at length times its rate: for length 0.2 the
        // second one has time 0.2 * 1.6 = 0.32.
        for (int k = 0; k < 2; k++)
            ExpectMatrixNear(got.data() + 16 * k, Expm(q, length * catRates[k]), 2e-6,
                             what + " category " + std::to_string(k));
    }
};

TEST_F(EigenRebuild, RejectedProposalKeepsTheOldSystem) {
    MakeGtrDivision();
    // First evaluation of chain 0: the systems are built into copy 1.
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);
    EXPECT_EQ(M().upDateCijk[0], 0);
    // Both slots start out at copy 0. As the other slot might still need that copy, the rebuild
    // writes copy 1 and moves the index there.
    EXPECT_EQ(M().cijkIndex[0], 1);
    ExpectGtrMatrices(0, kGtrRates, 0.2, "first");

    // Without the flag nothing is rebuilt, even when the values change.
    const std::vector<QvlFlt> other = {1, 2, 1, 1, 2, 1};
    SetValuesIn(M().revMat, 0, 0, other, false);
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);
    ExpectGtrMatrices(0, kGtrRates, 0.2, "not flagged");
    // Restored before the slot is copied, since otherwise the spare slot would inherit the changed
    // rates.
    SetValuesIn(M().revMat, 0, 0, kGtrRates, false);

    // A proposal in the spare slot changes the exchangeabilities.
    CopyToSpareSlot(0);
    const std::vector<QvlFlt> oldCopy = Copy(0, 1);
    SetValuesIn(M().revMat, 0, 1, other, false);
    // Entry 1 is chain 0, slot 1. The flag has to be set on the slot that is current now; slot 0
    // keeps its own.
    M().upDateCijk[1] = 1;
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);
    // Both slots shared copy 1 when the proposal began, so the rebuild had to move to copy 0. Had
    // it stayed, the system needed after a rejection would be overwritten.
    EXPECT_EQ(M().cijkIndex[1], 0);
    EXPECT_EQ(M().upDateCijk[1], 0);
    ExpectGtrMatrices(0, other, 0.2, "proposed");
    EXPECT_EQ(Copy(0, 1), oldCopy);

    // A second rebuild in the same slot rewrites the slot's own copy, never
    // the one the other slot uses.
    const std::vector<QvlFlt> third = {2, 1, 2, 1, 2, 1};
    SetValuesIn(M().revMat, 0, 1, third, false);
    M().upDateCijk[1] = 1;
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);
    // Now the slots already use different copies, 1 and 0. Switching again would land on copy 1,
    // which belongs to slot 0, so the index must stay at 0.
    EXPECT_EQ(M().cijkIndex[1], 0);
    ExpectGtrMatrices(0, third, 0.2, "proposed again");
    EXPECT_EQ(Copy(0, 1), oldCopy);
    // Goes back to the first proposal and rebuilds it, because the acceptance check further down
    // expects the matrices of these rates.
    SetValuesIn(M().revMat, 0, 1, other, false);
    M().upDateCijk[1] = 1;
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);

    // Rejected: back to slot 0, whose copy still holds the old system.
    qv::state[0] = 0;
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);
    // No flag is set for slot 0, so going back costs no new decomposition; the index still leads
    // to copy 1.
    EXPECT_EQ(M().cijkIndex[0], 1);
    ExpectGtrMatrices(0, kGtrRates, 0.2, "after rejection");

    // Accepted instead: the next generation shares the new copy.
    qv::state[0] = 1;
    CopyToSpareSlot(0);
    // Slot 0 took over the index of the accepted slot, so both refer to copy 0 and the next
    // rebuild would go into copy 1.
    EXPECT_EQ(M().cijkIndex[0], 0);
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.2), 0, 0), qv::NO_ERROR);
    ExpectGtrMatrices(0, other, 0.2, "after acceptance");
    // Chain 1 was never evaluated and keeps its flag.
    EXPECT_EQ(M().upDateCijk[2], 1);
}

TEST_F(EigenRebuild, FailedRebuildUsesNoStaleSystem) {
    MakeGtrDivision();
    // A valid system has to exist first, so that there is something stale which the failed rebuild
    // could wrongly use.
    ASSERT_EQ(qv::TiProbs_Gen(Node(0.3), 0, 0), qv::NO_ERROR);
    CopyToSpareSlot(0);
    const std::vector<QvlFlt> before = cijkSpace_;
    const std::vector<QvlFlt> bad = {0.25, std::numeric_limits<QvlFlt>::quiet_NaN(), 0.25, 0.25};
    SetValuesIn(M().stateFreq, 0, 1, bad, true);
    M().upDateCijk[1] = 1;
    // Marks the output with a value no probability can take, so that a write after the failure is
    // noticed.
    std::fill(tiSpace_.begin(), tiSpace_.end(), -7.0f);
    // The second attempt matters: if the first failure had cleared the flag, this call would
    // succeed with the old system and return wrong matrices.
    for (int attempt = 0; attempt < 2; attempt++) {
        qvtest::StdoutCapture capture;
        EXPECT_EQ(qv::TiProbs_Gen(Node(0.3), 0, 0), qv::ERROR);
        const std::string out = capture.Text();
        // Searches the text instead of comparing it as a whole, because more output may surround
        // this message.
        EXPECT_NE(out.find("   ERROR: Complex eigenvalues found!\n"), std::string::npos) << out;
        EXPECT_EQ(M().upDateCijk[1], 1);
        // After a failure the index must not have moved to the copy whose construction was broken
        // off.
        EXPECT_EQ(M().cijkIndex[1], M().cijkIndex[0]);
        for (CLFlt x : Matrices(0)) EXPECT_EQ(x, -7.0f);
    }
    // The copy the other slot uses is untouched.
    const int used = M().cijkIndex[0];
    // The check is limited to the copy in use. The spare one may have been partly written, which
    // does no harm as no index leads to it.
    for (int i = 0; i < qv::cijkRowSize; i++)
        EXPECT_EQ(cijkSpace_[static_cast<std::size_t>(used * qv::cijkRowSize + i)],
                  before[static_cast<std::size_t>(used * qv::cijkRowSize + i)]);
}

TEST_F(EigenRebuild, NothingToRebuildOrWrongDataType) {
    MakeGtrDivision();
    // Length 0 means that the division has no eigen system. The update then reports success and
    // leaves flag and index as they were.
    M().cijkLength = 0;
    EXPECT_EQ(qv::UpDateCijk(0, 0), qv::NO_ERROR);
    EXPECT_EQ(M().upDateCijk[0], 1);
    EXPECT_EQ(M().cijkIndex[0], 0);

    M().cijkLength = qv::EigenSystemSize(4);
    // A length is set again, so the call now gets as far as the data type and refuses it. The flag
    // stays set because nothing was built.
    M().dataType = qv::RESTRICTION;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::UpDateCijk(0, 0), qv::ERROR);
    EXPECT_EQ(capture.Text(), "   ERROR: Should not be updating cijks!\n");
    EXPECT_EQ(M().upDateCijk[0], 1);
}

// Branch times: length x rate multiplier / (1 - pInvar) x time factor.
TEST_F(EigenRebuild, BranchTimes) {
    struct Case {
        const char* name;
        int nucModel;
        int n;
        QvlFlt pInvar;  // < 0: no parameter
        // Expected ratio of matrix time to branch length. With pInvar 0.5 the variable sites must
        // evolve 1 / (1 - 0.5) = 2 times as fast. Doublets and codons count 2 and 3 because the
        // length is per nucleotide while the matrix is scaled per doublet or codon.
        QvlFlt factor;
    };
    const CodonTable t = MakeCodonTable();
    std::memcpy(qv::modelParams[0].codonNucs, t.codonNucs, sizeof t.codonNucs);
    std::memcpy(qv::modelParams[0].codonAAs, t.codonAAs, sizeof t.codonAAs);
    const Case cases[] = {
        {"four states", qv::NUCMODEL_4BY4, 4, -1.0, 1.0},
        {"four states, pinvar 0.5", qv::NUCMODEL_4BY4, 4, 0.5, 2.0},
        {"doublets", qv::NUCMODEL_DOUBLET, 16, -1.0, 2.0},
        {"codons", qv::NUCMODEL_CODON, 61, -1.0, 3.0},
    };
    for (const Case& c : cases) {
        // One test body runs several divisions, so the fixture is reset by hand. The parameters
        // and the used count are cleared as well, and pointers to parameters of the previous case
        // must not be used after that.
        TearDown();
        SetUp();
        params_.clear();
        used_ = 0;
        M().dataType = qv::DNA;
        M().nucModelId = c.nucModel;
        M().nst = 1;
        M().numModelStates = M().numStates = c.n;
        M().cijkLength = qv::EigenSystemSize(c.n);
        M().stateFreq = AddParam(c.n, c.n);
        const std::vector<QvlFlt> pi = RandomFreqs(c.n, 31u);
        SetValues(M().stateFreq, pi, true);
        M().omega = AddParam(1, 0);
        // Set in each case, although just the codon reference below depends on it.
        SetValues(M().omega, {0.4});
        if (c.pInvar >= 0.0) {
            M().pInvar = AddParam(1, 0);
            SetValues(M().pInvar, {c.pInvar});
        }
        AllocateStorage();
        const std::vector<QvlFlt> ones(6, 1.0);
        const SquareMatrix q = c.n == 4    ? qv_test::ReversibleRateMatrix(4, ones, pi)
                               : c.n == 16 ? DoubletRef(pi, ones)
                                           : CodonRef(t, pi, ones, 0.4);
        // The last argument is the chain. Using chain 1 also checks that its systems and matrices
        // are found at their own place in storage.
        ASSERT_EQ(qv::TiProbs_Gen(Node(0.15), 0, 1), qv::NO_ERROR) << c.name;
        ExpectMatrixNear(Matrices(1).data(), Expm(q, 0.15 * c.factor), 2e-6, c.name);
    }
}

// Several systems: the omega classes of a codon division share one scale.
TEST_F(EigenRebuild, CodonOmegaClasses) {
    const CodonTable t = MakeCodonTable();
    std::memcpy(qv::modelParams[0].codonNucs, t.codonNucs, sizeof t.codonNucs);
    std::memcpy(qv::modelParams[0].codonAAs, t.codonAAs, sizeof t.codonAAs);
    const int n = 61;
    M().dataType = qv::DNA;
    M().nucModelId = qv::NUCMODEL_CODON;
    M().nst = 2;
    M().numModelStates = M().numStates = n;
    // The classes take the place of rate categories: three sets of matrices, each from its own
    // eigen system, because omega changes the matrix itself and not just the time.
    M().numOmegaCats = M().numTiCats = M().nCijkParts = 3;
    M().cijkLength = 3 * qv::EigenSystemSize(n);
    M().stateFreq = AddParam(n, n);
    M().tRatio = AddParam(1, 0);
    M().omega = AddParam(3, 6);
    const std::vector<QvlFlt> pi = RandomFreqs(n, 12u);
    SetValues(M().stateFreq, pi, true);
    SetValues(M().tRatio, {2.2});
    SetValues(M().omega, {0.05, 1.0, 4.0});
    // The first three subvalues are the class frequencies used for the expected mixture below.
    SetValues(M().omega, {0.6, 0.3, 0.1, 1.0, 1.0, 1.0}, true);
    AllocateStorage();
    ASSERT_EQ(qv::TiProbs_GenCov(Node(0.1), 0, 0), qv::NO_ERROR);

    const QvlFlt omegas[3] = {0.05, 1.0, 4.0}, freqs[3] = {0.6, 0.3, 0.1};
    QvlFlt total = 0.0;
    std::vector<SquareMatrix> classes;
    for (int i = 0; i < 3; i++) {
        // Unscaled on purpose: scaling each class to 1 would remove the differences in speed
        // between the classes.
        classes.push_back(CodonRef(t, pi, HkyPairRates(2.2), omegas[i], false));
        QvlFlt rate = 0.0;
        // The diagonal holds minus the exit rate, so subtracting the weighted diagonal adds up the
        // mean rate of the class.
        for (int s = 0; s < n; s++) rate -= pi[static_cast<std::size_t>(s)] * classes.back()[s][s];
        total += freqs[i] * rate;
    }
    // Has to follow the call above, which builds the systems and moves the index to the new copy.
    const QvlFlt* systems = qv::CurrentCijks(0, 0);
    QvlFlt mixture = 0.0;
    const std::vector<CLFlt> got = Matrices(0);
    for (int i = 0; i < 3; i++) {
        // Dividing by the frequency-weighted total gives the mixture a mean rate of 1 while
        // classes with a higher omega stay faster.
        for (int a = 0; a < n; a++)
            for (int b = 0; b < n; b++) classes[static_cast<std::size_t>(i)][a][b] /= total;
        // The diagonal of the stored system, from the eigen data.
        const QvlFlt* part = systems + i * qv::EigenSystemSize(n);
        QvlFlt rate = 0.0;
        for (int s = 0; s < n; s++) {
            QvlFlt qss = 0.0;
            // Coefficients of the diagonal cell (s, s) times the eigenvalues give back one
            // diagonal entry without rebuilding the whole matrix.
            for (int k = 0; k < n; k++) qss += part[2 * n + (s * n + s) * n + k] * part[k];
            rate -= pi[static_cast<std::size_t>(s)] * qss;
        }
        mixture += freqs[i] * rate;
        // The branch length 0.1 becomes 0.3 because a codon has three nucleotides. Class i starts
        // at i * 61 * 61.
        ExpectMatrixNear(got.data() + i * n * n, Expm(classes[static_cast<std::size_t>(i)], 0.3), 2e-6,
                         "class " + std::to_string(i));
    }
    EXPECT_NEAR(mixture, 1.0, 1e-9);
}

// The rate multiplier of the division enters the time of every
// transition-probability function, TiProbs_GenCov included.
TEST_F(EigenRebuild, RateMultiplierInBothFunctions) {
    M().dataType = qv::DNA;
    M().nucModelId = qv::NUCMODEL_4BY4;
    M().nst = 2;
    // Eight model states stand for the four observed ones, on and off.
    M().numModelStates = 8;
    M().numStates = 4;
    // Two systems, one per gamma category: the rate speeds up substitutions but not switching, so
    // it has to enter the matrix and cannot be applied to the time.
    M().numGammaCats = M().numTiCats = M().nCijkParts = 2;
    M().cijkLength = 2 * qv::EigenSystemSize(8);
    M().stateFreq = AddParam(4, 4);
    M().tRatio = AddParam(1, 0);
    M().switchRates = AddParam(2, 0);
    M().shape = AddParam(1, 2);
    M().rateMult = AddParam(2, 0);
    SetValues(M().stateFreq, kPi4, true);
    SetValues(M().tRatio, {3.0});
    SetValues(M().switchRates, {0.5, 0.9});
    SetValues(M().shape, {0.3, 1.7}, true);
    SetValues(M().rateMult, {0.5, 2.0});
    // The position in this list selects the multiplier: division 0 is at index 1 and gets 2.0. The
    // parameter keeps a pointer to this local array, so the array must outlive the calls.
    int relParts[2] = {3, 0};  // division 0 is the second division of the multiplier
    M().rateMult->relParts = relParts;
    M().rateMult->nRelParts = 2;
    AllocateStorage();

    ASSERT_EQ(qv::TiProbs_GenCov(Node(0.25), 0, 0), qv::NO_ERROR);
    const SquareMatrix on = [] {
        SquareMatrix b(4);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                if (i != j) b[i][j] = PairRate(HkyPairRates(3.0), i, j) * kPi4[static_cast<std::size_t>(j)];
        return b;
    }();
    const QvlFlt rates[2] = {0.3, 1.7};
    std::vector<CLFlt> got = Matrices(0);
    // The category rate goes into the matrix and the multiplier into the time, 0.25 * 2.0 = 0.5.
    // Matrices of 8 * 8 values lie 64 apart.
    for (int k = 0; k < 2; k++)
        ExpectMatrixNear(got.data() + 64 * k, Expm(CovarionRef(on, kPi4, 0.5, 0.9, rates[k]), 0.25 * 2.0), 2e-6,
                         "covarion category " + std::to_string(k));

    // Not among the multiplier's divisions: time 0, identity matrices.
    relParts[1] = 5;
    ASSERT_EQ(qv::TiProbs_GenCov(Node(0.25), 0, 0), qv::NO_ERROR);
    // Read again, because the earlier vector still holds the result of the first call.
    got = Matrices(0);
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++) EXPECT_NEAR(got[static_cast<std::size_t>(64 * k + 8 * i + j)], i == j, 1e-6);
}

}  // namespace

// The eigen decompositions of the likelihood code replaced for one test:
// every decomposition by the general solver is counted, and from a chosen
// call on each one reports failure instead of decomposing; the symmetric
// path of reversible matrices then fails too, or (FailGeneralSolverAfter)
// does its real work. The real ones are put back when the object goes out of
// scope.
#pragma once

#include "numerics/eigen.h"
#include "numerics/reversible_eigen.h"
#include "likelihood/tiprobs/eigen_systems.h"

namespace eigen_seam {

using qv::QvlFlt;

class CountingDecomposer {
public:
    CountingDecomposer() {
        Reset();
        qv::getEigensTestSeam = &Decompose;
        qv::getReversibleEigensTestSeam = &DecomposeReversible;
    }
    ~CountingDecomposer() {
        qv::getEigensTestSeam = qv::GetEigens;
        qv::getReversibleEigensTestSeam = qv::GetReversibleEigens;
    }
    CountingDecomposer(const CountingDecomposer&) = delete;
    CountingDecomposer& operator=(const CountingDecomposer&) = delete;

    // The decompositions after the first `succeeding` ones (from now on)
    // return `result` (EIGENS_COMPLEX or EIGENS_FAILED) without touching
    // their arguments, and so does the symmetric path after them: the
    // eigen system cannot be built.
    void FailAfter(int succeeding, int result) { Fail(succeeding, result, true); }
    // The same for the general solver only: its failures go on to the real
    // symmetric path.
    void FailGeneralSolverAfter(int succeeding, int result) { Fail(succeeding, result, false); }
    // Every decomposition succeeds again; the count restarts.
    void Heal() { Reset(); }
    // Decompositions by the general solver asked for since the last
    // FailAfter, Heal or ResetCount.
    int Calls() const { return calls_; }
    void ResetCount() { calls_ = 0; }

private:
    static void Fail(int succeeding, int result, bool symmetricToo) {
        calls_ = 0;
        failAfter_ = succeeding;
        failResult_ = result;
        failSymmetric_ = symmetricToo;
    }
    static void Reset() {
        calls_ = 0;
        failAfter_ = -1;
        failResult_ = qv::EIGENS_FAILED;
        failSymmetric_ = true;
    }
    static bool Failing() { return failAfter_ >= 0 && calls_ > failAfter_; }
    static int Decompose(int n, QvlFlt** q, QvlFlt* wr, QvlFlt* wi, QvlFlt** u, QvlFlt** uInv, qv::complex** cu,
                         qv::complex** cuInv) {
        ++calls_;
        if (Failing()) return failResult_;
        return qv::GetEigens(n, q, wr, wi, u, uInv, cu, cuInv);
    }
    // Reached only after a failure of the general solver.
    static int DecomposeReversible(int n, const QvlFlt* const* q, const QvlFlt* pi, QvlFlt* wr, QvlFlt* wi, QvlFlt** u,
                                   QvlFlt** uInv) {
        if (Failing() && failSymmetric_) return qv::EIGENS_FAILED;
        return qv::GetReversibleEigens(n, q, pi, wr, wi, u, uInv);
    }

    static inline int calls_ = 0;
    static inline int failAfter_ = -1;
    static inline int failResult_ = qv::EIGENS_FAILED;
    static inline bool failSymmetric_ = true;
};

}  // namespace eigen_seam

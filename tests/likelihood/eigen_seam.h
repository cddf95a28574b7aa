// The eigen decomposition of the likelihood code replaced for one test:
// every decomposition is counted, and from a chosen call on each one
// reports failure instead of decomposing. The real one is put back when the
// object goes out of scope.
#pragma once

#include "likelihood/eigen_systems.h"
#include "numerics/eigen.h"

namespace eigen_seam {

using qv::QvlFlt;

class CountingDecomposer {
public:
    CountingDecomposer() {
        Reset();
        qv::getEigensTestSeam = &Decompose;
    }
    ~CountingDecomposer() { qv::getEigensTestSeam = qv::GetEigens; }
    CountingDecomposer(const CountingDecomposer&) = delete;
    CountingDecomposer& operator=(const CountingDecomposer&) = delete;

    // The decompositions after the first `succeeding` ones (from now on)
    // return `result` (EIGENS_COMPLEX or EIGENS_FAILED) without touching
    // their arguments.
    void FailAfter(int succeeding, int result) {
        calls_ = 0;
        failAfter_ = succeeding;
        failResult_ = result;
    }
    // Every decomposition succeeds again; the count restarts.
    void Heal() { Reset(); }
    // Decompositions asked for since the last FailAfter, Heal or ResetCount.
    int Calls() const { return calls_; }
    void ResetCount() { calls_ = 0; }

private:
    static void Reset() {
        calls_ = 0;
        failAfter_ = -1;
        failResult_ = qv::EIGENS_FAILED;
    }
    static int Decompose(int n, QvlFlt** q, QvlFlt* wr, QvlFlt* wi, QvlFlt** u, QvlFlt** uInv, qv::complex** cu,
                         qv::complex** cuInv) {
        ++calls_;
        if (failAfter_ >= 0 && calls_ > failAfter_) return failResult_;
        return qv::GetEigens(n, q, wr, wi, u, uInv, cu, cuInv);
    }

    static inline int calls_ = 0;
    static inline int failAfter_ = -1;
    static inline int failResult_ = qv::EIGENS_FAILED;
};

}  // namespace eigen_seam

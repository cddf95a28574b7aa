// The mutable globals of the likelihood layer with their initial values, and
// their reset.
#include "likelihood/state.h"

#include "base/state_reset.h"
#include "numerics/eigen.h"
#include "numerics/reversible_eigen.h"
#include "likelihood/kernels/bin_kernels.h"
#include "likelihood/kernels/gen_kernels.h"
#include "likelihood/kernels/nuc4_kernels.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/eigen_systems.h"

namespace qv {

// the kernels in use (nuc4_kernels.h, gen_kernels.h, bin_kernels.h)
Nuc4KernelTable nuc4Kernels = StartUpNuc4Kernels();
GenKernelTable genKernels = StartUpGenKernels();
BinKernelTable binKernels = StartUpBinKernels();

// eigen_systems
GetEigensFxn getEigensTestSeam = GetEigens;
// Calls made through this pointer reach GetReversibleEigens until another function is assigned; a
// substitute then stays in force until ResetLikelihoodState.
GetReversibleEigensFxn getReversibleEigensTestSeam = GetReversibleEigens;

// like_storage
SafeLong* parsMatrix = nullptr;
// The row sizes start at 0 alongside their null blocks; size and block have to change together,
// since the size is the stride used to step through the block.
int parsMatrixRowSize = 0;
int* termState = nullptr;
int* isPartAmbig = nullptr;
CLFlt* termCondLikes = nullptr;
QvlFlt* invCondLikes = nullptr;
int condLikeRowSize = 0;
int tiProbRowSize = 0;
int cijkRowSize = 0;
int rateProbRowSize = 0;
CLFlt* chainCondLikes = nullptr;
CLFlt** chainCLPtrSpace = nullptr;
// Three levels of indirection: a chain selects its list of row pointers, and a row pointer leads
// to the floats.
CLFlt*** condLikePtr = nullptr;
CLFlt* nodeScalerSpace = nullptr;
CLFlt** nodeScaler = nullptr;
CLFlt* treeScalerSpace = nullptr;
CLFlt** treeScaler = nullptr;
CLFlt* tiProbSpace = nullptr;
CLFlt** tiProbs = nullptr;
CLFlt* preLikeL = nullptr;
CLFlt* preLikeR = nullptr;
CLFlt* preLikeA = nullptr;
QvlFlt* cijkSpace = nullptr;
QvlFlt** cijks = nullptr;
QvlFlt* rateProbSpace = nullptr;
QvlFlt** rateProbs = nullptr;
CLFlt* ancStateCondLikes = nullptr;
int* siteJump = nullptr;
int hasMarkovTi[MAX_SMALL_JUMP] = {};
// The empty braces make every one of the MAX_SMALL_JUMP entries null, matching the zero flags in
// hasMarkovTi.
QvlFlt** markovTi[MAX_SMALL_JUMP] = {};
QvlFlt** markovTiN = nullptr;
SafeLong* parsSets = nullptr;
SafeLong** parsPtrSpace = nullptr;
SafeLong*** parsPtr = nullptr;
CLFlt* parsNodeLengthSpace = nullptr;
CLFlt** parsNodeLen = nullptr;
int parsNodeLenRowSize = 0;

// Assigns each global its starting value again, one by one. Nothing is freed here, so storage
// reachable only through these pointers must be released before the call. The list is kept by
// hand: a global added above needs its own line here, or its old value survives the reset.
void ResetLikelihoodState() {
    // The start-up functions run again, so a table chosen since then gives way to whatever they
    // return now.
    nuc4Kernels = StartUpNuc4Kernels();
    genKernels = StartUpGenKernels();
    binKernels = StartUpBinKernels();
    getEigensTestSeam = GetEigens;
    getReversibleEigensTestSeam = GetReversibleEigens;
    parsMatrix = nullptr;
    // Cleared with its block, as a leftover size would describe rows that can no longer be
    // reached.
    parsMatrixRowSize = 0;
    termState = nullptr;
    isPartAmbig = nullptr;
    termCondLikes = nullptr;
    invCondLikes = nullptr;
    condLikeRowSize = 0;
    tiProbRowSize = 0;
    cijkRowSize = 0;
    rateProbRowSize = 0;
    chainCondLikes = nullptr;
    chainCLPtrSpace = nullptr;
    condLikePtr = nullptr;
    nodeScalerSpace = nullptr;
    nodeScaler = nullptr;
    treeScalerSpace = nullptr;
    treeScaler = nullptr;
    tiProbSpace = nullptr;
    tiProbs = nullptr;
    preLikeL = nullptr;
    preLikeR = nullptr;
    preLikeA = nullptr;
    cijkSpace = nullptr;
    cijks = nullptr;
    rateProbSpace = nullptr;
    rateProbs = nullptr;
    ancStateCondLikes = nullptr;
    siteJump = nullptr;
    // These two are arrays, which cannot be assigned as a whole, so a helper puts their elements
    // back.
    ResetToInitial(hasMarkovTi);
    ResetToInitial(markovTi);
    markovTiN = nullptr;
    parsSets = nullptr;
    parsPtrSpace = nullptr;
    parsPtr = nullptr;
    parsNodeLengthSpace = nullptr;
    parsNodeLen = nullptr;
    parsNodeLenRowSize = 0;
}

}  // namespace qv

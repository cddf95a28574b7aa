// The build steps of a run that mcmc calls after the parameters have their
// starting values, and the chain loop. Each returns NO_ERROR, or ERROR after
// its own message; RunChain also RUN_ABORTED when the user stops the run.
#pragma once

namespace qv {

// The moves of the run.
int SetMoves();
// The likelihood function slots of every division.
int SetLikeFunctions();
// The parsimony and likelihood storage of the run.
int CreateParsMatrix();
int SetUpTermState();
int InitTermCondLikes();
int InitInvCondLikes();
int InitChainCondLikes();
int InitParsSets();
// The chain loop, with the run seed.
int RunChain(int* seed);

}  // namespace qv

// Heated chains: the choice of the chains that try to exchange their heats,
// the swap test and the report of the swaps of a run.
#pragma once

namespace qv {

// chainId[c] = c for every local chain (the start of a run).
void GetChainIds();
// 1 - x for a slot number 0 or 1.
int Flip01(int x);

// Two different chains of run `run`, drawn with swapSeed. With swapAdjacent
// the chains hold the neighbouring heat indices h and h + 1.
void GetSwappers(int* a, int* b, int run);
// Tries to exchange the heats of chains a and b of one run; the acceptance
// draw comes from the run seed. Counts the attempt and the success in
// swapInfo. Cannot fail.
int AttemptSwap(int a, int b, int* seed);
// One swap cycle of every run (descending pairs or nSwaps drawn pairs).
void SwapCycle(int* seed);

// The swap tables and the chain heats; nothing with one chain per run.
// ERROR only when its scratch string cannot be allocated.
int PrintSwapInfo();

}  // namespace qv

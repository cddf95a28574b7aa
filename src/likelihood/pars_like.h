// The likelihood of a division under the parsimony model: the weighted Fitch
// length of the division's tree, turned into a log likelihood in which every
// character contributes one factor 1/k for itself and one for each change,
// k being its number of states. The three functions have the Likelihood
// slot signature; they ignore p and score the division's tree of the
// chain's current slot.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// One word per character (nucleotides, amino acids, restriction sites,
// binary standard characters, doublets) and continuous characters (two
// binary words each). Recomputes only the nodes whose upDateCl is set (when
// that is every interior node, the length is built from nothing), keeps
// each node's length per copy and stops at the first node of the single
// updated path whose sets did not change, when every node above it keeps
// the neighbours it had before the proposal (the tree in the chain's other
// slot). Stores the length in
// ModelSettings.parsLength of the chain's current slot.
int Likelihood_Pars(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);
// Multistate standard characters, each with its own number of states:
// recomputes the whole tree and stores the length as Likelihood_Pars does.
int Likelihood_ParsStd(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);
// The log likelihood of a division under the parsimony model (either of
// the functions above) for the state sets chain `chain` keeps in its current
// slot, with the character weights of row whichSitePats: every interior
// node is scored afresh from its children's kept sets, and no set, copy or
// update mark changes. With keep, the node lengths and the division's length
// of the current slot take these weights, as they must when the chain's
// weight row changes (a swap of heats under reweighting): the incremental
// evaluation adjusts the kept length by the differences of the node lengths
// it recomputes, so all of them must be lengths under the chain's weights.
QvlFlt ParsLnLOfKeptSets(int division, int chain, int whichSitePats, bool keep);
// Codon characters take two words each; no calculator is provided, and the
// run set-up refuses codon divisions under the parsimony model.
int Likelihood_ParsCodon(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);

// The current state sets of node p for a division (tips: their row of the
// state-set matrix) and those of its other copy.
SafeLong* CurrentParsSets(const TreeNode* p, int division, int chain);
SafeLong* ParsSetsOf(const TreeNode* p, int division, int chain, int copy);

}  // namespace qv

// Fitch parsimony over a chain's state sets, for the proposals that bias
// their topology changes by parsimony: lengths, down-pass and final sets,
// per-branch lengths, the state set outside a subtree, the uniform draw of
// an embedded subtree, the weighted enumeration of subtree topologies and
// the regraft lengths of an SPR move with their spare state sets.
//
// The tools work on the current copy of the state sets of the divisions of
// the tree (the copy bit in TreeNode.clSpace), one word per character, with
// the character weights of the chain's heat. For divisions that are not
// under the parsimony model these sets are scratch of the proposals.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"
#include "moves/state.h"

#include <cstdint>

namespace qv {

// The record of the weighted enumeration.
struct TreeInfo {
    double curLength;   // length of the last topology
    double minLength;   // smallest length seen
    double totalProb;   // summed relative weights
    double stopProb;    // weight at which the enumeration stops; 0 or less: never
    double warp;        // omega
    TreeNode** leaf;    // nodes with fewer than two children, allDownPass order, root last
    TreeNode** vertex;  // nodes with two children, same order
};

// The Fitch length of t; the current sets of its interior nodes become
// their down-pass sets.
QvlFlt GetParsimonyLength(Tree* t, int chain);
// The down-pass sets only.
int GetParsimonyDownStates(Tree* t, int chain);
// brlens[j]: the parsimony length of the branch below the node at position j
// of t's allDownPass (j < nNodes - 1). The interior sets must be down-pass
// sets; afterwards they are final sets.
int GetParsimonyBrlens(Tree* t, int chain, QvlFlt* brlens);
// The sets of p and its ancestors below the top, seen from the rest of the
// tree: each marked node ends with the set outside its marked child's side.
void GetParsimonySubtreeRootstate(Tree* t, TreeNode* p, int chain);

// Marks a uniformly drawn embedded subtree with k - 1 leaf-ends (TreeNode
// marked, with y the leaf-ends below each node) and counts in *nEmbedded the
// embedded subtrees of t of that size. Returns 1 when its scratch cannot be
// allocated, else 0. With no such subtree (*nEmbedded 0) nothing is marked
// and no number is drawn.
int GetRandomEmbeddedSubtree(Tree* t, int k, int* seed, std::int64_t* nEmbedded);

// The recursive enumeration of the topologies of the leaves of tInfo over
// the small tree t, started with depth 2 on a three-leaf start tree.
void BuildExhaustiveSearchTree(Tree* t, int chain, int depth, TreeInfo* tInfo);
// Sorts t's nodes into tInfo->leaf and tInfo->vertex and builds the
// three-leaf start: vertex 0 with leaves 0 and 1 below the root.
void BuildExhaustiveStartTree(Tree* t, TreeInfo* tInfo);
// The start tree and the enumeration.
int ExhaustiveParsimonySearch(Tree* t, int chain, TreeInfo* tInfo);

// lengths[i]: for each node at position i of stayList that has an
// ancestor, the Fitch length of the tree that attaching the moving piece on
// the branch above it gives (0 for the root). Works on the SPR state sets.
void GetSprParsimonyLengths(int chain, int nStay, int nMove, TreeNode** stayList, TreeNode** moveList,
                            TreeNode* movingRoot, QvlFlt* lengths);

// Lists the subtree below node in post-order (left subtree, right subtree,
// node) into list[*i] onwards, advancing *i; nothing for a null node.
void GetTempDownPassSeq(TreeNode* node, int* i, TreeNode** list);

// The SPR state sets (ALLOC_SPR_PARSSETS): a copy of the state-set matrix in
// its full layout and three rows per node and chain. Must run before
// InitParsSets compacts the matrix.
int InitSprParsSets();
// InitSprParsSets when the run has a biased SPR move, else nothing.
int InitSprParsSetsOfRun();
// Refuses, with one line naming the division, a run that gives a
// parsimony-biased proposal a codon division (two words per character).
int CheckParsimonyMoveDivisions();
// Releases them and clears the flag.
void FreeSprParsSets();
// True when the run's move list has a proposal that uses the SPR sets.
bool RunUsesSprParsSets();

}  // namespace qv

// Trees built from the split table: the consensus tree of the sampled trees
// (majority rule or all compatible) and the sampled topologies of the tree
// probabilities. Both are held in ConNode records: a node's children are a
// list (left is the first child, sib the next one).
//
// Storage: conNodes holds 2 x numTaxa records. The included taxa occupy
// slots 0 .. n - 1 in rank order (n = numIncludedTaxa), the root is slot n,
// and inner nodes are taken from slot n + 1 upward. All bit sets use the
// included-taxon numbering that ReorderParts gives the stored splits.
#pragma once

#include "summary/state.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qv {

struct ConNode {
    ConNode* left;      // first child, or none
    ConNode* sib;       // next sibling, or none
    ConNode* anc;       // parent; none at the root
    int x;              // building: taxa in the clade; ordering: the key; drawings: the column
    int y;              // row in the drawings
    int mark;           // drawing state
    int index;          // tip: rank among the included taxa; inner node: its number
    double length;      // mean branch length of the node's split
    double support;     // frequency of the node's split times 100
    double depth;       // distance from the root (phylogram)
    std::string label;  // tip label
    int* partition;     // the node's split (a row of treePartsFound); null for tips and the root
};

extern ConNode* conNodes;
extern ConNode* conRoot;

// Builds, draws and writes the consensus tree to fpCon. ERROR after a message.
int ConTree();
// Appends the subtree of p to list in post order: each child's subtree in
// sibling order, then p.
void GetConDownPass(std::vector<ConNode*>& list, ConNode* p);
// The post order of the whole tree: the root's children, then the root.
std::vector<ConNode*> ConDownPass(ConNode* root);
// Writes the subtree of p in Newick form, with supports when showSupport
// is 1 and branch lengths when the trees carry them.
void WriteConTree(const ConNode* p, FILE* fp, int showSupport);
// Debugging dump of the n node slots.
void ShowConNodes(int n, const ConNode* p);

// Shared steps of the tree builders.
// The rank of the outgroup among the included taxa (0 when not included).
int LocalOutgroup();
// The records of conNodes (2 x numTaxa).
int ConNodeSlots();
// Allocates conNodes and the three scratch sets (and fills the sets).
// ERROR after a message.
int AllocConNodes(int localOutgroup);
void FreeConNodes();
// Resets the records and makes the star tree: the root with the outgroup
// tip first and the other tips in rank order. Tips are labelled with the
// taxon name, followed by " (n)" (the matrix number) when numbered. ERROR
// after "Error getting taxon names".
int MakeStarTree(int localOutgroup, bool numberedLabels);
// The candidate parent of a split of n taxa: the first node above the tip
// of its lowest-ranked taxon with more than n taxa.
ConNode* FindConParent(const int* split, int n);
// The split lies within the candidate's clade (or the candidate is the
// root), and no inner child of the candidate overlaps it partly.
bool SplitFitsUnder(const ConNode* parent, const int* split);
// Makes node the parent of the children of parent that lie in the split and
// appends it as parent's last child.
void PlaceConSplit(ConNode* parent, ConNode* node, int* split, int n);

}  // namespace qv

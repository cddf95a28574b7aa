// Topology constraints of a tree: the polytomous constraint tree that holds
// one locked interior node per enforced constraint, its random resolution,
// its copy into a bifurcating tree record, and the checks of finished trees.
//
// In an unrooted tree a clade is read relative to the outgroup: a constraint
// that contains the local outgroup stands for its complement among the local
// taxa. Lock numbers count the enforced constraints that became locked nodes
// (0, 1, 2 ... in constraint order).
#pragma once

#include "include/qv_types.h"
#include "include/records.h"
#include "include/tree.h"

namespace qv {

struct PolyNode {
    PolyNode* left;                 // first child; null in a tip
    PolyNode* sib;                  // next sibling; null in the last child
    PolyNode* anc;                  // parent; null at the root
    int nChildren;                  // number of children (kept by RandResolve)
    int index;                      // local taxon number of a tip; position for other nodes
    int memoryIndex;                // position in the node array
    int isLocked;                   // 1 for the node of a constraint
    int lockID;                     // lock number of that constraint (-1 none)
    int isDated;                    // 1 when the constraint has a calibration
    QvlFlt age;                     // the calibration's age, minimum or offset; -1.0 when none
    char label[TREE_LABEL_LENGTH];  // taxon name of a tip
    int* partition;                 // the node's taxon bit set
    Calibration* calibration;       // the constraint's calibration record
};

struct PolyTree {
    int nNodes;              // nodes in use
    int nIntNodes;           // nodes with children, the root included
    PolyNode** allDownPass;  // post-order list of all nodes (2n entries)
    PolyNode** intDownPass;  // post-order list of the nodes with children (n entries)
    PolyNode* root;
    PolyNode* nodes;  // 2n nodes
};

// Rebuild the down passes of a poly tree: the children's subtrees in sibling
// order, then the node (also into intDownPass when it has a child); the root
// is last in both lists. The counters belong to the caller.
void GetPolyDownPass(PolyTree* polyTree);
void GetPolyNodeDownPass(PolyTree* polyTree, PolyNode* node, int* nAll, int* nInt);

// Builds the constraint tree of the constraints that tree enforces on 2n
// zeroed poly nodes (partition, index and memoryIndex set). Uninformative and
// duplicate constraints are disregarded with a warning and switched off in
// tree->constraints. ERROR, without a message, when two constraints overlap.
int BuildConstraintTree(Tree* tree, PolyTree* polyTree);
// Resolves every polytomy of the constraint tree at random; the outgroup of
// an unrooted tree is never grouped. ERROR when a polytomy is missing.
int RandResolve(Tree* tree, PolyTree* polyTree, int* seed);
// Copies a fully resolved poly tree into a bifurcating tree record, adding the
// root node (rooted) or making the outgroup the root tip (unrooted). 0.
int CopyToTreeFromPolyTree(Tree* tree, PolyTree* polyTree);

// 0 when every enforced constraint has exactly one locked node with its
// clade, 1 otherwise (with a message).
int CheckConstraints(Tree* tree);
// 0 when every constraint enforced by the model record of the tree's first
// division is a clade of the tree, whose node is then locked; 1 otherwise
// (with a message).
int CheckSetConstraints(Tree* tree);

// Fills set (nLongs words) with the local taxa of constraint k; returns their
// number.
int FillConstraintSet(int k, int* set, int nLongs);
// Fills mask with the n local taxa.
void FillTaxonMask(int* mask, int nLongs, int n);
// A constraint that no tree of n taxa can break: empty, all taxa, and in an
// unrooted tree also one taxon or all but one.
bool IsConstraintUninformative(int count, int n, int isRooted);

}  // namespace qv

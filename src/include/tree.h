// The tree records: every tree of the system (the user tree, the trees of the
// chains of a run and the scratch trees that re-read samples) is one Tree with
// an array of TreeNode records.
//
// Node shapes: a tip has no children and an ancestor; an interior node has two
// children and an ancestor; the root node of a rooted tree and the root tip of
// an unrooted tree have a left child only and no ancestor.
//
// Numbering: tips carry the local taxon number 0 .. n-1; interior nodes and the
// root node of a rooted tree carry n upwards. A node's length is the branch to
// its ancestor; in an unrooted tree the branch between the root tip and its
// neighbour is stored as the neighbour's length.
#pragma once

#include "include/qv_types.h"
#include "include/records.h"

namespace qv {

// Words of the per-division bit arrays of a node: one bit per division,
// bit d mod 32 of word d / 32 (160 bits for at most 150 divisions).
inline constexpr int NUM_DIV_BIT_WORDS = MAX_NUM_DIVS / 32 + 1;

// Length of the label of a node (taxon name of a tip).
inline constexpr int TREE_LABEL_LENGTH = 100;

struct TreeNode {
    TreeNode* left;  // children; a tip has neither
    TreeNode* right;
    TreeNode* anc;                      // ancestor; null at the root node or root tip
    int memoryIndex;                    // position in the tree's node array; copies map links through it
    int index;                          // node number; row of the node in likelihood, scaler and split arrays
    int upDateCl;                       // 1: the conditional likelihoods must be recomputed
    int upDateTi;                       // 1: the transition probabilities of the branch below must be recomputed
    int marked;                         // scratch mark of walks and moves
    int x, y;                           // scratch counters
    int scalerNode;                     // 1: the node rescales its conditional likelihoods
    int isLocked;                       // 1: the node is the clade of a topology constraint
    int lockID;                         // number of that constraint among the enforced ones; -1 when not locked
    int parsLenDown;                    // parsimony length below the node
    int parsLenUp;                      // parsimony length above the node
    int parsLenTotal;                   // their sum plus the pruned part
    int isDated;                        // 1: the node carries a calibration
    int scalersSet[NUM_DIV_BIT_WORDS];  // per division: the node holds scaler values
    int clSpace[NUM_DIV_BIT_WORDS];     // per division: current conditional-likelihood copy
    int tiSpace[NUM_DIV_BIT_WORDS];     // per division: current transition-probability copy
    int* partition;                     // the node's split (bit set over the local taxa), in scratch storage
    char label[TREE_LABEL_LENGTH];      // taxon name of a tip; "" or "no name" elsewhere
    QvlFlt length;                      // branch between the node and its ancestor
    QvlFlt nodeDepth;                   // height above the tips in clock trees
    QvlFlt distance;                    // path distance from a chosen node
    QvlFlt age;                         // calibrated age; -1.0 when none
    Calibration* calibration;           // the node's calibration, null when none
};

struct Tree {
    int nNodes;              // nodes in use: 2n rooted, 2n-2 unrooted
    int nIntNodes;           // interior nodes: n-1 rooted, n-2 unrooted
    int isRooted;            // 1: rooted (clock) tree with a root node
    int isCalibrated;        // 1: calibrated clock tree (node ages, clock rate)
    int nRelParts;           // divisions the tree serves
    int* relParts;           // those divisions (shared with the owning parameter)
    int checkConstraints;    // 1: the topology must respect topology constraints
    int* constraints;        // constraint flags of the division (points into its model record)
    int nLocks;              // locked interior nodes the tree must carry
    int nConstraints;        // enforced constraints
    TreeNode** allDownPass;  // post-order list of all nodes in use, root last
    TreeNode** intDownPass;  // post-order list of the interior nodes only
    TreeNode* root;          // root node (rooted) or root tip (unrooted)
    TreeNode* nodes;         // the node array
    QvlFlt clockRate;        // clock rate of a calibrated tree (age = depth / rate); 0 otherwise
};

}  // namespace qv

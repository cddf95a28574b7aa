// What the topology proposals of clock trees share beside the tree surgery:
// the branch range they refuse, and the diagnostic dump of the clock SPR.
// The moves themselves are declared in moves/proposals.h.
#pragma once

#include "include/param.h"
#include "include/qv_types.h"
#include "include/tree.h"
#include "moves/clock_prior.h"
#include "moves/proposals.h"
#include "moves/tree_surgery.h"

namespace qv {

// A branch the clock topology moves refuse: shorter than the smallest room
// or longer than the longest branch (moves/clock_prior.h).
inline bool OutsideClockRange(const TreeNode* n) { return n->length < CLOCK_EPSILON || n->length > CLOCK_MAX_BRLEN; }

}  // namespace qv

namespace qv {

// The working quantities of the clock SPR, as its diagnostic dump prints
// them. Node quantities are null until the move has set them.
struct SprClockState {
    TreeNode* nodeToMove = nullptr;
    TreeNode* nodeToDetach = nullptr;
    TreeNode* oldAttachmentNode = nullptr;
    int nTipsOnSideA = 0;
    int nTipsOnSideB = 0;
    QvlFlt pathLength = 0.0;
    QvlFlt pathLengthA = 0.0;
    QvlFlt baseOfPath = 0.0;
    QvlFlt pathLengthB = 0.0;
    bool sideBUnbounded = false;  // pathEndB is the root node
    TreeNode* pathEndA = nullptr;
    TreeNode* pathEndB = nullptr;
    QvlFlt oldCeiling = 0.0;
    QvlFlt newCeiling = 0.0;
    bool distanceDrawn = false;
    bool towardsA = false;
    QvlFlt distance = 0.0;
    QvlFlt oldAttachmentDepth = 0.0;
    QvlFlt newAttachmentDepth = 0.0;
    TreeNode* newAttachmentNode = nullptr;
};

// The diagnostic dump of the clock SPR on standard output: "Before:", the
// tree before the move (ShowNodes), the working quantities and, after
// pathEndB, the index and mark of every node of the current tree.
void ShowSprClockState(TreeNode* rootBefore, const Tree* current, const SprClockState& q);

}  // namespace qv

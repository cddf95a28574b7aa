// Branch lengths of clock and calibrated trees: lengths spaced by node
// level, lengths placed at calibrated ages, the clock test of given lengths
// and the derivation of the clock rate and ages from them.
#pragma once

#include "include/tree.h"

namespace qv {

// Depth = level / (level of the top node), so the top node stands at 1.0 and
// every tip at 0.0; lengths from the depths (the top node's 0.0). ERROR with
// a message for an unrooted tree.
int InitClockBrlens(Tree* tree);

// Places every node at its calibrated age (tips of calibrated taxa at their
// age, dated interior nodes no younger than their minimum), scales the
// depths so that the top node stands at 1.0 (clockRate = 1 / its age), then
// lifts every node at least minLength above its children. ERROR with a
// message for an unrooted tree or calibrations that cannot all hold.
int InitCalibratedBrlens(Tree* tree, QvlFlt minLength);

// Makes every branch below the top node of a clock tree whose tips stand at
// depth 0 at least minLength long, moving as few nodes as it can: every
// interior node comes down to minLength below its ancestor where it stands
// closer (ancestors first), then rises to minLength above its children where
// it stands closer (children first). A tree without shorter branches stays
// as it is; the top node keeps its depth unless the tree is lower than
// minLength per level of the top node. The lengths follow the depths.
void KeepClockBranchesAtLeast(Tree* tree, QvlFlt minLength);

// Lifts every interior node of a calibrated clock tree whose depths and
// ages agree to at least minLength above its children, children first, as
// InitCalibratedBrlens does, with the ages of lifted nodes following their
// depths; the lengths follow the depths. false, silently, when a lifted
// node's calibration cannot take its new age (the tree is then half
// lifted).
bool KeepCalibratedBranchesAtLeast(Tree* tree, QvlFlt minLength);

// 1 when every tip lies at the same distance below the top node within
// tolerance (and that distance is at least 0.000001), else 0.
int IsClockSatisfied(Tree* tree, QvlFlt tolerance);

// 1 when the branch lengths admit a clock rate under which every dated
// node's age lies within its calibration; then sets nodeDepth (height above
// the deepest tip), clockRate and every age. Otherwise 0 (after a message).
int IsCalibratedClockSatisfied(Tree* tree, QvlFlt tolerance);

// In a calibrated tree, gives every tip of a calibrated local taxon its
// calibration (isDated, calibration, and the age it starts at: the fixed
// age, the minimum or the offset). Other trees are left alone.
void DateCalibratedTips(Tree* tree);

// Node depths of a rooted tree whose lengths passed the clock test: every tip
// at 0, every interior node at the mean height of its two children's paths,
// and the lengths below it made to agree with the depths exactly.
void SetClockDepthsFromLengths(Tree* tree);

// Node depths of a calibrated tree whose lengths IsCalibratedClockSatisfied
// accepted: depth = age x clockRate for every node but the root node (at
// 0), so that the ages it derived, raised to the calibrations' minimum, are
// the ones the depths give. Every node moves by the same amount, so the
// lengths stay.
void SetCalibratedDepthsFromAges(Tree* tree);

}  // namespace qv

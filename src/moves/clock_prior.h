// The rules every proposal on a clock tree shares: the conventions of depths
// and bounds, the tree prior evaluated before and after the change with the
// chain's current-slot values, and the tree-height prior term.
//
// Conventions: the root node has a left child only, the crown node; the tree
// height is the crown's nodeDepth; every node below the crown has length =
// ancestor depth - own depth; a dated node's age converts to a depth by
// depth = age x clockRate.
#pragma once

#include "include/model_params.h"
#include "include/param.h"
#include "include/qv_types.h"
#include "include/tree.h"
#include "moves/proposal_utils.h"

namespace qv {

// The smallest room between a node and its neighbours in every bound and test.
inline constexpr QvlFlt CLOCK_EPSILON = SINGLE_1E_6;
// The upper bound of the crown node's depth.
inline constexpr QvlFlt CLOCK_MAX_CROWN_DEPTH = 100000.0;
// The longest branch a clock move may leave.
inline constexpr QvlFlt CLOCK_MAX_BRLEN = 100.0;

// The tree prior of a clock branch-length parameter, chosen by its id.
enum class ClockTreePrior { Uniform, Coalescent, BirthDeath };
ClockTreePrior ClockTreePriorOf(int brlensParamId);
// The coalescent ids (52, 55): a density of absolute depths, so neither the
// tree-height prior term nor the relative-depth proposal terms apply.
bool IsCoalescentClock(int brlensParamId);
// Every id but the coalescent ones adds the tree-height prior term.
bool HasTreeHeightTerm(int brlensParamId);

// The arguments of the tree prior of a clock branch-length parameter.
struct ClockPriorArgs {
    QvlFlt theta;
    QvlFlt growth;  // growthFix when growthPr is "Fixed"
    QvlFlt speciation;
    QvlFlt extinction;
    QvlFlt sampleProb;
};
// The arguments from the chain's current slot of the partner parameters of
// the first division of brlens.
ClockPriorArgs CurrentClockPriorArgs(const Param* brlens, int chain);

// The log tree prior of tree under the prior of brlensParamId: 0 for the
// uniform ids, else LnCoalescencePriorPr or LnBirthDeathPriorPr. On failure
// prints the move's message and returns ERROR (lnPrior is then not set).
int LnClockTreePriorWith(int brlensParamId, Tree* tree, const ClockPriorArgs& args, QvlFlt* lnPrior);
// The same with the current-slot arguments of brlens. A move calls it before
// it changes anything and again after the change; the log prior ratio is the
// difference.
int LnCurrentClockTreePrior(const Param* brlens, int chain, Tree* tree, QvlFlt* lnPrior);

// The tree-height prior term of a change of the tree height from h to hNew,
// under the tree-height prior of mp: Exponential(rate) gives rate (h - hNew);
// Gamma(rate, shape) gives (shape - 1)(ln hNew - ln h) - rate (hNew - h).
QvlFlt TreeHeightPriorRatio(const ModelParams& mp, QvlFlt h, QvlFlt hNew);

// The crown node (the root node's child) and the tree height (its depth).
TreeNode* CrownNode(const Tree* tree);
QvlFlt TreeHeight(const Tree* tree);

// Narrows [lo, hi] by the calibration of a dated node, in depth units:
// uniform min x r <= depth <= max x r; any other kind depth >= offset x r
// (an unset offset, -1, changes nothing). Undated nodes leave both alone.
void ApplyCalibrationBounds(const TreeNode* p, QvlFlt clockRate, QvlFlt* lo, QvlFlt* hi);
// True when the node's depth cannot change (dated with a fixed age).
bool HasFixedAge(const TreeNode* p);

}  // namespace qv

// Helpers shared by the proposal functions: access to the chain's current
// values and trees, the sliding-window and multiplier mechanisms with their
// reflection at the bounds, the update flags a proposal raises, and the
// branch-length bounds and multiplier of the topology moves.
#pragma once

#include "include/model_params.h"
#include "include/param.h"
#include "include/qv_types.h"
#include "include/tree.h"
#include "moves/tree_surgery.h"

namespace qv {

// Bounds that are single-precision constants used at their widened value.
inline constexpr QvlFlt SINGLE_1E_6 = static_cast<QvlFlt>(1.0e-6f);  // 9.999999974752427e-07
inline constexpr QvlFlt SINGLE_1E_4 = static_cast<QvlFlt>(1.0e-4f);  // 9.999999747378752e-05
inline constexpr QvlFlt SINGLE_0_01 = static_cast<QvlFlt>(0.01f);    // 0.009999999776482582

// The value and sub-value rows of a parameter in the chain's current slot.
QvlFlt* CurrentValues(const Param* param, int chain);
QvlFlt* CurrentSubValues(const Param* param, int chain);
// The same rows in the chain's other slot (the state before the move).
QvlFlt* PreviousSubValues(const Param* param, int chain);
// The parameter's tree in the chain's current slot.
Tree* CurrentTree(const Param* param, int chain);
// The model record of the parameter's first division.
const ModelParams& FirstDivisionModel(const Param* param);

// Sliding window: x + (u - 0.5) w, reflected into [lo, hi].
QvlFlt SlidingWindow(QvlFlt x, QvlFlt u, QvlFlt window, QvlFlt lo, QvlFlt hi);
// Multiplier: x exp(lambda (u - 0.5)), reflected into [lo, hi] (lo^2 / x
// below, hi^2 / x above, until the value lies inside).
QvlFlt Multiplier(QvlFlt x, QvlFlt u, QvlFlt lambda, QvlFlt lo, QvlFlt hi);

// upDateCl = upDateTi = 1 on every node of the tree of every division of the
// parameter (the tree of the division's branch lengths, current slot).
void TouchDivisionTrees(const Param* param, int chain);

// Which divisions of a parameter get their eigen systems rebuilt.
enum class EigenUpdate { None, Split, All };
// Sets upDateCijk of the chain's current slot in the divisions of the
// parameter that `which` names (Split: those with more than one eigen system).
void FlagEigenSystems(const Param* param, int chain, EigenUpdate which);

// The end of every move on a model parameter: touches every node of the
// parameter's divisions' trees and flags the named eigen systems.
void FinishModelMove(const Param* param, int chain, EigenUpdate which);

// Bounds and prior of unconstrained branch lengths as the topology moves use
// them: uniform prior [max(lower, 1e-6), upper] without prior terms, or the
// exponential prior with bounds [1e-6, 100].
struct BrlensPrior {
    QvlFlt min;
    QvlFlt max;
    bool exponential;
    QvlFlt rate;  // the exponential rate
};
BrlensPrior TopologyBrlensPrior(const Param* brlens, const ModelParams& mp);
// Sum over every branch of tree t of ln r - r x under the exponential prior.
QvlFlt LnBrlensPrior(const Tree* t, const BrlensPrior& prior);
// Multiplies one branch length by the topology moves' rule: draws u, reflects
// into the bounds, adds ln(new / old) to the proposal ratio and, under the
// exponential prior, rate x (old - new) to the prior ratio. Returns the new
// length.
QvlFlt MultiplyBranch(QvlFlt length, QvlFlt lambda, const BrlensPrior& prior, int* seed, QvlFlt* lnPriorRatio,
                      QvlFlt* lnProposalRatio);

// Draws p from the interior nodes until p's ancestor has an ancestor, so that
// (p, p->anc) is an interior branch of an unrooted tree, each equally likely.
// Returns the position of p in intDownPass.
int PickInteriorBranch(const Tree* tree, int* seed);

}  // namespace qv

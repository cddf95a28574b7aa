// The developer-level topology proposals of unrooted trees: the extending
// TBR variants, the extending SPR variants, the extending subtree swapper and
// the random SPR variants. Each is a MoveFxn under the proposal contract
// (moves/move_list.h).
#pragma once

#include "include/param.h"
#include "include/qv_types.h"

namespace qv {

int Move_ExtTBR1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_ExtTBR2(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_ExtTBR3(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_ExtTBR4(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_ExtSPR1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_ExtSPR2(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_ExtSS(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_RanSPR1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_RanSPR2(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_RanSPR3(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);
int Move_RanSPR4(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp);

}  // namespace qv

// Shared helpers of the node-level likelihood slots.
#include "likelihood/slots/slot_helpers.h"

#include "base/print.h"
#include "base/settings.h"
#include "likelihood/storage/like_storage.h"

#include <cmath>

namespace qv {

// Locates the arrays a node-level slot reads and writes for one division and chain, and turns a
// site likelihood's outcome into a log likelihood and status. Inputs come from a neighbour's
// current copy, while output goes to the copy that a flip has just made current.
bool IsSimpleTip(const TreeNode* q, const ModelSettings& m) {
    return q->left == nullptr && m.isPartAmbig[q->index] == 0;
}

const CLFlt* NeighbourCondLikes(const TreeNode* q, int division, int chain) {
    return CondLikesOf(q, division, chain, q->left == nullptr ? 0 : DivisionBit(q->clSpace, division));
}

const int* TipStatesOf(const TreeNode* q, const ModelSettings& m) {
    // The index is widened before the product, which could overflow int for many tips and
    // characters where long is wider. With 100 compressed characters, tip 2 starts at entry 200
    // plus compCharStart.
    return termState + static_cast<long>(q->index) * numCompressedChars + m.compCharStart;
}

CLFlt* FlipToSpare(TreeNode* p, int division, int chain) {
    // The flip must come first, because the lookup follows clSpace and would otherwise return the
    // copy still in use.
    FlipDivisionBit(p->clSpace, division);
    return CurrentCondLikes(p, division, chain);
}

int DivisionLnL(int status, const SiteLikeResult& result, int division, QvlFlt* lnL) {
    *lnL = result.lnL;
    if (status != NO_ERROR) {
        QuorvelPrint("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n", spacer, division,
                     result.failedChar, result.failedLike);
        *lnL = -HUGE_VAL;
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv

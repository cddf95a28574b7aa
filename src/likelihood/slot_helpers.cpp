// Shared helpers of the node-level likelihood slots.
#include "likelihood/slot_helpers.h"

#include "likelihood/like_storage.h"

namespace qv {

// Chooses the form in which a node's data reach a kernel, from whether it is a tip and from its
// clSpace bit.
bool IsSimpleTip(const TreeNode* q, const ModelSettings& m) {
    return q->left == nullptr && m.isPartAmbig[q->index] == 0;
}

const CLFlt* NeighbourCondLikes(const TreeNode* q, int division, int chain) {
    // A tip is read from copy 0, whatever its clSpace bit says.
    return CondLikesOf(q, division, chain, q->left == nullptr ? 0 : DivisionBit(q->clSpace, division));
}

const int* TipStatesOf(const TreeNode* q, const ModelSettings& m) {
    return termState + static_cast<long>(q->index) * numCompressedChars + m.compCharStart;
}

CLFlt* FlipToSpare(TreeNode* p, int division, int chain) {
    // The flip comes first, so the returned copy may be overwritten while the former values remain
    // in the other one.
    FlipDivisionBit(p->clSpace, division);
    return CurrentCondLikes(p, division, chain);
}

}  // namespace qv

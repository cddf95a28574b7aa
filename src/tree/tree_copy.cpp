// Node resets and copies between trees.
#include "tree/tree_utils.h"

#include <cstring>
#include <vector>

namespace qv {

namespace {

// The node of `to` at the position of `p` in its own tree (null stays null).
inline TreeNode* MapNode(Tree* to, const TreeNode* p) { return p == nullptr ? nullptr : &to->nodes[p->memoryIndex]; }

// Taking the arrays by reference keeps their size in the type, so sizeof covers all the words;
// with a plain pointer parameter it would give only the size of a pointer.
void CopyDivisionBits(int (&to)[NUM_DIV_BIT_WORDS], const int (&from)[NUM_DIV_BIT_WORDS]) {
    std::memcpy(to, from, sizeof to);
}

// The whole array is copied, then its last character is forced to zero, so the copy is terminated
// even if the source label fills the array.
void CopyLabel(char (&to)[TREE_LABEL_LENGTH], const char (&from)[TREE_LABEL_LENGTH]) {
    std::memcpy(to, from, sizeof to);
    to[TREE_LABEL_LENGTH - 1] = '\0';
}

// The node data that a copy of a whole tree carries over (links excluded).
void CopyNodeDataForTree(TreeNode* to, TreeNode* from) {
    to->memoryIndex = from->memoryIndex;
    to->index = from->index;
    to->scalerNode = from->scalerNode;
    CopyDivisionBits(to->scalersSet, from->scalersSet);
    CopyDivisionBits(to->clSpace, from->clSpace);
    CopyDivisionBits(to->tiSpace, from->tiSpace);
    to->marked = from->marked;
    to->length = from->length;
    to->nodeDepth = from->nodeDepth;
    to->x = from->x;
    to->y = from->y;
    to->isDated = from->isDated;
    to->calibration = from->calibration;
    to->age = from->age;
    to->isLocked = from->isLocked;
    to->lockID = from->lockID;
    CopyLabel(to->label, from->label);
    // The update flags are cleared on both sides, which is why the source is not const: a copy
    // changes the tree it reads from.
    to->upDateCl = to->upDateTi = 0;
    from->upDateCl = from->upDateTi = 0;
}

// Index of every node in use, looked up by its index field.
std::vector<TreeNode*> NodesByIndex(Tree* tree) {
    // With a capacity of 8 the table has 18 entries, for indices 0 to 17. Nodes with an index
    // outside the table are left out and LookUp then gives null for them; of two nodes sharing an
    // index, the later one is kept.
    std::vector<TreeNode*> byIndex(static_cast<std::size_t>(TreeNodeCapacity(tree)) * 2 + 2, nullptr);
    for (int i = 0; i < tree->nNodes; i++) {
        TreeNode* p = &tree->nodes[i];
        if (p->index >= 0 && static_cast<std::size_t>(p->index) < byIndex.size()) byIndex[p->index] = p;
    }
    return byIndex;
}

TreeNode* LookUp(const std::vector<TreeNode*>& byIndex, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= byIndex.size()) return nullptr;
    return byIndex[index];
}

}  // namespace

// The links and memoryIndex are left as they are, so a caller that reuses a node must set those
// itself. Age and lockID get -1 rather than 0.
void InitTreeNode(TreeNode* node) {
    node->index = 0;
    node->scalerNode = 0;
    node->upDateCl = 0;
    node->upDateTi = 0;
    std::memset(node->scalersSet, 0, sizeof node->scalersSet);
    std::memset(node->clSpace, 0, sizeof node->clSpace);
    std::memset(node->tiSpace, 0, sizeof node->tiSpace);
    node->marked = 0;
    node->x = 0;
    node->y = 0;
    node->isDated = 0;
    node->isLocked = 0;
    node->parsLenDown = node->parsLenUp = node->parsLenTotal = 0;
    node->length = 0.0;
    node->nodeDepth = 0.0;
    node->distance = 0.0;
    node->age = -1.0;
    node->lockID = -1;
    node->calibration = nullptr;
    node->partition = nullptr;
    node->label[0] = '\0';
}

// Links are not copied. The partition pointer is, so both nodes then refer to the same bits.
void CopyTreeNodes(TreeNode* to, TreeNode* from) {
    CopyNodeDataForTree(to, from);
    to->distance = from->distance;
    to->parsLenDown = from->parsLenDown;
    to->parsLenUp = from->parsLenUp;
    to->parsLenTotal = from->parsLenTotal;
    to->partition = from->partition;
}

// The copy keeps node positions: from->nodes[3] lands in to->nodes[3], and a link to it is
// redirected there through memoryIndex, which must therefore equal the position in nodes. The node
// counts and isRooted of the target are not written, so they must already agree. A target that is
// too small gives 1 before anything is changed.
int CopyToTreeFromTree(Tree* to, Tree* from) {
    if (TreeNodeCapacity(to) < from->nNodes) return 1;
    for (int j = 0; j < from->nNodes; j++) {
        TreeNode* p = &from->nodes[j];
        TreeNode* q = &to->nodes[j];
        q->left = MapNode(to, p->left);
        q->right = MapNode(to, p->right);
        q->anc = MapNode(to, p->anc);
        CopyNodeDataForTree(q, p);
    }
    for (int k = 0; k < from->nIntNodes; k++) to->intDownPass[k] = MapNode(to, from->intDownPass[k]);
    for (int k = 0; k < from->nNodes; k++) to->allDownPass[k] = MapNode(to, from->allDownPass[k]);
    to->root = MapNode(to, from->root);
    to->clockRate = from->clockRate;
    return 0;
}

// Marked nodes are packed into the front of sub->nodes in down-pass order, and index is what ties
// each one to its original, since positions differ. A return of 1 leaves sub partly filled.
int CopyTreeToSubtree(Tree* tree, Tree* sub) {
    const int capacity = TreeNodeCapacity(sub);
    std::vector<TreeNode*> placed;  // nodes of sub placed so far
    int i = 0;
    for (int k = 0; k < tree->nNodes; k++) {
        TreeNode* p = tree->allDownPass[k];
        if (p->marked == 0) continue;
        const bool isTop = p->anc == nullptr || p->anc->marked == 0;
        // The top of the region needs a second slot for the root node placed above it. A cherry
        // and its parent thus need 4 slots: at the parent i is 2, and 2 + 2 must not exceed the
        // capacity.
        if (i + (isTop ? 2 : 1) > capacity) return 1;

        TreeNode* q = &sub->nodes[i];
        q->left = q->right = q->anc = nullptr;
        q->index = p->index;
        q->length = p->length;
        CopyDivisionBits(q->clSpace, p->clSpace);
        // A marked node whose left child is unmarked becomes a tip of sub, even if it is interior
        // in the full tree.
        if (p->left != nullptr && p->left->marked != 0 && p->right != nullptr) {
            // The down-pass order puts children before their parent, so marked children are
            // already in placed when the parent looks for them.
            for (TreeNode* r : placed) {
                if (r->index == p->left->index)
                    q->left = r;
                else if (r->index == p->right->index)
                    q->right = r;
            }
            if (q->left != nullptr) q->left->anc = q;
            if (q->right != nullptr) q->right->anc = q;
        }
        placed.push_back(q);

        if (isTop) {
            // The root node of sub stands for the unmarked ancestor.
            TreeNode* r = &sub->nodes[i + 1];
            r->left = q;
            r->right = r->anc = nullptr;
            r->length = 0.0;
            if (p->anc != nullptr) {
                // Keeping the ancestor's index lets CopySubtreeToTree find the attachment point
                // later. Without an ancestor the index is -1, which LookUp turns into null, so
                // such a region cannot be copied back that way.
                r->index = p->anc->index;
                CopyDivisionBits(r->clSpace, p->anc->clSpace);
            } else {
                r->index = -1;
                std::memset(r->clSpace, 0, sizeof r->clSpace);
            }
            q->anc = r;
            sub->root = r;
            i += 2;
        } else {
            i += 1;
        }
    }

    int nInt = 0;
    int nAll = 0;
    if (sub->root != nullptr) {
        // The pass starts at the top node, so the root node is appended by hand to come last and
        // be included in nNodes but not in nIntNodes.
        GetNodeDownPass(sub, sub->root->left, &nInt, &nAll);
        sub->allDownPass[nAll++] = sub->root;
    }
    sub->nNodes = nAll;
    sub->nIntNodes = nInt;
    sub->isRooted = tree->isRooted;
    sub->nRelParts = tree->nRelParts;
    // The division list is shared with the full tree, not duplicated.
    sub->relParts = tree->relParts;
    return 0;
}

// Nodes are matched by index, so the indices in tree must be unique and unchanged since the region
// was taken out. Writes made before a failed lookup are not undone.
int CopySubtreeToTree(Tree* sub, Tree* tree) {
    if (sub->root == nullptr || sub->nNodes < 1) return 1;
    const std::vector<TreeNode*> byIndex = NodesByIndex(tree);

    // The last entry is the root node of sub, which only stands for the attachment point and is
    // handled after the loop.
    for (int k = 0; k < sub->nNodes - 1; k++) {
        TreeNode* s = sub->allDownPass[k];
        TreeNode* p = LookUp(byIndex, s->index);
        if (p == nullptr) return 1;
        p->length = s->length;
        p->marked = 1;
        // Tips of sub keep their child links in tree untouched, so whatever hangs below the region
        // moves along with them.
        if (s->left != nullptr && s->right != nullptr) {
            TreeNode* l = LookUp(byIndex, s->left->index);
            TreeNode* r = LookUp(byIndex, s->right->index);
            if (l == nullptr || r == nullptr) return 1;
            p->left = l;
            p->right = r;
            l->anc = p;
            r->anc = p;
        }
    }

    // Hang the region back below the node the root node of sub stands for.
    TreeNode* a = LookUp(byIndex, sub->root->index);
    TreeNode* top = sub->root->left == nullptr ? nullptr : LookUp(byIndex, sub->root->left->index);
    if (a == nullptr || top == nullptr) return 1;
    // The loop has marked the region's nodes, so a marked left child shows that the region hung on
    // the left of a; otherwise it goes on the right. This test must come before the link is
    // overwritten, as the region may now have a different top.
    if (a->left != nullptr && a->left->marked == 1)
        a->left = top;
    else
        a->right = top;
    top->anc = a;
    return 0;
}

}  // namespace qv

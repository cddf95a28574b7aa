// The drawing of the user tree and the node listing of ShowNodes.
#include "tree/show_tree.h"

#include "include/qv_types.h"
#include "base/alloc.h"
#include "base/print.h"
#include "tree/tree_draw.h"

#include <cstdlib>
#include <memory>

namespace qv {

// Recursion goes as deep as the tree, and list must hold at least room pointers. The count starts
// from whatever the caller put in it, so successive calls append to one list.
void GetUserDownPass(TreeNode* node, TreeNode** list, int* count, int room) {
    if (node == nullptr) return;
    GetUserDownPass(node->left, list, count, room);
    GetUserDownPass(node->right, list, count, room);
    if (*count < room) list[*count] = node;
    (*count)++;
}

int ShowTree(TreeNode* root, int isRooted, int numTaxa) {
    const int room = 2 * numTaxa;
    // A room of zero or less still asks for one pointer, so a null result can only mean that
    // memory ran out.
    std::unique_ptr<TreeNode*, decltype(&std::free)> list(
        static_cast<TreeNode**>(SafeMalloc(static_cast<std::size_t>(room > 0 ? room : 1) * sizeof(TreeNode*))),
        &std::free);
    if (list == nullptr) {
        QuorvelPrint("   ERROR: Could not allocate downPass\n");
        return ERROR;
    }
    int count = 0;
    if (root != nullptr) {
        GetUserDownPass(root->left, list.get(), &count, room);
        GetUserDownPass(root->right, list.get(), &count, room);
        // The root goes in after both subtrees because the drawing takes the last entry of the
        // list as the root. A rooted tree of 4 taxa has 8 nodes, which just fills the room of 2 x
        // 4.
        if (count < room) list.get()[count] = root;
        count++;
    }
    // Nodes past room were counted but never stored, so the count is cut back before the drawing
    // reads that many entries. A null root leaves it at 0, and nothing is drawn.
    if (count > room) count = room;
    DrawTreeFromDownPass(list.get(), count, isRooted);
    return NO_ERROR;
}

int Dex(const TreeNode* node) { return node == nullptr ? -1 : node->index; }

void ShowNodes(TreeNode* node, int indent, int isRooted) {
    if (node == nullptr) return;
    const TreeNode* p = node;
    QuorvelPrint("   ");
    // Set by the branches that print their own newline, so that the common ending below does not
    // add a second one.
    bool lineEnded = false;
    const bool hasChild = p->left != nullptr || p->right != nullptr;
    // A node with neither children nor ancestor prints no data, only the margin and the line
    // ending.
    if (!hasChild) {
        if (p->anc != nullptr)
            QuorvelPrint("%*cN %d (l=%d r=%d a=%d) %1.15lf (%s) ", indent, ' ', Dex(p), -1, -1, Dex(p->anc), p->length,
                         p->label);
    } else if (p->left != nullptr && p->right == nullptr && p->anc == nullptr) {
        if (isRooted != 0) {
            QuorvelPrint("%*cN %d (l=%d r=%d a=%d) X.XXXXXX ", indent, ' ', Dex(p), Dex(p->left), -1, -1);
        } else {
            // The root of an unrooted tree is itself a tip, so its label is shown, or (---) when
            // the label is empty or starts with a blank or newline.
            if (p->label[0] == '\0' || p->label[0] == '\n' || p->label[0] == ' ')
                QuorvelPrint("%*cN %d (l=%d r=%d a=%d) (---) ", indent, ' ', Dex(p), Dex(p->left), -1, -1);
            else
                QuorvelPrint("%*cN %d (l=%d r=%d a=%d) (%s) ", indent, ' ', Dex(p), Dex(p->left), -1, -1, p->label);
            QuorvelPrint("\n");
            lineEnded = true;
        }
    } else if (p->anc != nullptr && p->anc->anc == nullptr && isRooted == 1) {
        QuorvelPrint("%*cN %d (l=%d r=%d a=%d) X.XXXXXX ", indent, ' ', Dex(p), Dex(p->left), Dex(p->right),
                     Dex(p->anc));
        QuorvelPrint("depth=%1.15lf\n", p->nodeDepth);
        lineEnded = true;
    } else if (p->anc != nullptr) {
        QuorvelPrint("%*cN %d (l=%d r=%d a=%d) %1.15lf ", indent, ' ', Dex(p), Dex(p->left), Dex(p->right), Dex(p->anc),
                     p->length);
    }
    if (!lineEnded) {
        if (isRooted == 1)
            QuorvelPrint("depth=%1.15lf\n", p->nodeDepth);
        else
            QuorvelPrint("\n");
    }
    ShowNodes(node->left, indent + 2, isRooted);
    ShowNodes(node->right, indent + 2, isRooted);
}

}  // namespace qv

// ASCII drawing of a tree: every tip on an even row, every interior node at a
// column set by its level, branches drawn with '-', '/', '\', '|' and '+'.
#include "tree/tree_draw.h"

#include "include/qv_types.h"
#include "base/print.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

constexpr int kLineWidth = 59;      // characters of the drawing area
constexpr int kColumns = 60;        // the width shared out among the levels
constexpr int kRootLabelWidth = 19; // characters of the root tip's label

// Writes c at position pos of the line; positions outside it are dropped.
inline void Put(std::string& line, int pos, char c) {
    if (pos >= 0 && pos < kLineWidth) line[pos] = c;
}

// Rows (x) and levels (y) of the nodes; returns the last row to draw.
int LayOut(TreeNode** list, int nNodes) {
    int row = 0;
    int tips = 0;
    for (int i = 0; i < nNodes; i++) {
        TreeNode* p = list[i];
        if (p->left != nullptr && p->right != nullptr && p->anc != nullptr) {
            p->x = p->left->x + (p->right->x - p->left->x) / 2;
            p->y = std::max(p->left->y, p->right->y) + 1;
        } else {
            p->x = row;
            row += 2;
            p->y = 0;
            if (p->left == nullptr && p->right == nullptr) tips += 2;
        }
    }
    return tips - 2;
}

// The part of row j that node p (which has an ancestor) contributes.
void DrawNodeOnRow(std::string& line, const TreeNode* p, int j, int height, int width, int isRooted) {
    const TreeNode* parent = p->anc;
    if (parent->anc != nullptr) {
        if (p->x == j) {
            const int s = (height - parent->y) * width;
            int e = (height - p->y) * width;
            if (p->y == 0 || e > kLineWidth) e = kLineWidth;
            for (int k = s; k < e; k++) Put(line, k, '-');
            Put(line, s, parent->left == p ? '/' : '\\');
            if (p->left != nullptr) Put(line, e, '+');
        } else if (p->left != nullptr && p->right != nullptr) {
            if ((p->left->x < j && j < p->x) || (p->x < j && j < p->right->x))
                Put(line, (height - p->y) * width, '|');
        }
        return;
    }

    // p is the top node, the only child of the root node or root tip.
    if (p->left != nullptr && p->right != nullptr) {
        if ((p->left->x < j && j <= p->x) || (p->x < j && j < p->right->x)) Put(line, 0, '|');
    }
    if (isRooted != 0) {
        if (j == p->x) Put(line, 0, '+');
    } else {
        if (j > p->x) Put(line, 0, '|');
        if (p->right != nullptr && j == p->right->x) Put(line, 0, '+');
    }
}

}  // namespace

int DrawTreeFromDownPass(TreeNode** list, int nNodes, int isRooted) {
    if (list == nullptr || nNodes < 1) return NO_ERROR;
    const int lastRow = LayOut(list, nNodes);
    const TreeNode* root = list[nNodes - 1];
    // A tree whose top node is a tip has no levels to share the width out
    // among; it is drawn as if it had one.
    int height = root->left != nullptr ? root->left->y : 0;
    if (height < 1) height = 1;
    // A tree of more levels than columns still gets one column per level.
    const int width = height < kColumns ? kColumns / height : 1;

    for (int j = 0; j <= lastRow; j++) {
        std::string line(kLineWidth, ' ');
        const char* name = "";
        for (int i = 0; i < nNodes; i++) {
            const TreeNode* p = list[i];
            if (j % 2 == 0 && p->left == nullptr && p->x == j) name = p->label;
            if (p->anc != nullptr) DrawNodeOnRow(line, p, j, height, width, isRooted);
        }
        if (j % 2 == 0)
            QuorvelPrint("   %s %s\n", line.c_str(), name);
        else
            QuorvelPrint("   %s \n", line.c_str());
    }

    if (isRooted == 0) {
        std::string line(kLineWidth, '-');
        line[0] = '\\';
        const std::string rootName = std::string(root->label).substr(0, kRootLabelWidth);
        QuorvelPrint("   |\n");
        QuorvelPrint("   %s %s\n", line.c_str(), rootName.c_str());
    }
    return NO_ERROR;
}

int ShowMCMCTree(Tree* tree) {
    DrawTreeFromDownPass(tree->allDownPass, tree->nNodes, tree->isRooted);
    return 0;
}

}  // namespace qv

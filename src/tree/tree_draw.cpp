// ASCII drawing of a tree: every tip on an even row, every interior node at a
// column set by its level, branches drawn with '-', '/', '\', '|' and '+'.
#include "tree/tree_draw.h"

#include "include/qv_types.h"
#include "base/print.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr int kLineWidth = 59;       // characters of the drawing area
constexpr int kColumns = 60;         // the width shared out among the levels
constexpr int kRootLabelWidth = 19;  // characters of the root tip's label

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
            if ((p->left->x < j && j < p->x) || (p->x < j && j < p->right->x)) Put(line, (height - p->y) * width, '|');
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

// The rows that node p (which has an ancestor) can draw on: its own row and
// those between its children. A node whose branch starts right of the
// drawing draws nothing (its joint and the bar below it lie further right);
// only the nodes of the levels that fit can.
bool RowsOfNode(const TreeNode* p, int height, int width, int* first, int* last) {
    if (p->anc->anc != nullptr && (height - p->anc->y) * width >= kLineWidth) return false;
    *first = *last = p->x;
    if (p->anc->anc == nullptr) {
        // The top node draws the bar in the first column, on any row.
        *first = 0;
        *last = INT_MAX;
    } else if (p->left != nullptr && p->right != nullptr) {
        *first = std::min({*first, p->left->x, p->right->x});
        *last = std::max({*last, p->left->x, p->right->x});
    }
    return true;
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

    // Each row is drawn by the nodes that reach it, in the order of the list
    // (a later node draws over an earlier one), so that a deep tree costs
    // the rows times the few levels that fit, not the rows times the nodes.
    const std::size_t rows = lastRow >= 0 ? static_cast<std::size_t>(lastRow) + 1 : 0;
    std::vector<const char*> names(rows, "");
    std::vector<std::vector<int>> startingAt(rows);
    std::vector<int> lastRowOf(static_cast<std::size_t>(nNodes), -1);
    for (int i = 0; i < nNodes; i++) {
        const TreeNode* p = list[i];
        if (p->left == nullptr && p->x >= 0 && p->x <= lastRow) names[static_cast<std::size_t>(p->x)] = p->label;
        int first = 0, last = 0;
        if (p->anc == nullptr || !RowsOfNode(p, height, width, &first, &last) || first > lastRow || last < 0) continue;
        startingAt[static_cast<std::size_t>(std::max(first, 0))].push_back(i);
        lastRowOf[static_cast<std::size_t>(i)] = last;
    }

    std::set<int> active;
    for (int j = 0; j <= lastRow; j++) {
        active.insert(startingAt[static_cast<std::size_t>(j)].begin(), startingAt[static_cast<std::size_t>(j)].end());
        std::string line(kLineWidth, ' ');
        for (auto it = active.begin(); it != active.end();) {
            DrawNodeOnRow(line, list[*it], j, height, width, isRooted);
            it = lastRowOf[static_cast<std::size_t>(*it)] == j ? active.erase(it) : std::next(it);
        }
        if (j % 2 == 0)
            QuorvelPrint("   %s %s\n", line.c_str(), names[static_cast<std::size_t>(j)]);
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

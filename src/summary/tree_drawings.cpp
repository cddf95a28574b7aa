// The cladogram and the phylogram of a tree of ConNode records.
//
// The cladogram puts every tip in the same column; a tree deeper than a
// fifth of the tree part is drawn in pieces: a subtree is drawn on its own
// (introduced by "Subtree rooted at node n") and shown as "(n)" in the tip
// column of the pieces drawn after it.
#include "summary/tree_drawings.h"

#include "base/print.h"
#include "base/settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qv {

namespace {

// Node states of the cladogram.
constexpr int kNotDrawn = 0;
// In the piece being drawn now. Only these nodes get a row, and their x has changed from a depth
// to a column.
constexpr int kInPiece = 1;
// Finished in an earlier piece. The root of a subtree piece is set back to kNotDrawn, so that it
// can appear once more as "(n)".
constexpr int kDrawn = 2;

// The smallest tree part of a cladogram: narrower drawings would leave
// pieces of single tips. Labels that leave less for the tree widen the
// drawing to a tree part of half the width.
constexpr int kMinTreeColumns = 10;

// Characters outside the line are dropped, so text that is too long is cut and never lengthens the
// line.
void Put(std::string& line, int col, char c) {
    if (col >= 0 && col < static_cast<int>(line.size())) line[static_cast<std::size_t>(col)] = c;
}

void Put(std::string& line, int col, const std::string& text) {
    for (std::size_t k = 0; k < text.size(); k++) Put(line, col + static_cast<int>(k), text[k]);
}

// Both ends are included; nothing is drawn when from is greater than to.
void Dashes(std::string& line, int from, int to) {
    for (int col = from; col <= to; col++) Put(line, col, '-');
}

// Children form a chain through sib that starts at left; a tip gives null.
ConNode* LastChild(ConNode* p) {
    ConNode* c = p->left;
    while (c != nullptr && c->sib != nullptr) c = c->sib;
    return c;
}

int LongestTipLabel(const std::vector<ConNode*>& list) {
    std::size_t longest = 0;
    for (const ConNode* p : list)
        if (p->left == nullptr) longest = std::max(longest, p->label.size());
    return static_cast<int>(longest);
}

// Rows: a node whose children are drawn with it sits between its first and
// its last child; every other node takes the next even row.
int AssignRows(const std::vector<ConNode*>& list, bool (*withChildren)(const ConNode*),
               bool (*included)(const ConNode*)) {
    // The list has children before their parents, so the rows of the children are known when a
    // parent is reached. Children on rows 0 and 2 put the parent on row 1; rows 1 and 4 give 2.5,
    // which becomes 3.
    int nextRow = 0, lastRow = 0;
    for (ConNode* p : list) {
        if (!included(p)) continue;
        if (withChildren(p))
            p->y = static_cast<int>((p->left->y + LastChild(p)->y) * 0.5 + 0.5);
        else {
            p->y = nextRow;
            // Steps of two leave a free row between neighbouring tips for the inner nodes and the
            // vertical lines.
            nextRow += 2;
        }
        lastRow = std::max(lastRow, p->y);
    }
    return lastRow;
}

bool InPiece(const ConNode* p) { return p->mark == kInPiece; }
// Testing the first child is enough, since siblings enter a piece together.
bool ChildrenInPiece(const ConNode* p) { return p->left != nullptr && p->left->mark == kInPiece; }
bool Always(const ConNode*) { return true; }
bool HasChildren(const ConNode* p) { return p->left != nullptr; }

// Adding 0.5 before the cast rounds to the nearest whole number: 94.6 is shown as 95.
std::string SupportText(const ConNode* p) { return FormatString("%d", static_cast<int>(0.5 + p->support)); }

// The node that roots the next piece: the root, unless some undrawn node
// reaches the piece depth; then the last child one level below it.
ConNode* ChoosePiece(const std::vector<ConNode*>& list, ConNode* root, int pieceDepth) {
    ConNode* found = nullptr;
    for (ConNode* p : list) {
        // Drawn nodes are passed over; undrawn ones get x afresh as their number of levels above
        // the deepest tip. ShowConTree later replaces it by a column.
        if (p->mark != kNotDrawn) continue;
        p->x = 0;
        // A node whose first child was drawn in an earlier piece counts as
        // depth 0, like a tip.
        if (p->left != nullptr && p->left->mark == kNotDrawn) {
            int deepest = 0;
            for (const ConNode* c = p->left; c != nullptr; c = c->sib) deepest = std::max(deepest, c->x);
            p->x = deepest + 1;
        }
        // Children come first in the list, so the first node to get here has exactly the piece
        // depth. Stopping is harmless for the piece, because the descendants of the node already
        // have their depths.
        if (p->x >= pieceDepth) {
            found = p;
            break;
        }
    }
    // What is left fits into one drawing, so the root takes it all; this is the last piece.
    if (found == nullptr) return root;
    ConNode* chosen = found;
    // The chosen child is one level shallower than the limit. As pieceDepth is at least 2, it
    // still has undrawn children, so each such piece makes progress.
    for (ConNode* c = found->left; c != nullptr; c = c->sib)
        if (c->x == found->x - 1 && c->mark == kNotDrawn) chosen = c;
    return chosen;
}

}  // namespace

// Draws piece after piece until every node has its final place. It overwrites index of the inner
// nodes and the mark, x and y of the nodes, so their earlier values are lost.
int ShowConTree(FILE* fp, int nNodes, ConNode* root, int width, int showSupport) {
    if (root == nullptr) return NO_ERROR;
    std::vector<ConNode*> list = ConDownPass(root);
    int tips = 0;
    for (const ConNode* p : list)
        if (p->left == nullptr) tips++;
    // Inner nodes are numbered after the tips in down-pass order: with 5 tips the first is 5.
    // Headings and "(n)" entries both use this index and therefore agree.
    int number = tips;
    for (ConNode* p : list)
        if (p->left != nullptr) p->index = number++;

    // The first value is the room for "(n)", the digits and two parentheses: 50 nodes give 4
    // columns.
    const int labelWidth =
        std::max(static_cast<int>(std::log10(static_cast<double>(std::max(nNodes, 1))) + 3), LongestTipLabel(list));
    int treeColumns = width - labelWidth - 1;
    // With width 80 and labels of 75 only 4 columns would remain, so the tree gets 40 and the line
    // grows to 116.
    if (treeColumns < kMinTreeColumns) treeColumns = std::max(width / 2, kMinTreeColumns);
    const int lineWidth = treeColumns + 1 + labelWidth;
    const int pieceDepth = treeColumns / 5;

    for (ConNode* p : list) p->mark = kNotDrawn;
    // Counts nodes not yet in their final place. The root of a subtree piece is not subtracted
    // there, because it is drawn again in a later piece.
    int remaining = static_cast<int>(list.size());
    bool subtreeShown = false;
    std::vector<char> vertical(static_cast<std::size_t>(treeColumns), 0);
    while (remaining > 0) {
        const int before = remaining;
        ConNode* piece = ChoosePiece(list, root, pieceDepth);
        if (piece->anc != nullptr) {
            QuorvelPrintf(fp, "%s   Subtree rooted at node %d:\n\n", spacer, piece->index);
            subtreeShown = true;
        } else if (subtreeShown) {
            QuorvelPrintf(fp, "%s   Root part of tree:\n\n", spacer);
        }

        const int depth = piece->x;
        // A subtree needs one level more, for the stem that leads from the left edge to its root.
        const int levels = piece->anc != nullptr ? depth + 1 : depth;
        // Maps depth 0 to the last tree column and depth levels to column 0. With 50 columns and 4
        // levels, depth 2 lands in column 25. A tree of one node has no levels and would divide by
        // zero.
        auto column = [&](int d) {
            if (levels <= 0) return treeColumns - 1;
            return static_cast<int>(treeColumns - 0.5 - static_cast<double>(d) / levels * (treeColumns - 1));
        };
        piece->mark = kInPiece;
        piece->x = column(depth);
        // Walks backwards from the node before the root, so a parent is marked before its children
        // are tested. Children already drawn keep their mark, which is what makes their parent
        // appear as "(n)".
        for (std::size_t k = list.size() - 1; k-- > 0;) {
            ConNode* p = list[k];
            if (p->mark == kNotDrawn && p->anc != nullptr && p->anc->mark == kInPiece) {
                p->mark = kInPiece;
                p->x = column(p->x);
            }
        }

        const int lastRow = AssignRows(list, ChildrenInPiece, InPiece);
        std::fill(vertical.begin(), vertical.end(), 0);
        for (int row = 0; row <= lastRow; row++) {
            std::string line(static_cast<std::size_t>(lineWidth), ' ');
            for (ConNode* u : list) {
                if (u->mark != kInPiece || u->y != row) continue;
                if (u->left == nullptr)
                    Put(line, treeColumns + 1, u->label);
                else if (u->left->mark == kDrawn)
                    Put(line, treeColumns + 1, FormatString("(%d)", u->index));
                if (u->anc == nullptr) {
                    Put(line, u->x, '+');
                    remaining--;
                } else if (u->anc->mark != kInPiece) {
                    // The stem of a subtree piece; remaining is left alone here.
                    Dashes(line, 0, u->x - 1);
                    Put(line, u->x, '+');
                    if (showSupport == 1) {
                        const std::string s = SupportText(u);
                        Put(line, static_cast<int>((u->x - static_cast<int>(s.size()) - 1) * 0.5 + 1.5), s);
                    }
                } else {
                    const ConNode* p = u->anc;
                    Dashes(line, p->x + 1, u->x);
                    // The first child opens the vertical line of its parent and the last one
                    // closes it. The rows between them get their bars after all nodes of the row
                    // are placed.
                    if (p->left == u) {
                        Put(line, p->x, '/');
                        if (p->x >= 0 && p->x < treeColumns) vertical[static_cast<std::size_t>(p->x)] = 1;
                    }
                    if (u->sib == nullptr) {
                        Put(line, p->x, '\\');
                        if (p->x >= 0 && p->x < treeColumns) vertical[static_cast<std::size_t>(p->x)] = 0;
                    }
                    if (u->left != nullptr && u->left->mark != kDrawn) {
                        Put(line, u->x, '+');
                        if (showSupport == 1) {
                            // Centres the support between the two nodes: with columns 10 and 20,
                            // "95" starts at column 15.
                            const std::string s = SupportText(u);
                            Put(line,
                                static_cast<int>(p->x + 1.5 + (u->x - p->x - static_cast<int>(s.size()) - 1) * 0.5), s);
                        }
                    }
                    remaining--;
                }
            }
            // Only blanks are filled, so a bar never overwrites a branch or a node.
            for (int col = 0; col < treeColumns; col++)
                if (line[static_cast<std::size_t>(col)] == ' ' && vertical[static_cast<std::size_t>(col)] == 1)
                    line[static_cast<std::size_t>(col)] = '|';
            QuorvelPrintf(fp, "%s   %s\n", spacer, line.c_str());
        }

        for (ConNode* p : list)
            if (p->mark == kInPiece) p->mark = kDrawn;
        // Must follow the loop above, which would otherwise mark the piece root as drawn for good.
        // Its children stay drawn, so it now counts as a tip of depth 0.
        if (piece->anc != nullptr && piece->anc->mark == kNotDrawn) piece->mark = kNotDrawn;
        if (remaining == before) break;  // nothing drawn: the tree is malformed
    }
    return NO_ERROR;
}

// Places nodes by their distance from the root, with one scale for the whole tree, and needs no
// pieces. It overwrites depth, x and y of the nodes.
int ShowConPhylogram(FILE* fp, int nNodes, ConNode* root, int width) {
    (void)nNodes;
    if (root == nullptr) return NO_ERROR;
    std::vector<ConNode*> list = ConDownPass(root);
    root->depth = 0.0;
    // Goes from the root towards the tips, so the depth of the parent is ready. The length of the
    // root itself is not used.
    for (std::size_t k = list.size() - 1; k-- > 0;) list[k]->depth = list[k]->anc->depth + list[k]->length;

    // Leaves at least kMinTreeColumns beside the longest label, which also keeps the divisor below
    // positive.
    const int lineWidth = std::max(width, LongestTipLabel(list) + 2 + kMinTreeColumns);
    // The tip that needs the most depth per column decides, so every label fits. A depth of 0.7
    // with a label of 8 on a line of 80 needs 0.7 / 70 = 0.01.
    double scale = 0.0;  // depth per column
    for (const ConNode* p : list)
        if (p->left == nullptr) scale = std::max(scale, p->depth / (lineWidth - static_cast<int>(p->label.size()) - 2));
    // Without any positive tip depth there is no scale to divide by, and nothing is printed.
    if (!(scale > 0.0)) return NO_ERROR;
    // The clamp matters because x is used unchecked as an index into lines.
    for (ConNode* p : list) p->x = std::clamp(static_cast<int>(p->depth / scale + 0.5), 0, lineWidth - 1);

    const int lastRow = AssignRows(list, HasChildren, Always);
    // The vertical lines that pass through each column.
    std::vector<int> lines(static_cast<std::size_t>(lineWidth), 0);
    // A count and not a flag, since several parents with short branches can share one column.
    auto count = [&](int col) -> int& { return lines[static_cast<std::size_t>(col)]; };
    for (int row = 0; row <= lastRow; row++) {
        std::string line(static_cast<std::size_t>(lineWidth), ' ');
        for (ConNode* p : list) {
            if (p->y != row) continue;
            if (p->anc == nullptr) {
                Put(line, p->x, '+');
                continue;
            }
            const ConNode* q = p->anc;
            Dashes(line, q->x + 1, p->x);
            if (q->left == p) {
                // The corner is drawn only when no other line runs through the column; otherwise
                // the bar of that line stays visible.
                Put(line, q->x, count(q->x) == 0 ? '/' : '|');
                count(q->x)++;
            }
            if (p->sib == nullptr) {
                Put(line, q->x, count(q->x) == 1 ? '\\' : '|');
                count(q->x)--;
            }
            // A node in the same column as its parent gets a bar, so that it does not break the
            // vertical line. Tip labels start two columns further right, which leaves a blank.
            if (p->left != nullptr)
                Put(line, p->x, p->x == q->x ? '|' : '+');
            else
                Put(line, p->x + 2, p->label);
        }
        for (int col = 0; col < lineWidth; col++)
            if (line[static_cast<std::size_t>(col)] == ' ' && lines[static_cast<std::size_t>(col)] >= 1)
                line[static_cast<std::size_t>(col)] = '|';
        QuorvelPrintf(fp, "%s   %s\n", spacer, line.c_str());
    }

    // Starts from the largest power of ten that spans at most about 80 columns, then shortens the
    // bar and its value by the same factor. A scale of 0.5 gives 10 in 20 columns, halved to 5 in
    // 10; a scale of 0.125 gives 10 in 80, cut to 2 in 16.
    double bar = std::pow(10.0, std::floor(std::log10(scale * 80.0)));
    int columns = static_cast<int>(bar / scale);
    if (columns > 80) {
        columns /= 10;
        bar /= 10.0;
    } else if (columns > 40) {
        columns /= 5;
        bar /= 5.0;
    } else if (columns > 16) {
        columns /= 2;
        bar /= 2.0;
    }
    QuorvelPrintf(fp, "%s   |%s| %1.3lf expected changes per site\n\n", spacer,
                  std::string(static_cast<std::size_t>(std::max(columns, 0)), '-').c_str(), bar);
    return NO_ERROR;
}

}  // namespace qv

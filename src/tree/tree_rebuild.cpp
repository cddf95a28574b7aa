// Rebuilding the topology of a tree from the Newick text of a tree file.
//
// The text holds taxon numbers (from 1) as labels and optional branch lengths
// after ":"; a rooted tree has two members at its top level, an unrooted tree
// three, the third a single taxon that becomes the root tip. Node 0 is the
// top node, "(" opens a new first child of the current node, "," a sibling
// and ")" returns to the parent.
#include "tree/tree_rooting.h"

#include "base/print.h"
#include "base/settings.h"
#include "tree/tree_utils.h"

#include <cctype>
#include <string>
#include <vector>

namespace qv {

namespace {

struct NewickReader {
    NewickReader(Tree* t, int tips, int nodeLimit) : tree(t), nTips(tips), limit(nodeLimit), used(tips, 0) {}

    Tree* tree;
    int nTips;
    int limit;                // nodes the text may create
    int nUsed = 1;            // nodes created so far (node 0 is the top)
    TreeNode* p = nullptr;    // current node
    TreeNode* rootTip = nullptr;
    std::string label;        // characters of the taxon number being read
    bool inLength = false;    // a branch length is being read over
    bool done = false;        // the top level is closed
    std::vector<char> used;   // taxa already placed

    int Fail(const char* message) {
        QuorvelPrint(message, spacer);
        return ERROR;
    }

    TreeNode* NewNode() { return nUsed < limit ? &tree->nodes[nUsed++] : nullptr; }

    // The characters read since the last punctuation are the taxon number of
    // the current node when it is a tip (no right child).
    int TakeLabel() {
        if (p->right != nullptr || inLength) {
            if (!label.empty()) return Fail("%s   Tree description is malformed\n");
            return NO_ERROR;
        }
        if (label.empty()) return Fail("%s   Tree description is malformed\n");
        long value = 0;
        for (char ch : label) {
            if (!std::isdigit(static_cast<unsigned char>(ch))) return Fail("%s   Tree description is malformed\n");
            value = value * 10 + (ch - '0');
            if (value > nTips) break;
        }
        if (value < 1 || value > nTips) {
            QuorvelPrint("%s   Taxon number %s in tree description is out of range\n", spacer, label.c_str());
            return ERROR;
        }
        if (used[value - 1] != 0) {
            QuorvelPrint("%s   Taxon %ld appears more than once in tree description\n", spacer, value);
            return ERROR;
        }
        used[value - 1] = 1;
        p->index = static_cast<int>(value - 1);
        label.clear();
        return NO_ERROR;
    }

    int OpenChild() {
        if (inLength || !label.empty() || p->left != nullptr) return Fail("%s   Tree description is malformed\n");
        TreeNode* n = NewNode();
        if (n == nullptr) return Fail("%s   Tree description has more nodes than the tree can hold\n");
        p->left = n;
        n->anc = p;
        p = n;
        return NO_ERROR;
    }

    int NextSibling() {
        if (p == rootTip) return Fail("%s   Tree description is not a bifurcating tree of all taxa\n");
        TreeNode* a = p->anc;
        if (a == nullptr) return Fail("%s   Tree description is malformed\n");
        TreeNode* n = nullptr;
        if (a->right == nullptr) {
            if ((n = NewNode()) == nullptr) return Fail("%s   Tree description has more nodes than the tree can hold\n");
            a->right = n;
            n->anc = a;
        } else if (tree->isRooted == 0 && a == &tree->nodes[0] && rootTip == nullptr) {
            // A third member at the top level: the root tip.
            if ((n = NewNode()) == nullptr) return Fail("%s   Tree description has more nodes than the tree can hold\n");
            a->anc = n;
            n->left = a;
            rootTip = n;
        } else {
            return Fail("%s   Tree description is not a bifurcating tree of all taxa\n");
        }
        p = n;
        return NO_ERROR;
    }

    int CloseGroup() {
        if (p == rootTip) {
            p = &tree->nodes[0];
            done = true;
            return NO_ERROR;
        }
        TreeNode* a = p->anc;
        if (a == nullptr) return Fail("%s   Tree description has unbalanced parentheses\n");
        if (a->right == nullptr) return Fail("%s   Tree description is not a bifurcating tree of all taxa\n");
        p = a;
        if (p == &tree->nodes[0]) done = true;
        return NO_ERROR;
    }

    int Read(const char* text) {
        for (const char* s = text; *s != '\0'; s++) {
            const char ch = *s;
            if (std::isspace(static_cast<unsigned char>(ch))) continue;
            if (done) return Fail("%s   Tree description is malformed\n");
            if (ch == ',' || ch == ')' || ch == ':') {
                if (ch == ':' && inLength) return Fail("%s   Tree description is malformed\n");
                if (TakeLabel() == ERROR) return ERROR;
                inLength = false;
            }
            int status = NO_ERROR;
            switch (ch) {
                case '(': status = OpenChild(); break;
                case ',': status = NextSibling(); break;
                case ')': status = CloseGroup(); break;
                case ':': inLength = true; break;
                default:
                    if (!inLength) label.push_back(ch);
                    break;
            }
            if (status == ERROR) return ERROR;
        }
        if (!done || !label.empty()) return Fail("%s   Tree description has unbalanced parentheses\n");
        if (nUsed != limit) return Fail("%s   Tree description is not a bifurcating tree of all taxa\n");
        return NO_ERROR;
    }
};

}  // namespace

int RecreateTree(Tree* tree, const char* text) {
    const int nNodes = tree->nNodes;
    const int nTips = tree->isRooted == 1 ? nNodes / 2 : (nNodes + 2) / 2;
    tree->root = nullptr;
    if (text == nullptr || nTips < 2 || nNodes > TreeNodeCapacity(tree)) {
        QuorvelPrint("%s   Tree description is malformed\n", spacer);
        return ERROR;
    }
    for (int i = 0; i < nNodes; i++) {
        TreeNode* q = &tree->nodes[i];
        q->left = q->right = q->anc = nullptr;
        q->index = -1;
    }

    // The text starts at its first "(", which opens the top node's children.
    while (*text != '\0' && *text != '(') text++;
    if (*text == '\0') {
        QuorvelPrint("%s   Tree description is malformed\n", spacer);
        return ERROR;
    }

    NewickReader reader(tree, nTips, tree->isRooted == 1 ? nNodes - 1 : nNodes);
    reader.p = &tree->nodes[0];
    if (reader.Read(text) == ERROR) return ERROR;

    if (tree->isRooted == 1) {
        TreeNode* r = &tree->nodes[nNodes - 1];
        r->left = &tree->nodes[0];
        tree->nodes[0].anc = r;
    }

    int next = nTips;
    for (int i = 0; i < nNodes; i++) {
        TreeNode* q = &tree->nodes[i];
        if (q->index == -1) q->index = next++;
        if (q->anc == nullptr) tree->root = q;
    }
    GetDownPass(tree);
    return NO_ERROR;
}

}  // namespace qv

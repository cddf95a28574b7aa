// Rebuilding the topology of a tree from the Newick text of a tree file.
//
// The text holds taxon numbers (from 1) as labels and optional branch lengths
// after ":"; a rooted tree has two members at its top level, an unrooted tree
// three, the third a single taxon that becomes the root tip. The shared
// reader (tree/newick_text.h, form TreeFileLine) builds the nodes in the
// order of the text, node 0 the top group; they keep those positions in the
// tree's node array.
#include "base/print.h"
#include "base/settings.h"
#include "tree/newick_text.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"

#include <cctype>
#include <string>
#include <vector>

namespace qv {

namespace {

int Fail(const char* message) {
    QuorvelPrint(message, spacer);
    return ERROR;
}

const char* const kMalformed = "%s   Tree description is malformed\n";
const char* const kUnbalanced = "%s   Tree description has unbalanced parentheses\n";
const char* const kNotBifurcating = "%s   Tree description is not a bifurcating tree of all taxa\n";

// The message of a failure of the reader.
const char* ReadFailure(const NewickRead& r) {
    switch (r.error) {
        case NewickTextError::EndInMember:
        case NewickTextError::EndInGroup: return kUnbalanced;
        case NewickTextError::Builder:
            switch (r.status) {
                case NewickStatus::NoRoom: return "%s   Tree description has more nodes than the tree can hold\n";
                case NewickStatus::NotBifurcating:
                case NewickStatus::SingleMember: return kNotBifurcating;
                case NewickStatus::TooManyClosings: return kUnbalanced;
                default: return kMalformed;
            }
        default: return kMalformed;
    }
}

// The taxon (from 0) of a tip's label, a number from 1 to nTips not used
// before in the text; -1 after a message.
int TaxonOfLabel(const std::string& label, int nTips, std::vector<char>* used) {
    long value = 0;
    for (char ch : label) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) {
            QuorvelPrint(kMalformed, spacer);
            return -1;
        }
        value = value * 10 + (ch - '0');
        if (value > nTips) break;
    }
    if (value < 1 || value > nTips) {
        QuorvelPrint("%s   Taxon number %s in tree description is out of range\n", spacer, label.c_str());
        return -1;
    }
    if ((*used)[value - 1] != 0) {
        QuorvelPrint("%s   Taxon %ld appears more than once in tree description\n", spacer, value);
        return -1;
    }
    (*used)[value - 1] = 1;
    return static_cast<int>(value - 1);
}

}  // namespace

int RecreateTree(Tree* tree, const char* text) {
    const int nNodes = tree->nNodes;
    const int nTips = tree->isRooted == 1 ? nNodes / 2 : (nNodes + 2) / 2;
    tree->root = nullptr;
    if (text == nullptr || nTips < 2 || nNodes > TreeNodeCapacity(tree)) return Fail(kMalformed);
    for (int i = 0; i < nNodes; i++) {
        TreeNode* q = &tree->nodes[i];
        q->left = q->right = q->anc = nullptr;
        q->index = -1;
    }

    // The nodes the text may make: all but the root node of a rooted tree.
    const int limit = tree->isRooted == 1 ? nNodes - 1 : nNodes;
    NewickBuilder b;
    b.Start({limit, true, tree->isRooted == 1 ? NewickBasal::Refuse : NewickBasal::TipAbove, true});
    std::vector<char> used(static_cast<std::size_t>(nTips), 0);
    const NewickRead r = ReadNewickText(text, NewickForm::TreeFileLine, &b, [&](const std::string& label, int node) {
        const int taxon = TaxonOfLabel(label, nTips, &used);
        b.SetTaxon(node, taxon);
        return taxon >= 0;
    });
    if (r.error == NewickTextError::TipRefused) return ERROR;
    if (!r.ok()) return Fail(ReadFailure(r));
    if (b.Count() != limit) return Fail(kNotBifurcating);

    LinkBuiltNodes(b, tree->nodes);
    for (int i = 0; i < limit; i++)
        if (b[i].isTip) tree->nodes[i].index = b[i].taxon;
    if (tree->isRooted == 1) {
        TreeNode* root = &tree->nodes[nNodes - 1];
        root->left = &tree->nodes[0];
        tree->nodes[0].anc = root;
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

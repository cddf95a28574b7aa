// The usertree command: reads a tree in Newick form, token by token, through
// the node builder (tree/newick_builder.h) into the user tree.
//
// The builder reads the description in a rooted binary form (shape Raise): a
// third member at the top of the tree, which makes the tree unrooted, is
// raised above the old top and becomes the new top, so the last member
// raised that way is the root tip. When the description is complete the
// builder's nodes take the same positions in the user tree's node array; a
// raised node is marked until the numbering, and a rooted tree gets its root
// node in the next free position.
#include "tree/user_tree.h"

#include "include/mem_allocs.h"
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/set_expression.h"
#include "interpreter/tokenizer.h"
#include "tree/branch_length.h"
#include "tree/handlers.h"
#include "tree/newick_builder.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"

#include <cstdio>
#include <string>

namespace qv {

namespace {

NewickBuilder builder;  // the description being read
int foundColon = 0;     // a ":" came: a number is a branch length

// Whether the next node would still fit a rooted tree of all taxa.
bool RoomForNode() {
    if (builder.HasRoom()) return true;
    QuorvelPrint("%s   Too many nodes on user tree\n", spacer);
    return false;
}

// What the builder said of a new member. forTaxon chooses the message of a
// node with three children.
bool Joined(NewickStatus status, bool forTaxon) {
    if (status == NewickStatus::Ok) return true;
    if (status == NewickStatus::NoRoom)
        QuorvelPrint("%s   Too many nodes on user tree\n", spacer);
    else if (forTaxon)
        QuorvelPrint("%s   Tree is not bifurcating\n", spacer);
    else
        QuorvelPrint("\n   ERROR: Tree is not bifurcating\n");
    return false;
}

int StartTree() {
    if (memAllocs[ALLOC_USERTREE] == 1) FreeUserTree();
    isUserTreeDefined = 0;
    userTree = AllocateTree(numTaxa, 1);
    if (userTree == nullptr) {
        QuorvelPrint("%s   Could not allocate space for user tree\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_USERTREE] = 1;
    // Every node of a rooted tree of all taxa but its root node, which the
    // end of the description adds.
    NewickShape shape;
    shape.capacity = userTree->nNodes - 1;
    shape.basal = NewickBasal::Raise;
    builder.Start(shape);
    foundColon = 0;
    userBrlensDef = 0;
    for (int i = 0; i < numTaxa; i++) tempSet[i] = 0;
    expecting = Expecting(TOKEN_LPAREN);
    return NO_ERROR;
}

int NewNode() {
    if (builder.Count() > 0 && !RoomForNode()) return ERROR;
    if (!Joined(builder.Open(), false)) return ERROR;
    expecting = Expecting(TOKEN_LPAREN) | Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
    return NO_ERROR;
}

// The taxon (from 0) that a word names, or -1 after the message.
int TaxonOfWord(const char* tkn) {
    int index = 0;
    if (CheckString(tkn, taxaNames, &index) == ERROR || index < 1 || index > numTaxa) {
        QuorvelPrint("%s   Could not find taxon %s in list of taxa\n", spacer, tkn);
        return -1;
    }
    if (tempSet[index - 1] == 1) {
        QuorvelPrint("%s   Taxon name %s already used in tree\n", spacer, tkn);
        return -1;
    }
    return index - 1;
}

// The taxon (from 0) that a number names: the taxon of that name when there
// is one, else the taxon of that number from 1; -1 after the message.
int TaxonOfNumber(const char* tkn) {
    int index = 0;
    if (CheckString(tkn, taxaNames, &index) == NO_ERROR && index >= 1 && index <= numTaxa) {
        if (tempSet[index - 1] == 1) {
            QuorvelPrint("%s   Taxon %d has already been used in tree\n", spacer, index);
            return -1;
        }
        return index - 1;
    }
    const int n = ReadLeadingInt(tkn);
    if (n < 1 || n > numTaxa) {
        QuorvelPrint("%s   Taxon number is out of range\n", spacer);
        return -1;
    }
    if (tempSet[n - 1] == 1) {
        QuorvelPrint("%s   Taxon name %d has already been used in tree\n", spacer, n);
        return -1;
    }
    return n - 1;
}

int AddTaxon(const char* tkn, bool isWord) {
    if (!RoomForNode()) return ERROR;
    const int taxon = isWord ? TaxonOfWord(tkn) : TaxonOfNumber(tkn);
    if (taxon < 0) return ERROR;

    std::string name = tkn;
    if (!isWord && NameFromList(taxaNames, taxon + 1, &name) == ERROR) {
        QuorvelPrint("%s   Error getting taxon name\n", spacer);
        return ERROR;
    }
    tempSet[taxon] = 1;
    if (!Joined(builder.Tip(name), true)) return ERROR;
    builder.SetTaxon(builder.Current(), taxon);
    expecting = Expecting(TOKEN_COLON) | Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// The length belongs to the current node, or to the group a raised node was
// raised from.
int ReadBranchLength(const char* tkn) {
    const int current = builder.Current();
    if (current < 0 || (builder[current].raised && builder[current].first < 0)) {
        QuorvelPrint("%s   Cannot assign branch length to left node\n", spacer);
        return ERROR;
    }
    double length = 0.0;
    if (ReadBranchLengthToken(tkn, &length) == ERROR) return ERROR;
    builder.Length(length);
    userBrlensDef = 1;
    foundColon = 0;
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// "," and ")": down to the group of the current node, or from a raised node
// to the group it was raised from. Node 0 is the outermost group: once its
// ")" has been read nothing lies below it, also when a third basal member
// was raised above it (else the surplus ")" of ((A,B),(C,D),E))); would walk
// from it to that member and back).
bool GoDown(bool closing) {
    if ((closing ? builder.Close() : builder.Next()) == NewickStatus::Ok) return true;
    QuorvelPrint("%s   Cannot go down\n", spacer);
    return false;
}

// The builder's nodes at the same positions of the user tree's node array;
// the top of the description is the root until a rooted tree gets its root
// node.
void PlaceBuiltTree() {
    LinkBuiltNodes(builder, userTree->nodes);
    for (int i = 0; i < builder.Count(); i++) {
        const NewickNode& n = builder[i];
        TreeNode* p = &userTree->nodes[i];
        p->marked = n.raised ? 1 : 0;
        if (n.hasLength) p->length = n.length;
        if (!n.isTip) continue;
        p->index = n.taxon;
        std::snprintf(p->label, sizeof p->label, "%s", n.label.c_str());
    }
    userTree->root = &userTree->nodes[builder.Top()];
}

// The node numbering of FinishTree, for one node.
void NumberNode(TreeNode* p, int* next, int isRooted) {
    p->marked = 0;
    if (p->left != nullptr && p->right != nullptr) {
        p->index = (*next)++;
    } else if (p->left != nullptr) {
        // The root tip of an unrooted tree keeps its taxon number.
        if (!(isRooted == 0 && p->anc == nullptr)) p->index = (*next)++;
    } else if (p->right != nullptr || p->anc == nullptr) {
        p->index = (*next)++;
    }
}

// A group of one member, as in ((A),B), leaves a node with one child that
// no traversal, drawing or re-rooting of a tree can hold. Only the tree of
// one taxon, (A), has such a node: its top.
bool HasGroupOfOneMember() {
    for (int i = 0; i < builder.Count(); i++) {
        const TreeNode* p = &userTree->nodes[i];
        if (p->left == nullptr || p->right != nullptr) continue;
        if (p->anc != nullptr) return true;
        if (p == &userTree->nodes[0] && p->left->left != nullptr) return true;
    }
    return false;
}

// In a tree with lengths, a branch the text gave no length gets the length
// of a tree without lengths. The branch between the top node and the root
// node of a rooted tree cannot be typed and stays 0.0.
void FillMissingLengths() {
    for (int i = 0; i < userTree->nNodes; i++) {
        TreeNode* p = &userTree->nodes[i];
        if (p->anc == nullptr || (i < builder.Count() && builder[i].hasLength)) continue;
        if (userTree->isRooted == 1 && p->anc->anc == nullptr) continue;
        p->length = USER_TREE_DEFAULT_BRLEN;
    }
}

}  // namespace

void FinishTree(TreeNode* node, int* next, int isRooted) {
    if (node == nullptr) return;
    FinishTree(node->left, next, isRooted);
    FinishTree(node->right, next, isRooted);
    NumberNode(node, next, isRooted);
}

void FreeUserTree() {
    if (memAllocs[ALLOC_USERTREE] == 1) FreeTree(userTree);
    userTree = nullptr;
    memAllocs[ALLOC_USERTREE] = 0;
    isUserTreeDefined = 0;
    userBrlensDef = 0;
    builder.Start(NewickShape{});
    foundColon = 0;
}

void MoveUserTreeRootToOutgroup() {
    if (isUserTreeDefined == 0 || userTree == nullptr || userTree->isRooted == 1) return;
    for (int i = 0; i < userTree->nNodes; i++) {
        const TreeNode* p = userTree->allDownPass[i];
        if (p != nullptr && p->index == outGroupNum && p->right == nullptr &&
            (p->left == nullptr || p == userTree->root)) {
            MoveCalculationRoot(userTree, outGroupNum);
            return;
        }
    }
}

int DoUserTreeParm(char* /*parmName*/, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before a user tree can be defined\n", spacer);
        return ERROR;
    }
    if (expecting == Expecting(TOKEN_EQUALS)) return StartTree();
    if (userTree == nullptr) return ERROR;

    if (expecting == Expecting(TOKEN_LPAREN)) return NewNode();
    if (expecting == Expecting(TOKEN_WORD)) return AddTaxon(tkn, true);
    if (expecting == Expecting(TOKEN_NUMBER)) {
        if (foundColon == 1) return ReadBranchLength(tkn);
        return AddTaxon(tkn, false);
    }
    if (expecting == Expecting(TOKEN_COLON)) {
        foundColon = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) {
        if (!GoDown(false)) return ERROR;
        expecting = Expecting(TOKEN_LPAREN) | Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_RPAREN)) {
        if (!GoDown(true)) return ERROR;
        expecting =
            Expecting(TOKEN_COLON) | Expecting(TOKEN_SEMICOLON) | Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
        return NO_ERROR;
    }
    return ERROR;
}

int DoUserTree() {
    if (userTree == nullptr || builder.Current() != 0) {
        QuorvelPrint("\n   ERROR: Something wrong with user tree\n");
        return ERROR;
    }
    PlaceBuiltTree();
    TreeNode* top = &userTree->nodes[0];
    // A third group of one member at the top, as in (A,B,(C)), leaves a
    // root with two children and no root tip to hold the tree by.
    if (HasGroupOfOneMember() || (top->anc != nullptr && userTree->root->right != nullptr)) {
        QuorvelPrint("%s   Tree is not bifurcating\n", spacer);
        return ERROR;
    }
    if (top->anc != nullptr) {
        userTree->isRooted = 0;
        userTree->nNodes -= 2;
        userTree->nIntNodes -= 1;
        QuorvelPrint("%s   Defining an unrooted user tree\n", spacer);
    } else {
        userTree->isRooted = 1;
        TreeNode* r = &userTree->nodes[builder.Count()];
        r->left = top;
        top->anc = r;
        userTree->root = r;
        QuorvelPrint("%s   Defining a rooted user tree\n", spacer);
    }
    if (userBrlensDef == 1) FillMissingLengths();

    int next = numTaxa;
    TreeNode* root = userTree->root;
    FinishTree(root->left, &next, userTree->isRooted);
    FinishTree(root->right, &next, userTree->isRooted);
    NumberNode(root, &next, userTree->isRooted);

    GetDownPass(userTree);
    isUserTreeDefined = 1;
    MoveUserTreeRootToOutgroup();
    return NO_ERROR;
}

}  // namespace qv

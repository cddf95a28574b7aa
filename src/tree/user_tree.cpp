// The usertree command: reads a tree in Newick form, token by token, into
// the user tree.
//
// The parse walks the node array: pPtr is the current node and qPtr the node
// to which the next node attaches (the two are always the same node here).
// A "(" or a taxon attaches a new node below the current one (left child
// first, then right child). A third group at the top of the tree, which
// makes the tree unrooted, is held by a new node above the old top, marked
// so that going down from it leads to its left child (the old top) and not
// to an ancestor; the last node added that way is the root tip.
#include "tree/user_tree.h"

#include "tree/branch_length.h"
#include "tree/handlers.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"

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

#include <cstdio>
#include <string>
#include <vector>

namespace qv {

namespace {

struct UserTreeParse {
    TreeNode* pPtr = nullptr;    // the current node
    TreeNode* qPtr = nullptr;    // the node the next node attaches to
    int nextAvailableNode = 0;   // next free node of the array
    int isFirstNode = 1;         // the next "(" is the first
    int foundColon = 0;          // a ":" came: a number is a branch length
    std::vector<char> hasLength; // per node position: the text gave its branch a length
};

UserTreeParse parse;

// Whether the next node would still fit a rooted tree of all taxa.
bool RoomForNode() {
    if (parse.nextAvailableNode + 1 < 2 * numTaxa) return true;
    QuorvelPrint("%s   Too many nodes on user tree\n", spacer);
    return false;
}

// Attaches node n at the current node (see the file comment). forTaxon
// chooses the message of a node with three children.
bool Attach(TreeNode* n, bool forTaxon) {
    TreeNode* p = parse.pPtr;
    TreeNode* q = parse.qPtr;
    if (p->left == nullptr) {
        q->left = n;
        n->anc = q;
    } else if (p->right == nullptr) {
        q->right = n;
        n->anc = q;
    } else if (p->anc != nullptr) {
        if (forTaxon)
            QuorvelPrint("%s   Tree is not bifurcating\n", spacer);
        else
            QuorvelPrint("\n   ERROR: Tree is not bifurcating\n");
        return false;
    } else {
        q->anc = n;
        n->left = q;
        n->marked = 1;
        userTree->root = n;
    }
    parse.pPtr = parse.qPtr = n;
    return true;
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
    parse = UserTreeParse{};
    parse.hasLength.assign(static_cast<std::size_t>(userTree->nNodes), 0);
    parse.pPtr = parse.qPtr = &userTree->nodes[0];
    userBrlensDef = 0;
    for (int i = 0; i < numTaxa; i++) tempSet[i] = 0;
    expecting = Expecting(TOKEN_LPAREN);
    return NO_ERROR;
}

int NewNode() {
    if (parse.isFirstNode == 1) {
        parse.isFirstNode = 0;
        parse.nextAvailableNode = 1;
        userTree->root = &userTree->nodes[0];
    } else {
        if (!RoomForNode()) return ERROR;
        TreeNode* n = &userTree->nodes[parse.nextAvailableNode++];
        if (!Attach(n, false)) return ERROR;
    }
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

    TreeNode* n = &userTree->nodes[parse.nextAvailableNode];
    if (isWord) {
        std::snprintf(n->label, sizeof n->label, "%s", tkn);
    } else {
        std::string name;
        if (NameFromList(taxaNames, taxon + 1, &name) == ERROR) {
            QuorvelPrint("%s   Error getting taxon name\n", spacer);
            return ERROR;
        }
        std::snprintf(n->label, sizeof n->label, "%s", name.c_str());
    }
    tempSet[taxon] = 1;
    n->index = taxon;
    parse.nextAvailableNode++;
    if (!Attach(n, true)) return ERROR;
    expecting = Expecting(TOKEN_COLON) | Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

int ReadBranchLength(const char* tkn) {
    TreeNode* p = parse.pPtr;
    if (p->marked == 1) {
        p = p->left;
        if (p == nullptr) {
            QuorvelPrint("%s   Cannot assign branch length to left node\n", spacer);
            return ERROR;
        }
    }
    double length = 0.0;
    if (ReadBranchLengthToken(tkn, &length) == ERROR) return ERROR;
    p->length = length;
    parse.hasLength[static_cast<std::size_t>(p->memoryIndex)] = 1;
    userBrlensDef = 1;
    parse.foundColon = 0;
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// "," and ")": down to the ancestor, or from a marked node to its left child.
// Node 0 is the outermost group: once its ")" has been read nothing lies
// below it, also when a third basal member was raised above it (else the
// surplus ")" of ((A,B),(C,D),E))); would walk from it to that member and
// back).
bool GoDown() {
    TreeNode* p = parse.pPtr;
    TreeNode* down = p == &userTree->nodes[0] ? nullptr : p->marked == 1 ? p->left : p->anc;
    if (down == nullptr) {
        QuorvelPrint("%s   Cannot go down\n", spacer);
        return false;
    }
    parse.pPtr = parse.qPtr = down;
    return true;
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
    for (int i = 0; i < parse.nextAvailableNode; i++) {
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
        if (p->anc == nullptr || parse.hasLength[static_cast<std::size_t>(i)] == 1) continue;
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
    parse = UserTreeParse{};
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
        if (parse.foundColon == 1) return ReadBranchLength(tkn);
        return AddTaxon(tkn, false);
    }
    if (expecting == Expecting(TOKEN_COLON)) {
        parse.foundColon = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) {
        if (!GoDown()) return ERROR;
        expecting = Expecting(TOKEN_LPAREN) | Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_RPAREN)) {
        if (!GoDown()) return ERROR;
        expecting = Expecting(TOKEN_COLON) | Expecting(TOKEN_SEMICOLON) | Expecting(TOKEN_COMMA) |
                    Expecting(TOKEN_RPAREN);
        return NO_ERROR;
    }
    return ERROR;
}

int DoUserTree() {
    if (userTree == nullptr || parse.pPtr != &userTree->nodes[0]) {
        QuorvelPrint("\n   ERROR: Something wrong with user tree\n");
        return ERROR;
    }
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
        TreeNode* r = &userTree->nodes[parse.nextAvailableNode];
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

// The node builder of Newick descriptions: it takes the events of a
// description one by one (a group opens, a tip, a branch length, the next
// member, the group closes) and links the nodes of the tree. The text reader
// (tree/newick_text.h) drives it from Newick text; the usertree command
// (tree/user_tree.cpp) and the summaries' replay of a trees block drive it
// from the tokens of the command parser.
//
// Nodes are numbered in the order they are made: a group when its "(" is
// read, a tip when its label is. Node 0 is the first group (or the single
// tip of a tree of one tip). Every new member joins the current node, which
// is the group being read. A group of a binary shape takes two members;
// what happens to a further member of a group without an ancestor is the
// shape's rule for basal groups:
//   Refuse     the member is refused (NotBifurcating);
//   TipAbove   a tip becomes the root tip above the group; a group there is
//              refused (Malformed);
//   Raise      the member, tip or group, becomes the new top of the tree with
//              the group as its first child, and is marked raised. A raised
//              group takes its own members after that child, so a further
//              one raises again.
// The branch length of a raised node belongs to the branch between it and
// the group it was raised from, which is stored on that group (its first
// child); moving on from a raised node leads back to that group too. Node 0
// is the outermost group: nothing lies below it, so a "," or ")" after its
// own ")" is one too many, however the basal members were raised.
#pragma once

#include <climits>
#include <string>
#include <vector>

namespace qv {

enum class NewickStatus {
    Ok,
    NoRoom,           // the builder may make no further node
    NotBifurcating,   // a member beyond what its group takes
    Malformed,        // a group where only a tip may stand (TipAbove)
    TooManyClosings,  // a "," or ")" below the top of the tree, or after node 0 has closed
    SingleMember,     // a group closed with one member (pairs only)
};

enum class NewickBasal { Refuse, TipAbove, Raise };

struct NewickShape {
    int capacity = INT_MAX;  // nodes the builder may make
    bool binary = true;      // groups take two members; otherwise any number
    NewickBasal basal = NewickBasal::Refuse;
    bool pairsOnly = false;  // a group must close with two members
};

struct NewickNode {
    int anc = -1;    // ancestor; -1 at the top
    int first = -1;  // first child (left); -1 for none
    int next = -1;   // next child of the same ancestor; the first child's next is the right child
    int last = -1;   // last child
    int children = 0;
    int taxon = -1;  // set by the reader of the labels; -1 when none
    bool isTip = false;
    bool raised = false;     // raised above its group (Raise, TipAbove)
    double length = 0.0;     // branch to the ancestor; 0 when none was given
    bool hasLength = false;  // the description gave that branch a length
    std::string label;       // a tip's label
};

class NewickBuilder {
public:
    // Forgets the tree read before; keeps the storage.
    void Start(const NewickShape& shape);

    // Whether a new member, of either kind, may join the current node, by the
    // shape and the capacity (in that order). Ok before the first event.
    NewickStatus CanJoin() const;
    bool HasRoom() const { return count_ < shape_.capacity; }

    // A group or a tip: a new node joins the current node (the first event
    // makes node 0) and becomes the current node.
    NewickStatus Open();
    NewickStatus Tip(const std::string& label);
    // The branch length of the current node.
    void Length(double value);
    // "," and ")": the current node becomes the group the current node
    // belongs to. Close checks the pairs of a pairsOnly shape.
    NewickStatus Next();
    NewickStatus Close();

    void SetTaxon(int node, int taxon) { nodes_[static_cast<std::size_t>(node)].taxon = taxon; }

    int Count() const { return count_; }
    int Current() const { return current_; }
    int Top() const { return top_; }
    const NewickNode& operator[](int i) const { return nodes_[static_cast<std::size_t>(i)]; }
    // The children of node i in order, and their number.
    std::vector<int> Children(int i) const;

private:
    NewickStatus Join(bool isTip);
    NewickNode& At(int i) { return nodes_[static_cast<std::size_t>(i)]; }
    int MakeNode();
    int Up(int i) const;

    NewickShape shape_;
    std::vector<NewickNode> nodes_;
    int count_ = 0;
    int current_ = -1;
    int top_ = -1;
};

// Links nodes[i], for every node i the builder made, as the builder does:
// left to the first child, right to the first child's next, anc to the
// ancestor (any record with those three pointers).
template <class Node>
void LinkBuiltNodes(const NewickBuilder& b, Node* nodes) {
    auto at = [nodes](int i) { return i >= 0 ? &nodes[i] : nullptr; };
    for (int i = 0; i < b.Count(); i++) {
        Node* p = &nodes[i];
        p->left = at(b[i].first);
        p->right = b[i].first >= 0 ? at(b[b[i].first].next) : nullptr;
        p->anc = at(b[i].anc);
    }
}

}  // namespace qv

// User trees for the tests of user starting trees, held as the usertree
// command holds them: storage for a rooted tree of all taxa, tips numbered
// by taxon (from 0), interior nodes numbered from the taxon count in
// post-order, the root node of a rooted tree last.
#pragma once

#include "support/tree_test_support.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// Reads Newick text with taxon numbers from 1 and optional lengths: two
// items at the top level make a rooted tree, three an unrooted one whose
// third item (a taxon) is the root tip. Taxa of the matrix missing from the
// text are missing from the tree, whose counts stay those of all numTaxa.
class UserTreeReader {
public:
    UserTreeReader(const std::string& text, int numTaxa) : s_(text), numTaxa_(numTaxa), nextIndex_(numTaxa) {}

    TreePtr Read() {
        TreePtr t(qv::AllocateTree(numTaxa_, 1));
        tree_ = t.get();
        Expect('(');
        std::vector<qv::TreeNode*> items = {Item()};
        while (s_[i_] == ',') {
            i_++;
            items.push_back(Item());
        }
        Expect(')');
        EXPECT_TRUE(items.size() == 2 || items.size() == 3) << s_;
        qv::TreeNode* top = Join(items[0], items[1]);
        if (items.size() == 2) {
            qv::TreeNode* root = NewNode();
            root->index = nextIndex_++;
            root->left = top;
            top->anc = root;
        } else {
            qv::TreeNode* rootTip = items[2];
            EXPECT_EQ(rootTip->left, nullptr) << "the third item must be a taxon: " << s_;
            rootTip->left = top;
            top->anc = rootTip;
            top->length = rootTip->length;
            rootTip->length = 0.0;
            t->isRooted = 0;
            t->nNodes = 2 * numTaxa_ - 2;
            t->nIntNodes = numTaxa_ - 2;
        }
        t->root = top->anc;
        qv::GetDownPass(t.get());
        return t;
    }

    bool lengthsGiven() const { return lengthsGiven_; }

private:
    void Expect(char c) {
        EXPECT_EQ(s_[i_], c) << "at " << i_ << " of " << s_;
        i_++;
    }

    qv::TreeNode* NewNode() { return &tree_->nodes[next_++]; }

    qv::TreeNode* Join(qv::TreeNode* a, qv::TreeNode* b) {
        qv::TreeNode* p = NewNode();
        p->left = a;
        p->right = b;
        a->anc = b->anc = p;
        p->index = nextIndex_++;
        return p;
    }

    qv::TreeNode* Item() {
        qv::TreeNode* p = nullptr;
        if (s_[i_] == '(') {
            i_++;
            qv::TreeNode* a = Item();
            Expect(',');
            qv::TreeNode* b = Item();
            Expect(')');
            p = Join(a, b);
        } else {
            char* end = nullptr;
            const long taxon = std::strtol(s_.c_str() + i_, &end, 10);
            i_ = static_cast<std::size_t>(end - s_.c_str());
            p = NewNode();
            p->index = static_cast<int>(taxon) - 1;
            std::snprintf(p->label, sizeof p->label, "t%ld", taxon);
        }
        if (s_[i_] == ':') {
            char* end = nullptr;
            p->length = std::strtod(s_.c_str() + i_ + 1, &end);
            i_ = static_cast<std::size_t>(end - s_.c_str());
            lengthsGiven_ = true;
        }
        return p;
    }

    std::string s_;
    std::size_t i_ = 0;
    int numTaxa_;
    int nextIndex_;
    int next_ = 0;
    qv::Tree* tree_ = nullptr;
    bool lengthsGiven_ = false;
};

inline TreePtr UserTreeOf(const std::string& text, int numTaxa) { return UserTreeReader(text, numTaxa).Read(); }

// The path length between every two taxa of a tree (tips and the root tip,
// by their labels).
inline std::map<std::pair<std::string, std::string>, double> PathLengths(qv::Tree* t) {
    std::map<std::pair<std::string, std::string>, double> result;
    std::vector<qv::TreeNode*> taxa;
    for (int i = 0; i < t->nNodes; i++) {
        qv::TreeNode* p = t->allDownPass[i];
        if ((p->left == nullptr && p->right == nullptr) || (t->isRooted == 0 && p->anc == nullptr)) taxa.push_back(p);
    }
    for (qv::TreeNode* from : taxa) {
        qv::NodeToNodeDistances(t, from);
        for (qv::TreeNode* to : taxa)
            if (std::string(from->label) < to->label) result[{from->label, to->label}] = to->distance;
    }
    return result;
}

}  // namespace qvtest

// A matrix of named taxa, after which user-tree commands are run as typed at
// the prompt; and what the tests read off the user tree.
#pragma once

#include "interpreter/data_commands_fixture.h"
#include "tree/user_tree.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace usertreetest {

class UserTreeTest : public datacmdtest::DataCommandsTest {
protected:
    // A DNA matrix of four characters, one taxon per name.
    static void LoadTaxa(const std::vector<std::string>& names) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < names.size(); i++) rows.push_back(names[i] + " " + std::string(4, "ACGT"[i % 4]));
        Load(static_cast<int>(names.size()), 4, "format datatype=dna;", rows);
    }

    // The node with index among the nodes in use.
    static qv::TreeNode* Node(int index) {
        for (int i = 0; i < qv::userTree->nNodes; i++) {
            qv::TreeNode* p = qv::userTree->allDownPass[i];
            if (p != nullptr && p->index == index) return p;
        }
        return nullptr;
    }

    // The tip of a taxon, by its label.
    static qv::TreeNode* Tip(const std::string& label) {
        for (int i = 0; i < qv::userTree->nNodes; i++) {
            qv::TreeNode* p = qv::userTree->allDownPass[i];
            if (p != nullptr && p->label == label) return p;
        }
        return nullptr;
    }

    // The indices of allDownPass, up to the first null entry.
    static std::vector<int> DownPassIndices() {
        std::vector<int> out;
        for (int i = 0; i < qv::userTree->nNodes && qv::userTree->allDownPass[i] != nullptr; i++)
            out.push_back(qv::userTree->allDownPass[i]->index);
        return out;
    }

    // Every split of the tree as the sorted labels of the tips above each
    // interior node, for a comparison of topologies that does not depend on
    // where the tree is rooted: each split is written from the side without
    // the first label given.
    static std::vector<std::string> Splits(const std::string& reference) {
        std::vector<std::string> all;
        for (int i = 0; i < qv::userTree->nNodes; i++) {
            qv::TreeNode* p = qv::userTree->allDownPass[i];
            if (p != nullptr && p->left == nullptr && p->right == nullptr) all.push_back(p->label);
        }
        if (qv::userTree->isRooted == 0) all.push_back(qv::userTree->root->label);
        std::sort(all.begin(), all.end());
        std::vector<std::string> splits;
        for (int i = 0; i < qv::userTree->nNodes; i++) {
            qv::TreeNode* p = qv::userTree->allDownPass[i];
            if (p == nullptr || p->left == nullptr || p->right == nullptr || p->anc == nullptr) continue;
            std::vector<std::string> above;
            CollectTips(p, &above);
            std::sort(above.begin(), above.end());
            if (std::find(above.begin(), above.end(), reference) != above.end()) {
                std::vector<std::string> other;
                std::set_difference(all.begin(), all.end(), above.begin(), above.end(), std::back_inserter(other));
                above = other;
            }
            if (above.size() < 2 || above.size() + 1 >= all.size()) continue;
            std::string text;
            for (const std::string& s : above) text += s + " ";
            splits.push_back(text);
        }
        std::sort(splits.begin(), splits.end());
        return splits;
    }

    // The length of the branch between a tip and its neighbour, wherever the
    // tree holds it (the root tip's branch is stored on its neighbour).
    static double TipBranch(const std::string& label) {
        const qv::TreeNode* p = Tip(label);
        if (p == nullptr) return -1.0;
        if (p == qv::userTree->root && qv::userTree->isRooted == 0) return p->left->length;
        return p->length;
    }

private:
    static void CollectTips(const qv::TreeNode* p, std::vector<std::string>* out) {
        if (p == nullptr) return;
        if (p->left == nullptr && p->right == nullptr) out->push_back(p->label);
        CollectTips(p->left, out);
        CollectTips(p->right, out);
    }
};

}  // namespace usertreetest

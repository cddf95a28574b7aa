// Helpers of the tree tests: fixed trees from Newick text, node look-up,
// splits, a Newick writer in the form of the tree files, a consistency check
// of the tree conventions, and a fixture that sets up the local taxa (and
// their constraints) of a run.
#pragma once

#include "include/records.h"
#include "include/tree.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/run_state.h"
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvtest {

struct TreeDeleter {
    void operator()(qv::Tree* t) const { qv::FreeTree(t); }
};
using TreePtr = std::unique_ptr<qv::Tree, TreeDeleter>;

// Number of taxon numbers in a Newick text (numbers not after ':').
inline int CountTaxa(const std::string& text) {
    int count = 0;
    bool inLength = false;
    bool inNumber = false;
    for (char ch : text) {
        if (ch == ':') inLength = true;
        if (ch == ',' || ch == ')') inLength = false;
        const bool digit = ch >= '0' && ch <= '9';
        if (digit && !inLength && !inNumber) count++;
        inNumber = digit && !inLength;
    }
    return count;
}

// A tree of the taxa numbered in text (from 1), topology only.
inline TreePtr MakeTree(const std::string& text, int isRooted) {
    TreePtr t(qv::AllocateTree(CountTaxa(text), isRooted));
    EXPECT_NE(t, nullptr);
    if (t != nullptr) {
        EXPECT_EQ(qv::RecreateTree(t.get(), text.c_str()), qv::NO_ERROR) << text;
    }
    return t;
}

inline qv::TreeNode* NodeWithIndex(qv::Tree* t, int index) {
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->index == index) return t->allDownPass[i];
    return nullptr;
}

inline int NumTips(const qv::Tree* t) { return t->nNodes - t->nIntNodes - (t->isRooted ? 1 : 0); }

// The taxa below every node with an ancestor (unrooted: the side without
// taxon 0, so that each branch has one form), as sorted lists, with the
// length of that branch.
inline std::map<std::vector<int>, double> SplitLengths(qv::Tree* t) {
    std::map<std::vector<int>, double> result;
    const int n = NumTips(t);
    std::vector<std::vector<int>> below(static_cast<std::size_t>(t->nNodes));
    for (int i = 0; i < t->nNodes; i++) {
        qv::TreeNode* p = t->allDownPass[i];
        std::vector<int>& b = below[p->memoryIndex];
        if (p->left == nullptr && p->right == nullptr) b.push_back(p->index);
        if (p->left != nullptr && p->anc != nullptr) {
            b = below[p->left->memoryIndex];
            if (p->right != nullptr) {
                const auto& r = below[p->right->memoryIndex];
                b.insert(b.end(), r.begin(), r.end());
            }
        }
        std::sort(b.begin(), b.end());
        if (p->anc == nullptr) continue;
        std::vector<int> split = b;
        if (!t->isRooted && std::find(split.begin(), split.end(), 0) != split.end()) {
            std::vector<int> complement;
            for (int k = 0; k < n; k++)
                if (!std::binary_search(b.begin(), b.end(), k)) complement.push_back(k);
            split = complement;
        }
        result[split] = p->length;
    }
    return result;
}

inline std::set<std::vector<int>> Splits(qv::Tree* t) {
    std::set<std::vector<int>> result;
    for (const auto& [split, length] : SplitLengths(t)) result.insert(split);
    return result;
}

// The Newick text the tree files hold: taxon numbers from 1, the root tip of
// an unrooted tree as third member of the top level, lengths when asked.
inline void AppendNewick(const qv::TreeNode* p, bool lengths, bool isRooted, std::string& out) {
    char buf[64];
    if (p->left == nullptr && p->right == nullptr) {
        std::snprintf(buf, sizeof buf, lengths ? "%d:%f" : "%d", p->index + 1, p->length);
        out += buf;
        return;
    }
    out += "(";
    AppendNewick(p->left, lengths, isRooted, out);
    out += ",";
    AppendNewick(p->right, lengths, isRooted, out);
    const bool belowRoot = p->anc != nullptr && p->anc->anc == nullptr;
    if (belowRoot && !isRooted) {
        std::snprintf(buf, sizeof buf, lengths ? ",%d:%f" : ",%d", p->anc->index + 1, p->length);
        out += buf;
    }
    if (lengths && !belowRoot) {
        std::snprintf(buf, sizeof buf, "):%f", p->length);
        out += buf;
    } else {
        out += ")";
    }
}

inline std::string WriteNewick(const qv::Tree* t, bool lengths = false) {
    std::string out;
    AppendNewick(t->root->left, lengths, t->isRooted != 0, out);
    return out;
}

// The shortest branch below the top node of a clock tree.
inline double ShortestClockBranch(const qv::Tree* t) {
    double shortest = 1e300;
    for (int i = 0; i < t->nNodes; i++) {
        const qv::TreeNode* p = t->allDownPass[i];
        if (p->anc != nullptr && p->anc->anc != nullptr) shortest = std::min(shortest, p->length);
    }
    return shortest;
}

// The conventions every tree keeps: counts, memoryIndex equal to the
// position, links in both directions, down passes in post-order with the root
// last, node numbers 0 .. nNodes-1 each once.
inline void ExpectConsistentTree(qv::Tree* t) {
    const int n = NumTips(t);
    EXPECT_EQ(t->nNodes, t->isRooted ? 2 * n : 2 * n - 2);
    EXPECT_EQ(t->nIntNodes, t->isRooted ? n - 1 : n - 2);
    ASSERT_NE(t->root, nullptr);
    EXPECT_EQ(t->allDownPass[t->nNodes - 1], t->root);
    EXPECT_EQ(t->root->anc, nullptr);
    EXPECT_EQ(t->root->right, nullptr);
    std::vector<int> seenIndex(static_cast<std::size_t>(t->nNodes), 0);
    std::vector<int> position(static_cast<std::size_t>(t->nNodes), -1);
    for (int i = 0; i < t->nNodes; i++) {
        qv::TreeNode* p = t->allDownPass[i];
        ASSERT_GE(p - t->nodes, 0);
        ASSERT_LT(p - t->nodes, t->nNodes);
        EXPECT_EQ(p->memoryIndex, p - t->nodes);
        position[p->memoryIndex] = i;
        ASSERT_GE(p->index, 0);
        ASSERT_LT(p->index, t->nNodes);
        seenIndex[p->index]++;
        if (p->left != nullptr) {
            EXPECT_EQ(p->left->anc, p);
        }
        if (p->right != nullptr) {
            EXPECT_EQ(p->right->anc, p);
        }
        if (p->anc != nullptr) {
            EXPECT_TRUE(p->anc->left == p || p->anc->right == p);
        }
        if (p->left != nullptr) {
            EXPECT_LT(position[p->left->memoryIndex], i);
        }
        if (p->right != nullptr) {
            EXPECT_LT(position[p->right->memoryIndex], i);
        }
    }
    for (int k = 0; k < t->nNodes; k++) EXPECT_EQ(seenIndex[k], 1) << "node number " << k;
    for (int i = 0; i < t->nIntNodes; i++) {
        qv::TreeNode* p = t->intDownPass[i];
        EXPECT_TRUE(p->left != nullptr && p->right != nullptr && p->anc != nullptr);
    }
}

// Sets up n local taxa "t1" ... "tn" (none deleted), the outgroup and any
// constraints, and resets the program afterwards.
class RunTaxaTest : public ::testing::Test {
protected:
    void UseTaxa(int n, int outgroup = 0) {
        taxa_.assign(static_cast<std::size_t>(n), qv::TaxonInfo{});
        for (auto& info : taxa_) qv::ResetCalibration(&info.calibration);
        names_.clear();
        for (int i = 0; i < n; i++) names_ += "t" + std::to_string(i + 1) + "|";
        qv::taxaInfo = taxa_.data();
        qv::numTaxa = n;
        qv::numLocalTaxa = n;
        qv::localTaxonNames = names_.data();
        qv::localOutGroup = outgroup;
        qv::numDefinedConstraints = 0;
        for (auto& cal : qv::constraintCalibration) qv::ResetCalibration(&cal);
        std::fill(std::begin(enforced_), std::end(enforced_), 0);
    }

    // Defines the next constraint on the given local taxa (from 0) and
    // enforces it; returns its index.
    int AddConstraint(const std::vector<int>& members) {
        const int k = qv::numDefinedConstraints++;
        for (int i : members) taxa_[static_cast<std::size_t>(i)].constraints[k] = 1;
        enforced_[k] = 1;
        return k;
    }

    void EnforceOn(qv::Tree* t) {
        t->checkConstraints = 1;
        t->constraints = enforced_;
        t->nLocks = t->nConstraints = qv::numDefinedConstraints;
    }

    void TearDown() override { ResetProgram(); }

    std::vector<qv::TaxonInfo> taxa_;
    std::string names_;
    int enforced_[qv::MAX_NUM_CONSTRAINTS] = {};
};

}  // namespace qvtest

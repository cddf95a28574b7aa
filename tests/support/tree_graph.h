// A tree of Newick text (named tips, branch lengths) as an unrooted graph,
// in the plain form of the double-precision likelihood references
// (nuc4_test::TestTree).
#pragma once

#include "support/nuc4_reference.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// A tree of Newick text as an unrooted graph: named tips, branch lengths,
// and no node with two neighbours (the root of rooted text is removed, its
// two branches joined).
class TreeGraph {
public:
    explicit TreeGraph(const std::string& text) {
        std::size_t i = 0;
        Read(text, i);
        SuppressPassNodes();
    }

    // The tree the taxa induce without the deleted ones.
    void Delete(const std::string& tip) {
        for (int v = 0; v < static_cast<int>(name_.size()); v++) {
            if (name_[static_cast<std::size_t>(v)] != tip) continue;
            for (const auto& [w, length] : adj_[static_cast<std::size_t>(v)]) Unlink(w, v);
            adj_[static_cast<std::size_t>(v)].clear();
            name_[static_cast<std::size_t>(v)].clear();
        }
        SuppressPassNodes();
    }

    // The reference form: tips by their position in taxa, hanging from the
    // tip of taxa[0].
    nuc4_test::TestTree Reference(const std::vector<std::string>& taxa) const {
        nuc4_test::TestTree t;
        const int n = static_cast<int>(taxa.size());
        t.numTaxa = n;
        const std::size_t nodes = static_cast<std::size_t>(2 * n - 2);
        t.left.assign(nodes, -1);
        t.right.assign(nodes, -1);
        t.anc.assign(nodes, -1);
        t.length.assign(nodes, 0.0);
        std::map<int, int> tipNumber;
        for (int v = 0; v < static_cast<int>(name_.size()); v++) {
            const auto found = std::find(taxa.begin(), taxa.end(), name_[static_cast<std::size_t>(v)]);
            if (found != taxa.end()) tipNumber[v] = static_cast<int>(found - taxa.begin());
        }
        EXPECT_EQ(static_cast<int>(tipNumber.size()), n);
        int rootTip = -1;
        for (const auto& [v, k] : tipNumber)
            if (k == 0) rootTip = v;
        int next = n;
        std::function<int(int, int, double)> visit = [&](int v, int from, double length) {
            int number = 0;
            std::vector<int> children;
            for (const auto& [w, l] : adj_[static_cast<std::size_t>(v)])
                if (w != from) children.push_back(visit(w, v, l));
            if (children.empty()) {
                number = tipNumber.at(v);
            } else {
                EXPECT_EQ(children.size(), 2u);
                number = next++;
                t.left[static_cast<std::size_t>(number)] = children[0];
                t.right[static_cast<std::size_t>(number)] = children[1];
                for (int c : children) t.anc[static_cast<std::size_t>(c)] = number;
                t.postOrder.push_back(number);
            }
            t.length[static_cast<std::size_t>(number)] = length;
            return number;
        };
        const auto& [top, topLength] = adj_[static_cast<std::size_t>(rootTip)].front();
        t.top = visit(top, rootTip, topLength);
        t.anc[static_cast<std::size_t>(t.top)] = 0;
        return t;
    }

private:
    int NewNode(const std::string& name) {
        name_.push_back(name);
        adj_.emplace_back();
        return static_cast<int>(name_.size()) - 1;
    }

    void Link(int a, int b, double length) {
        adj_[static_cast<std::size_t>(a)].push_back({b, length});
        adj_[static_cast<std::size_t>(b)].push_back({a, length});
    }

    void Unlink(int a, int b) {
        auto& list = adj_[static_cast<std::size_t>(a)];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == b; }), list.end());
    }

    // Reads one item at text[i] and returns its node; its branch length
    // goes to the caller through the link.
    int Read(const std::string& text, std::size_t& i) {
        int v = 0;
        if (text[i] == '(') {
            v = NewNode("");
            do {
                i++;
                double length = 0.0;
                const int child = Read(text, i);
                if (text[i] == ':') length = ReadLength(text, i);
                Link(v, child, length);
            } while (text[i] == ',');
            EXPECT_EQ(text[i], ')');
            i++;
        } else {
            const std::size_t end = text.find_first_of(":,)", i);
            v = NewNode(text.substr(i, end - i));
            i = end;
        }
        return v;
    }

    static double ReadLength(const std::string& text, std::size_t& i) {
        std::size_t used = 0;
        const double length = std::stod(text.substr(i + 1), &used);
        i += 1 + used;
        return length;
    }

    void SuppressPassNodes() {
        for (int v = 0; v < static_cast<int>(name_.size()); v++) {
            auto& list = adj_[static_cast<std::size_t>(v)];
            if (list.size() != 2 || !name_[static_cast<std::size_t>(v)].empty()) continue;
            const auto [a, la] = list[0];
            const auto [b, lb] = list[1];
            Unlink(a, v);
            Unlink(b, v);
            list.clear();
            Link(a, b, la + lb);
        }
    }

    std::vector<std::string> name_;
    std::vector<std::vector<std::pair<int, double>>> adj_;
};

}  // namespace qvtest

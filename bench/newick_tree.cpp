// Newick parsing and the hanging of a parsed tree in a run tree record.
#include "newick_tree.h"

#include "tree/tree_utils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace bench {

namespace {

class Parser {
public:
    Parser(const std::string& text, NewickTree* tree) : s_(text), tree_(tree) {}

    bool Parse(std::string* error) {
        tree_->nodes.clear();
        tree_->nodes.emplace_back();
        if (!Subtree(0)) {
            *error = error_.empty() ? "unexpected text in the tree" : error_;
            return false;
        }
        Skip();
        if (at_ >= s_.size() || s_[at_] != ';') {
            *error = "the tree does not end with \";\"";
            return false;
        }
        return true;
    }

private:
    void Skip() {
        while (at_ < s_.size()) {
            if (std::isspace(static_cast<unsigned char>(s_[at_])) != 0) {
                at_++;
            } else if (s_[at_] == '[') {
                while (at_ < s_.size() && s_[at_] != ']') at_++;
                if (at_ < s_.size()) at_++;
            } else {
                break;
            }
        }
    }

    std::string Label() {
        Skip();
        std::string label;
        if (at_ < s_.size() && s_[at_] == '\'') {
            for (at_++; at_ < s_.size() && s_[at_] != '\''; at_++) label += s_[at_];
            if (at_ < s_.size()) at_++;
            return label;
        }
        while (at_ < s_.size() && std::strchr("(),:;[", s_[at_]) == nullptr &&
               std::isspace(static_cast<unsigned char>(s_[at_])) == 0)
            label += s_[at_++];
        return label;
    }

    bool Length(int node) {
        Skip();
        if (at_ >= s_.size() || s_[at_] != ':') return true;
        at_++;
        Skip();
        const char* start = s_.c_str() + at_;
        char* end = nullptr;
        const double v = std::strtod(start, &end);
        if (end == start || !(v >= 0.0)) {
            error_ = "a branch length is not a number of 0 or more";
            return false;
        }
        at_ += static_cast<std::size_t>(end - start);
        tree_->nodes[static_cast<std::size_t>(node)].length = v;
        return true;
    }

    bool Subtree(int node) {
        Skip();
        if (at_ < s_.size() && s_[at_] == '(') {
            at_++;
            for (;;) {
                const int child = static_cast<int>(tree_->nodes.size());
                tree_->nodes.emplace_back();
                tree_->nodes[static_cast<std::size_t>(node)].children.push_back(child);
                if (!Subtree(child)) return false;
                Skip();
                if (at_ < s_.size() && s_[at_] == ',') {
                    at_++;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == ')') {
                    at_++;
                    break;
                }
                error_ = "a subtree is not closed";
                return false;
            }
            Label();  // an interior label is read over
        } else {
            const std::string label = Label();
            if (label.empty()) {
                error_ = "a tip has no label";
                return false;
            }
            tree_->nodes[static_cast<std::size_t>(node)].label = label;
        }
        return Length(node);
    }

    const std::string& s_;
    NewickTree* tree_;
    std::size_t at_ = 0;
    std::string error_;
};

struct Edge {
    int to;
    double length;
};

}  // namespace

bool ParseNewick(const std::string& text, NewickTree* tree, std::string* error) {
    Parser p(text, tree);
    return p.Parse(error);
}

bool HangUnrooted(const NewickTree& tree, int numTaxa, int rootTaxon, int (*taxonOf)(const std::string& label),
                  qv::Tree* out, std::string* error) {
    const std::size_t size = tree.nodes.size();
    std::vector<std::vector<Edge>> adj(size);
    for (std::size_t v = 0; v < size; v++)
        for (int c : tree.nodes[v].children) {
            adj[v].push_back({c, tree.nodes[static_cast<std::size_t>(c)].length});
            adj[static_cast<std::size_t>(c)].push_back({static_cast<int>(v), tree.nodes[static_cast<std::size_t>(c)].length});
        }
    // A rooted text: the two branches at its root become one.
    if (adj[0].size() == 2) {
        const Edge a = adj[0][0], b = adj[0][1];
        for (Edge& e : adj[static_cast<std::size_t>(a.to)])
            if (e.to == 0) e = {b.to, a.length + b.length};
        for (Edge& e : adj[static_cast<std::size_t>(b.to)])
            if (e.to == 0) e = {a.to, a.length + b.length};
        adj[0].clear();
    }

    std::vector<int> taxon(size, -1), tipOfTaxon(static_cast<std::size_t>(numTaxa), -1);
    int tips = 0;
    for (std::size_t v = 0; v < size; v++) {
        if (adj[v].empty()) continue;
        if (adj[v].size() == 1) {
            const int t = taxonOf(tree.nodes[v].label);
            if (t < 0 || t >= numTaxa || tipOfTaxon[static_cast<std::size_t>(t)] >= 0) {
                *error = "the tip \"" + tree.nodes[v].label + "\" is not a taxon of the data, or occurs twice";
                return false;
            }
            taxon[v] = t;
            tipOfTaxon[static_cast<std::size_t>(t)] = static_cast<int>(v);
            tips++;
        } else if (adj[v].size() != 3) {
            *error = "the tree is not binary (a node has " + std::to_string(adj[v].size()) + " neighbours)";
            return false;
        }
    }
    if (tips != numTaxa || numTaxa < 3) {
        *error = "the tree has " + std::to_string(tips) + " tips; the data have " + std::to_string(numTaxa) + " taxa";
        return false;
    }

    int used = 0, nextInterior = numTaxa;
    auto record = [&](int v, qv::TreeNode* anc, double length) {
        qv::TreeNode* p = &out->nodes[used++];
        qv::InitTreeNode(p);
        p->left = p->right = nullptr;
        p->anc = anc;
        p->length = length;
        p->index = taxon[static_cast<std::size_t>(v)] >= 0 ? taxon[static_cast<std::size_t>(v)] : nextInterior++;
        return p;
    };
    std::function<void(int, int, qv::TreeNode*)> hang = [&](int v, int from, qv::TreeNode* p) {
        qv::TreeNode** slot = &p->left;
        for (const Edge& e : adj[static_cast<std::size_t>(v)]) {
            if (e.to == from) continue;
            qv::TreeNode* child = record(e.to, p, e.length);
            *slot = child;
            slot = &p->right;
            hang(e.to, v, child);
        }
    };
    const int rootTip = tipOfTaxon[static_cast<std::size_t>(rootTaxon)];
    qv::TreeNode* root = record(rootTip, nullptr, 0.0);
    hang(rootTip, -1, root);
    out->root = root;
    qv::GetDownPass(out);
    return true;
}

}  // namespace bench

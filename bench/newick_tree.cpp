// Reading a Newick file and hanging the tree in a run tree record.
#include "newick_tree.h"

#include "tree/newick_text.h"
#include "tree/tree_utils.h"

#include <functional>

namespace bench {

namespace {

// Turns the text of a Newick file into a run tree in two steps. ParseNewick fills a builder tree;
// HangUnrooted rewrites that as an undirected neighbour list, where each branch stands once at
// both of its ends. Working without a direction lets it drop a two-way top, check tips and
// interior nodes by neighbour count alone, and hang the result from whichever tip holds rootTaxon.
// Nothing is written to the run tree until all checks have passed.
struct Edge {
    int to;
    double length;
};

}  // namespace

bool ParseNewick(const std::string& text, qv::NewickBuilder* tree, std::string* error) {
    qv::NewickShape shape;
    shape.binary = false;
    tree->Start(shape);
    const qv::NewickRead r = qv::ReadNewickText(text, qv::NewickForm::NewickFile, tree);
    switch (r.error) {
        case qv::NewickTextError::None: return true;
        case qv::NewickTextError::AfterTree:
        case qv::NewickTextError::NoEnd: *error = "the tree does not end with \";\""; break;
        case qv::NewickTextError::BadLength: *error = "a branch length is not a number of 0 or more"; break;
        case qv::NewickTextError::EndInGroup:
        case qv::NewickTextError::AfterMember: *error = "a subtree is not closed"; break;
        case qv::NewickTextError::EmptyMember:
        case qv::NewickTextError::EndInMember: *error = "a tip has no label"; break;
        default: *error = "unexpected text in the tree"; break;
    }
    return false;
}

bool HangUnrooted(const qv::NewickBuilder& tree, int numTaxa, int rootTaxon, int (*taxonOf)(const std::string& label),
                  qv::Tree* out, std::string* error) {
    const std::size_t size = static_cast<std::size_t>(tree.Count());
    std::vector<std::vector<Edge>> adj(size);
    for (std::size_t v = 0; v < size; v++)
        for (int c : tree.Children(static_cast<int>(v))) {
            // The length belongs to the branch above c, so both directions carry tree[c].length.
            adj[v].push_back({c, tree[c].length});
            adj[static_cast<std::size_t>(c)].push_back({static_cast<int>(v), tree[c].length});
        }
    // A rooted text: the two branches at its root become one.
    if (adj[0].size() == 2) {
        // Copies, because the lists they come from change below. With branches of 0.1 and 0.2 at
        // the top, its two children become direct neighbours at 0.3, and the emptied node 0 is
        // skipped from here on.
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
            const std::string& label = tree[static_cast<int>(v)].label;
            const int t = taxonOf(label);
            // Refusing a second tip for a taxon makes the count below sufficient: numTaxa distinct
            // tips means every taxon has one.
            if (t < 0 || t >= numTaxa || tipOfTaxon[static_cast<std::size_t>(t)] >= 0) {
                *error = "the tip \"" + label + "\" is not a taxon of the data, or occurs twice";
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
    // With only one or three neighbours per node, n tips imply n - 2 interior nodes, so the
    // records used below come to exactly 2n - 2.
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
    // Walks outward from v, skipping the neighbour it came from. An interior node has two others,
    // which fill left and then right; a tip reached from its neighbour has none and keeps null
    // links.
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
    // No node is numbered -1, so the root tip's single neighbour is followed and becomes its left
    // child.
    hang(rootTip, -1, root);
    out->root = root;
    qv::GetDownPass(out);
    return true;
}

}  // namespace bench

// The tree of a Newick node builder in one line, for comparing what two ways
// of reading a description built.
#pragma once

#include "tree/newick_builder.h"

#include <cstdio>
#include <string>

namespace qvtest {

// Every node in the order made: its number, "=label" for a tip, "^" when
// raised, its children in parentheses (a child whose ancestor link does not
// lead back is marked "!"), ":length" when not 0; with "top N" at the end
// when the top is not node 0.
inline std::string BuiltTree(const qv::NewickBuilder& b) {
    std::string out;
    for (int i = 0; i < b.Count(); i++) {
        const qv::NewickNode& n = b[i];
        if (i > 0) out += " ";
        out += std::to_string(i);
        if (n.isTip) out += "=" + n.label;
        if (n.raised) out += "^";
        const auto children = b.Children(i);
        for (std::size_t k = 0; k < children.size(); k++)
            out += (k == 0 ? "(" : ",") + std::to_string(children[k]) + (b[children[k]].anc == i ? "" : "!") +
                   (k + 1 == children.size() ? ")" : "");
        if (n.length != 0.0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, ":%g", n.length);
            out += buf;
        }
    }
    if (b.Top() > 0) out += " top " + std::to_string(b.Top());
    return out;
}

}  // namespace qvtest

// Tree descriptions that every tree reader refuses (usertree, and the trees
// blocks that sumt and comparetree read), on the five taxa A to E, with the
// message each reader gives.
#pragma once

#include <string>
#include <vector>

namespace qvtest {

// Five taxa A to E, one DNA character.
inline constexpr const char* kFiveTaxaAToE =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=1;\nformat datatype=dna;\nmatrix\n"
    "A A\nB C\nC G\nD T\nE A\n;\nend;\n";

struct MalformedTree {
    std::string tree;      // the description, without its ";"
    std::string userTree;  // printed by usertree
    std::string treeFile;  // printed by the reader of trees blocks
};

inline std::vector<MalformedTree> MalformedTrees() {
    const std::string huge(401, '1');  // beyond the largest double
    const std::string tooMany = "Too many closing parentheses or commas in tree";
    return {
        // Surplus ")" after the whole tree, an even and an odd number.
        {"((A,B),(C,D),E)))", "Cannot go down", tooMany},
        {"((A,B),(C,D),E))))", "Cannot go down", tooMany},
        {"((A,B),(C,D),E)),A)", "Cannot go down", tooMany},
        {"((A:1.5.5,B:1),(C:1,D:1),E:1)", "Branch length 1.5.5 is not a number", "Branch length 1.5.5 is not a number"},
        {"((A:" + huge + ",B:1),(C:1,D:1),E:1)", "Branch length " + huge + " is too large",
         "Branch length " + huge + " is too large"},
        // The tokenizer reads no exponents: 1e-3 is a word, not a number.
        {"((A:1e-3,B:1),(C:1,D:1),E:1)", "Instead found '1e-3' in command 'Usertree'",
         "Instead found '1e-3' in command 'Tree'"},
    };
}

}  // namespace qvtest

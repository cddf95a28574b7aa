// Reading a Newick description from text into the node builder
// (tree/newick_builder.h), in one of two forms:
//
//   TreeFileLine  a tree of a run's tree file: the description starts at
//                 the first "(" and fills the rest of the text (the caller
//                 ends it before its ";"); blanks are dropped wherever they
//                 stand, even inside a label; the text after a ":" up to the
//                 next "(", ")", "," or ":" is read over as a branch length;
//                 a label after ")" is refused. The builder is asked before
//                 every member (after "(" and ",") whether one may join.
//   NewickFile    a Newick file: a tree, or a single tip, ended by ";" (what
//                 follows is not read); labels are bare (ended by a blank or
//                 one of "(),:;[") or quoted with '; comments in square
//                 brackets are read over; a branch length is a finite number
//                 of 0 or more (std::strtod); a label after ")" is read over.
//
// A tip is complete at the ",", ")", ":" or ";" after its label; then the
// check given, if any, sees its label and node.
#pragma once

#include "tree/newick_builder.h"

#include <functional>
#include <string>

namespace qv {

enum class NewickForm { TreeFileLine, NewickFile };

enum class NewickTextError {
    None,
    NoGroup,      // no "(" in the text (TreeFileLine)
    EmptyMember,  // a member with neither a group nor a label
    EndInMember,  // the text ends where a member is due
    EndInGroup,   // the text ends after a member, inside a group
    AfterMember,  // after a member, something other than ",", ")" or its length (or a group's label)
    InnerLabel,   // a label after ")" (TreeFileLine)
    BadLength,    // a branch length that is not a finite number of 0 or more (NewickFile)
    AfterTree,    // text after the tree: anything (TreeFileLine), anything but ";" (NewickFile)
    NoEnd,        // the text ends without ";" (NewickFile)
    TipRefused,   // the check refused a tip (after its own message)
    Builder,      // the builder refused an event (status)
};

struct NewickRead {
    NewickTextError error = NewickTextError::None;
    NewickStatus status = NewickStatus::Ok;  // with Builder: what the builder said

    bool ok() const { return error == NewickTextError::None; }
};

// Sees each complete tip: its label and node. False refuses it.
using NewickTipCheck = std::function<bool(const std::string& label, int node)>;

// Reads text into builder, which the caller has started with its shape, and
// stops at the first failure.
NewickRead ReadNewickText(const std::string& text, NewickForm form, NewickBuilder* builder,
                          const NewickTipCheck& check = {});

}  // namespace qv

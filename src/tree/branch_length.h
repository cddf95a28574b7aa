// The branch length written after a ":" in a tree description, as the
// tokenizer hands it over: the usertree command and the trees of a trees
// block (sumt, comparetree) read it the same way.
#pragma once

namespace qv {

// The value of the number token tkn as a branch length: NO_ERROR with
// *value set, or ERROR after a message when tkn is no decimal number (as
// "1.5.5") or its value is too large to be finite. No length that is not
// finite enters a tree.
int ReadBranchLengthToken(const char* tkn, double* value);

}  // namespace qv

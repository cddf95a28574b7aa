// The link and unlink commands: which divisions may share a parameter of
// each kind.
#pragma once

namespace qv {

// The kind (PARAM_TRATIO ...) named by a keyword of link and unlink, as
// spelled in the parameter table, or -1.
int LinkKindOf(const char* keyword);

// Prints the marks of the link or unlink command being parsed, one line per
// kind. Always NO_ERROR.
int Link();
// Does nothing; always NO_ERROR.
int Unlink();

}  // namespace qv

// Helpers for the handlers of commands that are not built yet.
//
// A pending command still parses: its parameter handlers accept every token
// without a message, so the command is carried through to its ";", where
// the command handler prints one line saying that the command is not
// available and fails. Each subsystem keeps its stubs in its own pending.cpp;
// a stub leaves when its command is built.
#pragma once

namespace qv {

// Prints that the current command is not available yet; returns ERROR.
int NotAvailableYet();
// Expects every token kind next; returns NO_ERROR.
int AcceptAnyToken();

}  // namespace qv

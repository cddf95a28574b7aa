// qv-bench lnl: the full-tree log likelihood of a NEXUS data block on an
// unrooted Newick tree, evaluated repeatedly through the program's own run
// set-up and likelihood slots.
#pragma once

// argv[0] is "lnl"; returns the exit status.
int RunLnlMode(int argc, char** argv);

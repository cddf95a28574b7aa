// qv-bench lnl: the full-tree log likelihood of a NEXUS data block on an
// unrooted Newick tree, evaluated repeatedly through the program's own run
// set-up and likelihood slots.
#pragma once

#include "tree/newick_builder.h"

#include <string>

// argv[0] is "lnl"; returns the exit status.
int RunLnlMode(int argc, char** argv);

namespace bench {

// The steps of the run set-up of mcmc for the data read and the model set,
// with one chain whose trees are made from the Newick text instead of the
// starting trees. ERROR, with a message in *error or printed, when a step
// fails; the run's storage is then left to FreeChainMemory.
int BuildBenchRun(const qv::NewickBuilder& newick, std::string* error);

}  // namespace bench

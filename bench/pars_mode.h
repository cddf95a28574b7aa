// qv-bench pars: the Fitch length of a NEXUS data block on an unrooted
// Newick tree under the parsimony model, through the program's own code.
#pragma once

// argv[0] is "pars"; returns the exit status.
int RunParsMode(int argc, char** argv);

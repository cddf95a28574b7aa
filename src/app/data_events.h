// What the program does when the data change: the model records of the
// divisions, the default names of every output file, the reset.
#pragma once

namespace qv {

// The default names of the files of mcmc, sumt, sump, plot and comparetree,
// from the name of the file being read; prints the names of the sample files.
void SetDefaultFileNames();

// Connects the hooks of the data commands (interpreter/data_hooks.h) to the
// model, the file names and the program reset.
void ConnectDataHooks();

}  // namespace qv
